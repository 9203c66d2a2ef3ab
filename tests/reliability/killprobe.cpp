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
//
// The file is made by the test (schema, user "u1", its kbase); the units are
// those of reliabilityunits.h.
#include "apppref.h"
#include "vedatabase.h"
#include "vemem.h"
#include "vememsave.h"
#include "vememsync.h"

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

int unzip(const QString &archive, rlim_t limit, const QString &folder)
{
    AppPref::instance()->setFolderOverride(folder, folder);
    VeMemSync job;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0)
        return 1;
    QList<QByteArray> entries;
    say("unzip", job.unzipFile(archive, entries) ? 1 : 0);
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
