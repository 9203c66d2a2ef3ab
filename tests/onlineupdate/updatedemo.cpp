// A hand-run demo of the update screens (not a test): the check dialog, the
// wizard's pages and the updater's pages against an in-process update server,
// for a look under Xvfb.
//
//   updatedemo --skins DIR --skin default|blue --screen check|wizard|local|latest|download|install

#include "olsfixture.h"
#include "onlineupdate/dornupdatewindow.h"
#include "onlineupdate/thread_ols.h"
#include "shared/veupdatepackage.h"
#include "uxskinitemmodel.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "veupdatewindow.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Gives the word after name. The test at > 0 rules out both a missing name (-1) and the program's
// own name (0). A name in last place has no value: with two words and at = 1, at + 1 = 2 is not
// below the size, so the fallback is returned.
QString argument(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

class DemoUpdater : public VeUpdateWindow
{
public:
    using VeUpdateWindow::VeUpdateWindow;

protected:
    // Left empty so that the base class cannot end the demo through it while the window is being
    // looked at.
    void quit() override {}
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application and the preferences exist, so that paths they derive from HOME
    // fall into the temporary folder, which is deleted when main returns.
    qputenv("HOME", home.path().toLocal8Bit());
    VeApplication app(argc, argv);
    VePref pref;
    app.setPref(&pref);
    pref.setAppKey(QStringLiteral("velmora"));
    pref.setValue(QStringLiteral("disable_css_cache"), true);
    const QStringList args = app.arguments();
    const QString root = argument(args, QStringLiteral("--skins"), pref.skinDir());
    const QString folder = argument(args, QStringLiteral("--skin"), QStringLiteral("default"));
    const QString screen = argument(args, QStringLiteral("--screen"), QStringLiteral("wizard"));

    VeUpdateServer server;
    if (!server.start())
        return 1;
    OlsFixture::useBuiltLibrary();
    pref.setUpdateUrl(server.serviceUrl());
    const QString product = QStringLiteral("velmora-for-mac");

    int rc = 0;
    if (screen == QLatin1String("download") || screen == QLatin1String("install")) {
        app.initSkin(root + QLatin1Char('/') + folder);
        // Must precede checkUpate. The stall is the one difference between the two screens:
        // download is held up in the package, install is not.
        if (screen == QLatin1String("download"))
            server.setStall(VeUpdateServer::Package, 64 * 1024);
        DemoUpdater window(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint);
        window.Init(product, QStringLiteral("1.0.0"), QStringLiteral("Velmora"), QString(),
                    server.serviceUrl());
        // Some seconds have passed in the picture.
        for (int i = 0; i < 3; ++i)
            window.on_timer_update_time();
        window.checkUpate();
        rc = app.exec();
        // Only after the event loop has ended, since an earlier release would let the held package
        // move on.
        server.releaseStalls();
    } else {
        // The skin is chosen before the wizard is built and shown.
        UxSkinItemModel *model = UxSkinItemModel::instance();
        model->setSkinRootDir(root);
        model->setCurrentSkin(model->skin(root + QLatin1Char('/') + folder));
        dornUpdateWindow::registerFactory();
        dornUpdateWindow wizard(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint |
                                             Qt::WindowCloseButtonHint);
        QString version = QStringLiteral("1.0.0");
        // The service offers 1.1.0, so a program that already has 1.1.0 gets the answer that
        // nothing newer exists.
        if (screen == QLatin1String("latest"))
            version = QStringLiteral("1.1.0");
        // Puts a finished download in place before the wizard starts. Digest and size are taken
        // from the same bytes that go into the file, so the stored record matches it.
        if (screen == QLatin1String("local")) {
            const QString path = Ve::appDataPath() + QStringLiteral("/Velmora-1.1.0.pkg");
            const QByteArray data = server.package(product);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(data);
            file.close();
            VeUpdatePackage::storeDownload(
                &pref, QStringLiteral("1.1.0"), path,
                QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()),
                data.size());
        }
        wizard.Init(product, version, QStringLiteral("Velmora"), server.serviceUrl());
        if (screen == QLatin1String("check")) {
            wizard.checkUpate(true);
            // Stopped at once, so the timer cannot carry the wizard past the check dialog.
            wizard.checkTimer()->stop();
        } else if (screen == QLatin1String("latest")) {
            wizard.checkUpate(true);
            wizard.checkUpate222();
        } else {
            wizard.checkUpate(false);
        }
        rc = app.exec();
        // Runs while the server and the preferences still exist, as both are destroyed only when
        // main returns.
        Shutdown_pThread_OLS();
    }
    return rc;
}
