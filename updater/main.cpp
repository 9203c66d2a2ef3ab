/*
 * Runs the update window for one product key. It prepares preferences, translations, plugin path
 * and skin, quits if an instance with the same key is running, and otherwise hands the arguments
 * to the window.
 */
#include "qtsingleapplication.h"
#include "veapplication.h"
#include "vepref.h"
#include "veupdatewindow.h"

#include <QDebug>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // Arguments up to argv[7] are read below, so fewer than eight end the program quietly with
    // code 0.
    if (argc < 8)
        return 0;
    QtSingleApplication app(QString(), argc, argv);
    auto *pref = new VePref;
    app.setPref(pref);
    app.installTranslators(pref->currentTranslateFilePath(), QStringLiteral("zh"));
    pref->setCurrentSkinPath(pref->skinDir() + QLatin1Char('/') +
                             pref->value(QStringLiteral("last_skin"), QStringLiteral("default"))
                                 .toString());
    QDir plugins(pref->appDir());
    if (plugins.cd(QStringLiteral("../plugins")))
        QCoreApplication::addLibraryPath(plugins.absolutePath());
    std::fprintf(stderr, "dornupdate-argv[7] = %s\n", argv[7]);

    const QString productKey = QString::fromUtf8(argv[3]);
    if (app.isRunning(productKey + QStringLiteral("_update"))) {
        delete pref;
        return 0;
    }

    int rc = 0;
    {
        auto *window = new VeUpdateWindow(
            nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        app.setMainWindow(window);
        qDebug() << "skin:" << pref->currentSkinPath();
        app.initSkin(pref->currentSkinPath());
        app.setActivationWindow(window->widgetFrame(), true);
        QObject::connect(&app, &QtSingleApplication::messageCmd, window,
                         &VeUpdateWindow::on_messageReceived);
        // The arguments are not passed in command-line order: 3, 4, 5, 2, then 6.
        window->Init(productKey, QString::fromUtf8(argv[4]), QString::fromUtf8(argv[5]),
                     QString::fromUtf8(argv[2]), QString::fromUtf8(argv[6]));
        // The event loop starts only on a result of 1; otherwise the program cleans up and returns
        // 0.
        if (window->checkUpate() == 1)
            rc = app.exec();
        app.setMainWindow(nullptr);
        delete window;
    }
    delete pref;
    return rc;
}
