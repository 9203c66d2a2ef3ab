/*
 * Runs the program's process-wide objects through a whole run: settings first, then the user's
 * database, then the window, and at the end all of them down again. The steps share AppPref, so
 * setUpApplication comes before the others, which read the stored placement, the user id and the
 * logout flag from it. The database opens in two halves, and both accept a failure as long as no
 * user id is set. shutDown ends the threads before the window and releases the database last.
 */
#include "velmorastartup.h"

#include "apppref.h"
#include "downloader.h"
#include "imagetrimmer.h"
#include "mainwindow.h"
#include "networkaccessmanager.h"
#include "onlineupdate/dornupdatewindow.h"
#include "onlineupdate/thread_ols.h"
#include "qtsingleapplication.h"
#include "settingsheetview.h"
#include "speaker.h"
#include "uxmessagebox.h"
#include "uxskinitemmodel.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "vememsave.h"
#include "veremindercontroller.h"
#include "vesessioncontroller.h"

#include <QFontDatabase>

namespace VelmoraStartup {

void setUpApplication(QtSingleApplication &app)
{
    AppPref *pref = AppPref::instance();
    app.setPref(pref);
    pref->setCurrentLangauge(QStringLiteral("zh"));
    UxSkinItemModel::instance()->setSkinRootDir(pref->skinDir());
    app.installTranslators(pref->currentTranslateFilePath(), pref->currentLangauge());
}

bool needsFirstSize()
{
    AppPref *pref = AppPref::instance();
    // One missing key is enough: a stored mw_geometry without mw_state still gives the first-run
    // size.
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
    if (VeDatabase::instance()->openCheckingLater())
        return true;
    return AppPref::instance()->userId().isEmpty();
}

bool confirmUserDatabase()
{
    // finishCheck() stands first so that it runs even with no user set; the other way round, ||
    // would skip it.
    return VeDatabase::instance()->finishCheck() || AppPref::instance()->userId().isEmpty();
}

void installSyncWarnings()
{
    VeDataSyncController::instance()->setWarningHandler(
        [](const QString &title, const QString &text) { UxMessageBox::alert(text, title, true); });
}

MainWindow *createMainWindow()
{
    dornUpdateWindow::registerFactory();
    VeDataSyncController::instance();
    installSyncWarnings();
    // Changed study preferences go up with a user-info sync when the
    // settings sheet is left.
    SettingSheetView::setUserInfoSyncer([] { VeDataSyncController::instance()->syncUserInfo(); });
    // A missing "logout" entry reads as 0 and so shows the navigation.
    return new MainWindow(AppPref::instance()->value(QStringLiteral("logout"), 0).toInt() == 0);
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
    // quit() only asks the thread to end, so this waits until it really has.
    while (trimmer->isRunning())
        trimmer->wait();
    Speaker::destroyInstance();
    Downloader::release();
    VeSessionController::instance()->stop();
    Shutdown_pThread_OLS();
    // Deleting a null window does nothing, so a run that never made one can end here too.
    delete window;
    QFontDatabase::removeAllApplicationFonts();
    VePref::removeDir(AppPref::instance()->appTempDir());
    NetworkAccessManager::release();
    VeDatabase::release();
}

} // namespace VelmoraStartup
