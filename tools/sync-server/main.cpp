// velmora-sync-server: the stand-in sync server as a program.
//
//   velmora-sync-server --listen 127.0.0.1:PORT --edition DIR --state FILE [--log FILE]
//                       [--print-accounts] [--allow-remote]
//   velmora-sync-server --generate DIR [--kbases N] [--books N] [--krecords N]
//                       [--users N] [--mems N]
//
// PORT 0 picks a free port. The first line printed is the base URL. SIGINT and
// SIGTERM stop the server cleanly.

#include "veeditiongenerator.h"
#include "vesyncedition.h"
#include "vesyncserver.h"

#include "vestopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

// Runs in one of two ways chosen by the command line. With --generate it writes a synthetic
// edition and exits without starting a server. Otherwise it checks the address, edition folder and
// state file, starts the server, prints the base URL and, if asked, the accounts, then sleeps
// until a stop signal and shuts the server down. The exit code is 0 on success, 1 when generating
// or starting fails, and 2 when the serving arguments cannot be used.
int main(int argc, char **argv)
{
    // Blocked in every thread from here on; main waits for them below.
    VeStopSignals stopSignals;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-sync-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in sync server for testing and trying out Velmora."));
    parser.addHelpOption();
    // The default is loopback with a free port, so --listen may be left out. --edition and --state
    // have no default and are checked before serving.
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption edition(QStringLiteral("edition"), QStringLiteral("Edition folder."),
                                     QStringLiteral("dir"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("State file (SQLite)."),
                                   QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log file."),
                                 QStringLiteral("file"));
    const QCommandLineOption anyHost(QStringLiteral("allow-remote"),
                                     QStringLiteral("Allow an address other than loopback."));
    const QCommandLineOption printAccounts(
        QStringLiteral("print-accounts"),
        QStringLiteral("After the URL, print the edition's demo accounts with their passwords."));
    const QCommandLineOption generate(
        QStringLiteral("generate"), QStringLiteral("Write a synthetic edition into dir and exit."),
        QStringLiteral("dir"));
    const QCommandLineOption kbases(QStringLiteral("kbases"), QStringLiteral("Kbases to generate."),
                                    QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption books(QStringLiteral("books"), QStringLiteral("Books per kbase."),
                                   QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption krecords(QStringLiteral("krecords"),
                                      QStringLiteral("Krecords per book."), QStringLiteral("n"),
                                      QStringLiteral("100"));
    const QCommandLineOption users(QStringLiteral("users"), QStringLiteral("Accounts to generate."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption mems(QStringLiteral("mems"),
                                  QStringLiteral("Memory rows per generated account."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({listen, edition, state, log, anyHost, printAccounts, generate, kbases, books,
                       krecords, users, mems});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    // This comes before the serving checks, so generating needs neither --edition nor --state.
    if (parser.isSet(generate)) {
        VeEditionGenerator::Size size;
        // Text that is not a number becomes 0 here. write() then raises kbases and books to at
        // least 1, while 0 krecords or users stays 0.
        size.kbases = parser.value(kbases).toInt();
        size.booksPerKbase = parser.value(books).toInt();
        size.krecordsPerBook = parser.value(krecords).toInt();
        size.users = parser.value(users).toInt();
        size.memsPerUser = parser.value(mems).toInt();
        QString error;
        if (!VeEditionGenerator::write(parser.value(generate), size, &error)) {
            std::fprintf(stderr, "velmora-sync-server: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }

    const QString address = parser.value(listen);
    // The last colon separates the port, so the host may contain colons itself: "::1:8080" gives
    // host "::1" and port 8080.
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // Without a colon the index is -1 and the whole text is read as the port. "8080" would parse,
    // so the check below tests the colon separately.
    const uint port = address.mid(colon + 1).toUInt(&portOk);
    VeSyncServer::Options options;
    // An empty host, as in ":8080", means loopback.
    options.host = colon > 0 ? address.left(colon) : QStringLiteral("127.0.0.1");
    // The cast wraps large numbers, 70000 to 4464 for example. The range check below therefore
    // looks at the wider port variable, and runs before the options are used.
    options.port = quint16(port);
    options.editionDir = parser.value(edition);
    options.statePath = parser.value(state);
    options.logPath = parser.value(log);
    // Only tests read bodies back; a long-running server would keep every upload.
    options.keepBodies = false;
    if (colon < 0 || !portOk || port > 65535 || options.editionDir.isEmpty() ||
        options.statePath.isEmpty()) {
        std::fprintf(stderr, "velmora-sync-server: --listen host:port, --edition and --state "
                             "are needed (see --help)\n");
        return 2;
    }
    // A test server with demo passwords stays on this machine unless told otherwise.
    const bool loopback =
        options.host == QLatin1String("localhost") || QHostAddress(options.host).isLoopback();
    // QHostAddress parses only numeric addresses and looks no names up, so any host name except
    // "localhost" counts as remote here and needs --allow-remote.
    if (!loopback && !parser.isSet(anyHost)) {
        std::fprintf(stderr,
                     "velmora-sync-server: %s is not a loopback address; add "
                     "--allow-remote to listen there\n",
                     qPrintable(options.host));
        return 2;
    }

    VeSyncServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velmora-sync-server: %s\n", qPrintable(error));
        return 1;
    }
    // Printed only after start() has succeeded: with port 0 the real port is not known earlier,
    // and a caller may take this line as the sign that the server is up.
    std::printf("%s\n", qPrintable(server.baseUrl()));
    if (parser.isSet(printAccounts)) {
        for (const VeSyncAccount &a : server.edition().accounts())
            std::printf("account %s %s\n", qPrintable(a.email), qPrintable(a.password));
    }
    // Output to a pipe is buffered, and main blocks next. Without the flush a program waiting for
    // the URL would see nothing until the server ends.
    std::fflush(stdout);

    stopSignals.wait();
    server.stop();
    return 0;
}
