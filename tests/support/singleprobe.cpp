// A second process for the single-instance tests.
//   single-probe <id> [args...]
// As the primary instance it prints "primary <socket>" and then one line per
// signal ("cmd:<text>", "recv:<text>") until a message ending in ",quit"
// arrives. As a later instance it prints "secondary" and exits.
#include "qtlocalpeer.h"
#include "qtsingleapplication.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QtSingleApplication app(QString(), argc, argv);
    const QString id = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (app.isRunning(id)) {
        std::printf("secondary\n");
        std::fflush(stdout);
        return 0;
    }
    std::printf("primary %s\n", qPrintable(app.peer()->socketName()));
    std::fflush(stdout);
    QObject::connect(&app, &QtSingleApplication::messageCmd, [](const QString &m) {
        std::printf("cmd:%s\n", qPrintable(m));
        std::fflush(stdout);
    });
    QObject::connect(&app, &QtSingleApplication::messageReceived, [&app](const QString &m) {
        std::printf("recv:%s\n", qPrintable(m));
        std::fflush(stdout);
        if (m.endsWith(QLatin1String(",quit")))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
