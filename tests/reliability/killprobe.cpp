// Writes to a database file without end until it is killed, and says on
// standard output what it finished:
//
//   kill-probe save FILE FIRST SIZE   study pages FIRST, FIRST+1, ... of SIZE
//                                     new krecords each ("page N" once saved)
//   kill-probe apply FILE FIRST SIZE  memory-sync replies FIRST, ... of SIZE
//                                     rows each ("reply N" once applied)
//   kill-probe open FILE 0 0          opens the file only, and prints what
//                                     the user would be told
//   kill-probe unzip ZIP LIMIT FOLDER unpacks the archive as a sync job does,
//                                     into FOLDER's book and picture folders,
//                                     with files limited to LIMIT bytes
//                                     (RLIMIT_FSIZE, SIGXFSZ ignored); prints
//                                     "unzip 1" or "unzip 0"
//   kill-probe fetch URL LIMIT NAME   fetches URL into the named data file
//                                     of a session, files limited to LIMIT
//                                     bytes (none when 0); prints "fetch"
//                                     with the status (0 when it failed) and
//                                     the data file
//   kill-probe settings LIMIT SIZE KEY
//                                     stores a value of SIZE characters under
//                                     KEY in the settings, files limited as
//                                     above; prints "settings 1" or
//                                     "settings 0" (not written) and the file
//
// The file is made by the test (schema, user "u1", its kbase); the units are
// those of reliabilityunits.h.
#include "apppref.h"
#include "vedatabase.h"
#include "vemem.h"
#include "vememsave.h"
#include "vememsync.h"
#include "vesession.h"

#include "reliabilityunits.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

using namespace ReliabilityUnits;

namespace {

void say(const char *what, int n)
{
    std::printf("%s %d\n", what, n);
    std::fflush(stdout);
}

int savePages(int first, int size)
{
    const uint now = uint(QDateTime::currentSecsSinceEpoch());
    for (int n = first;; ++n) {
        const Page p = page(n, size, now);
        VeMem::instance()->saveMems(p.krecords, p.items);
        VeMemSave::instance()->wait();
        if (VeMemSave::instance()->lastSaveFailed())
            return 2;
        say("page", n);
    }
}

int applyReplies(int first, int size)
{
    VeMemSync job;
    for (int n = first;; ++n) {
        if (job.applyReply(reply(n, size), kUnitUser) != 1)
            return 2;
        say("reply", n);
    }
}

// Files may not grow past limit bytes from here on: a write beyond fails
// (SIGXFSZ ignored) as on a full disk.
bool limitFiles(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    return setrlimit(RLIMIT_FSIZE, &bound) == 0;
}

int unzip(const QString &archive, rlim_t limit, const QString &folder)
{
    AppPref::instance()->setFolderOverride(folder, folder);
    VeMemSync job;
    if (!limitFiles(limit))
        return 1;
    QList<QByteArray> entries;
    say("unzip", job.unzipFile(archive, entries) ? 1 : 0);
    return 0;
}

int fetch(const QString &url, rlim_t limit, const QString &name)
{
    VeSession session;
    if (limit > 0 && !limitFiles(limit))
        return 1;
    int result = -1;
    QObject::connect(&session, &VeSession::getSucceed, [&](int status, VeSession *) {
        result = status;
        QCoreApplication::quit();
    });
    QObject::connect(&session, &VeSession::getFailed, [&](int, VeSession *) {
        result = 0;
        QCoreApplication::quit();
    });
    if (!session.getDataFromBreakPoint(url, name, true))
        return 1;
    QCoreApplication::exec();
    std::printf("fetch %d %s\n", result, qPrintable(session.dataFileName()));
    return 0;
}

int storeSetting(rlim_t limit, int size, const QString &key)
{
    if (limit > 0 && !limitFiles(limit))
        return 1;
    const bool stored = AppPref::instance()->setValue(key, QString(size, QLatin1Char('v')), true);
    std::printf("settings %d %s\n", stored ? 1 : 0,
                qPrintable(AppPref::instance()->storeFileName()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 1;
    if (args.at(1) == QLatin1String("unzip"))
        return unzip(args.at(2), rlim_t(args.at(3).toLongLong()), args.at(4));
    if (args.at(1) == QLatin1String("fetch"))
        return fetch(args.at(2), rlim_t(args.at(3).toLongLong()), args.at(4));
    if (args.at(1) == QLatin1String("settings"))
        return storeSetting(rlim_t(args.at(2).toLongLong()), args.at(3).toInt(), args.at(4));
    AppPref::instance()->setUserId(kUnitUser);
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &text) {
        std::printf("warning: %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    if (!VeDatabase::instance()->openFile(args.at(2)))
        return args.at(1) == QLatin1String("open") ? 3 : 1;
    say("ready", 0);
    const int first = args.at(3).toInt();
    const int size = args.at(4).toInt();
    if (args.at(1) == QLatin1String("save"))
        return savePages(first, size);
    if (args.at(1) == QLatin1String("apply"))
        return applyReplies(first, size);
    if (args.at(1) == QLatin1String("open"))
        return 0;
    return 1;
}
