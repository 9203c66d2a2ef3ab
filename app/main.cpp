/*
 * Starts the program in one of two modes: with arguments it runs a data build with the window
 * frame hidden, without them the interactive study window. Both modes share the set-up of
 * preferences, plugin path, database and fonts, and create and shut down the same main window.
 * Failures on the way return a non-zero status before the event loop starts.
 */
#include "apppref.h"
#include "downloader.h"
#include "imagetrimmer.h"
#include "mainwindow.h"
#include "qtsingleapplication.h"
#include "speaker.h"
#include "userpassworddialog.h"
#include "vedatabase.h"
#include "veinitdatacontroller.h"
#include "velmorastartup.h"
#include "velog.h"
#include "vesessioncontroller.h"

#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QTextStream>

int main(int argc, char **argv)
{
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    QtSingleApplication app(QString(), argc, argv);
    VelmoraStartup::setUpApplication(app);
    AppPref *pref = AppPref::instance();
    // With arguments the program builds an edition's data and exits.
    const bool building = app.arguments().size() > 1;
    // A plain second start ends with 0, while a build returns the refused status, so that its
    // caller can tell that nothing was built.
    if (app.isRunning())
        return building ? VeInitDataController::kRefusedStatus : 0;
    QTextStream console(stdout);
    if (building && !VeInitDataController::prepare(app.arguments()))
        return VeInitDataController::kRefusedStatus;

    QDir plugins(pref->appDir());
    plugins.cd(QStringLiteral("../plugins"));
    QCoreApplication::addLibraryPath(plugins.absolutePath());
    VeDatabase::instance();
    QApplication::setFont(QFont(QStringLiteral("Tahoma")));
    if (QFontDatabase::addApplicationFont(pref->appDir() + QStringLiteral("/font/enphonetic.ttf"))
        == -1)
        qDebug("load font enphonetic failed.");

    if (!building && !VelmoraStartup::openUserDatabase())
        return 1;

    auto *window = VelmoraStartup::createMainWindow();
    app.setActivationWindow(window->widgetFrame());
    int rc = 0;
    if (building) {
        VeInitDataController *build = VeInitDataController::instance();
        build->setConsole(&console);
        // The build starts only if the database could be created; if either fails, the event loop
        // is skipped and the status is 1.
        const bool started = VeDatabase::instance()->createDatabase() && build->start();
        window->show(true);
        window->widgetFrame()->hide();
        rc = started ? app.exec() : 1;
    } else {
        VelmoraStartup::applyFirstSize(window);
        window->show(true);
        if (!VelmoraStartup::confirmUserDatabase()) {
            app.setMainWindow(nullptr);
            VelmoraStartup::shutDown(window);
            return 1;
        }
        VeSessionController *session = VeSessionController::instance();
        session->setCredentialsPrompt(&UserPasswordDialog::prompt);
        // The media services install themselves for the study panels; the
        // downloader hands its files to the session's download queue.
        Downloader::instance();
        Speaker::instance();
        ImageTrimmer::instance();
        // Connected before start, so that a request for a manual login raised during the start
        // already reaches the window.
        QObject::connect(session, &VeSessionController::needManualLogin, window, &MainWindow::onLogin);
        session->start(false);
        rc = app.exec();
    }
    app.setMainWindow(nullptr);
    VelmoraStartup::shutDown(window);
    return rc;
}
