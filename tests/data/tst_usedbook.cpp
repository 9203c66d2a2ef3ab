/*
 * Tests the record of studied books through a whole sync: studies write unconfirmed rows (sync 0),
 * dataForSync() uploads them, and update() applies the server's rows as confirmed (sync 1). The
 * tests that expect rows to be replaced call dataForSync() before update(), because the reply
 * settles what the upload carried and must leave later studies alone. init() prepares two kbases
 * and stops the clock at kStart, which makes the times exact, and rows() turns the table into
 * comparable text.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veclock.h"
#include "vekbases.h"
#include "veusedbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");
const QString kKb = QStringLiteral("5a0000000000000000000001");
const QString kKb2 = QStringLiteral("5a0000000000000000000002");
const QString kDict = QStringLiteral("dictbook");
const qint64 kStart = 1700000000;

// kbid and reading are variants so that a test can send a value of another type, such as plain
// text for an id or true for a number.
QVariantMap serverRow(const QString &uid, const QString &bkid, const QVariant &kbid, qint64 sec,
                      const QVariant &reading)
{
    return QVariantMap{{QStringLiteral("uid"), oid(uid)},
                       {QStringLiteral("bkid"), oid(bkid)},
                       {QStringLiteral("kbid"), kbid},
                       {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), sec}}},
                       {QStringLiteral("reading"), reading}};
}

// Writes past VeUsedBook, so a test can choose any time and sync state. reading is left to the
// table and shows as 0 in rows().
bool addUsed(const QString &uid, const QString &bkid, const QString &kbid, qint64 ts, int sync)
{
    return exec(QStringLiteral("INSERT INTO usedbooks (id, uid, bkid, kbid, ts, sync)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {nextRowId()++, uid, bkid, kbid, ts, sync});
}

// "bkid/kbid/ts/reading/sync" of the user's rows in book order.
QStringList rows(const QString &uid)
{
    QStringList out;
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT bkid, kbid, ts, reading, sync FROM usedbooks"
                                 " WHERE uid = ? ORDER BY bkid"));
    query.addBindValue(uid);
    if (query.exec()) {
        while (query.next()) {
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(query.value(0).toString(), query.value(1).toString())
                       .arg(query.value(2).toLongLong())
                       .arg(query.value(3).toInt())
                       .arg(query.value(4).toInt());
        }
    }
    return out;
}

} // namespace

class TestUsedBook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void studyTwiceKeepsOneRow();
    void dictionaryBookNeverRecorded();
    void recentBooks();
    void bookIdsForSync_data();
    void bookIdsForSync();
    void dataForSyncListsUnconfirmedRows();
    void updateReplacesUnconfirmedRows();
    void updateWithoutWritableRowsKeepsTheUpload();
    void studiesDuringTheSyncSurviveIt();
};

void TestUsedBook::init()
{
    QVERIFY(openFresh(kUser));
    // kDict is the dictionary book of kKb; kKb2 has none. Its books row is added below, so the
    // local row is there when the tests expect it to be ignored.
    QVERIFY(addKbase(kKb, 1, 1, QStringLiteral("{}"), kDict));
    QVERIFY(addKbase(kKb2, 1, 1, QStringLiteral("{}")));
    QVERIFY(addBook({kDict, kKb}));
    // The shared VeKbases instance outlives the database of a single test, so it is reset once the
    // new kbases are in.
    VeKbases::instance()->reset();
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC));
}

void TestUsedBook::cleanup()
{
    // The clock is shared as well; without this the fixed time would stay on after the test.
    VeClock::setFixedTime(QDateTime());
}

void TestUsedBook::studyTwiceKeepsOneRow()
{
    QVERIFY(addBook({QStringLiteral("b1"), kKb}));
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("b1"), 0), 0);
    // A confirmed row goes back to unconfirmed with the next study.
    QVERIFY(exec(QStringLiteral("UPDATE usedbooks SET sync = 1")));
    // The minute makes the second study tell itself apart: the one row must carry 1700000060 and
    // be unconfirmed again.
    VeClock::advance(60);
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("b1"), 0), 0);
    QCOMPARE(rows(kUser), QStringList{QStringLiteral("b1/%1/%2/0/0").arg(kKb).arg(kStart + 60)});

    // A book without a local row is recorded with an empty kbase.
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("gone"), 0), 0);
    // "gone" sorts after "b1", so it is last. The kbase comes from the local books row, and
    // without one the text has nothing between the slashes.
    QCOMPARE(rows(kUser).last(), QStringLiteral("gone//%1/0/0").arg(kStart + 60));
}

void TestUsedBook::dictionaryBookNeverRecorded()
{
    // All three ways in are tried: a study, a study with its own time and kbase, and a row from
    // the server. Leaving the book out counts as success, so each returns 0.
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, kDict, 0), 0);
    QCOMPARE(VeUsedBook::updateBookLearnedWithTime(kUser, kDict, kKb, 0, 5, 0), 0);
    QCOMPARE(VeUsedBook::update(QVariantList{serverRow(kUser, kDict, oid(kKb), 9, 0)}), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM usedbooks")).toInt(), 0);
}

void TestUsedBook::recentBooks()
{
    // Seven present books b0..b6 studied one after the other; b6 newest.
    for (int i = 0; i < 7; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        QVERIFY(addBook({id, kKb}));
        // The times run from kStart to kStart + 6, so newest first means b6 down to b0.
        QVERIFY(addUsed(kUser, id, kKb, kStart + i, 0));
    }
    // Left out: no books row, being downloaded, another kbase, another user.
    QVERIFY(addUsed(kUser, QStringLiteral("missing"), kKb, kStart + 100, 0));
    Book downloading{QStringLiteral("dl"), kKb};
    downloading.onServer = 1;
    QVERIFY(addBook(downloading));
    QVERIFY(addUsed(kUser, QStringLiteral("dl"), kKb, kStart + 101, 0));
    QVERIFY(addBook({QStringLiteral("k2"), kKb2}));
    QVERIFY(addUsed(kUser, QStringLiteral("k2"), kKb2, kStart + 102, 0));
    QVERIFY(addUsed(kOther, QStringLiteral("b0"), kKb, kStart + 103, 0));
    // A book with a newer version on the server is still offered.
    QVERIFY(exec(QStringLiteral("UPDATE books SET on_server = 2 WHERE _id = 'b3'")));

    QCOMPARE(toList(VeUsedBook::recentBooks(kUser, kKb, 5)),
             QStringList({"b6", "b5", "b4", "b3", "b2"}));
    // Zero lifts the limit, so all seven come back. A limit of -1 must not empty the list either,
    // and kOther sees its own b0 alone.
    QCOMPARE(toList(VeUsedBook::recentBooks(kUser, kKb, 0)),
             QStringList({"b6", "b5", "b4", "b3", "b2", "b1", "b0"}));
    QCOMPARE(toList(VeUsedBook::recentBooks(kOther, kKb, -1)), QStringList{"b0"});
}

void TestUsedBook::bookIdsForSync_data()
{
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("object ids only")
        << QStringList({"5b00000000000000000000a1", "5b00000000000000000000a2"}) << QString();
    // Ids that are whole positive numbers are asked for, joined by commas; 24-digit object ids are
    // left out.
    QTest::newRow("numeric ids joined")
        << QStringList({"12", "5b00000000000000000000a1", "40"}) << QStringLiteral("12,40");
    // 2147483647 is the largest signed 32-bit number and still counts, one more does not. "+7" and
    // " 8" are refused although a lenient number parser would read them.
    QTest::newRow("not positive 32-bit numbers")
        << QStringList({"0", "-5", "+7", " 8", "9a", "2147483648", "2147483647"})
        << QStringLiteral("2147483647");
    // "33" has a local books row and is not asked for.
    QTest::newRow("present book") << QStringList({"33", "34"}) << QStringLiteral("34");
}

void TestUsedBook::bookIdsForSync()
{
    QFETCH(QStringList, used);
    QFETCH(QString, expected);
    // Book 33 is present for every data row but matters to the last one alone. The id 77 below is
    // numeric and has no book, so it would show up if the user were ignored.
    QVERIFY(addBook({QStringLiteral("33"), kKb}));
    for (const QString &id : used)
        QVERIFY(addUsed(kUser, id, kKb, kStart, 0));
    QVERIFY(addUsed(kOther, QStringLiteral("77"), kKb, kStart, 0));
    QCOMPARE(VeUsedBook::bookIdsForSync(kUser), expected);
}

void TestUsedBook::dataForSyncListsUnconfirmedRows()
{
    // With nothing to send the result is empty, not an empty JSON array.
    QVERIFY(VeUsedBook::dataForSync(kUser).isEmpty());
    QVERIFY(addUsed(kUser, QStringLiteral("b1"), kKb, kStart, 0));
    QVERIFY(addUsed(kUser, QStringLiteral("b2"), kKb, kStart, 1));
    QVERIFY(addUsed(kOther, QStringLiteral("b3"), kKb, kStart, 0));
    const QJsonArray array = QJsonDocument::fromJson(VeUsedBook::dataForSync(kUser)).array();
    // b2 is already confirmed and b3 belongs to kOther, which leaves b1.
    QCOMPARE(array.size(), 1);
    const QJsonObject row = array.first().toObject();
    // keys() comes sorted by name, so this compares the full set of uploaded columns.
    QCOMPARE(row.keys(),
             QStringList({"_id", "bkid", "id", "kbid", "reading", "sync", "ts", "uid"}));
    QCOMPARE(row.value("bkid").toString(), QStringLiteral("b1"));
    QCOMPARE(row.value("ts").toInt(), int(kStart));
}

void TestUsedBook::updateReplacesUnconfirmedRows()
{
    QVERIFY(addUsed(kUser, QStringLiteral("local"), kKb, kStart, 0));
    QVERIFY(addUsed(kUser, QStringLiteral("kept"), kKb, kStart, 1));
    QVERIFY(addUsed(kOther, QStringLiteral("theirs"), kKb, kStart, 0));

    const QVariantList list{
        serverRow(kUser, QStringLiteral("new"), oid(kKb2), 1600000000, true),
        // A kbase that is no object id: inserted with an empty kbid; an
        // existing row keeps its own.
        serverRow(kUser, QStringLiteral("plain"), QStringLiteral("text"), 1600000001, 0),
        serverRow(kUser, QStringLiteral("kept"), QStringLiteral("text"), 1600000002, 0),
        // Rows of another user do not belong in this user's database.
        serverRow(kOther, QStringLiteral("intruder"), oid(kKb), 1600000003, 0),
    };
    // Starts the sync: "local" is now part of the upload, and update() may remove it when the
    // reply does not name it.
    QVERIFY(!VeUsedBook::dataForSync(kUser).isEmpty());
    QCOMPARE(VeUsedBook::update(list), 0);
    // "local" is gone, "kept" takes the server's time but keeps kKb, and the reading given as true
    // is stored as 1.
    QCOMPARE(rows(kUser), QStringList({QStringLiteral("kept/%1/1600000002/0/1").arg(kKb),
                                       QStringLiteral("new/%1/1600000000/1/1").arg(kKb2),
                                       QStringLiteral("plain//1600000001/0/1")}));
    // The unconfirmed row of kOther stays, and "intruder" was not added.
    QCOMPARE(rows(kOther), QStringList{QStringLiteral("theirs/%1/%2/0/0").arg(kKb).arg(kStart)});
}

void TestUsedBook::updateWithoutWritableRowsKeepsTheUpload()
{
    // A list with nothing to write (empty, books as plain texts, another
    // user's rows) does not answer the upload: its rows stay unconfirmed.
    QVERIFY(addUsed(kUser, QStringLiteral("local"), kKb, kStart, 0));
    QVERIFY(addUsed(kUser, QStringLiteral("kept"), kKb, kStart, 1));
    const QStringList before = rows(kUser);
    QVERIFY(!VeUsedBook::dataForSync(kUser).isEmpty());
    // Unlike the schedules, an empty list deletes nothing here, even with an upload waiting for
    // its answer.
    QCOMPARE(VeUsedBook::update(QVariantList()), 0);
    QCOMPARE(rows(kUser), before);
    // The book id is plain text and not an object id, so the row is unusable although a local book
    // has that very name.
    QVariantMap plain{{QStringLiteral("uid"), oid(kUser)},
                      {QStringLiteral("bkid"), QStringLiteral("local")},
                      {QStringLiteral("ts"), 1600000000}};
    QCOMPARE(VeUsedBook::update(QVariantList{plain}), 0);
    QCOMPARE(rows(kUser), before);
}

void TestUsedBook::studiesDuringTheSyncSurviveIt()
{
    for (const char *id : {"a", "b", "c"})
        QVERIFY(addBook({QLatin1String(id), kKb}));
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("a"), 0), 0);
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("c"), 0), 0);
    // This upload carries "a" and "c", both with the time kStart.
    QVERIFY(!VeUsedBook::dataForSync(kUser).isEmpty());

    // While the upload is on its way "a" is studied again and "b" for the first time.
    VeClock::advance(60);
    // "a" now differs from its uploaded copy and "b" was never in the upload; the reply must not
    // touch either.
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("a"), 0), 0);
    QCOMPARE(VeUsedBook::updateBookLearned(kUser, QStringLiteral("b"), 0), 0);

    QCOMPARE(VeUsedBook::update(QVariantList{serverRow(kUser, "a", oid(kKb), 1600000000, 0),
                                             serverRow(kUser, "c", oid(kKb), 1600000001, 0)}),
             0);
    // "a" keeps the later study over the server's time, "b" stays although the reply lacks it, and
    // "c", unchanged since the upload, takes the server's time and is confirmed.
    QCOMPARE(rows(kUser), QStringList({QStringLiteral("a/%1/%2/0/0").arg(kKb).arg(kStart + 60),
                                       QStringLiteral("b/%1/%2/0/0").arg(kKb).arg(kStart + 60),
                                       QStringLiteral("c/%1/1600000001/0/1").arg(kKb)}));
    // The two studies made during the sync go up with the next one.
    const QJsonArray next = QJsonDocument::fromJson(VeUsedBook::dataForSync(kUser)).array();
    QCOMPARE(next.size(), 2);
}

VE_TEST_MAIN(TestUsedBook)
#include "tst_usedbook.moc"
