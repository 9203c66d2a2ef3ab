#pragma once

#include "uxmainwindow.h"

class LearnSheet;
class QStackedLayout;
class MainSheet;
class SettingSheetView;
class StudyOptionSheet;
class VeLicenseSheet;
class VeLogSheet;
class VeSheet;
class VeTrendPatternSheet;

// The program's main window: the sheet stack in the framework's skinned
// window, with the home sheet at the bottom. The home sheet's Settings button
// opens the Settings menu (skin, font, help); "Stat" the trend chart of the
// home page's kbase, "settings" the settings sheet and, with "show_log", "Log"
// the log sheet.
class MainWindow : public UxMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    MainSheet *homeSheet() const { return m_homeSheet; }
    LearnSheet *learnSheet() const { return m_learnSheet; }
    StudyOptionSheet *studyOptionSheet() const { return m_studyOptionSheet; }

    void showSheet(VeSheet *sheet);
    void initLearnSheet();

protected slots:
    void onSettings();
    void onSheetClosed(VeSheet *sheet);
    void onStat();
    void onSettingSheet();
    void onLog();
    void onViewLicense();
    void onDoProductUpdate();
    void onLearn();
    void onStudyOption();
    void onLearnFinished();

private:
    QWidget *m_sheetArea = nullptr;

    MainSheet *m_homeSheet = nullptr;
    QStackedLayout *m_stack = nullptr;
    SettingSheetView *m_settingSheet = nullptr;
    VeLogSheet *m_logSheet = nullptr;
    VeLicenseSheet *m_licenseSheet = nullptr;
    VeTrendPatternSheet *m_trendSheet = nullptr;
    LearnSheet *m_learnSheet = nullptr;
    StudyOptionSheet *m_studyOptionSheet = nullptr;
};
