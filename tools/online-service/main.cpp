// velmora-update-server: the stand-in update server as a program.
//
//   velmora-update-server --listen 127.0.0.1:PORT [--release DIR] [--packages DIR] [--log FILE]
//   velmora-update-server --make-package FILE --size BYTES
//
// PORT 0 picks a free port. The first line printed is the service URL (the
// value for "update_url"). SIGINT and SIGTERM stop the server.

#include "veupdateserver.h"

#include "vestopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <cstdio>

// Runs in one of two modes: it writes a package file and exits, or serves until a signal comes.
// The exit code is 0 on success, 1 when the file cannot be written or the server cannot start, and
// 2 for a refused address.
int main(int argc, char **argv)
{
    // Blocked in every thread from here on; main waits for them below.
    VeStopSignals stopSignals;

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in update server for Velmora."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption release(QStringLiteral("release"), QStringLiteral("Release folder."),
                                     QStringLiteral("dir"), VeUpdateServer::sampleReleaseDir());
    const QCommandLineOption packages(QStringLiteral("packages"),
                                      QStringLiteral("Folder of the package files."),
                                      QStringLiteral("dir"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log file."),
                                 QStringLiteral("file"));
    const QCommandLineOption makePackage(QStringLiteral("make-package"),
                                         QStringLiteral("Write a generated package and exit."),
                                         QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Package size in bytes."),
                                  QStringLiteral("bytes"), QStringLiteral("153600"));
    parser.addOptions({listen, release, packages, log, makePackage, size});
    parser.process(app);

    // Handled before the listen address is looked at, so this mode opens no port.
    if (parser.isSet(makePackage)) {
        const QString path = parser.value(makePackage);
        QFile file(path);
        // The bare file name goes into the generated content, so the file equals what the server
        // generates for the same name and size. A size that is not a number parses as 0 and gives
        // an empty file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(VeUpdateServer::packageBytes(QFileInfo(path).fileName(),
                                                    parser.value(size).toLongLong())) < 0) {
            std::fprintf(stderr, "velmora-update-server: cannot write %s\n", qPrintable(path));
            return 1;
        }
        return 0;
    }

    VeUpdateServer::Options options;
    const QString where = parser.value(listen);
    // The last colon separates the port. Without one, the whole text is the host and the port is
    // 0, as it is for a port that does not parse.
    const int colon = where.lastIndexOf(QLatin1Char(':'));
    options.host = colon > 0 ? where.left(colon) : where;
    options.port = colon > 0 ? quint16(where.mid(colon + 1).toUInt()) : 0;
    // QHostAddress parses numeric addresses only, so a name such as localhost is refused too.
    if (!QHostAddress(options.host).isLoopback()) {
        std::fprintf(stderr, "velmora-update-server: listens on loopback addresses only\n");
        return 2;
    }
    options.releaseDir = parser.value(release);
    options.packageDir = parser.value(packages);
    options.logPath = parser.value(log);

    VeUpdateServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velmora-update-server: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after start(), when a port chosen by the system is known. The flush matters
    // when stdout is a pipe, since a reader would otherwise wait for the buffered line.
    std::printf("%s\n", qPrintable(server.serviceUrl()));
    std::fflush(stdout);

    stopSignals.wait();
    server.stop();
    return 0;
}
