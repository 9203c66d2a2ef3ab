// One krecord download of the data-building mode for a book of 100,000
// krecords, end to end over loopback (MD5, archive, MD5 check, unpacking,
// JSON parse, import, attachments, update MD5), beside the import alone of
// the same records in the same run.

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "veeditiongenerator.h"
#include "vefixturedb.h"
#include "vekrecords.h"
#include "vesessioncontroller.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestworld.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Both the size asked of the generator and the count a download must reach, so a single lost row
// fails the run.
const int kRows = 100000;

std::unique_ptr<VeSyncServer> g_server;
QString g_book;
// Parsed from JSON during set-up, so importAlone measures no parsing.
QVariant g_records;

// Runs a local event loop until the signal or the timeout: quit ends it with 0, the timer with 1,
// so true means the signal came. The signal has to be emitted after this call connects to it; an
// earlier one is not seen and the wait lasts the full ms. The timer is tied to the loop and dies
// with it.
bool waitFor(QObject *sender, const char *signal, int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    return loop.exec() == 0;
}

// A failed query gives -1, which cannot be mistaken for kRows.
int krecords()
{
    QSqlQuery q(VeDatabase::database());
    q.prepare(QStringLiteral("SELECT count(*) FROM krecords WHERE bkid = ?"));
    q.addBindValue(g_book);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

void dropKrecords()
{
    QSqlQuery q(VeDatabase::database());
    q.prepare(QStringLiteral("DELETE FROM krecords WHERE bkid = ?"));
    q.addBindValue(g_book);
    q.exec();
    // The rows were deleted with direct SQL, past VeKrecords, so it is reset before the next
    // import.
    VeKrecords::instance()->reset();
}

// The steps build on each other: folders and fixture database, then the edition, the server that
// offers it, the login against that server, and last the book list. The first step found to have
// failed ends the set-up.
bool setUp()
{
    VeTestWorld *world = VeTestWorld::instance();
    AppPref::setSecretStoreEnabled(false);
    AppPref *pref = AppPref::instance();
    pref->setAppKey(QStringLiteral("velmora"));
    pref->setAppVersion(QStringLiteral("2.0"));
    const QString data = world->newFolder(QStringLiteral("data"));
    const QString program = world->newFolder(QStringLiteral("program"));
    pref->setFolderOverride(data, program);
    if (!veBuildFixtureDatabase(program + QStringLiteral("/velmora-dict.vdb")))
        return false;
    pref->setServerName(QStringLiteral("velmora-quenza"));
    VeDatabase *db = VeDatabase::instance();
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
    db->setWarningHandler([](const QString &, const QString &) {});

    const QString dir = world->newFolder(QStringLiteral("edition"));
    // One kbase with one book, so the first book id of the edition is the only one and that book
    // holds all kRows krecords.
    VeEditionGenerator::Size size;
    size.kbases = 1;
    size.booksPerKbase = 1;
    size.krecordsPerBook = kRows;
    size.users = 1;
    QString error;
    if (!VeEditionGenerator::write(dir, size, &error))
        return false;
    VeSyncEdition edition;
    if (!edition.load(dir))
        return false;
    pref->setClientId(edition.clientId());
    g_book = edition.bookIds().value(0);
    // Taken from the same edition folder the server is given, so the import alone works on the
    // records the download brings.
    g_records = QJsonDocument(edition.krecordsOfBook(g_book)).toVariant();
    VeSyncServer::Options options;
    options.editionDir = dir;
    options.keepBodies = false;
    g_server.reset(new VeSyncServer(options));
    if (!g_server->start(&error)) {
        fprintf(stderr, "server: %s\n", qPrintable(error));
        return false;
    }
    // The address is read only once the server has started, and must be set before the login, the
    // first request to it.
    pref->setServerDomain(g_server->baseUrl());

    // A user's file to build into; the build itself needs no login.
    const VeSyncAccount account = edition.accounts().value(0);
    VeSessionController *session = VeSessionController::instance();
    if (!session->login(account.email, account.password, QString()) ||
        !waitFor(session, SIGNAL(loginSucceed()), 60000) || session->loginState() != 2)
        return false;
    pref->setSyncMode(false);
    VeDataSyncBase::setArguments({QStringLiteral("velmora"), QString::number(edition.clientId())});
    VeDataSyncController *ctl = VeDataSyncController::instance();
    ctl->syncBook();
    if (!waitFor(ctl, SIGNAL(syncEnded()), 60000))
        return false;
    // The download is asked for by this book's id, so set-up succeeds only if the book sync has
    // made it known locally.
    return VeBooks::instance()->bookById(g_book)._id == g_book;
}

// The type-4 run for the book: seconds end to end.
double download()
{
    // Before the timer starts, so each run fills an empty book and the deletion is not counted.
    dropKrecords();
    VeDataSyncController *ctl = VeDataSyncController::instance();
    QElapsedTimer timer;
    timer.start();
    // A start that is refused and a run still unfinished after ten minutes both give -1.
    if (!ctl->syncKrecordAdded(g_book) || !waitFor(ctl, SIGNAL(syncEnded()), 600000))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Seconds for the import with its transaction and commit, or -1 when the update returns a negative
// result. The book is emptied first, as for the download, so the two times can be compared.
double importAlone()
{
    dropKrecords();
    QElapsedTimer timer;
    timer.start();
    VeDatabase::instance()->transaction();
    const int result = VeKrecords::instance()->update(g_records, g_book);
    VeDatabase::instance()->commit();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return result < 0 ? -1 : seconds;
}

void BM_KrecordDownload(benchmark::State &state)
{
    for (auto _ : state) {
        const double total = download();
        // Counted before importAlone, which empties the book and fills it again; afterwards the
        // number would say nothing about the download.
        const int rows = krecords();
        const double import = importAlone();
        if (total < 0 || import < 0 || rows != kRows) {
            state.SkipWithError("run failed");
            return;
        }
        // Only the download is reported as the benchmark's time; the import shows up in the
        // counters. A download of 3 s beside an import of 2 s gives a ratio of 1.5.
        state.SetIterationTime(total);
        state.counters["rows"] = rows;
        state.counters["import_ms"] = import * 1000;
        state.counters["end_to_end_over_import"] = total / import;
    }
}

BENCHMARK(BM_KrecordDownload)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object and therefore destroyed after it; setUp reaches it
    // through VeTestWorld::instance().
    VeTestWorld world;
    QCoreApplication app(argc, argv);
    if (!setUp()) {
        fprintf(stderr, "set-up failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The controller's jobs are deleted while the server they were talking to is still running.
    VeDataSyncController::instance()->deleteJobs();
    g_server->stop();
    return 0;
}
