#pragma once

#include <QMenu>

// A menu that paints every action whose text is the marker FontMenu as a
// sample of the font family held in the action's data.
class UxMenuEx : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;
    static const QString FontMenu;

protected:
    void paintEvent(QPaintEvent *event) override;
};
