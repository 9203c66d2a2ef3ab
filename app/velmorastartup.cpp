#include "velmorastartup.h"

#include "apppref.h"
#include "downloader.h"
#include "imagetrimmer.h"
#include "mainwindow.h"
#include "networkaccessmanager.h"
#include "onlineupdate/thread_ols.h"
#include "speaker.h"
#include "uxmessagebox.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "vememsave.h"
#include "veremindercontroller.h"
#include "vesessioncontroller.h"

#include <QFontDatabase>

namespace VelmoraStartup {

bool needsFirstSize()
{
    AppPref *pref = AppPref::instance();
    return !pref->value(QStringLiteral("mw_geometry")).isValid()
        || !pref->value(QStringLiteral("mw_state")).isValid();
}

void applyFirstSize(MainWindow *window)
{
    if (needsFirstSize())
        window->widgetFrame()->resize(320, 520);
}

bool openUserDatabase()
{
    if (VeDatabase::instance()->open())
        return true;
    return AppPref::instance()->userId().isEmpty();
}

void installSyncWarnings()
{
    VeDataSyncController::instance()->setWarningHandler(
        [](const QString &title, const QString &text) { UxMessageBox::alert(text, title, true); });
}

void shutDown(MainWindow *window)
{
    // Worker threads end before what they use goes: a counter pass under way
    // finishes, the sync thread and its jobs end, and every page handed to
    // the save thread is written.
    VeReminderController::instance()->shutdown();
    VeDataSyncController *sync = VeDataSyncController::instance();
    sync->stopSync();
    sync->deleteJobs();
    VeMemSave::instance()->shutdown();
    ImageTrimmer *trimmer = ImageTrimmer::instance();
    trimmer->quit();
    while (trimmer->isRunning())
        trimmer->wait();
    Speaker::destroyInstance();
    Downloader::release();
    VeSessionController::instance()->stop();
    Shutdown_pThread_OLS();
    delete window;
    QFontDatabase::removeAllApplicationFonts();
    VePref::removeDir(AppPref::instance()->appTempDir());
    NetworkAccessManager::release();
    VeDatabase::release();
}

} // namespace VelmoraStartup
