#pragma once

#include "uxmainwindow.h"

class CurrentBookStrip;
class LearnSheet;
class QStackedLayout;
class StudyOptionSheet;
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

    VeSheet *homeSheet() const { return m_homeSheet; }
    LearnSheet *learnSheet() const { return m_learnSheet; }
    StudyOptionSheet *studyOptionSheet() const { return m_studyOptionSheet; }
    CurrentBookStrip *currentBookStrip() const { return m_currentBook; }

    void showSheet(VeSheet *sheet);
    void initLearnSheet();

protected slots:
    void onSettings();
    void onSheetClosed(VeSheet *sheet);
    void onLearn();
    void onStudyOption();
    void onLearnFinished();

private:
    QWidget *m_sheetArea = nullptr;
    VeSheet *m_homeSheet = nullptr;
    CurrentBookStrip *m_currentBook = nullptr;
    LearnSheet *m_learnSheet = nullptr;
    StudyOptionSheet *m_studyOptionSheet = nullptr;
};
