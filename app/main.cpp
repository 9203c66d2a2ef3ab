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
#include "userpassworddialog.h"
#include "uxskinitemmodel.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "veinitdatacontroller.h"
#include "velog.h"
#include "vememsave.h"
#include "veremindercontroller.h"
#include "vepref.h"
#include "vesessioncontroller.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextStream>

int main(int argc, char **argv)
{
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    QtSingleApplication app(QString(), argc, argv);
    AppPref *pref = AppPref::instance();
    app.setPref(pref);
    pref->setCurrentLangauge(QStringLiteral("zh"));
    UxSkinItemModel::instance()->setSkinRootDir(pref->skinDir());
    app.installTranslators(pref->currentTranslateFilePath(), pref->currentLangauge());
    // With arguments the program builds an edition's data and exits.
    const bool building = app.arguments().size() > 1;
    if (app.isRunning())
        return building ? VeInitDataController::kRefusedStatus : 0;
    QTextStream console(stdout);
    if (building && !VeInitDataController::prepare(app.arguments()))
        return VeInitDataController::kRefusedStatus;

    QCoreApplication::addLibraryPath(pref->appDir() + QStringLiteral("/../plugins"));
    VeDatabase::instance();
    QApplication::setFont(QFont(QStringLiteral("Tahoma")));
    QFontDatabase::addApplicationFont(pref->appDir() + QStringLiteral("/font/enphonetic.ttf"));

    dornUpdateWindow::registerFactory();
    int rc = 0;
    {
        // Made before the main window, so that its login receivers run
        // before the window's, which may ask for a sync at once.
        VeDataSyncController *sync = VeDataSyncController::instance();
        // Changed study preferences go up with a user-info sync when the
        // settings sheet is left.
        SettingSheetView::setUserInfoSyncer([] { VeDataSyncController::instance()->syncUserInfo(); });
        MainWindow window;
        app.setActivationWindow(window.widgetFrame());
        VeSessionController *session = VeSessionController::instance();
        if (building) {
            VeInitDataController *build = VeInitDataController::instance();
            build->setConsole(&console);
            const bool started = VeDatabase::instance()->createDatabase() && build->start();
            window.show(true);
            window.widgetFrame()->hide();
            rc = started ? app.exec() : 1;
        } else {
            window.show(true);
            session->setCredentialsPrompt(&UserPasswordDialog::prompt);
            // The media services install themselves for the study panels; the
            // downloader hands its files to the session's download queue.
            Downloader::instance();
            Speaker::instance();
            ImageTrimmer::instance();
            session->start(false);
            rc = app.exec();
        }
        // Nothing asks for media any more once the session is gone.
        Downloader::release();
        // The sync thread and its jobs (their sessions) end before the
        // database and the network manager go.
        sync->deleteJobs();
        session->stop();
        QFontDatabase::removeAllApplicationFonts();
        VePref::removeDir(pref->appTempDir());
        // The counter thread ends before the database goes: a pass under way
        // finishes, no further one starts.
        VeReminderController::instance()->shutdown();
        // Nothing of a study page is lost: the save thread ends before the
        // database goes.
        VeMemSave::instance()->shutdown();
        Shutdown_pThread_OLS();
        NetworkAccessManager::release();
        VeDatabase::release();
        app.setMainWindow(nullptr);
    }
    return rc;
}
