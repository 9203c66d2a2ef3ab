#pragma once

#include "uxmainwindow.h"

class QStackedLayout;
class MainSheet;
class VeSheet;

// The program's main window: the sheet stack in the framework's skinned
// window, with the home sheet at the bottom. The home sheet's Settings button
// opens the Settings menu (skin, font, help).
class MainWindow : public UxMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MainSheet *homeSheet() const { return m_homeSheet; }

protected slots:
    void onSettings();
    void onSheetClosed(VeSheet *sheet);

private:
    QWidget *m_sheetArea = nullptr;
    MainSheet *m_homeSheet = nullptr;
};
