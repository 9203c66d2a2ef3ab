// The user-info jobs (types 8 and 9) through the sync controller against the
// stand-in server and its demo account: the two requests of type 8, the
// preferences, the wire form of type 9, favourite, used and current books in
// the server's forms, exams and estimates deleted only when carried, expired
// sessions on either request, and replies that are refused.

#include "syncfixture.h"
#include "vedatasynccontroller.h"
#include "veestvocabs.h"
#include "veexams.h"
#include "vefavbook.h"
#include "velog.h"
#include "vemem.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"
#include "veusedbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <memory>

namespace {

// Runs the controller's user-info jobs end to end and checks three places after each: the requests
// the server recorded, the rows in the local database, and the signals the controller emitted. One
// login, one base-data sync and one inserted book are prepared at the start, and the user id and
// book ids from them are shared by the tests. Most tests change local rows or the server's
// behaviour, call run() to queue a job and wait for its end, then compare. Requests and faults are
// cleared between tests, but database rows are not, so a test can meet what an earlier one stored.
VeSyncAccount demo()
{
    // The edition is loaded once and the account kept for later calls. With no accounts, value(0)
    // gives a default-constructed one instead of reading out of range.
    static const VeSyncAccount account = [] {
        VeSyncEdition edition;
        edition.load(VeSyncServer::sampleEditionDir());
        return edition.accounts().value(0);
    }();
    return account;
}

using SyncFixture::scalar;
using SyncFixture::exec;

// Keeps the order and any duplicates, so comparing with a literal list also fails on an extra,
// missing or moved field.
QStringList fieldNames(const VeSyncRequest &r)
{
    QStringList names;
    for (const auto &f : r.fields)
        names << f.first;
    return names;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() and cleanup() around
// each test and each data row.
class TestVeUserInfoSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userInfoThenExtendedInfo();
    void extendedInfoWithoutLocalChanges();
    void booksRoundTrip();
    void onlyCarriedResultsAreDeleted();
    void currentBookBeforeUsedBooks();
    void expiredSessionOnEitherRequest_data();
    void expiredSessionOnEitherRequest();
    void refusedReplies_data();
    void refusedReplies();

private:
    // 1: finished, 0: failed.
    int run(int type);
    QStringList paths() const;

    // The controller is a singleton that outlives each test, hence the stopSync() calls on both
    // sides of a test.
    VeDataSyncController *ctl = VeDataSyncController::instance();
    std::unique_ptr<VeSyncServer> m_server;
    QString m_uid;
    QString m_book;
    QString m_kbid;
    // Raised by the lambda connected in initTestCase() and set back to zero in init(), so it
    // counts the failures of the current test or data row only.
    int m_failed = 0;
};

void TestVeUserInfoSync::initTestCase()
{
    SyncFixture::setUpWorld();
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    SyncFixture::LogCapture::install();
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The address is read once the server has started, and set before the login, which has to
    // reach this server.
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    QVERIFY(SyncFixture::loginOnline(demo().email, demo().password));
    m_uid = AppPref::instance()->userId();
    connect(ctl, &VeDataSyncController::syncUserInfoFailed, this, [this] { ++m_failed; });
    // The edition's own rows (the current book needs the edition's row).
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncBaseData());
    QVERIFY(ended.wait(10000));
    // A book of the edition that exists here.
    const QJsonObject book =
        m_server->edition().bookList().at(1).toObject().value("book").toObject();
    // Qt's JSON classes return empty values for a missing entry or key, so a wrong edition shows
    // up only at the check of both ids below.
    m_book = book.value("_id").toString();
    m_kbid = book.value("kbid").toString();
    QVERIFY(!m_book.isEmpty() && !m_kbid.isEmpty());
    QVERIFY(exec("INSERT INTO books (_id, kbid, name, type) VALUES (?, ?, 'Here', 0)",
                 {m_book, m_kbid}));
}

// The job is stopped before the request list, the failure count and the log are cleared, so that a
// leftover job does not add to them afterwards.
void TestVeUserInfoSync::init()
{
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    m_failed = 0;
    SyncFixture::LogCapture::clear();
    if (VeSessionController::instance()->loginState() != 2)
        QVERIFY(SyncFixture::loginOnline(demo().email, demo().password));
}

// Also runs after a test that returned early on a failed check, so a reply still held back by that
// test is let go here.
void TestVeUserInfoSync::cleanup()
{
    m_server->releaseStalls();
    ctl->stopSync();
}

// Returns the number of finished signals, so a result of 1 also rules out a second one. A refused
// job gives -1 and a job that does not end within 15 seconds gives -2, which keeps both apart from
// a plain failure.
int TestVeUserInfoSync::run(int type)
{
    QSignalSpy finished(ctl, &VeDataSyncController::syncUserInfoFinished);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (!ctl->addSync(type))
        return -1;
    // Only an emission during the wait counts, so the job has to end from the event loop, after
    // addSync() has returned.
    if (!ended.wait(15000))
        return -2;
    return finished.count();
}

// Paths in the order the server recorded them, with requests made by a login included.
QStringList TestVeUserInfoSync::paths() const
{
    QStringList list;
    for (const VeSyncRequest &r : m_server->requests())
        list << r.path;
    return list;
}

// The row is marked with sync = 0 so that the job picks it up. The same row must read 1
// afterwards, and a second run then has nothing to send.
void TestVeUserInfoSync::userInfoThenExtendedInfo()
{
    // A preference changed here goes up and comes back confirmed.
    QVERIFY(exec("UPDATE userprefs SET review_order = 2, sync = 0 WHERE uid = ?", {m_uid}));
    QSignalSpy started(ctl, &VeDataSyncController::syncUserInfoStarted);
    QCOMPARE(run(8), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(paths(), (QStringList{"sync/userInfo", "sync/userExtendInfo"}));
    const VeSyncRequest info = m_server->requests().first();
    QCOMPARE(fieldNames(info), (QStringList{"appId", "appPlatform", "appVersion", "userpref"}));
    // The field holds a JSON array of rows, of which the first is taken.
    const QJsonObject pref =
        QJsonDocument::fromJson(info.field("userpref").toUtf8()).array().first().toObject();
    // Going through QVariant accepts the value as a number or as numeric text.
    QCOMPARE(pref.value("review_order").toVariant().toInt(), 2);
    QCOMPARE(scalar("SELECT sync FROM userprefs WHERE uid = ?", {m_uid}).toInt(), 1);
    // A stored time shows that the reply to the second request was applied, not merely that the
    // request was sent.
    QVERIFY(VeMem::instance()->lastSyncTime(m_uid, QStringLiteral("ext_info_ts")) > 0);
    const QString log = SyncFixture::LogCapture::all();
    QVERIFY(log.contains(QLatin1String("getting user data ...")));
    QVERIFY(log.contains(QLatin1String("getting extend user data ...")));

    // Without local changes the key is still sent, empty.
    m_server->clearRequests();
    QCOMPARE(run(8), 1);
    // Comparing with QString() accepts null and empty text alike, so the presence of the key is
    // checked on its own.
    QVERIFY(m_server->requests().first().hasField("userpref"));
    QCOMPARE(m_server->requests().first().field("userpref"), QString());
}

// The first run sends whatever earlier tests left pending. Only the second one is the exchange
// without local changes.
void TestVeUserInfoSync::extendedInfoWithoutLocalChanges()
{
    QCOMPARE(run(9), 1);
    m_server->clearRequests();
    QSignalSpy started(ctl, &VeDataSyncController::syncUserInfoStarted);
    QCOMPARE(run(9), 1);
    // Type 9 does not emit the started signal, whereas type 8 emits it once.
    QCOMPARE(started.count(), 0);
    QCOMPARE(paths(), QStringList{"sync/userExtendInfo"});
    const VeSyncRequest r = m_server->requests().first();
    // The favourite and used book fields are absent here, though booksRoundTrip() finds them
    // filled: they go out only with something to send. The currentbook key is sent even when
    // empty.
    QCOMPARE(fieldNames(r),
             (QStringList{"appId", "appPlatform", "appVersion", "last_sync_time",
                          "estvocabbooks[ts]", "kbases[ts]", "hardranks[ts]", "currentbook"}));
    QCOMPARE(r.field("currentbook"), QString());
    // toUInt() gives 0 for missing or non-numeric text, so this one check covers those cases too.
    QVERIFY(r.field("kbases[ts]").toUInt() > 0);
}

void TestVeUserInfoSync::booksRoundTrip()
{
    // The server's current book becomes this user's.
    AppPref::instance()->setCurrentBookId(QString());
    QVERIFY(VeFavBook::instance()->add(m_uid, m_book));
    // The time 1700000123 is picked up again below, to show that the exchange keeps it.
    QCOMPARE(VeUsedBook::updateBookLearnedWithTime(m_uid, m_book, m_kbid, 1, 1700000123u, 0), 0);
    QCOMPARE(run(9), 1);
    const VeSyncRequest r = m_server->requests().first();
    QVERIFY(r.field("favbooks").contains(m_book));
    QVERIFY(r.field("usedbooks").contains(m_book));

    QCOMPARE(
        scalar("SELECT sync FROM favbooks WHERE uid = ? AND bkid = ?", {m_uid, m_book}).toInt(), 1);
    // Exactly one row means the server's copy of the book was merged into the local one, not added
    // beside it.
    QCOMPARE(scalar("SELECT count(*) FROM usedbooks WHERE uid = ? AND bkid = ?", {m_uid, m_book})
                 .toInt(),
             1);
    QCOMPARE(
        scalar("SELECT sync FROM usedbooks WHERE uid = ? AND bkid = ?", {m_uid, m_book}).toInt(),
        1);
    QCOMPARE(
        scalar("SELECT ts FROM usedbooks WHERE uid = ? AND bkid = ?", {m_uid, m_book}).toUInt(),
        1700000123u);
    const QString serverBook =
        m_server->rows(QStringLiteral("currentbook"), m_uid).value(0).value("bkid").toString();
    // Without this check, two empty ids would compare equal and the next line would prove nothing.
    QVERIFY(!serverBook.isEmpty());
    QCOMPARE(AppPref::instance()->currentBookId(), serverBook);
    QCOMPARE(scalar("SELECT sync FROM current_books WHERE uid = ?", {m_uid}).toInt(), 1);

    // The next exchange has nothing to confirm and loses nothing.
    QCOMPARE(run(9), 1);
    // Counts over all of the user's books, so this relies on no earlier test having added another
    // used book.
    QCOMPARE(scalar("SELECT count(*) FROM usedbooks WHERE uid = ? AND sync = 1", {m_uid}).toInt(),
             1);
    QCOMPARE(VeFavBook::instance()->isFavorited(m_uid, m_book), true);
}

// The first reply is held back while a second set of results is saved. Exam score 80 and quantity
// 4000 travel in the first request, score 40 and quantity 3000 arrive after it. The first reply
// may therefore delete only the 80 and the 4000, and the second run removes the rest.
void TestVeUserInfoSync::onlyCarriedResultsAreDeleted()
{
    QCOMPARE(VeExams::instance()->saveHistory(m_kbid, m_book, 10, 80, 60), 0);
    QCOMPARE(VeEstvocabs::instance()->saveHistory(m_kbid, 30, 4000, 90), 0);
    m_server->setStallBody(QStringLiteral("sync/userExtendInfo"));
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    // Started directly instead of through run(), which would block until the end of a job whose
    // reply is still stalled.
    QVERIFY(ctl->syncUserExtendInfo());
    // Once the server has recorded the request, its contents are fixed, so rows saved from here on
    // cannot be part of it.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
    // Saved while the reply is on its way.
    QCOMPARE(VeExams::instance()->saveHistory(m_kbid, m_book, 5, 40, 30), 0);
    QCOMPARE(VeEstvocabs::instance()->saveHistory(m_kbid, 20, 3000, 45), 0);
    m_server->releaseStalls();
    QVERIFY(ended.wait(15000));
    QCOMPARE(m_failed, 0);
    QCOMPARE(scalar("SELECT count(*) FROM exams WHERE uid = ?", {m_uid}).toInt(), 1);
    QCOMPARE(scalar("SELECT score FROM exams WHERE uid = ?", {m_uid}).toInt(), 40);
    QCOMPARE(scalar("SELECT count(*) FROM estvocabs WHERE uid = ?", {m_uid}).toInt(), 1);
    QCOMPARE(scalar("SELECT quantity FROM estvocabs WHERE uid = ?", {m_uid}).toInt(), 3000);
    // One exam has reached the server at this point; after the second run it holds both.
    QCOMPARE(m_server->rows(QStringLiteral("exams"), m_uid).size(), 1);

    QCOMPARE(run(9), 1);
    QCOMPARE(scalar("SELECT count(*) FROM exams WHERE uid = ?", {m_uid}).toInt(), 0);
    QCOMPARE(scalar("SELECT count(*) FROM estvocabs WHERE uid = ?", {m_uid}).toInt(), 0);
    QCOMPARE(m_server->rows(QStringLiteral("exams"), m_uid).size(), 2);
}

void TestVeUserInfoSync::currentBookBeforeUsedBooks()
{
    // The reply's keys are applied in their sorted order, whatever their
    // order in the text: triggers note which table is written first.
    QVERIFY(exec("CREATE TABLE write_order (what TEXT)"));
    // Both events are watched on both tables, because whether a write is an insert or an update
    // depends on the rows already there.
    for (const char *table : {"current_books", "usedbooks"}) {
        for (const char *event : {"INSERT", "UPDATE"})
            QVERIFY(exec(QStringLiteral("CREATE TRIGGER note_%1_%2 AFTER %2 ON %1 BEGIN"
                                        " INSERT INTO write_order VALUES ('%1'); END")
                             .arg(QLatin1String(table), QLatin1String(event))));
    }
    const QString veid = m_server->edition().velmoraRow().value("_id").toString();
    // The used books come first in the text, so a job that followed the text would write the
    // tables the other way round. The two times also differ in form: an object with "sec" in one,
    // a plain number in the other.
    const QByteArray body =
        QStringLiteral(R"({"usedbooks": [{"uid": {"$id": "%1"}, "bkid": {"$id": "%2"},)"
                       R"( "ts": {"sec": 9}, "reading": 0}],)"
                       R"( "currentBook": {"uid": {"$id": "%1"}, "veid": {"$id": "%3"},)"
                       R"( "bkid": {"$id": "%2"}, "ts": 9}})")
            .arg(m_uid, m_book, veid)
            .toUtf8();
    m_server->setReplyOverride(QStringLiteral("sync/userExtendInfo"), 200, "application/json",
                               body);
    QCOMPARE(run(9), 1);
    QSqlQuery query(VeDatabase::database());
    // The rows are only ever inserted, so rowid order is the order of the writes.
    QVERIFY(query.exec(QStringLiteral("SELECT what FROM write_order ORDER BY rowid")));
    QStringList order;
    while (query.next())
        order << query.value(0).toString();
    // first() and last() must not be called on an empty list.
    QVERIFY(!order.isEmpty());
    QCOMPARE(order.first(), QStringLiteral("current_books"));
    QCOMPARE(order.last(), QStringLiteral("usedbooks"));
    QCOMPARE(AppPref::instance()->currentBookId(), m_book);
    // The triggers go before the table they write to; left behind, they would make later writes to
    // both book tables fail.
    for (const char *table : {"current_books", "usedbooks"}) {
        for (const char *event : {"INSERT", "UPDATE"})
            QVERIFY(exec(QStringLiteral("DROP TRIGGER note_%1_%2")
                             .arg(QLatin1String(table), QLatin1String(event))));
    }
    QVERIFY(exec("DROP TABLE write_order"));
}

void TestVeUserInfoSync::expiredSessionOnEitherRequest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("first");
    QTest::newRow("user info") << 8 << "sync/userInfo";
    QTest::newRow("extended info") << 9 << "sync/userExtendInfo";
}

// The job must recover by itself: refused request, login, repeated request, and still one finished
// signal. For type 9 the extended request is seen twice. For type 8 the user-info request is seen
// three times: refused, sent by the login, and repeated.
void TestVeUserInfoSync::expiredSessionOnEitherRequest()
{
    QFETCH(int, type);
    QFETCH(QString, first);
    m_server->expireSessions();
    QCOMPARE(run(type), 1);
    QCOMPARE(m_failed, 0);
    const QStringList log = paths();
    QCOMPARE(log.mid(0, 2), (QStringList{first, "sync/login"}));
    QCOMPARE(log.last(), QStringLiteral("sync/userExtendInfo"));
    QCOMPARE(log.count(first), type == 8 ? 3 : 2); // the login's own user-info request besides
}

void TestVeUserInfoSync::refusedReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("message");
    // This reply counts as a finished job although it carries no data. Its message stays empty
    // because the log is searched only for failed rows.
    QTest::newRow("another error value")
        << "sync/userExtendInfo" << QByteArray(R"({"error": 3})") << true << QString();
    QTest::newRow("extended info not JSON")
        << "sync/userExtendInfo" << QByteArray("<html>busy</html>") << false
        << "user extend info error.";
    QTest::newRow("no user record")
        << "sync/userInfo" << QByteArray(R"({"rtv": true})") << false << "user base info error.";
    QTest::newRow("another user's record")
        << "sync/userInfo"
        << QByteArray(R"({"user": {"_id": {"$id": "0123456789abcdef01234567"}, "email": "x@y"}})")
        << false << "user base info error.";
    // The database refuses the used books (a trigger): the sync time, applied
    // before them, does not move either.
    QTest::newRow("a refused list")
        << "sync/userExtendInfo"
        << QByteArray(R"({"sync_ts": 4000000000, "usedbooks": [{"uid": {"$id": "UID"},)"
                      R"( "bkid": {"$id": "BOOK"}, "ts": {"sec": 5}, "reading": 0}]})")
        << false << "user extend info error.";
}

void TestVeUserInfoSync::refusedReplies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, finished);
    QFETCH(QString, message);
    // Taken before the reply so that every row, finished or not, can show that the time did not
    // move. The refused list offers 4000000000, which fits an unsigned 32-bit value and would
    // stand out if it were stored.
    const uint before = VeMem::instance()->lastSyncTime(m_uid, QStringLiteral("ext_info_ts"));
    const QString user = scalar("SELECT email FROM users WHERE _id = ?", {m_uid}).toString();
    // QByteArray::replace() edits in place and returns the array, so the calls chain. Bodies
    // without the placeholders stay as they are.
    body.replace("UID", m_uid.toUtf8()).replace("BOOK", m_book.toUtf8());
    const bool refuse = body.contains("usedbooks");
    if (refuse) {
        // The row with time 77 has to be written before the triggers exist, as they would refuse
        // it as well. RAISE(ABORT) undoes only the refused statement, so the unchanged sync time
        // checked below is not the trigger's doing.
        QCOMPARE(VeUsedBook::updateBookLearnedWithTime(m_uid, m_book, m_kbid, 0, 77, 0), 0);
        for (const char *event : {"INSERT", "UPDATE"})
            QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON usedbooks"
                                        " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(QLatin1String(event))));
    }
    m_server->setReplyOverride(path, 200, "application/json", body);
    // A refused reply must still end the job: 0 means it ended without finishing, whereas a job
    // that hung would give -2.
    QCOMPARE(run(path == QLatin1String("sync/userInfo") ? 8 : 9), finished ? 1 : 0);
    QCOMPARE(m_failed, finished ? 0 : 1);
    if (!finished) {
        QCOMPARE(ctl->lastError(), -99);
        QVERIFY(SyncFixture::LogCapture::all().contains(message));
    }
    // When the first request of type 8 fails, the job stops before the second one.
    if (path == QLatin1String("sync/userInfo"))
        QVERIFY(!paths().contains(QStringLiteral("sync/userExtendInfo")));
    QCOMPARE(VeMem::instance()->lastSyncTime(m_uid, QStringLiteral("ext_info_ts")), before);
    // The record of another user carries the address x@y, which must not land in this user's row.
    QCOMPARE(scalar("SELECT email FROM users WHERE _id = ?", {m_uid}).toString(), user);
    if (refuse) {
        QVERIFY(exec("DROP TRIGGER refuse_INSERT"));
        QVERIFY(exec("DROP TRIGGER refuse_UPDATE"));
        // The reply offered time 5 for this book; 77 shows that the local row was left alone.
        QCOMPARE(
            scalar("SELECT ts FROM usedbooks WHERE uid = ? AND bkid = ?", {m_uid, m_book}).toInt(),
            77);
    }
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VE_TEST_MAIN(TestVeUserInfoSync)
#include "tst_veuserinfosync.moc"
