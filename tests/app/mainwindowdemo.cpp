// Hand-run demo of the main window's account screens (not a test): the real
// window over an in-process stand-in, in a program folder of its own, for a
// screenshot under Xvfb:
//
//   mainwindowdemo [--skin FOLDER] (--login | --register | --first | --home)
//
// --login the login sheet; --register the sign-up sheet with its check-code
// picture; --first the demo account's first login with its wait box (the
// sync held by the stand-in); --home the home page after that first sync.

#include "../support/vedemohelpers.h"
#include "apppref.h"
#include "loginsheet.h"
#include "mainwindow.h"
#include "vedatasynccontroller.h"
#include "vesessioncontroller.h"
#include "vesyncserver.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kBin = QStringLiteral(VELMORA_OUTPUT_DIR);

// A program folder that lists the stand-in as the server "local".
QString programFolder(const QString &root, const QString &serverUrl)
{
    const QString folder = root + QStringLiteral("/program");
    QDir().mkpath(folder);
    for (const char *file : {"createdb.sql", "settings.txt", "servers.txt", "velmora-dict.vdb",
                             "ve_velmora-quenza.vdb"})
        QFile::copy(kBin + QLatin1Char('/') + QLatin1String(file),
                    folder + QLatin1Char('/') + QLatin1String(file));
    for (const char *link : {"skin", "lang", "font"})
        QFile::link(kBin + QLatin1Char('/') + QLatin1String(link),
                    folder + QLatin1Char('/') + QLatin1String(link));
    QFile list(folder + QStringLiteral("/servers_local.txt"));
    if (list.open(QIODevice::WriteOnly))
        list.write("[General]\nlocal=" + serverUrl.toUtf8() + "\n");
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    VeApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    AppPref *pref = AppPref::instance();
    app.setPref(pref);
    const QStringList args = app.arguments();

    VeSyncServer server;
    QString error;
    if (!server.start(&error)) {
        qWarning("mainwindowdemo: the stand-in did not start: %s", qPrintable(error));
        return 1;
    }
    QDir().mkpath(home.path() + QStringLiteral("/data"));
    pref->setFolderOverride(home.path() + QStringLiteral("/data"), programFolder(home.path(), server.baseUrl()));
    pref->setServerDomain(server.baseUrl());
    // The full edition, whose tool bar has every entry.
    pref->setAppKey(QStringLiteral("velmora"));
    pref->setValue(QStringLiteral("disable_css_cache"), true);
    // Skins and translations of the built program.
    app.installTranslators(kBin + QStringLiteral("/lang"), QStringLiteral("en"));
    const QString skins = kBin + QStringLiteral("/skin");
    UxSkinItemModel::instance()->setSkinRootDir(skins);

    VeDataSyncController::instance();
    MainWindow window;
    veDemoUseSkin(skins, veDemoArgument(args, QStringLiteral("--skin")).isEmpty()
                                       ? QStringLiteral("default")
                                       : veDemoArgument(args, QStringLiteral("--skin")),
                  "mainwindowdemo");
    window.widgetFrame()->resize(320, 640);
    window.show(true);

    const bool first = args.contains(QStringLiteral("--first"));
    if (first)
        server.setStallBody(QStringLiteral("sync/dynamicData"));
    QTimer::singleShot(300, [&] {
        window.onLogin();
        LoginSheet *sheet = window.loginSheet();
        if (args.contains(QStringLiteral("--register"))) {
            sheet->findChild<QPushButton *>(QStringLiteral("registerNow"))->click();
            return;
        }
        if (first || args.contains(QStringLiteral("--home"))) {
            sheet->findChild<QLineEdit *>(QStringLiteral("emailLineEdit"))
                ->setText(QStringLiteral("demo@velmora.test"));
            sheet->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))
                ->setText(QStringLiteral("demo-velmora-24"));
            sheet->findChild<QPushButton *>(QStringLiteral("login"))->click();
        }
    });
    const int rc = app.exec();
    server.releaseStalls();
    VeDataSyncController::instance()->stopSync();
    return rc;
}
