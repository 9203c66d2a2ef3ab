// The base-data job through the sync controller against the stand-in server:
// the request path in both modes, every table of the edition written, an
// unknown client id, tables that are skipped, and a reply written whole or
// not at all.

#include "syncfixture.h"
#include "vebasedatasync.h"
#include "vedatasynccontroller.h"
#include "velog.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <memory>

namespace {

using SyncFixture::scalar;

bool exec(const QString &sql)
{
    return QSqlQuery(VeDatabase::database()).exec(sql);
}

// A table name can't be bound as a query value, so it is put into the text. Pass only fixed names.
int count(const QString &table)
{
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace

// The tests share one controller and one server: run() starts the job and waits for its end, and
// the tests compare the tables with the server's edition or with a crafted reply. Rows written by
// one test stay for the next, which is why the crafted rows use ids of their own.
class TestVeBaseDataSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyTableIsWritten();
    void requestPath_data();
    void requestPath();
    void unknownClientId();
    void skippedTables();
    void failingRowKeepsNothing();
    void stoppedWhileWaitingStartsOver();

private:
    int run();

    VeDataSyncController *ctl = VeDataSyncController::instance();
    std::unique_ptr<VeSyncServer> m_server;
};

void TestVeBaseDataSync::initTestCase()
{
    // A user's file to write to; the data-building mode then needs no login.
    QVERIFY(SyncFixture::startServerAndLogIn(m_server));
    AppPref::instance()->setSyncMode(false);
}

void TestVeBaseDataSync::init()
{
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    // Mode and client id are shared preferences that requestPath() and unknownClientId() change,
    // so they are put back before each test.
    AppPref::instance()->setSyncMode(false);
    AppPref::instance()->setClientId(12);
    SyncFixture::LogCapture::clear();
}

void TestVeBaseDataSync::cleanup()
{
    ctl->stopSync();
}

// Returns the number of finished signals: 1 for a good run, 0 for one that ended without
// finishing. A refused start gives -1 and no end within 15 seconds gives -2, so comparing with 1
// also rules out a doubled signal.
int TestVeBaseDataSync::run()
{
    QSignalSpy finished(ctl, &VeDataSyncController::syncBaseDataFinished);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (!ctl->syncBaseData())
        return -1;
    if (!ended.wait(15000))
        return -2;
    return finished.count();
}

void TestVeBaseDataSync::everyTableIsWritten()
{
    // Taken before the run, because this table has to come out of it with the same number of rows.
    const int mems = count("mems");
    QSignalSpy started(ctl, &VeDataSyncController::syncBaseDataStarted);
    QCOMPARE(run(), 1);
    QCOMPARE(started.count(), 1);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("getting base data...")));
    const VeSyncEdition &edition = m_server->edition();
    QCOMPARE(scalar("SELECT count(*) FROM velmora WHERE _id = ?",
                    {edition.velmoraRow().value("_id").toString()})
                 .toInt(),
             1);
    // Exact counts also show rows that were doubled or left over, which a mere check for presence
    // would miss.
    QCOMPARE(count("kbases"), edition.kbases().size());
    QCOMPARE(count("hardranks"), edition.hardranks().size());
    QCOMPARE(count("estvocabbooks"), edition.estvocabbooks().size());
    for (const char *table : {"authors", "groups", "vip_indexes"})
        QVERIFY2(count(table) > 0, table);
    // Kbases went through their own writer: their schemes are in the settings.
    const QString kbid = edition.kbases().first().toObject().value("_id").toString();
    QVERIFY(!scalar("SELECT settings FROM kbases WHERE _id = ?", {kbid}).toString().isEmpty());
    QCOMPARE(scalar("SELECT name FROM kbases WHERE _id = ?", {kbid}).toString(),
             edition.kbases().first().toObject().value("name").toString());
    QCOMPARE(count("mems"), mems);

    // Again: rows are replaced, not doubled.
    QCOMPARE(run(), 1);
    // A second run that added rows instead of replacing them would give twice the edition's size
    // here.
    QCOMPARE(count("kbases"), edition.kbases().size());
}

void TestVeBaseDataSync::requestPath_data()
{
    QTest::addColumn<bool>("building");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("data building") << true << QByteArray("/sync/baseData/appId/12/init_mode:1");
    QTest::newRow("normal") << false << QByteArray("/sync/baseData/appId/12");
}

void TestVeBaseDataSync::requestPath()
{
    QFETCH(bool, building);
    QFETCH(QByteArray, target);
    // Normal mode needs a login, which the data-building rows do without. State 2 is taken as
    // already logged in, and then no second login is made.
    if (!building) {
        AppPref::instance()->setSyncMode(true);
        if (VeSessionController::instance()->loginState() != 2)
            QVERIFY(SyncFixture::loginOnline(QStringLiteral("demo@velmora.test"),
                                             QStringLiteral("demo-velmora-24")));
        // Logging in talks to the same server, so its requests are removed before the job's own
        // are counted.
        m_server->clearRequests();
    }
    QCOMPARE(run(), 1);
    // The log is searched by the plain path in both modes. The init_mode:1 ending does not keep a
    // request from being found and shows up only in target and initMode.
    const QList<VeSyncRequest> log = m_server->requests(QStringLiteral("sync/baseData/appId/12"));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().method, QByteArray("GET"));
    QCOMPARE(log.first().target, target);
    QCOMPARE(log.first().initMode, building);
}

void TestVeBaseDataSync::unknownClientId()
{
    AppPref::instance()->setClientId(99);
    QSignalSpy failed(ctl, &VeDataSyncController::syncBaseDataFailed);
    QCOMPARE(run(), 0);
    QCOMPARE(failed.count(), 1);
    // The server's 404 is not an error by itself, since the job frame passes it on as a reply. The
    // job then fails with -99, the code doParseError() also sets, and not with the -98 of a
    // refused status.
    QCOMPARE(ctl->lastError(), -99);
    QCOMPARE(m_server->requests().first().status, 404);
}

void TestVeBaseDataSync::skippedTables()
{
    const int mems = count("mems");
    // One reply mixes an unknown table, a mems row and an authors row. The run has to succeed with
    // only the author written, so a skipped table neither fails the job nor holds back the others.
    m_server->setReplyOverride(QStringLiteral("sync/baseData/appId/12"), 200, "application/json",
                               R"({"no_such_table": [{"_id": {"$id": "5f00000000000000000000f1"}}],
            "mems": [{"_id": {"$id": "5f00000000000000000000f2"}, "uid": "x", "krid": "y"}],
            "authors": [{"_id": {"$id": "5f00000000000000000000f3"}, "name": "Written"}]})");
    QCOMPARE(run(), 1);
    QCOMPARE(count("mems"), mems);
    QCOMPARE(scalar("SELECT name FROM authors WHERE _id = '5f00000000000000000000f3'").toString(),
             QStringLiteral("Written"));
}

void TestVeBaseDataSync::failingRowKeepsNothing()
{
    // Authors come first and are written; the refused group takes them back.
    QVERIFY(exec("CREATE TRIGGER refuse_group BEFORE INSERT ON groups WHEN NEW.name = 'Refused'"
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger looks at the name, so only this one group is refused. The author f4 is
    // acceptable by itself, and its count of 0 below shows that the whole reply is undone
    // together.
    m_server->setReplyOverride(
        QStringLiteral("sync/baseData/appId/12"), 200, "application/json",
        R"({"authors": [{"_id": {"$id": "5f00000000000000000000f4"}, "name": "Not kept"}],
            "groups": [{"_id": {"$id": "5f00000000000000000000f5"}, "name": "Refused"}]})");
    QSignalSpy failed(ctl, &VeDataSyncController::syncBaseDataFailed);
    QCOMPARE(run(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(ctl->lastError(), -99);
    QCOMPARE(scalar("SELECT count(*) FROM authors WHERE _id = '5f00000000000000000000f4'").toInt(),
             0);
    // The trigger would outlast this test, because init() does not touch the database.
    QVERIFY(exec("DROP TRIGGER refuse_group"));
}

void TestVeBaseDataSync::stoppedWhileWaitingStartsOver()
{
    const QString path = QStringLiteral("sync/baseData/appId/12");
    // Holding back the body keeps the job waiting for its reply, so the stop is sure to meet a
    // request under way.
    m_server->setStallBody(path);
    QVERIFY(ctl->syncBaseData());
    // Stopping before the server has logged the request would test a job that had not asked yet.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(path).size(), 1, 10000);
    ctl->stopSync();
    auto *job = static_cast<VeBaseDataSync *>(ctl->getSyncObject(VeDataSyncBase::SYNC_BASE_DATA));
    // A step left over from the stopped run would make the next start treat a missing reply as if
    // it had arrived.
    QCOMPARE(job->step(), 0);
    // The stall has to go before the next run, which would otherwise wait for its body in vain and
    // give -2.
    m_server->releaseStalls();
    m_server->clearFaults();
    QCOMPARE(run(), 1);
    // One request belongs to the stopped run and one to the new run, so the second start did ask
    // again.
    QCOMPARE(m_server->requests(path).size(), 2);
}

VE_TEST_MAIN(TestVeBaseDataSync)
#include "tst_vebasedatasync.moc"
