#pragma once

#include "vesheet.h"

#include <functional>

class SettingSheet;

// The "Settings" sheet: hosts the settings form and, when the user leaves it
// after changing a preference, queues one user-info sync.
class SettingSheetView : public VeSheet
{
    Q_OBJECT
public:
    explicit SettingSheetView(QWidget *parent = nullptr);
    ~SettingSheetView() override;

    void start();
    void onOK() override;

    SettingSheet *sheet() const { return settingSheet; }

    // Where a user-info sync is queued. The sync controller's syncUserInfo()
    // is set here by the program; the default does nothing.
    static void setUserInfoSyncer(const std::function<void()> &syncer);

signals:
    void viewLicense();
    void doProductUpdate();

private:
    SettingSheet *settingSheet;
};
