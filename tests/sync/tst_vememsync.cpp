// The memory-record job through the sync controller against the stand-in
// server with a generated account: the upload's wire form, a first sync and
// the next one, a confirmed upload, a page saved while the reply is held, an
// expired session, and crafted replies applied whole or not at all.

#include "syncfixture.h"
#include "vedatasynccontroller.h"
#include "veeditiongenerator.h"
#include "velog.h"
#include "vemem.h"
#include "vememsave.h"
#include "vememsync.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <memory>

namespace {

using SyncFixture::scalar;
using SyncFixture::exec;

// Keeps the order in which the fields were sent, repeats included, since the wire order is part of
// what firstSyncThenTheNextOne() compares.
QStringList fieldNames(const VeSyncRequest &r)
{
    QStringList names;
    for (const auto &f : r.fields)
        names << f.first;
    return names;
}

// Reads the krids out of the JSON array in the mems field, in upload order. Text that is no JSON
// array gives an empty list, so an upload without rows simply compares as empty.
QStringList uploadedKrids(const VeSyncRequest &r)
{
    QStringList krids;
    for (const QJsonValue &v :
         QJsonDocument::fromJson(r.field(QStringLiteral("mems")).toUtf8()).array())
        krids << v.toObject().value(QStringLiteral("krid")).toString();
    return krids;
}

// The krid of the page saved in the middle of an exchange. The crafted replies append an "x" to
// it, so that deleting their row leaves that page alone.
const QString kNewKrid = QStringLiteral("5f00000000000000000000e1");

} // namespace

// Runs one account through a series of exchanges and compares the upload, the stored rows and the
// stored sync time. The tests depend on their order, which is that of the slots below: the first
// needs an empty mems table and fills m_kbid for later ones, and the row count equals m_seeded
// only until pageSavedDuringTheExchangeSurvives() adds a page. The login, the rows and the sync
// time carry over from test to test; init() resets only faults, log and counters.
class TestVeMemSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstSyncThenTheNextOne();
    void uploadComesBackConfirmed();
    void pageSavedDuringTheExchangeSurvives();
    void expiredSessionRepeatsTheUpload();
    void networkFailureUploadsAgainNextTime();
    void craftedReplies_data();
    void craftedReplies();

private:
    // 1: finished, 0: failed; the job's signals are counted.
    int run();
    int memCount() { return scalar("SELECT count(*) FROM mems WHERE uid = ?", {m_uid}).toInt(); }
    // The sync time stored for this user. craftedReplies() has a local variable of the same name
    // and must call this through this->.
    uint memTs() { return VeMem::instance()->lastSyncTime(m_uid, QStringLiteral("mem_ts")); }
    // In the order received since init() cleared the log, so a repeated upload within one run
    // counts as a further entry.
    QList<VeSyncRequest> uploads()
    {
        return m_server->requests(QStringLiteral("sync/dynamicData"));
    }

    VeDataSyncController *ctl = VeDataSyncController::instance();
    std::unique_ptr<VeSyncServer> m_server;
    VeSyncAccount m_account;
    QString m_uid;
    // Set by firstSyncThenTheNextOne(); the tests that build rows of their own need it.
    QString m_kbid;
    // Goes into the generated edition and is therefore also the number of rows expected after the
    // first sync.
    int m_seeded = 40;
    // Raised by the connection made in initTestCase() and set back by init().
    int m_failedSignals = 0;
};

// Builds an edition with a single account, starts a server on it and logs in. The server must be
// running before its address is set, and the address must be set before the login.
void TestVeMemSync::initTestCase()
{
    SyncFixture::setUpWorld();
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    SyncFixture::LogCapture::install();
    const QString dir = VeTestWorld::instance()->newFolder(QStringLiteral("edition"));
    VeEditionGenerator::Size size;
    // With a single kbase, the kbid that the first test reads from an arbitrary row is the same
    // for all of the account's rows.
    size.kbases = 1;
    size.booksPerKbase = 1;
    size.krecordsPerBook = 60;
    size.users = 1;
    size.memsPerUser = m_seeded;
    QString error;
    QVERIFY2(VeEditionGenerator::write(dir, size, &error), qPrintable(error));
    // Loaded here only to learn the account's email and password; the server is given the folder
    // by its options.
    VeSyncEdition edition;
    QVERIFY(edition.load(dir));
    // value(0) gives an empty account if there is none, which then shows up as a failed login
    // instead of a crash.
    m_account = edition.accounts().value(0);
    VeSyncServer::Options options;
    options.editionDir = dir;
    m_server.reset(new VeSyncServer(options));
    QVERIFY2(m_server->start(&error), qPrintable(error));
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    QVERIFY(SyncFixture::loginOnline(m_account.email, m_account.password));
    m_uid = AppPref::instance()->userId();
    // Later checks use m_uid both for the local tables and for the server's rows, so both sides
    // must agree on it.
    QCOMPARE(m_uid, m_server->userIdByEmail(m_account.email));
    connect(ctl, &VeDataSyncController::syncMemsFailed, this, [this] { ++m_failedSignals; });
}

void TestVeMemSync::init()
{
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    m_failedSignals = 0;
    SyncFixture::LogCapture::clear();
    // State 2 is the logged-in one. A test that ended without a login would otherwise make the
    // next one fail for the wrong reason.
    if (VeSessionController::instance()->loginState() != 2)
        QVERIFY(SyncFixture::loginOnline(m_account.email, m_account.password));
}

void TestVeMemSync::cleanup()
{
    // pageSavedDuringTheExchangeSurvives() holds a reply; if it fails before its own release, the
    // reply is let go here.
    m_server->releaseStalls();
    ctl->stopSync();
}

// Besides 1 and 0 it returns -1 if the controller refuses to start and -2 if no end comes within
// 15 seconds, so neither can pass for a failed sync. Returning the count also exposes a finished
// signal sent twice.
int TestVeMemSync::run()
{
    QSignalSpy finished(ctl, &VeDataSyncController::syncMemsFinished);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (!ctl->syncMems())
        return -1;
    if (!ended.wait(15000))
        return -2;
    return finished.count();
}

void TestVeMemSync::firstSyncThenTheNextOne()
{
    // Holds only while no other test has synced, which is why this one comes first.
    QCOMPARE(memCount(), 0);
    QVERIFY(!VeMem::instance()->hasSynced(m_uid));
    QCOMPARE(run(), 1);
    QCOMPARE(memCount(), m_seeded);
    const uint first = memTs();
    QVERIFY(first > 0);
    // Rows that came from the server count as confirmed, so none of them is left to upload.
    QCOMPARE(scalar("SELECT count(*) FROM mems WHERE uid = ? AND sync <> 1", {m_uid}).toInt(), 0);
    m_kbid = scalar("SELECT kbid FROM mems WHERE uid = ? LIMIT 1", {m_uid}).toString();

    // The upload in its order: header, sync time, no rows, all ten statistics keys.
    const VeSyncRequest upload = uploads().value(0);
    // The list has no mems field: with nothing stored locally there are no rows to send.
    QCOMPARE(fieldNames(upload),
             (QStringList{"appId", "appPlatform", "appVersion", "last_sync_time", "memstats[0]",
                          "memstats[1]", "memstats[2]", "memstats[3]", "memstats[4]",
                          "kbasememstats[0]", "kbasememstats[1]", "kbasememstats[2]",
                          "kbasememstats[3]", "kbasememstats[4]"}));
    QCOMPARE(upload.field("appId"), QStringLiteral("12"));
    // An account that has never synced asks from time 0 and so gets everything.
    QCOMPARE(upload.field("last_sync_time"), QStringLiteral("0"));
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("commit mems...")));
    QVERIFY(
        SyncFixture::LogCapture::all().contains(QLatin1String("mems infos received, parseing...")));

    // The next exchange asks from the stored time on and doubles nothing.
    QCOMPARE(run(), 1);
    // The second upload must carry exactly the time stored by the first run; if it asked from 0
    // again, the whole account would be sent once more.
    QCOMPARE(uploads().value(1).field("last_sync_time"), QString::number(first));
    QVERIFY(memTs() > first);
    QCOMPARE(memCount(), m_seeded);
}

void TestVeMemSync::uploadComesBackConfirmed()
{
    // The first krid in order. Other tests pick by offset or from the end, so that each changes a
    // row of its own.
    const QString krid =
        scalar("SELECT krid FROM mems WHERE uid = ? ORDER BY krid LIMIT 1", {m_uid}).toString();
    // sync = 0 marks the row as waiting for upload, and the raised ts makes it newer than the
    // server's copy.
    QVERIFY(exec("UPDATE mems SET level = 9, ts = ts + 1000, sync = 0 WHERE uid = ? AND krid = ?",
                 {m_uid, krid}));
    QCOMPARE(run(), 1);
    // Only the changed row goes up, not all 40.
    QCOMPARE(uploadedKrids(uploads().value(0)), QStringList{krid});
    // The flag returns to 1 while the level stays 9: the reply confirms the row without putting
    // the server's older value back.
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 1);
    QCOMPARE(scalar("SELECT level FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 9);
    QCOMPARE(memCount(), m_seeded);
    bool onServer = false;
    // Both conditions must hold for the same row; && is evaluated before the result is joined into
    // onServer.
    for (const QJsonObject &row : m_server->rows(QStringLiteral("mem"), m_uid))
        onServer |= row.value("krid").toString() == krid && row.value("level").toInt() == 9;
    QVERIFY(onServer);
}

void TestVeMemSync::pageSavedDuringTheExchangeSurvives()
{
    const QString krid =
        scalar("SELECT krid FROM mems WHERE uid = ? ORDER BY krid DESC LIMIT 1", {m_uid})
            .toString();
    QVERIFY(exec("UPDATE mems SET level = 4, ts = ts + 2000, sync = 0 WHERE uid = ? AND krid = ?",
                 {m_uid, krid}));
    // Holds the reply while the request is already logged, which opens the gap in which the page
    // is saved.
    m_server->setStallBody(QStringLiteral("sync/dynamicData"));
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncMems());
    // The page may be saved only after the upload has left; earlier, it would be part of that
    // upload and the test would show nothing.
    QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), 1, 10000);

    // A page studied while the reply is on its way.
    VeKrecord k;
    k.ref_id = kNewKrid;
    k._id = kNewKrid;
    k.kbid = m_kbid;
    k.bkid = QStringLiteral("5f00000000000000000000b1");
    MEMORIZE_ITEM item;
    item.newLevel = 2;
    item.prevLevel = 1;
    item.seconds = 3;
    item.kbid = m_kbid;
    item.learnTime = uint(QDateTime::currentSecsSinceEpoch());
    VeMem::instance()->saveMems({k}, {item});
    // The save must be complete before the reply is let go, or the row might arrive after the
    // exchange it is meant to overlap.
    QVERIFY(VeMemSave::instance()->wait());
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, kNewKrid}).toInt(),
             0);

    m_server->releaseStalls();
    QVERIFY(ended.wait(15000));
    QCOMPARE(m_failedSignals, 0);
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 1);
    // The uploaded row is confirmed, the new one is not: marking all rows of the user as synced at
    // the end would lose this page, since it would never be sent.
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, kNewKrid}).toInt(),
             0);

    // It goes up with the next exchange and comes back confirmed.
    QCOMPARE(run(), 1);
    // Index 1 is the second run's upload, as the log was not cleared between them; the row
    // confirmed before is no longer in it.
    QCOMPARE(uploadedKrids(uploads().value(1)), QStringList{kNewKrid});
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, kNewKrid}).toInt(),
             1);
}

void TestVeMemSync::expiredSessionRepeatsTheUpload()
{
    const QString krid =
        scalar("SELECT krid FROM mems WHERE uid = ? ORDER BY krid LIMIT 1 OFFSET 3", {m_uid})
            .toString();
    QVERIFY(exec("UPDATE mems SET level = 7, ts = ts + 3000, sync = 0 WHERE uid = ? AND krid = ?",
                 {m_uid, krid}));
    // The client still believes it is logged in, so it learns of the expiry only from the reply to
    // its upload.
    m_server->expireSessions();
    // One run covers the refused upload, the new login and the repeat, and ends as finished with
    // no failed signal.
    QCOMPARE(run(), 1);
    QStringList paths;
    for (const VeSyncRequest &r : m_server->requests())
        paths << r.path;
    QCOMPARE(paths.mid(0, 2), (QStringList{"sync/dynamicData", "sync/login"}));
    // Looks at the last path and not at the third, so further requests between the login and the
    // repeated upload do no harm.
    QCOMPARE(paths.last(), QStringLiteral("sync/dynamicData"));
    QCOMPARE(uploads().size(), 2);
    // The repeat must carry the same rows; had the refused upload marked them as sent, they would
    // be missing here.
    QCOMPARE(uploads().at(0).field("mems"), uploads().at(1).field("mems"));
    QCOMPARE(uploadedKrids(uploads().at(1)), QStringList{krid});
    QCOMPARE(m_failedSignals, 0);
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 1);
    QVERIFY(ctl->hasServerLogin());

    // Standard JSON with blanks is an expiry too: a new login follows.
    QSignalSpy login(VeSessionController::instance(), &VeSessionController::loginSucceed);
    VeMemSync *job = static_cast<VeMemSync *>(ctl->getSyncObject(VeDataSyncBase::SYNC_MEMS));
    // Passed in directly, without a request. The leading blanks and the space before the colon
    // check that the error is read as JSON and not compared as fixed text.
    QCOMPARE(job->applyReply(" \n{ \"error\" : -1 }", m_uid), -1);
    QVERIFY(!ctl->hasServerLogin());
    QVERIFY(login.wait(10000));
    QVERIFY(ctl->hasServerLogin());
}

void TestVeMemSync::networkFailureUploadsAgainNextTime()
{
    const QString krid =
        scalar("SELECT krid FROM mems WHERE uid = ? ORDER BY krid LIMIT 1 OFFSET 5", {m_uid})
            .toString();
    QVERIFY(exec("UPDATE mems SET level = 3, ts = ts + 4000, sync = 0 WHERE uid = ? AND krid = ?",
                 {m_uid, krid}));
    const uint before = memTs();
    // A 500 reply fails the exchange before there is anything to apply.
    m_server->setStatusFault(QStringLiteral("sync/dynamicData"), 500);
    QCOMPARE(run(), 0);
    QCOMPARE(m_failedSignals, 1);
    // -100 is the error for a failed transfer; a reply that arrived but could not be applied gives
    // -99 in craftedReplies().
    QCOMPARE(ctl->lastError(), -100);
    // Neither the time nor the flag may move, or the next run would skip the changes missed by
    // this one.
    QCOMPARE(memTs(), before);
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 0);
    m_server->clearFaults();
    QCOMPARE(run(), 1);
    // One upload for each run: the failed one is not repeated within its own run.
    QCOMPARE(uploads().size(), 2);
    QCOMPARE(uploadedKrids(uploads().at(1)), QStringList{krid});
    QCOMPARE(scalar("SELECT sync FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}).toInt(), 1);
}

// A reply is a list of names followed by its records, with "&|" between the parts; names and
// records are paired by position. An expected -1 means that no such row exists afterwards.
void TestVeMemSync::craftedReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("level");  // of the crafted row afterwards (-1: no row)
    QTest::addColumn<uint>("memTs"); // 0: unchanged
    QTest::addColumn<int>("dailyTime");
    QTest::addColumn<int>("kbaseTime");

    // UID and KBID are placeholders filled in by craftedReplies(). The replacement is
    // case-sensitive, so the lower-case column names in the header line stay as they are.
    const QString mem =
        QStringLiteral("uid,krid,kbid,level,ts,nrt\n%1,%2,%3,6,1700000100,1700090000")
            .arg("UID", kNewKrid + "x", "KBID");
    const QString daily = QStringLiteral("_id,uid,ts0,time,score,new,rvw,fin\n"
                                         "5f00000000000000000000d2,UID,1700006400,77,5,1,2,0");
    const QString allKbase = QStringLiteral("_id,uid,kbid,ts0,time,score,new,rvw,fin\n"
                                            "5f00000000000000000000d3,UID,KBID,0,88,5,1,2,0");
    // 4000000000 lies above the signed 32-bit limit of 2147483647 but fits an unsigned one, hence
    // the u suffix and the uint column.
    QTest::newRow("mem, sync_ts") << "mem,sync_ts&|" + mem + "&|4000000000" << true << 6
                                  << 4000000000u << -1 << -1;
    QTest::newRow("mem, ms2, kms0, sync_ts")
        << "mem,ms2,kms0,sync_ts&|" + mem + "&|" + daily + "&|" + allKbase + "&|4000000001" << true
        << 6 << 4000000001u << 77 << 88;
    // Three names but one record: mem is applied, and with no record for sync_ts the stored time
    // stays.
    QTest::newRow("more names than records")
        << "mem,ms2,sync_ts&|" + mem << true << 6 << 0u << -1 << -1;
    // The second record has no name, so it is ignored and no daily row appears.
    QTest::newRow("more records than names")
        << "mem&|" + mem + "&|" + daily << true << 6 << 0u << -1 << -1;
    // The daily record is well formed, yet without mem the reply fails as a whole and not even
    // that row is kept.
    QTest::newRow("no mem: nothing kept")
        << "ms2,sync_ts&|" + daily + "&|4000000002" << false << -1 << 0u << -1 << -1;
    QTest::newRow("mem without sync_ts") << "mem&|" + mem << true << 6 << 0u << -1 << -1;
    // The appended 9 gives seven values for six columns. The daily record comes before it and is
    // correct, so its absence afterwards shows that the whole reply is undone.
    QTest::newRow("a line with a wrong number of values")
        << "ms2,mem,sync_ts&|" + daily + "&|" + mem + ",9&|4000000003" << false << -1 << 0u << -1
        << -1;
    // Only -1 means an expired session; another error number is a plain failure without a new
    // login.
    QTest::newRow("another JSON error") << R"({"error": 3})" << false << -1 << 0u << -1 << -1;
    QTest::newRow("empty body") << QString() << false << -1 << 0u << -1 << -1;
}

void TestVeMemSync::craftedReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, finished);
    QFETCH(int, level);
    QFETCH(uint, memTs);
    QFETCH(int, dailyTime);
    QFETCH(int, kbaseTime);

    // Empty if this test is run on its own, without the first one.
    QVERIFY(!m_kbid.isEmpty());
    const QString krid = kNewKrid + "x";
    // Rows of the previous data row would otherwise be found again and hide that a reply stored
    // nothing.
    QVERIFY(exec("DELETE FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid}));
    QVERIFY(exec("DELETE FROM dailymemstats WHERE uid = ?", {m_uid}));
    QVERIFY(exec("DELETE FROM allkbasememstats WHERE uid = ?", {m_uid}));
    const uint before = this->memTs();
    reply.replace("UID", m_uid).replace("KBID", m_kbid);
    m_server->setReplyOverride(QStringLiteral("sync/dynamicData"), 200, "text/plain; charset=utf-8",
                               reply.toUtf8());
    QCOMPARE(run(), finished ? 1 : 0);
    QCOMPARE(m_failedSignals, finished ? 0 : 1);
    if (!finished) {
        // The failed replies share one error number, whether they are empty, malformed or an error
        // in JSON.
        QCOMPARE(ctl->lastError(), -99);
        QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("user mems  error.")));
    }
    const QVariant stored =
        scalar("SELECT level FROM mems WHERE uid = ? AND krid = ?", {m_uid, krid});
    // An invalid variant means that the query found no row; it becomes -1 to match the table,
    // since toInt() alone would give 0.
    QCOMPARE(stored.isValid() ? stored.toInt() : -1, level);
    // 0 in the table stands for unchanged, so the time read before the run is expected then.
    QCOMPARE(this->memTs(), memTs ? memTs : before);
    const QVariant daily = scalar("SELECT time FROM dailymemstats WHERE uid = ?", {m_uid});
    QCOMPARE(daily.isValid() ? daily.toInt() : -1, dailyTime);
    const QVariant kbase = scalar("SELECT time FROM allkbasememstats WHERE uid = ?", {m_uid});
    QCOMPARE(kbase.isValid() ? kbase.toInt() : -1, kbaseTime);
    // Put the stored time back for the next row.
    QVERIFY(VeMem::instance()->setLastSyncTime(m_uid, before, QStringLiteral("mem_ts")));
}

VE_TEST_MAIN(TestVeMemSync)
#include "tst_vememsync.moc"
