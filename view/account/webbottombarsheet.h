#pragma once

#include "vesheet.h"

class QPushButton;

// A sheet whose bottom tool bar carries the row of links to the server's web
// pages (about, help, law, contact) and the maker's notice.
class WebBottomBarSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit WebBottomBarSheet(QWidget *parent = nullptr);

    void addWidgetOnBottomBar();
    static void initFlatPushButton(QPushButton *button, const QString &color);

public slots:
    void onAboutUs();
    void onHelpCenter();
    void onDeclare();
    void onContactUs();

protected:
    // Opens the server's page at the path in the browser.
    static void openServerPage(const QString &path);
};
