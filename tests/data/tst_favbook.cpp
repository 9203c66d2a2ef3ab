/*
 * Follows favourites through local change, upload and server reply. A favbooks row has sync 0
 * after a local add, 1 once it comes from the server and 2 after a local removal, which stays in
 * the table so that it can be uploaded. dataForSync hands out the rows with 0 and 2, and the
 * following update writes the server's rows, drops uploaded ones the server does not list and
 * keeps changes made in between. The tests therefore call the two in that order.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veclock.h"
#include "vefavbook.h"
#include "vekbases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");
const QString kKb = QStringLiteral("5a0000000000000000000001");
const QString kDict = QStringLiteral("5b00000000000000000000dd");
const QString kB1 = QStringLiteral("5b0000000000000000000001");
const QString kB2 = QStringLiteral("5b0000000000000000000002");
const QString kB3 = QStringLiteral("5b0000000000000000000003");
const qint64 kStart = 1700000000;

// The bkid is a QVariant so that a test can pass an object id, plain text or nothing at all. The
// _id is built from the time: 1600000000 gives "5c1600000000".
QVariantMap serverRow(const QString &uid, const QVariant &bkid, qint64 sec)
{
    return QVariantMap{{QStringLiteral("uid"), oid(uid)},
                       {QStringLiteral("bkid"), bkid},
                       {QStringLiteral("kbid"), oid(kKb)},
                       {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), sec}}},
                       {QStringLiteral("_id"), oid(QStringLiteral("5c%1").arg(sec))},
                       {QStringLiteral("unknown_member"), 1}};
}

// Writes past VeFavBook, so any sync state can be set up, even for a book without a row in books.
// The time lies 10 seconds before the fixed clock, which tells an untouched row from one written
// by add.
bool addFav(const QString &uid, const QString &bkid, int sync)
{
    return exec(
        QStringLiteral(
            "INSERT INTO favbooks (id, uid, bkid, kbid, ts, sync) VALUES (?, ?, ?, ?, ?, ?)"),
        {nextRowId()++, uid, bkid, kKb, kStart - 10, sync});
}

// "bkid/ts/sync" of the user's rows in book order.
QStringList rows(const QString &uid)
{
    // A query that fails gives an empty list, just like a user without rows.
    QStringList out;
    QSqlQuery query(VeDatabase::database());
    query.prepare(
        QStringLiteral("SELECT bkid, ts, sync FROM favbooks WHERE uid = ? ORDER BY bkid"));
    query.addBindValue(uid);
    if (query.exec()) {
        while (query.next()) {
            out << QStringLiteral("%1/%2/%3")
                       .arg(query.value(0).toString())
                       .arg(query.value(1).toLongLong())
                       .arg(query.value(2).toInt());
        }
    }
    return out;
}

// The local id tells a row updated in place from one that was replaced.
int rowId(const QString &uid, const QString &bkid)
{
    return scalar(QStringLiteral("SELECT id FROM favbooks WHERE uid = ? AND bkid = ?"), {uid, bkid})
        .toInt();
}

} // namespace

class TestFavBook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void add_data();
    void add();
    void removedRowStaysForSyncAndIsReplacedByAdd();
    void failedAddKeepsTheFavourite();
    void removeAllByUserId();
    void updateWritesServerRows();
    void updateWithoutWritableRowDeletesNothing_data();
    void updateWithoutWritableRowDeletesNothing();
    void updateCountsFailedRows();
    void changesDuringTheSyncSurviveIt();
};

void TestFavBook::init()
{
    QVERIFY(openFresh(kUser));
    QVERIFY(addKbase(kKb, 1, 1, QStringLiteral("{}"), kDict));
    QVERIFY(addBook({kDict, kKb}));
    QVERIFY(addBook({kB1, kKb}));
    QVERIFY(addBook({kB2, kKb}));
    QVERIFY(addBook({kB3, kKb, 4}));
    // Follows the insert of the kbase, so that VeKbases can learn of kDict; add and update both
    // have to recognise the dictionary book.
    VeKbases::instance()->reset();
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC));
}

void TestFavBook::cleanup()
{
    VeClock::setFixedTime(QDateTime());
}

// Besides the ordinary book there is one case for each reason to refuse: a book that is not in
// books, one of type 4 and the dictionary book.
void TestFavBook::add_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<bool>("added");

    QTest::newRow("ordinary book") << kB1 << true;
    QTest::newRow("no books row") << QStringLiteral("5b00000000000000000000ff") << false;
    QTest::newRow("type 4") << kB3 << false;
    QTest::newRow("dictionary book") << kDict << false;
}

void TestFavBook::add()
{
    QFETCH(QString, book);
    QFETCH(bool, added);
    VeFavBook *fav = VeFavBook::instance();
    QCOMPARE(fav->add(kUser, book), added);
    QCOMPARE(fav->isFavorited(kUser, book), added);
    QCOMPARE(fav->isFavorited(kOther, book), false);
    // A refused add leaves no row behind, so nothing of it can reach the server.
    QCOMPARE(rows(kUser),
             added ? QStringList{QStringLiteral("%1/%2/0").arg(book).arg(kStart)} : QStringList());
    if (added) {
        // The caller gives no kbid; it has to come from the row in books.
        QCOMPARE(scalar(QStringLiteral("SELECT kbid FROM favbooks")).toString(), kKb);
    }
}

void TestFavBook::removedRowStaysForSyncAndIsReplacedByAdd()
{
    VeFavBook *fav = VeFavBook::instance();
    QVERIFY(fav->add(kUser, kB1));
    const int firstId = rowId(kUser, kB1);
    QVERIFY(fav->remove(kUser, kB1));
    QVERIFY(!fav->isFavorited(kUser, kB1));

    // The removal itself still has to reach the server.
    const QJsonArray sent = QJsonDocument::fromJson(fav->dataForSync(kUser)).array();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().toObject().value("bkid").toString(), kB1);
    QCOMPARE(sent.first().toObject().value("sync").toInt(), 2);
    // QJsonObject returns its keys sorted. The _id is among them although the server has not given
    // this favourite one yet.
    QCOMPARE(sent.first().toObject().keys(),
             QStringList({"_id", "bkid", "id", "kbid", "sync", "ts", "uid"}));

    VeClock::advance(30);
    QVERIFY(fav->add(kUser, kB1));
    QVERIFY(fav->isFavorited(kUser, kB1));
    // A single row with sync 0 remains, so the removal before it will not be uploaded any more.
    QCOMPARE(rows(kUser), QStringList{QStringLiteral("%1/%2/0").arg(kB1).arg(kStart + 30)});
    // The row is replaced and not revived, which shows in its higher local id.
    QVERIFY(rowId(kUser, kB1) > firstId);

    // A confirmed row is removed the same way; confirmed rows are not sent.
    QVERIFY(exec(QStringLiteral("UPDATE favbooks SET sync = 1")));
    QVERIFY(fav->dataForSync(kUser).isEmpty());
    QVERIFY(fav->remove(kUser, kB1));
    // Removing changes the sync alone; the time is still that of the add.
    QCOMPARE(rows(kUser), QStringList{QStringLiteral("%1/%2/2").arg(kB1).arg(kStart + 30)});
}

// Adding a book again replaces its row. If the new row cannot be written the old one has to
// survive whole, with its time and its sync of 1, or the user would lose a confirmed favourite.
void TestFavBook::failedAddKeepsTheFavourite()
{
    QVERIFY(addFav(kUser, kB1, 1));
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON favbooks"
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(!VeFavBook::instance()->add(kUser, kB1));
    QVERIFY(VeFavBook::instance()->isFavorited(kUser, kB1));
    QCOMPARE(rows(kUser), QStringList{QStringLiteral("%1/%2/1").arg(kB1).arg(kStart - 10)});
}

void TestFavBook::removeAllByUserId()
{
    QVERIFY(addFav(kUser, kB1, 0));
    QVERIFY(addFav(kUser, kB2, 1));
    QVERIFY(addFav(kOther, kB1, 1));
    QVERIFY(VeFavBook::instance()->removeAllByUserId(kUser));
    QVERIFY(!VeFavBook::instance()->isFavorited(kUser, kB1));
    QVERIFY(!VeFavBook::instance()->isFavorited(kUser, kB2));
    QVERIFY(VeFavBook::instance()->isFavorited(kOther, kB1));
    // Both rows are marked and not deleted, so both removals can be uploaded, that of kB1 too,
    // which had never been confirmed.
    QCOMPARE(QJsonDocument::fromJson(VeFavBook::instance()->dataForSync(kUser)).array().size(), 2);
}

void TestFavBook::updateWritesServerRows()
{
    const QString kept = QStringLiteral("5b0000000000000000000009");
    // The four rows stand for an add not yet sent, a removal not yet sent, a confirmed favourite
    // and a row of another user.
    QVERIFY(addFav(kUser, kB1, 0));
    QVERIFY(addFav(kUser, kB2, 2));
    QVERIFY(addFav(kUser, kept, 1));
    QVERIFY(addFav(kOther, kB2, 0));

    const QVariantList list{
        serverRow(kUser, oid(kB2), 1600000000),
        serverRow(kUser, oid(kDict), 1600000001),
        serverRow(kUser, kB1, 1600000002), // a plain text is no object id
        serverRow(kOther, oid(kB1), 1600000003),
    };
    // Has to come before update, which is not told itself what was uploaded: here kB1 and kB2.
    QVERIFY(!VeFavBook::instance()->dataForSync(kUser).isEmpty());
    // Three of the four rows are passed over, and 0 shows that these do not count as failed.
    QCOMPARE(VeFavBook::instance()->update(list), 0);
    // kB1 was uploaded but is in no usable server row, so it is gone. kB2 takes the server's time
    // and sync 1, which ends its removal. The third was not part of the upload and stays, although
    // the list does not name it.
    QCOMPARE(rows(kUser), QStringList({QStringLiteral("%1/1600000000/1").arg(kB2),
                                       QStringLiteral("%1/%2/1").arg(kept).arg(kStart - 10)}));
    QCOMPARE(
        scalar(QStringLiteral("SELECT _id FROM favbooks WHERE uid = ? AND bkid = ?"), {kUser, kB2})
            .toString(),
        QStringLiteral("5c1600000000"));
    // Another user's rows are neither touched nor added to.
    QCOMPARE(rows(kOther), QStringList{QStringLiteral("%1/%2/0").arg(kB2).arg(kStart - 10)});

    // Written again, the server's row is updated in place.
    const int id = rowId(kUser, kB2);
    QCOMPARE(VeFavBook::instance()->update(QVariantList{serverRow(kUser, oid(kB2), 1600000005)}),
             0);
    // The same local id shows that an existing row is overwritten, unlike in add, which gives a
    // new one.
    QCOMPARE(rowId(kUser, kB2), id);
    QCOMPARE(rows(kUser).first(), QStringLiteral("%1/1600000005/1").arg(kB2));
}

// In the second case there are rows, but all are passed over: the dictionary, a plain text and a
// missing id. The effect has to be that of an empty list.
void TestFavBook::updateWithoutWritableRowDeletesNothing_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::newRow("empty") << QVariantList();
    QTest::newRow("dictionary and plain ids") << QVariantList{
        serverRow(kUser, oid(kDict), 1), serverRow(kUser, kB1, 2), serverRow(kUser, QVariant(), 3)};
}

void TestFavBook::updateWithoutWritableRowDeletesNothing()
{
    QFETCH(QVariantList, list);
    QVERIFY(addFav(kUser, kB1, 0));
    QVERIFY(addFav(kUser, kB2, 2));
    const QStringList before = rows(kUser);
    QVERIFY(!VeFavBook::instance()->dataForSync(kUser).isEmpty());
    // Both local rows have been uploaded and the server names neither, so the usual clean-up would
    // delete them. Without a single row to write it must not run, or an empty reply would wipe the
    // user's favourites.
    QCOMPARE(VeFavBook::instance()->update(list), 0);
    QCOMPARE(rows(kUser), before);
}

void TestFavBook::updateCountsFailedRows()
{
    // A trigger cannot take bound parameters, so the book id is put into its text. Only kB2 is
    // refused.
    QVERIFY(
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON favbooks WHEN NEW.bkid = '%1'"
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(kB2)));
    const QVariantList list{serverRow(kUser, oid(kB1), 1), serverRow(kUser, oid(kB2), 2)};
    // The number of rows that failed.
    QCOMPARE(VeFavBook::instance()->update(list), 1);
    // The row of kB1 is kept, with time 1 and sync 1, although the one after it failed.
    QCOMPARE(rows(kUser), QStringList{QStringLiteral("%1/1/1").arg(kB1)});
}

void TestFavBook::changesDuringTheSyncSurviveIt()
{
    VeFavBook *fav = VeFavBook::instance();
    QVERIFY(fav->add(kUser, kB1));
    QVERIFY(!fav->dataForSync(kUser).isEmpty());
    // While the upload is on its way b1 is removed again and b2 added.
    VeClock::advance(30);
    // The row was uploaded with sync 0 and now has 2, so it is no longer what the server has seen.
    QVERIFY(fav->remove(kUser, kB1));
    QVERIFY(fav->add(kUser, kB2));

    // The server still lists kB1, as it knows only the add. Writing that row would bring the book
    // back against the user's later removal.
    QCOMPARE(fav->update(QVariantList{serverRow(kUser, oid(kB1), 1600000000)}), 0);
    QVERIFY(!fav->isFavorited(kUser, kB1));
    QVERIFY(fav->isFavorited(kUser, kB2));
    // Neither the server's time nor its sync is taken over for kB1, and kB2 is not deleted for
    // being absent from the list. With 2 and 0 both are due for the next upload.
    QCOMPARE(rows(kUser), QStringList({QStringLiteral("%1/%2/2").arg(kB1).arg(kStart),
                                       QStringLiteral("%1/%2/0").arg(kB2).arg(kStart + 30)}));
}

VE_TEST_MAIN(TestFavBook)
#include "tst_favbook.moc"
