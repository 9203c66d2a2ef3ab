/*
 * Checks how VeBooks and VeAuthors store server records and answer queries, by comparing what
 * their calls return with what is expected or with rows read back in plain SQL. Qt Test runs init
 * before each test function and each data row, so tests share the singleton instances but not
 * their rows. A test fills the tables through the fixture, calls the singleton and looks at ids,
 * counts or the on_server state. That state is followed from the first update through download,
 * cancel and finish, including its spread along books_collections.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veauthors.h"
#include "vebooks.h"
#include "vekbases.h"

#include <QSignalSpy>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kKb = QStringLiteral("5a0000000000000000000001");
const QString kOther = QStringLiteral("5a0000000000000000000002");

// A record in the server's nested form: the id sits under "$id" and the time under "sec", so
// update has to unpack both. It also carries a list and the member __myid, and update is still
// expected to return 0.
QVariantMap serverBook(const QString &id, uint ts, int extra = 1)
{
    return QVariantMap{{QStringLiteral("_id"), QVariantMap{{QStringLiteral("$id"), id}}},
                       {QStringLiteral("name"), QStringLiteral("Server ") + id},
                       {QStringLiteral("kbid"), kKb},
                       {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), ts}}},
                       {QStringLiteral("extra"), extra},
                       {QStringLiteral("categories"), QVariantList{1, 2}},
                       {QStringLiteral("__myid"), 3}};
}

// Reads the state from the table itself, not through VeBooks. In the tests 0 means finished, 1 to
// be downloaded, 2 a newer version on the server and 4 canceled.
int onServer(const QString &id)
{
    return scalar(QStringLiteral("SELECT on_server FROM books WHERE _id = ?"), {id}).toInt();
}

// Keeps the order of the books, so a comparison checks the sorting as well as the content.
QStringList idsOf(const std::vector<VeBook> &books)
{
    QStringList ids;
    for (const VeBook &b : books)
        ids << b._id;
    return ids;
}

QStringList idsOf(const std::vector<QString> &ids)
{
    return QStringList(ids.begin(), ids.end());
}

} // namespace

class TestBooks : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bookByIdReadsTheJoin();
    void updateTracksDownloadState();
    void updateKeepsExtraOnRequest();
    void updateReplacesCollectionRows();
    void downloadWalkThroughThreeLevels();
    void downloadWalkReportsNewerMembers();
    void cycleInCollectionsTerminates();
    // Qt Test pairs this with bookList by the suffix _data, so the two have to be renamed
    // together.
    void bookList_data();
    void bookList();
    void childBooks();
    void bookIdList();
    void needSyncBookIds();
    void itemCountFallsBackToKrecords();
    void resetAnnouncesOnce();
    void authorsAreMatchedById();
};

// Gives each test the kbase kKb with the dictionary book "dict", and kOther without a dictionary.
// Tests therefore have one book more than they add, and many expectations depend on "dict" being
// left out.
void TestBooks::init()
{
    QVERIFY(openFresh(kUser));
    QVERIFY(addKbase(kKb, 1, 1, QStringLiteral("{}"), QStringLiteral("dict")));
    QVERIFY(addKbase(kOther, 1, 1, QStringLiteral("{}")));
    QVERIFY(addBook({QStringLiteral("dict"), kKb}));
    // Comes last, so that whatever VeKbases reads afterwards includes both kbases and the
    // dictionary's id.
    VeKbases::instance()->reset();
}

// The numbers in the inserted row all differ, so two columns swapped while reading would show up.
void TestBooks::bookByIdReadsTheJoin()
{
    // The author has a local id, 5000, and an _id, 'au1'. The book's author_id holds the latter,
    // so nick is filled only if the join goes over _id.
    QVERIFY(
        exec(QStringLiteral("INSERT INTO authors (id, _id, nick) VALUES (5000, 'au1', 'Ann')")));
    QVERIFY(exec(
        QStringLiteral("INSERT INTO books (id, _id, name, full_name, author_id, item_count, count,"
                       " ts, kbid, type, on_server, extra, qtype) VALUES (5000, 'bk', 'Short',"
                       " 'Full', 'au1', 11, 12, 4000000000, ?, 2, 4, 3, 5)"),
        {kKb}));
    const VeBook b = VeBooks::instance()->bookById(QStringLiteral("bk"));
    QCOMPARE(b._id, QStringLiteral("bk"));
    QCOMPARE(b.name, QStringLiteral("Short"));
    QCOMPARE(b.full_name, QStringLiteral("Full"));
    QCOMPARE(b.nick, QStringLiteral("Ann"));
    QCOMPARE(b.item_count, 11);
    QCOMPARE(b.count, 12);
    // Above 2147483647, the highest signed 32 bit value, so the time must not pass through a plain
    // int.
    QCOMPARE(b.ts, 4000000000u);
    QCOMPARE(b.kbid, kKb);
    QCOMPARE(b.type, 2);
    QCOMPARE(b.on_server, 4);
    QCOMPARE(b.extra, 3);
    QCOMPARE(b.qtype, 5);
    // kbaseType gives the local integer id of the kbase, which is neither its _id nor the book's
    // own type.
    QCOMPARE(b.kbaseType(),
             scalar(QStringLiteral("SELECT id FROM kbases WHERE _id = ?"), {kKb}).toInt());

    // An unknown id is no error: the result is a book with an empty _id and zeros, so a caller has
    // to test _id.
    const VeBook none = VeBooks::instance()->bookById(QStringLiteral("missing"));
    QVERIFY(none._id.isEmpty());
    QCOMPARE(none.count, 0);
    QCOMPARE(none.kbaseType(), 0);
}

// The new state follows from comparing the stored time with the incoming one: without a row it
// becomes 1, an equal time leaves it alone and a later time makes it 2.
void TestBooks::updateTracksDownloadState()
{
    VeBooks *books = VeBooks::instance();
    const QString id = QStringLiteral("5b0000000000000000000001");
    QCOMPARE(books->update(serverBook(id, 1000), false), 0);
    QCOMPARE(onServer(id), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT ts FROM books WHERE _id = ?"), {id}).toInt(), 1000);

    // The same version again keeps the stored state.
    QCOMPARE(books->update(serverBook(id, 1000), false), 0);
    QCOMPARE(onServer(id), 1);
    // Up to here the state would be 1 whether update kept it or set it anew. Once it is 0, the
    // next update with the same time shows that it is really kept.
    books->krecordSyncFinished(id);
    QCOMPARE(onServer(id), 0);
    QCOMPARE(books->update(serverBook(id, 1000), false), 0);
    QCOMPARE(onServer(id), 0);

    // A later version on the server.
    QCOMPARE(books->update(serverBook(id, 2000), false), 0);
    QCOMPARE(onServer(id), 2);
    // All four updates went to the one row with this _id.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM books WHERE _id = ?"), {id}).toInt(), 1);
}

// With true as second argument the extra of an existing row is kept. The first call finds no row,
// so the record's 3 is stored; then a record with 1 is ignored under true and taken over under
// false.
void TestBooks::updateKeepsExtraOnRequest()
{
    VeBooks *books = VeBooks::instance();
    const QString id = QStringLiteral("5b0000000000000000000002");
    QCOMPARE(books->update(serverBook(id, 1000, 3), true), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT extra FROM books WHERE _id = ?"), {id}).toInt(), 3);
    QCOMPARE(books->update(serverBook(id, 1000, 1), true), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT extra FROM books WHERE _id = ?"), {id}).toInt(), 3);
    QCOMPARE(books->update(serverBook(id, 1000, 1), false), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT extra FROM books WHERE _id = ?"), {id}).toInt(), 1);
}

void TestBooks::updateReplacesCollectionRows()
{
    VeBooks *books = VeBooks::instance();
    const QString id = QStringLiteral("5b0000000000000000000003");
    // Left from an earlier member list and at ord 1, the place m1 takes next. It has to be
    // deleted, not just joined by the new rows.
    QVERIFY(addMember(id, QStringLiteral("stale"), 1));
    QVariantMap record = serverBook(id, 1500);
    // A member comes as a map with "$id" or as plain text, and both forms must end up as bkid.
    record.insert(QStringLiteral("books"),
                  QVariantList{QVariantMap{{QStringLiteral("$id"), QStringLiteral("m1")}},
                               QStringLiteral("m2"), QStringLiteral("m3")});
    QCOMPARE(books->update(record, false), 0);
    const QString members =
        QStringLiteral("SELECT bkid || ':' || ord || ':' || ts FROM books_collections"
                       " WHERE collection_id = ? ORDER BY ord");
    // The ord counts from 1 in list order, and each row gets the time of the record, 1500.
    QCOMPARE(column(members, {id}), QStringList({"m1:1:1500", "m2:2:1500", "m3:3:1500"}));

    // A record without members still clears the old rows.
    QCOMPARE(books->update(serverBook(id, 1500), false), 0);
    QVERIFY(column(members, {id}).isEmpty());
}

// A call sets the named book, passes the state to everything below it and adjusts the collections
// above it from the states of their members.
void TestBooks::downloadWalkThroughThreeLevels()
{
    // root holds the collection col and the single book sib; col holds a and b.
    for (const QString &id : {"root", "col", "sib", "a", "b"})
        QVERIFY(addBook({id, kKb}));
    QVERIFY(addMember("root", "col", 1));
    QVERIFY(addMember("root", "sib", 2));
    QVERIFY(addMember("col", "a", 1));
    QVERIFY(addMember("col", "b", 2));
    VeBooks *books = VeBooks::instance();

    // The walk goes up from sib to root, but does not come down again on the other side, so col
    // keeps its 0.
    books->krecordSyncStartDownload("sib");
    QCOMPARE(onServer("sib"), 1);
    QCOMPARE(onServer("root"), 1);
    QCOMPARE(onServer("col"), 0);

    books->krecordSyncStartDownload("col");
    // The list elements are char pointers, so each pass builds a temporary QString, which the
    // const reference keeps alive for the loop body.
    for (const QString &id : {"col", "a", "b", "root"})
        QCOMPARE(onServer(id), 1);

    books->krecordSyncFinished("a");
    QCOMPARE(onServer("a"), 0);
    QCOMPARE(onServer("col"), 1); // b still downloads
    QCOMPARE(onServer("root"), 1);

    books->krecordSyncFinished("b");
    QCOMPARE(onServer("col"), 0);
    QCOMPARE(onServer("root"), 1); // sib still downloads

    // No member of root is downloading now: col is at 0 and sib at 4, and the cancel carries over
    // to root.
    books->krecordSyncCanceled("sib");
    QCOMPARE(onServer("sib"), 4);
    QCOMPARE(onServer("root"), 4);

    // Goes down two levels, through col to a and b, and also clears the canceled state of sib.
    books->krecordSyncFinished("root");
    for (const QString &id : {"root", "col", "sib", "a", "b"})
        QCOMPARE(onServer(id), 0);
}

// One member with a newer version is enough to mark its collection: a is finished, b holds
// kSyncNewer, and col ends at 2 although no call named it.
void TestBooks::downloadWalkReportsNewerMembers()
{
    QVERIFY(addBook({"col", kKb}));
    QVERIFY(addBook({"a", kKb}));
    QVERIFY(addBook({"b", kKb, 0, 0, 1, 0, VeBooks::kSyncNewer}));
    QVERIFY(addMember("col", "a", 1));
    QVERIFY(addMember("col", "b", 2));
    VeBooks::instance()->krecordSyncFinished("a");
    QCOMPARE(onServer("col"), 2);
}

// Each of the three lies both above and below the others. A walk that did not remember where it
// had been would go round for ever; here one call ends and reaches all three.
void TestBooks::cycleInCollectionsTerminates()
{
    // x holds y, y holds z, z holds x again.
    for (const QString &id : {"x", "y", "z"})
        QVERIFY(addBook({id, kKb}));
    QVERIFY(addMember("x", "y", 1));
    QVERIFY(addMember("y", "z", 1));
    QVERIFY(addMember("z", "x", 1));
    VeBooks *books = VeBooks::instance();
    books->krecordSyncStartDownload("x");
    for (const QString &id : {"x", "y", "z"})
        QCOMPARE(onServer(id), 1);
    books->krecordSyncCanceled("y");
    for (const QString &id : {"x", "y", "z"})
        QCOMPARE(onServer(id), 4);
}

// An empty kbid sets no filter, so books of all kbases can appear.
void TestBooks::bookList_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("all, by ord") << 0 << QString() << QStringList({"b2", "b1", "b7"});
    QTest::newRow("all of one kbase") << 0 << kKb << QStringList({"b2", "b1"});
    // b2 drops out for its sync of 2, b4 because the book is deleted, and "dict" although its sync
    // is 0.
    QTest::newRow("favourites below sync 2") << 1 << QString() << QStringList({"b1", "b3"});
    // Sorted by time of use, b1 at 100 before b3 at 200. The rows of b5 and "dict" are older
    // still, but type 4 and dictionary books are left out here as well.
    QTest::newRow("used, oldest first") << 2 << QString() << QStringList({"b1", "b3"});
    // A type without a rule of its own gives the books by ord without regard to apps, so b3 with
    // apps 0 is included.
    QTest::newRow("any other type") << 9 << kKb << QStringList({"b2", "b1", "b3"});
}

void TestBooks::bookList()
{
    QFETCH(int, type);
    QFETCH(QString, kbid);
    QFETCH(QStringList, ids);

    // b1, b2 listed; b3 not in the list of all; b4 deleted; b5 type 4;
    // "dict" the kbase's dictionary book; b7 of another kbase.
    QVERIFY(addBook({"b1", kKb, 0, 0, 1, 2}));
    QVERIFY(addBook({"b2", kKb, 0, 0, 1, 1}));
    QVERIFY(addBook({"b3", kKb, 0, 0, 0, 3}));
    QVERIFY(addBook({"b4", kKb, 0, 1, 1, 0}));
    QVERIFY(addBook({"b5", kKb, 4, 0, 1, 0}));
    QVERIFY(addBook({"b7", kOther, 0, 0, 1, 5}));
    // Makes the dictionary book fit for the list of all and puts it first by ord, so its absence
    // can only come from its being a dictionary.
    QVERIFY(exec(QStringLiteral("UPDATE books SET apps = 1, ord = 0 WHERE _id = 'dict'")));
    const QString fav =
        QStringLiteral("INSERT INTO favbooks (id, uid, bkid, sync) VALUES (?, ?, ?, ?)");
    QVERIFY(exec(fav, {nextRowId()++, kUser, "b1", 0}));
    QVERIFY(exec(fav, {nextRowId()++, kUser, "b3", 1}));
    QVERIFY(exec(fav, {nextRowId()++, kUser, "b2", 2}));
    QVERIFY(exec(fav, {nextRowId()++, kUser, "b4", 0}));
    QVERIFY(exec(fav, {nextRowId()++, kUser, "dict", 0}));
    const QString used =
        QStringLiteral("INSERT INTO usedbooks (id, uid, bkid, ts) VALUES (?, ?, ?, ?)");
    QVERIFY(exec(used, {nextRowId()++, kUser, "b3", 200}));
    QVERIFY(exec(used, {nextRowId()++, kUser, "b1", 100}));
    QVERIFY(exec(used, {nextRowId()++, kUser, "b5", 50}));
    QVERIFY(exec(used, {nextRowId()++, kUser, "dict", 10}));

    // Starts with a leftover entry. bookList has to clear the list, or an empty id would stand in
    // front of the expected ones.
    std::vector<VeBook> books{VeBook()};
    QCOMPARE(VeBooks::instance()->bookList(books, kbid, type), 0);
    QCOMPARE(idsOf(books), ids);
}

void TestBooks::childBooks()
{
    QVERIFY(addBook({"col", kKb, 1}));
    QVERIFY(addBook({"c1", kKb}));
    QVERIFY(addBook({"c2", kKb, 0, 1}));
    QVERIFY(addBook({"c3", kKb, 4}));
    QVERIFY(addBook({"c4", kKb}));
    // The members are added out of order, so the result must be sorted by ord and not follow the
    // order of insertion.
    QVERIFY(addMember("col", "c4", 4));
    QVERIFY(addMember("col", "c1", 1));
    QVERIFY(addMember("col", "c2", 2));
    QVERIFY(addMember("col", "dict", 3));
    QVERIFY(addMember("col", "c3", 5));
    VeBooks *books = VeBooks::instance();

    QVERIFY(addBook({"c5", kKb}));
    QVERIFY(addMember("col", "c5", 2)); // the same place as c2, added after it

    std::vector<VeBook> all;
    // Every member row is read, the dictionary book too.
    QCOMPARE(books->childBookList(all, "col"), 6);
    // Deleted members are listed here; the dictionary book is not.
    QCOMPARE(idsOf(all), QStringList({"c1", "c2", "c5", "c4", "c3"}));
    // Pages of two rows: the dictionary book takes a place of the second page
    // without cutting it short, and the third goes on after it.
    VeChildBookKey key;
    // Not emptied between the calls, because each page is appended to what is already there.
    std::vector<VeBook> paged;
    // The page ends between c2 and c5, which share ord 2. The key must therefore hold more than
    // ord, or c5 would be skipped or c2 read twice.
    QCOMPARE(books->childBookList(paged, "col", &key, 2), 2);
    QCOMPARE(idsOf(paged), QStringList({"c1", "c2"}));
    // Reads c5 and "dict" and returns 2, though only c5 is appended. A loop over pages has to go
    // by the return value and not by the growth of the list.
    QCOMPARE(books->childBookList(paged, "col", &key, 2), 2);
    QCOMPARE(idsOf(paged), QStringList({"c1", "c2", "c5"}));
    // Reads c4 and c3. The call after it finds no more rows, and its 0 is the sign to stop.
    QCOMPARE(books->childBookList(paged, "col", &key, 2), 2);
    QCOMPARE(books->childBookList(paged, "col", &key, 2), 0);
    QCOMPARE(idsOf(paged), idsOf(all));
    // Not deleted and not type 4; the dictionary book counts.
    QCOMPARE(books->childBookCount("col"), 4);

    QVERIFY(books->hasParent("c1"));
    QVERIFY(!books->hasParent("col"));
    QVERIFY(addMember("ghost", "col", 1)); // a collection that is not a book
    // A row in books_collections does not make a parent by itself: "ghost" has no row in books.
    QVERIFY(!books->hasParent("col"));
    std::vector<QString> parents;
    // The result is true even though no parent is found, so a caller has to look at the list.
    QVERIFY(books->getParentIds("col", parents));
    QVERIFY(parents.empty());
}

// An empty kbid or an empty set of types sets no filter, and a limit of 0 means no limit.
void TestBooks::bookIdList()
{
    QVERIFY(addBook({"i1", kKb, 1}));
    QVERIFY(addBook({"i2", kKb, 2, 0, 1, 0, VeBooks::kSyncDownload}));
    QVERIFY(addBook({"i3", kKb, 2, 1}));
    QVERIFY(addBook({"i4", kKb, 3, 0, 1, 0, VeBooks::kSyncNewer}));
    QVERIFY(addBook({"i5", kOther, 1}));
    VeBooks *books = VeBooks::instance();
    // i2 is out for its state kSyncDownload, i3 is deleted, i5 belongs to another kbase and "dict"
    // is the dictionary. i4 stays, since a newer version on the server does not hide the book at
    // hand.
    QCOMPARE(idsOf(books->bookIdList(kKb, {}, 0)), QStringList({"i1", "i4"}));
    QCOMPARE(idsOf(books->bookIdList(QString(), {1}, 0)), QStringList({"i1", "i5"}));
    // Both i1 and i4 match the types; the limit of 1 keeps the first.
    QCOMPARE(idsOf(books->bookIdList(kKb, {1, 3}, 1)), QStringList({"i1"}));
    // The limit applies before the dictionary book is dropped.
    QCOMPARE(idsOf(books->bookIdList(kKb, {0}, 1)), QStringList());
}

void TestBooks::needSyncBookIds()
{
    QVERIFY(addBook({"n1", kKb, 0, 0, 1, 0, VeBooks::kSyncNewer, 0}));
    QVERIFY(addBook({"n2", kKb, 0, 0, 1, 0, VeBooks::kSyncNewer, 1}));
    QVERIFY(addBook({"n3", kKb, 0, 1, 1, 0, VeBooks::kSyncNewer, 3}));
    QVERIFY(addBook({"n4", kKb, 0, 0, 1, 0, VeBooks::kSyncNewer, 3}));
    QVERIFY(addBook({"n5", kKb, 0, 0, 1, 0, VeBooks::kSyncCurrent, 3}));
    QVERIFY(addMember("n1", "n4", 1));
    // Gives the dictionary book the state asked for, so it is missing below because of what it is
    // and not for its state.
    QVERIFY(exec(QStringLiteral("UPDATE books SET on_server = 2 WHERE _id = 'dict'")));
    VeBooks *books = VeBooks::instance();
    QCOMPARE(idsOf(books->needSyncBookIds(2, false)), QStringList({"n1", "n2"}));
    // With true, n5 takes the place of n2: n5 is current with extra 3, n2 is newer with extra 1.
    // n1 with extra 0 is in both lists; n3, which is deleted, and n4, a member of n1, are in
    // neither.
    QCOMPARE(idsOf(books->needSyncBookIds(2, true)), QStringList({"n1", "n5"}));
    QCOMPARE(idsOf(books->needSyncBookIds(0, false)), QStringList());
    QVERIFY(books->isDict("dict"));
    QCOMPARE(books->dictBookIds(), std::set<QString>({"dict"}));
}

// A count set in the book wins. While it is 0 the krecords are counted, without those that have
// decoration 1: k1 and k2 give 2. The item_count of 40 plays no part in either case.
void TestBooks::itemCountFallsBackToKrecords()
{
    const QString kr =
        QStringLiteral("INSERT INTO krecords (id, _id, bkid, decoration) VALUES (?, ?, ?, ?)");
    QVERIFY(exec(kr, {nextRowId()++, "k1", "ic", 0}));
    QVERIFY(exec(kr, {nextRowId()++, "k2", "ic", 0}));
    QVERIFY(exec(kr, {nextRowId()++, "k3", "ic", 1}));
    VeBook book;
    book._id = QStringLiteral("ic");
    book.item_count = 40;
    QCOMPARE(book.itemCount(), 2);
    book.count = 7;
    QCOMPARE(book.itemCount(), 7);
}

void TestBooks::resetAnnouncesOnce()
{
    VeBooks *books = VeBooks::instance();
    // The instance outlives a single test, so a change still pending from an earlier one has to be
    // cleared before the spy starts to listen.
    books->reset();
    QSignalSpy spy(books, &VeBooks::booksChanged);
    books->removeBooks({});
    books->reset();
    QCOMPARE(spy.count(), 0);

    QVERIFY(addBook({"r1", kKb}));
    QVERIFY(addBook({"r2", kKb}));
    books->removeBooks({"r1", "r2"});
    // The rows are marked, not deleted: both are still there with del at 1, which makes the sum 2.
    QCOMPARE(scalar(QStringLiteral("SELECT sum(del) FROM books WHERE _id IN ('r1', 'r2')")).toInt(),
             2);
    // The first reset uses up the pending change and the second has none to report, so two removed
    // books and two resets give one signal.
    books->reset();
    books->reset();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString());
}

void TestBooks::authorsAreMatchedById()
{
    // The quote in the nick would break a statement pasted together from text, and not_a_column
    // would break one that took over each member as a column.
    QVariantMap author{
        {QStringLiteral("_id"), QVariantMap{{QStringLiteral("$id"), QStringLiteral("au9")}}},
        {QStringLiteral("nick"), QStringLiteral("O'Neil")},
        {QStringLiteral("not_a_column"), 1}};
    QCOMPARE(VeAuthors::instance()->update(author), 0);
    author.insert(QStringLiteral("nick"), QStringLiteral("Neil"));
    QCOMPARE(VeAuthors::instance()->update(author), 0);
    // A single element shows that the second update found the row by its _id and overwrote it.
    QCOMPARE(column(QStringLiteral("SELECT nick FROM authors WHERE _id = 'au9'")),
             QStringList({"Neil"}));
}

// Q_OBJECT stands in a source file here, so the moc output has to be included below, after the
// class.
VE_TEST_MAIN(TestBooks)
#include "tst_books.moc"
