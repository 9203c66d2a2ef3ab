#pragma once

#include "uxwidget.h"

class UxTitleBar;

// The container that a window's support object puts in the window's menu-bar
// place; it holds exactly one title bar and hands the moving and sizing set-up
// on to it.
class UxTitleBarWidget : public UxWidget
{
    Q_OBJECT
public:
    explicit UxTitleBarWidget(QWidget *parent = nullptr);

    UxTitleBar *titleBar() const { return m_titleBar; }
    void setWindowTitle(const QString &title);
    void setShowSysIcon(bool show);
    void relayout();

    void setTopWindow(QWidget *window) override;
    void addMovedWidget(QWidget *widget) override;
    void setSizedWidget(QWidget *widget) override;
    void setMovingEnabled(bool enabled) override;
    void setSizingEnabled(bool enabled) override;

protected:
    bool event(QEvent *event) override;

protected slots:
    void updateUiState() override;

private:
    UxTitleBar *m_titleBar = nullptr;
};
