// One memory exchange of 100,000 rows with the in-process stand-in server on
// 127.0.0.1, through the sync controller, in both directions: a first sync
// that downloads 100,000 seeded rows, and a later one that uploads 100,000
// changed rows and applies them confirmed. Beside the end-to-end rate it
// reports the client's own share (the job's steps: body build and encoding,
// reply read and split, the transaction) and, in the same run, the data
// layer's steps alone (VeMem::dataForSync, VeMem/VeMemStat::update of the
// same reply text in one transaction).

#include "apppref.h"
#include "veeditiongenerator.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "vefixturedb.h"
#include "vemem.h"
#include "vememstat.h"
#include "vememsync.h"
#include "vesession.h"
#include "vesessioncontroller.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestworld.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Sizes both the generated edition and the account in it: setUp() splits the rows over two books
// of kRows / 2 records and gives the one user kRows memory rows. Keep it even, since the halving
// is an integer division.
constexpr int kRows = 100000;

// The memory job with its steps timed, and the reply it read kept.
class TimedMemSync : public VeMemSync
{
public:
    TimedMemSync() : VeMemSync(SYNC_MEMS) {}
    void doSync() override
    {
        // Taken before the base class runs this step, so that applyAlone() can later work on the
        // very bytes the exchange received.
        if (step() == 1)
            reply = m_session->sessionData(); // outside the timing
        QElapsedTimer timer;
        timer.start();
        VeMemSync::doSync();
        // Summed over the steps of one exchange. The time between two doSync() calls, when the job
        // waits for the server, stays out of it.
        clientNs += timer.nsecsElapsed();
    }
    qint64 clientNs = 0;
    QByteArray reply;
};

// Set by the job factory in setUp(), which also hands the pointer to the controller. The
// benchmarks read clientNs and reply through it, so it is valid only until main() calls
// deleteJobs().
TimedMemSync *g_job = nullptr;
std::unique_ptr<VeSyncServer> g_server;
QString g_uid;

// Runs a nested event loop until the signal comes (exit code 0, true) or the time is up (exit code
// 1, false). The connection is made here, so a signal emitted before the call is not seen and the
// wait lasts its full time.
bool waitFor(QObject *sender, const char *signal, int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    return loop.exec() == 0;
}

// First column of the first row. A failed query or an empty result gives an invalid QVariant,
// which toInt() turns into 0.
QVariant scalar(const QString &sql)
{
    QSqlQuery q(VeDatabase::database());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Builds everything the exchanges share: folders and preferences, the fixture database, the
// generated edition, the server and a logged-in user. It stops at the first failure with false,
// and main() then runs no benchmark.
bool setUp()
{
    VeTestWorld *world = VeTestWorld::instance();
    AppPref::setSecretStoreEnabled(false);
    AppPref *pref = AppPref::instance();
    pref->setAppKey(QStringLiteral("velmora"));
    pref->setClientId(12);
    pref->setAppVersion(QStringLiteral("2.0"));
    const QString data = world->newFolder(QStringLiteral("data"));
    const QString program = world->newFolder(QStringLiteral("program"));
    pref->setFolderOverride(data, program);
    if (!veBuildFixtureDatabase(program + QStringLiteral("/velmora-dict.vdb")))
        return false;
    pref->setServerName(QStringLiteral("velmora-quenza"));
    // The database follows the user from the first login on.
    VeDatabase *db = VeDatabase::instance();
    // Questions are answered with no and warnings dropped, so nothing waits for a person.
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
    db->setWarningHandler([](const QString &, const QString &) {});

    const QString dir = world->newFolder(QStringLiteral("edition"));
    VeEditionGenerator::Size size;
    size.kbases = 1;
    size.booksPerKbase = 2;
    size.krecordsPerBook = kRows / 2;
    size.users = 1;
    size.memsPerUser = kRows;
    QString error;
    if (!VeEditionGenerator::write(dir, size, &error))
        return false;
    VeSyncEdition edition;
    if (!edition.load(dir))
        return false;
    const VeSyncAccount account = edition.accounts().value(0);
    VeSyncServer::Options options;
    options.editionDir = dir;
    options.keepBodies = false;
    g_server.reset(new VeSyncServer(options));
    if (!g_server->start(&error)) {
        fprintf(stderr, "server: %s\n", qPrintable(error));
        return false;
    }
    // The address is read from the running server, so this stands after start() and before the
    // login that needs it.
    pref->setServerDomain(g_server->baseUrl());

    VeDataSyncController *ctl = VeDataSyncController::instance();
    // Installed before the login, so that the controller's memory job is the timed one. The
    // comparison at the end of setUp() proves that it is.
    ctl->setJobFactory([](int type) -> VeDataSyncBase * {
        if (type != VeDataSyncBase::SYNC_MEMS)
            return nullptr;
        g_job = new TimedMemSync;
        return g_job;
    });
    VeSessionController *session = VeSessionController::instance();
    // A refusal is only printed. The wait below ends on loginSucceed or after 60 seconds.
    QObject::connect(session, &VeSessionController::loginFailed, [](const QString &message) {
        fprintf(stderr, "login refused: %s\n", qPrintable(message));
    });
    if (!session->login(account.email, account.password, QString()))
        fprintf(stderr, "login not started\n");
    if (!waitFor(session, SIGNAL(loginSucceed()), 60000) || session->loginState() != 2) {
        fprintf(stderr, "login failed: state %d\n", session->loginState());
        return false;
    }
    g_uid = pref->userId();
    return ctl->getSyncObject(VeDataSyncBase::SYNC_MEMS) == g_job;
}

// One exchange through the controller: seconds end to end.
double exchange()
{
    // The job lives on between exchanges, so its sum has to start again from zero.
    g_job->clientNs = 0;
    QElapsedTimer timer;
    timer.start();
    VeDataSyncController *ctl = VeDataSyncController::instance();
    ctl->syncMems();
    waitFor(ctl, SIGNAL(syncEnded()), 600000);
    return timer.nsecsElapsed() / 1e9;
}

// The data layer alone on the reply the exchange read: its sections applied
// in one transaction.
double applyAlone(const QByteArray &reply, bool firstSync)
{
    // Record 0 lists the section names and record i belongs to name i - 1. With
    // "mem,ms2,kms2&|A&|B&|C", A goes to VeMem, B to VeMemStat with period 2 and false, C with
    // period 2 and true. The loop ends at the shorter of the two lists.
    const QStringList records = QString::fromUtf8(reply).split(QStringLiteral("&|"));
    const QStringList names = records.value(0).split(QLatin1Char(','));
    QElapsedTimer timer;
    timer.start();
    VeDatabase::instance()->transaction();
    for (int i = 1; i < records.size() && i <= names.size(); ++i) {
        const QString name = names.at(i - 1);
        if (name == QLatin1String("mem"))
            VeMem::instance()->update(records.at(i), firstSync);
        else if (name.startsWith(QLatin1String("kms")))
            VeMemStat::instance()->update(VeMemStat::STAT_PERIOD(name.mid(3).toInt()), true,
                                          records.at(i), firstSync);
        else if (name.startsWith(QLatin1String("ms")))
            VeMemStat::instance()->update(VeMemStat::STAT_PERIOD(name.mid(2).toInt()), false,
                                          records.at(i), firstSync);
    }
    VeDatabase::instance()->commit();
    return timer.nsecsElapsed() / 1e9;
}

// Empties the account by deleting this user's rows only. The last_sync rows go too, so no trace of
// an earlier sync stays behind.
void clearUser()
{
    QSqlQuery q(VeDatabase::database());
    for (const QString &table : VeMemStat::tableNames() + QStringList{"mems", "last_sync"})
        q.exec(QStringLiteral("DELETE FROM %1 WHERE uid = '%2'").arg(table, g_uid));
}

// Moves each level on within 1 to 15: in round 1, id 14 gets 1 + 15 % 15 = 1 and id 15 gets 1 + 16
// % 15 = 2. A second call with the same round leaves the levels alone but still raises ts and sets
// sync back to 0.
void markChanged(int round)
{
    QSqlQuery q(VeDatabase::database());
    q.exec(QStringLiteral("UPDATE mems SET level = 1 + (id + %1) % 15, ts = ts + 1, sync = 0 "
                          "WHERE uid = '%2'")
               .arg(round)
               .arg(g_uid));
}

// Takes seconds and shows milliseconds. The ratio sets the job's steps against the bare data
// layer: 500 ms over 400 ms gives 1.25, just within the goal.
void report(benchmark::State &state, const char *name, int rows, double total, double client, double layer)
{
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = rows / total;
    state.counters["client_ms"] = client * 1000;
    state.counters["data_layer_ms"] = layer * 1000;
    state.counters["client_over_layer"] = client / layer;
    fprintf(stderr,
            "%s: %d rows, end to end %.0f ms (%.0f rows/s); client %.0f ms; data layer %.0f ms; "
            "ratio %.2f (goal <= 1.25)\n",
            name, rows, total * 1000, rows / total, client * 1000, layer * 1000,
            client / layer);
}

void BM_MemSyncFirstDownload(benchmark::State &state)
{
    for (auto _ : state) {
        clearUser();
        const double total = exchange();
        // With manual time the benchmark counts this value alone. Clearing, counting and the data
        // layer's run stay outside.
        state.SetIterationTime(total);
        const double client = g_job->clientNs / 1e9;
        const int rows = scalar(QStringLiteral("SELECT count(*) FROM mems WHERE uid = '%1'").arg(g_uid)).toInt();
        // The same reply through the data layer, on the same empty account.
        const QByteArray reply = g_job->reply;
        clearUser();
        const double layer = applyAlone(reply, true);
        report(state, "first sync, download", rows, total, client, layer);
    }
}

void BM_MemSyncLaterUpload(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        // A synced account whose every row changed here.
        if (!VeMem::instance()->hasSynced(g_uid)) {
            // Set-up only: this download is not part of the reported time.
            clearUser();
            exchange();
        }
        markChanged(++round);
        const double total = exchange();
        state.SetIterationTime(total);
        const double client = g_job->clientNs / 1e9;
        // markChanged() set sync to 0 on each of the user's rows, so a 1 found here was set during
        // the exchange.
        const int confirmed =
            scalar(QStringLiteral("SELECT count(*) FROM mems WHERE uid = '%1' AND sync = 1").arg(g_uid))
                .toInt();
        // The data layer's two steps on the same rows: the upload, then the reply.
        const QByteArray reply = g_job->reply;
        // The exchange has confirmed the rows; marking them again gives dataForSync() the same
        // work once more.
        markChanged(round);
        QElapsedTimer timer;
        timer.start();
        const QByteArray upload = VeMem::instance()->dataForSync(g_uid);
        double layer = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(upload.size());
        layer += applyAlone(reply, false);
        report(state, "later sync, upload", confirmed, total, client, layer);
    }
}

BENCHMARK(BM_MemSyncFirstDownload)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemSyncLaterUpload)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object, so it is destroyed after it. setUp() reaches it
    // through VeTestWorld::instance().
    VeTestWorld world;
    QCoreApplication app(argc, argv);
    if (!setUp()) {
        fprintf(stderr, "set-up failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The jobs go while the server still runs. g_job must not be used after this.
    VeDataSyncController::instance()->deleteJobs();
    g_server->stop();
    return 0;
}
