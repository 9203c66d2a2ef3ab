/*
 * Tests how the current book travels between AppPref, the current_books table and the server.
 * Setting the book in AppPref leaves an unconfirmed row for the user and edition, dataForSync()
 * uploads it, and update() writes the server's record and may then switch the book in AppPref,
 * which tells its listeners. AppPref and VeUserCurrentBook are shared instances, so init() sets
 * the client id, the edition rows, the current book and the clock before each test.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veclock.h"
#include "veusercurrentbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");
const QString kEdition = QStringLiteral("5e0000000000000000000001");
const QString kOtherEdition = QStringLiteral("5e0000000000000000000002");
const QString kB1 = QStringLiteral("5b0000000000000000000001");
const QString kB2 = QStringLiteral("5b0000000000000000000002");
const QString kB3 = QStringLiteral("5b0000000000000000000003");
// Picks the edition: the velmora row whose ve_id equals it gives the id stored as veid.
const int kClientId = 7;
const qint64 kStart = 1700000000;

// "device" is an extra field with no column in the rows compared here; update() must cope with it.
QMap<QString, QVariant> serverRecord(const QString &uid, const QString &veid, const QString &bkid,
                                     qint64 sec)
{
    return QMap<QString, QVariant>{
        {QStringLiteral("uid"), oid(uid)},
        {QStringLiteral("veid"), oid(veid)},
        {QStringLiteral("bkid"), oid(bkid)},
        {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), sec}}},
        {QStringLiteral("device"), QStringLiteral("ignored")}};
}

// "uid/veid/bkid/ts/sync" of every row in local id order.
QStringList rows()
{
    QStringList out;
    QSqlQuery query(VeDatabase::database());
    if (query.exec(
            QStringLiteral("SELECT uid, veid, bkid, ts, sync FROM current_books ORDER BY id"))) {
        while (query.next()) {
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(query.value(0).toString(), query.value(1).toString(),
                            query.value(2).toString())
                       .arg(query.value(3).toLongLong())
                       .arg(query.value(4).toInt());
        }
    }
    return out;
}

// Builds the same text as rows(), so expected rows can be written from their values.
QString row(const QString &uid, const QString &veid, const QString &bkid, qint64 ts, int sync)
{
    return QStringLiteral("%1/%2/%3/%4/%5").arg(uid, veid, bkid).arg(ts).arg(sync);
}

// Sets the current book without recording it.
void presetCurrentBook(const QString &bkid)
{
    AppPref *pref = AppPref::instance();
    // Blocking signals keeps listeners from hearing of the preset. The earlier state is put back,
    // not simply false, in case the caller had blocked them already.
    const bool blocked = pref->blockSignals(true);
    pref->setCurrentBookId(bkid);
    pref->blockSignals(blocked);
    // Removes whatever the setter recorded, and every other row too, so call this before inserting
    // rows.
    exec(QStringLiteral("DELETE FROM current_books"));
}

// Notes on which thread the slot ran. A function-pointer connection needs no Q_OBJECT, but the
// QObject base gives the receiver a thread, which decides between a direct and a queued call.
class Receiver : public QObject
{
public:
    QThread *calledOn = nullptr;
    int calls = 0;
    void onCurrentBookChanged()
    {
        calledOn = QThread::currentThread();
        ++calls;
    }
};

} // namespace

class TestUserCurrentBook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setCurrentBook_data();
    void setCurrentBook();
    void settingTheCurrentBookRecordsIt();
    void dataForSyncSendsThisEditionsUnconfirmedRow();
    void update_data();
    void update();
    void updateOnTheSyncThreadReachesTheGuiQueued();
};

void TestUserCurrentBook::init()
{
    QVERIFY(openFresh(kUser));
    AppPref::instance()->setClientId(kClientId);
    // ve_id 7 leads to kEdition and 8 to kOtherEdition. A braced list is evaluated from left to
    // right, so the two rows get different ids.
    QVERIFY(
        exec(QStringLiteral("INSERT INTO velmora (id, _id, ve_id) VALUES (?, ?, ?), (?, ?, ?)"),
             {nextRowId()++, kEdition, kClientId, nextRowId()++, kOtherEdition, kClientId + 1}));
    // The current book is kept in AppPref, not in the database just opened, so it would carry over
    // from the test before.
    presetCurrentBook(QString());
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC));
}

void TestUserCurrentBook::cleanup()
{
    VeClock::setFixedTime(QDateTime());
}

void TestUserCurrentBook::setCurrentBook_data()
{
    QTest::addColumn<int>("clientId");
    QTest::addColumn<QString>("edition");
    QTest::newRow("edition row") << kClientId << kEdition;
    // Without a row for the edition every operation keys the row by an empty edition.
    QTest::newRow("no edition row") << kClientId + 5 << QString();
    // Neither this 0 nor the 12 above matches a ve_id from init(), so both runs expect an empty
    // edition.
    QTest::newRow("client id not positive") << 0 << QString();
}

void TestUserCurrentBook::setCurrentBook()
{
    QFETCH(int, clientId);
    QFETCH(QString, edition);
    AppPref::instance()->setClientId(clientId);
    VeUserCurrentBook *current = VeUserCurrentBook::instance();

    // A visitor's choice is not recorded at all.
    current->setCurrentBook(AppPref::visitorId(), kB1);
    QCOMPARE(rows(), QStringList());

    current->setCurrentBook(kUser, kB1);
    QCOMPARE(rows(), QStringList{row(kUser, edition, kB1, kStart, 0)});

    // The same book again writes nothing, also over a confirmed row.
    QVERIFY(exec(QStringLiteral("UPDATE current_books SET sync = 1")));
    // With the clock moved on, a write would show as a new time; the row must keep kStart and its
    // confirmed state.
    VeClock::advance(60);
    current->setCurrentBook(kUser, kB1);
    QCOMPARE(rows(), QStringList{row(kUser, edition, kB1, kStart, 1)});
    QVERIFY(current->dataForSync(kUser).isEmpty());

    // Another book goes into the same row, with the new time and unconfirmed again.
    current->setCurrentBook(kUser, kB2);
    QCOMPARE(rows(), QStringList{row(kUser, edition, kB2, kStart + 60, 0)});
    // This also counts as the upload that update() answers below. The row has not changed since,
    // so the server's record replaces it although its time is earlier.
    QCOMPARE(QJsonDocument::fromJson(current->dataForSync(kUser)).array().size(), 1);

    // The server's copy of the row is found under the same keys.
    QMap<QString, QVariant> record = serverRecord(kUser, edition, kB2, 1600000000);
    QCOMPARE(current->update(record), 0);
    QCOMPARE(rows(), QStringList{row(kUser, edition, kB2, 1600000000, 1)});
}

void TestUserCurrentBook::settingTheCurrentBookRecordsIt()
{
    // The setter alone must lead to the row. It signals both times, even for the same book, while
    // the table keeps one row.
    QSignalSpy changed(AppPref::instance(), &AppPref::currentBookChanged);
    AppPref::instance()->setCurrentBookId(kB1);
    AppPref::instance()->setCurrentBookId(kB1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(rows(), QStringList{row(kUser, kEdition, kB1, kStart, 0)});
}

void TestUserCurrentBook::dataForSyncSendsThisEditionsUnconfirmedRow()
{
    const QString insert = QStringLiteral(
        "INSERT INTO current_books (id, uid, veid, bkid, ts, sync) VALUES (?, ?, ?, ?, ?, ?)");
    // Each of these rows misses one of the two keys: the first has another edition, the second
    // another user. Neither may be sent.
    QVERIFY(exec(insert, {nextRowId()++, kUser, kOtherEdition, kB1, 1, 0}));
    QVERIFY(exec(insert, {nextRowId()++, kOther, kEdition, kB1, 2, 0}));
    QVERIFY(VeUserCurrentBook::instance()->dataForSync(kUser).isEmpty());

    QVERIFY(exec(insert, {nextRowId()++, kUser, kEdition, kB2, 3, 0}));
    const QJsonArray sent =
        QJsonDocument::fromJson(VeUserCurrentBook::instance()->dataForSync(kUser)).array();
    QCOMPARE(sent.size(), 1);
    const QJsonObject object = sent.first().toObject();
    // keys() is sorted, so this is the whole set of uploaded columns.
    QCOMPARE(object.keys(), QStringList({"_id", "bkid", "id", "sync", "ts", "uid", "veid"}));
    QCOMPARE(object.value("bkid").toString(), kB2);
    QCOMPARE(object.value("veid").toString(), kEdition);
}

void TestUserCurrentBook::update_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("bkid");
    QTest::addColumn<bool>("refuseWrite");
    QTest::addColumn<bool>("choiceDuringSync");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<QStringList>("rowsAfter");

    // The row as update() below inserts it, expected back untouched where nothing is written.
    const QString local = row(kUser, kEdition, kB1, kStart - 5, 0);
    QTest::newRow("another book becomes current")
        << kUser << kB2 << false << false << 0 << kB2 << 1
        << QStringList{row(kUser, kEdition, kB2, 1600000000, 1)};
    // The row takes the server's time and is confirmed, but the book does not change, so no signal
    // is sent.
    QTest::newRow("the current book") << kUser << kB1 << false << false << 0 << kB1 << 0
                                      << QStringList{row(kUser, kEdition, kB1, 1600000000, 1)};
    // The result tells the cases apart: 0 for an applied or superseded record, -1 for another
    // user's and -2 for a failed write.
    QTest::newRow("another user's record is ignored")
        << kOther << kB2 << false << false << -1 << kB1 << 0 << QStringList{local};
    // The current book must still be kB1 here, so it may be switched only once the row is written.
    QTest::newRow("failed write") << kUser << kB2 << true << false << -2 << kB1 << 0
                                  << QStringList{local};
    // A book chosen while the upload is on its way stays current, unconfirmed.
    QTest::newRow("book chosen during the sync")
        << kUser << kB2 << false << true << 0 << kB3 << 0
        << QStringList{row(kUser, kEdition, kB3, kStart + 10, 0)};
}

void TestUserCurrentBook::update()
{
    QFETCH(QString, uid);
    QFETCH(QString, bkid);
    QFETCH(bool, refuseWrite);
    QFETCH(bool, choiceDuringSync);
    QFETCH(int, result);
    QFETCH(QString, currentAfter);
    QFETCH(int, emitted);
    QFETCH(QStringList, rowsAfter);

    // Comes before the insert because it empties the table.
    presetCurrentBook(kB1);
    QVERIFY(exec(QStringLiteral("INSERT INTO current_books (id, uid, veid, bkid, ts, sync)"
                                " VALUES (?, ?, ?, ?, ?, 0)"),
                 {nextRowId()++, kUser, kEdition, kB1, kStart - 5}));
    // The upload has to precede the choice below; update() can tell a later choice by the row
    // having changed since.
    QVERIFY(!VeUserCurrentBook::instance()->dataForSync(kUser).isEmpty());
    if (choiceDuringSync) {
        VeClock::advance(10);
        AppPref::instance()->setCurrentBookId(kB3);
    }
    if (refuseWrite) {
        // Refuses updates but not inserts. That is enough to fail the write, since the local row
        // exists and is changed in place.
        QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON current_books"
                                    " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }

    // The spy starts after the choice made during the sync, so it counts only the signals update()
    // causes.
    QSignalSpy changed(AppPref::instance(), &AppPref::currentBookChanged);
    QMap<QString, QVariant> record = serverRecord(uid, kEdition, bkid, 1600000000);
    QCOMPARE(VeUserCurrentBook::instance()->update(record), result);
    QCOMPARE(AppPref::instance()->currentBookId(), currentAfter);
    QCOMPARE(changed.count(), emitted);
    // Switching the book finds the server's row already naming it: it stays confirmed.
    QCOMPARE(rows(), rowsAfter);
}

void TestUserCurrentBook::updateOnTheSyncThreadReachesTheGuiQueued()
{
    presetCurrentBook(kB1);
    Receiver receiver;
    // The default connection type looks at the thread that emits. The worker is not the receiver's
    // thread, so the call is queued.
    connect(AppPref::instance(), &AppPref::currentBookChanged, &receiver,
            &Receiver::onCurrentBookChanged);

    // 1 is not among the results expected above, so a call that never ran would show.
    int result = 1;
    QThread *worker = QThread::create([&result] {
        QMap<QString, QVariant> record = serverRecord(kUser, kEdition, kB2, 1600000000);
        result = VeUserCurrentBook::instance()->update(record);
    });
    worker->start();
    // Waiting blocks this thread's event loop, so the queued call cannot arrive yet. It also
    // ensures that result is written before it is read.
    QVERIFY(worker->wait(10000));
    delete worker;

    QCOMPARE(result, 0);
    // The book has already changed, although the receiver hears of it only when the next line runs
    // the event loop.
    QCOMPARE(AppPref::instance()->currentBookId(), kB2);
    QTRY_COMPARE(receiver.calls, 1);
    QCOMPARE(receiver.calledOn, QThread::currentThread());
    // Read after the queued call was delivered: handling the change must not turn the server's row
    // back into an unconfirmed one.
    QCOMPARE(rows(), QStringList{row(kUser, kEdition, kB2, 1600000000, 1)});
}

VE_TEST_MAIN(TestUserCurrentBook)
#include "tst_usercurrentbook.moc"
