/*
 * Puts the settings form into a sheet and asks for a sync on leaving if a preference was written.
 * start() resets the form's changed state, so it has to run each time the sheet is opened.
 */
#include "settingsheetview.h"

#include "settingsheet.h"

namespace {

// Built on first use, so the hook can be set at whatever point of program start; all settings
// sheets share it.
std::function<void()> &userInfoSyncer()
{
    static std::function<void()> syncer;
    return syncer;
}

} // namespace

SettingSheetView::SettingSheetView(QWidget *parent) : VeSheet(parent)
{
    showTopBar(true);
    setTitle(tr("Settings"));
    settingSheet = new SettingSheet(this);
    connect(settingSheet, &SettingSheet::viewLicense, this, &SettingSheetView::viewLicense);
    connect(settingSheet, &SettingSheet::doProductUpdate, this, &SettingSheetView::doProductUpdate);
    setCenterWidget(settingSheet);
    m_fixedBackText = false;
    showBottomBar(false);
}

SettingSheetView::~SettingSheetView() = default;

void SettingSheetView::start()
{
    settingSheet->start();
}

void SettingSheetView::onOK()
{
    // Until the sync controller joins the program, the user-info sync is
    // reached through this one hook (VeDataSyncController::syncUserInfo()).
    if (settingSheet->changed() && userInfoSyncer())
        userInfoSyncer()();
    VeSheet::onOK();
}

void SettingSheetView::setUserInfoSyncer(const std::function<void()> &syncer)
{
    userInfoSyncer() = syncer;
}
