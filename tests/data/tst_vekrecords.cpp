// Krecord values, row readers, study queries, samples and counts.

#include "krecordfixture.h"
#include "vekrecords.h"
#include "vetestmain.h"

#include "framework/verandom.h"

#include <QSignalSpy>
#include <QSqlRecord>

#include <algorithm>
#include <set>

using namespace KrecordFixture;

namespace {

const qint64 kPast = 1000;         // long due
// Largest signed 32-bit value. Krecord 2 gets it as its due time, so user 1 has that item neither
// as new nor as due.
const qint64 kFuture = 2147483647; // never

// With from the caller skips items that were in the vector before a load, since the loaders
// append. A from at or past the end gives an empty list.
QList<int> idsOf(const std::vector<VeKrecord> &vec, size_t from = 0)
{
    QList<int> ids;
    for (size_t i = from; i < vec.size(); ++i)
        ids << vec[i].id;
    return ids;
}

// Takes its list by value, so the caller's list keeps its order and can still be compared as
// loaded.
QList<int> sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Deletes before inserting so that the user has a single preference row however often a test calls
// this. The row id is 1 for user(1) and 2 for anyone else, so at most two users can have distinct
// ids here.
void setReviewOrder(const QString &uid, int order)
{
    exec(QStringLiteral("delete from userprefs where uid = ?"), {uid});
    exec(QStringLiteral("insert into userprefs (id, uid, review_order) values (?, ?, ?)"),
         {uid == user(1) ? 1 : 2, uid, order});
}

} // namespace

// Checks the krecord queries and counts against one small database. initTestCase builds it once
// and nothing rebuilds it, so a row added by one test stays for those after it. init restores the
// signed-in user, the review order and the random seed before each test and each data row. Only
// countCachesAndReset adds krecords or memory rows after the setup; it puts them in book 8, which
// no other test asks for, and is declared last because Qt Test runs slots in declaration order.
class TestVeKrecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultRecord();
    void rowReaders_data();
    void rowReaders();
    void learnModes_data();
    void learnModes();
    void unsupportedMode();
    void reviewOrders_data();
    void reviewOrders();
    void shuffledReviewKeepsEarlierItems();
    void kindTwoReviewByBookAndPosition();
    void dueWalkWithoutBook();
    void wholeBook();
    void memRowsOfTheSignedInUserOnly();
    void neighbours_data();
    void neighbours();
    void evaluationSample_data();
    void evaluationSample();
    void examSample();
    void singleKrecords();
    void counts();
    void countCachesAndReset();

private:
    // Set once by initTestCase and handed to signIn whenever a test changes user, so both users
    // work on the same database.
    QString m_file;
};

// The ids, positions, times and levels below are the source of the expected lists in the tests.
// Changing one row usually means working those lists out again.
void TestVeKrecords::initTestCase()
{
    m_file = freshDatabase(QStringLiteral("queries"), user(1));
    QVERIFY(!m_file.isEmpty());

    // K1 kind 0 (English, voiced question), K2 kind 1, K3 kind 2, K4 kind 0.
    addKbase(kbase(1), 1, 1, QStringLiteral("en"));
    addKbase(kbase(2), 1, 2, QStringLiteral("fr"));
    addKbase(kbase(3), 3, 1, QStringLiteral("zh"));
    addKbase(kbase(4), 1, 1, QStringLiteral("de"));

    // B1: six study items, one decoration row and an item after a gap in ord.
    addBook(book(1), kbase(1));
    // The last two arguments are the first id and the number of rows: this adds krecords 1 to 6 at
    // positions 1 to 6.
    addKrecords(book(1), kbase(1), 1, 6);
    // The empty field is the reference id; a krecord added without one refers to itself. The final
    // 1 marks the decoration row, which most queries are asked to leave out.
    addKrecord({7, krecord(7), book(1), kbase(1), 7, QStringLiteral("deco"), {}, 1});
    // Id 8 sits at position 9 and nothing at 8, so a query that steps by position instead of
    // taking the next row would miss it.
    addKrecord({8, krecord(8), book(1), kbase(1), 9, QStringLiteral("q8")});
    // For user 1, krecords 1 and 4 are due, 2 is not due yet, and 3 is past its time but has
    // reached level 15, which takes it out of the due items. Krecords 5, 6 and 8 have no row and
    // so count as new.
    addMem({user(1), krecord(1), kbase(1), 3, kPast, 100, 2});
    addMem({user(1), krecord(2), kbase(1), 5, kFuture, 150, 0});
    addMem({user(1), krecord(3), kbase(1), 15, kPast, 160, 0});
    addMem({user(1), krecord(4), kbase(1), 1, kPast, 300, 1});
    // User 2 shares krecord 1 with user 1 but at level 9 instead of 3, and alone has a row for 5.
    // A join that forgot the user would give wrong levels and wrong lists.
    addMem({user(2), krecord(5), kbase(1), 2, kPast, 100, 0});
    addMem({user(2), krecord(1), kbase(1), 9, kPast, 100, 0});

    // B2 (kind 1) and B9 (kind 0): the same marked-up notes1.
    addBook(book(2), kbase(2));
    addKrecord({20,
                krecord(20),
                book(2),
                kbase(2),
                1,
                QStringLiteral("q20"),
                {},
                0,
                QStringLiteral("a"),
                QStringLiteral("<b>x</b>")});
    addBook(book(9), kbase(1));
    addKrecord({90,
                krecord(90),
                book(9),
                kbase(1),
                1,
                QStringLiteral("q90"),
                {},
                0,
                QStringLiteral("a"),
                QStringLiteral("<b>x</b>")});

    // K3: two books whose due items come back by book and position.
    addBook(book(31), kbase(3));
    addBook(book(32), kbase(3));
    // Positions run against the ids on purpose. By book and position the order is 32, 33, 31, 35,
    // 34, which neither id order nor time order gives.
    addKrecord({31, krecord(31), book(31), kbase(3), 3, QStringLiteral("q31")});
    addKrecord({32, krecord(32), book(31), kbase(3), 1, QStringLiteral("q32")});
    addKrecord({33, krecord(33), book(31), kbase(3), 2, QStringLiteral("q33")});
    addKrecord({34, krecord(34), book(32), kbase(3), 2, QStringLiteral("q34")});
    addKrecord({35, krecord(35), book(32), kbase(3), 1, QStringLiteral("q35")});
    // The times rise with the id, from 131 to 135, while level and df are equal, so time is the
    // one field of the review orders that can separate these rows.
    for (int id = 31; id <= 35; ++id)
        addMem({user(1), krecord(id), kbase(3), 2, kPast, 100 + id, 0});

    // K4: due rows of which some belong to books that are not downloaded, and
    // one whose latest krecord (krid1) lies in another book.
    addBook(book(41), kbase(4));
    addBook(book(42), kbase(4));
    addKrecord({41, krecord(41), book(41), kbase(4), 1, QStringLiteral("q41")});
    addKrecord({42, krecord(42), book(41), kbase(4), 2, QStringLiteral("q42")});
    addKrecord({43, krecord(43), book(41), kbase(4), 3, QStringLiteral("q43")});
    addKrecord({44, krecord(44), book(41), kbase(4), 4, QStringLiteral("q44")});
    // Krecord 45 refers to 44 instead of itself. The two share one memory row, stored under 44,
    // and 45 must not be counted as an item of its own.
    addKrecord({45, krecord(45), book(42), kbase(4), 1, QStringLiteral("q45"), krecord(44)});
    // Krecords 900 and 901 are never added. Their rows have the latest and third latest times, so
    // a latest-first walk meets one at the start and one between usable rows.
    addMem({user(1), krecord(900), kbase(4), 4, kPast, 500});
    addMem({user(1), krecord(41), kbase(4), 4, kPast, 400});
    addMem({user(1), krecord(901), kbase(4), 4, kPast, 300});
    addMem({user(1), krecord(42), kbase(4), 4, kPast, 200});
    addMem({user(1), krecord(43), kbase(4), 6, kPast, 100});
    // The last field is krid1, the latest krecord: the row belongs to 44 but points to 45 in book
    // 42.
    addMem({user(1), krecord(44), kbase(4), 7, kPast, 50, 0, krecord(45)});

    // Sample books.
    addBook(book(5), kbase(1));
    // Ids 100 to 149; the next two books take 150 and 151 to 153. Rows are added in id order,
    // which evaluationSample relies on when it compares its result with the sorted ids.
    addKrecords(book(5), kbase(1), 100, 50);
    addBook(book(6), kbase(1));
    addKrecords(book(6), kbase(1), 150, 1);
    addBook(book(7), kbase(1));
    addKrecords(book(7), kbase(1), 151, 3);

    // B8: the cache test's book.
    addBook(book(8), kbase(1));
    addKrecords(book(8), kbase(1), 200, 3);

    reloadKbases();
}

// Some tests end with user 2 signed in or another review order stored, so both are put back here.
// The fixed seed makes draws from VeRandom repeat from run to run.
void TestVeKrecords::init()
{
    signIn(user(1), m_file);
    setReviewOrder(user(1), 0);
    VeRandom::seed(7);
}

void TestVeKrecords::defaultRecord()
{
    const VeKrecord k;
    QCOMPARE(k.id, -1);
    QCOMPARE(k.ord, 0);
    QCOMPARE(k.qtype, 0);
    QCOMPARE(k.audio, false);
    QVERIFY(k.question.isEmpty() && k.answer.isEmpty() && k.notes.isEmpty());
    // An unset reference is this one-character string, neither null nor empty, so isEmpty() does
    // not detect it.
    const QString none(QChar(0xFFFF));
    QCOMPARE(k.ref_id, none);
    QCOMPARE(k.kbid, none);
    QCOMPARE(k.bkid, none);
    QCOMPARE(k.mem, VeMemItem());

    // Lists of krecords travel in variants under their registered name.
    VeKrecords::instance();
    // Looked up by name before fromValue is used below, because fromValue could itself register
    // the type and hide a missing registration.
    QVERIFY(QMetaType::type("QVector<VeKrecord>") != QMetaType::UnknownType);
    VeKrecord one = VeKrecords::instance()->krecordById(1);
    // A record read by id has a default mem, so a level is set to give the round trip a value that
    // differs from the default.
    one.mem.level = 4;
    const QVariant v = QVariant::fromValue(QVector<VeKrecord>{one});
    QCOMPARE(QString::fromLatin1(v.typeName()), QStringLiteral("QVector<VeKrecord>"));
    QCOMPARE(v.value<QVector<VeKrecord>>().value(0), one);
}

// Level 0 stands for no memory data: either the columns were not selected or the user has no row
// for the krecord.
void TestVeKrecords::rowReaders_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("withMem");
    QTest::addColumn<QString>("notes1");
    QTest::addColumn<int>("level");

    QTest::newRow("12 columns keep default mem") << 1 << false << QString() << 0;
    QTest::newRow("22 columns fill mem") << 1 << true << QString() << 3;
    QTest::newRow("22 columns without a mem row") << 6 << true << QString() << 0;
    QTest::newRow("kind 0 notes1 is plain text") << 90 << false << QStringLiteral("x") << 0;
    QTest::newRow("kind 1 notes1 keeps markup") << 20 << false << QStringLiteral("<b>x</b>") << 0;
}

// Builds the select by hand from the shared column lists and feeds one row to the reader, so the
// order of the columns and the order in which the reader takes them are checked together.
void TestVeKrecords::rowReaders()
{
    QFETCH(int, id);
    QFETCH(bool, withMem);
    QFETCH(QString, notes1);
    QFETCH(int, level);

    // Both forms take the user first and the id second, so one pair of binds serves both. Without
    // the join, the test of the user against '' is true for any real user and only uses up the
    // first bind. With the join, the user condition stands in the on clause; in the where clause
    // it would drop krecord 6, which has no memory row.
    QString sql = QStringLiteral("select ") + VeKrecords::krecordColumns();
    if (withMem)
        sql += QStringLiteral(", ") + VeKrecords::memColumns() +
               QStringLiteral(" from krecords Krecord left outer join mems Mem on Mem.krid = "
                              "Krecord.ref_id and Mem.uid = ?");
    else
        sql += QStringLiteral(" from krecords Krecord where ? <> ''");
    sql +=
        withMem ? QStringLiteral(" where Krecord.id = ?") : QStringLiteral(" and Krecord.id = ?");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(user(1));
    query.addBindValue(id);
    QVERIFY(query.exec());
    QVERIFY(query.next());
    QCOMPARE(query.record().count(), withMem ? 22 : 12);

    VeKrecord k;
    // The column count tells the reader what the row holds: with 12 it leaves mem at its default,
    // with 22 it fills mem from the last ten.
    VeKrecords::getKrecordRowData(query, k, query.record().count());
    QCOMPARE(k.id, id);
    QCOMPARE(k._id, krecord(id));
    QCOMPARE(k.ref_id, krecord(id));
    QCOMPARE(k.audio, true);
    QCOMPARE(k.notes, QStringLiteral("notes"));
    QCOMPARE(k.notes1, notes1);
    QCOMPARE(k.mem.level, level);
    if (level) {
        QCOMPARE(k.mem.krid, krecord(id));
        QCOMPARE(k.mem.df, 2);
        QCOMPARE(k.mem.ts, 100u);
        QCOMPARE(k.mem.memo, QStringLiteral("memo"));
    } else {
        // The outer join returns nulls for a missing memory row, and these must read as a default
        // item.
        QCOMPARE(k.mem, VeMemItem());
    }
    const VeKrecord copy = k;
    QCOMPARE(copy, k);
}

void TestVeKrecords::learnModes_data()
{
    QTest::addColumn<int>("userNo");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nonDecoration");
    QTest::addColumn<QList<int>>("expected");

    // Mode 0 takes items without a memory row for the user, mode 1 those that are due, and mode 2
    // both. User 1 has rows for 1 to 4, which leaves 5, 6 and 8, plus 7 when decoration is let in.
    QTest::newRow("new, user 1") << 1 << 0 << true << QList<int>{5, 6, 8};
    QTest::newRow("new with decoration") << 1 << 0 << false << QList<int>{5, 6, 7, 8};
    QTest::newRow("due, user 1") << 1 << 1 << true << QList<int>{1, 4};
    QTest::newRow("new or due, user 1") << 1 << 2 << true << QList<int>{1, 4, 5, 6, 8};
    QTest::newRow("new, user 2") << 2 << 0 << true << QList<int>{2, 3, 4, 6, 8};
    QTest::newRow("due, user 2") << 2 << 1 << true << QList<int>{1, 5};
}

void TestVeKrecords::learnModes()
{
    QFETCH(int, userNo);
    QFETCH(int, mode);
    QFETCH(bool, nonDecoration);
    QFETCH(QList<int>, expected);

    signIn(user(userNo), m_file);
    std::vector<VeKrecord> vec;
    // The two zeros are offset and limit; a limit of 0 means no limit here, unlike in the
    // neighbours query.
    const int n = VeKrecords::instance()->getKrecordsByLearnMode(book(1), kbase(1), vec, 0, 0, mode,
                                                                 nonDecoration);
    QCOMPARE(n, expected.size());
    // Sorted first, since this test fixes which items come back and not their order.
    QCOMPARE(sorted(idsOf(vec)), expected);
    for (const VeKrecord &k : vec)
        QVERIFY(k.mem.level == 0 || k.mem.krid == k.ref_id);

    // Counts agree with the items, and a page takes offset and limit.
    QCOMPARE(VeKrecords::instance()->krecordsCountByLearnMode(book(1), kbase(1), mode),
             nonDecoration ? expected.size() : expected.size() - 1);
    // Cleared because the loaders append. Every data row expects at least two items, so a page of
    // one at offset 1 is always full.
    vec.clear();
    QCOMPARE(VeKrecords::instance()->getKrecordsByLearnMode(book(1), kbase(1), vec, 1, 1, mode,
                                                            nonDecoration),
             1);
}

// An unknown mode has no condition text. The queries must then return nothing, because running
// without a condition would select the whole book.
void TestVeKrecords::unsupportedMode()
{
    std::vector<VeKrecord> vec;
    QCOMPARE(VeKrecords::levelConditions(7), QString());
    QCOMPARE(VeKrecords::instance()->getKrecordsByLearnMode(book(1), kbase(1), vec, 0, 0, 7, true),
             0);
    QVERIFY(vec.empty());
    QCOMPARE(VeKrecords::instance()->krecordsCountByLearnMode(book(1), kbase(1), 7), 0);
}

void TestVeKrecords::reviewOrders_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QList<int>>("expected");

    const QString byTime =
        QStringLiteral(" order by `Mem`.`ts` DESC, `Mem`.`df`, `Mem`.`level` DESC");
    // Krecord 4 has time 300 and krecord 1 has 100, so 4 leads. Under order 1 the df decides, 2
    // for krecord 1 against 1 for krecord 4, and the list turns round.
    QTest::newRow("0: latest first") << 0 << byTime << QList<int>{4, 1};
    QTest::newRow("1: hardest first")
        << 1 << QStringLiteral(" order by `Mem`.`df` DESC, `Mem`.`level`, `Mem`.`ts`")
        << QList<int>{1, 4};
    QTest::newRow("2: as 0") << 2 << byTime << QList<int>{4, 1};
    QTest::newRow("5: no clause") << 5 << QStringLiteral("unchanged") << QList<int>{};
}

// reviewOrder returns the stored preference and writes the sort clause into its argument. Starting
// from a marker text shows whether the clause was replaced or left alone.
void TestVeKrecords::reviewOrders()
{
    QFETCH(int, order);
    QFETCH(QString, clause);
    QFETCH(QList<int>, expected);

    setReviewOrder(user(1), order);
    QString text = QStringLiteral("unchanged");
    QCOMPARE(VeKrecords::reviewOrder(text), order);
    QCOMPARE(text, clause);
    // An empty list means that only the clause is checked for this order; no items are loaded.
    if (expected.isEmpty())
        return;
    std::vector<VeKrecord> vec;
    VeKrecords::instance()->getKrecordsOfReview(book(1), kbase(1), vec, 0, 10, true);
    QCOMPARE(idsOf(vec), expected);
}

// Order 3 has no sort clause; the shuffle happens on the loaded items and may touch only those
// appended by this call.
void TestVeKrecords::shuffledReviewKeepsEarlierItems()
{
    setReviewOrder(user(1), 3);
    QString clause = QStringLiteral("unchanged");
    QCOMPARE(VeKrecords::reviewOrder(clause), 3);
    QCOMPARE(clause, QStringLiteral("unchanged"));

    std::set<QList<int>> orders;
    for (int round = 0; round < 20; ++round) {
        // Two placeholders with ids that are not in the database stand for items of an earlier
        // page.
        std::vector<VeKrecord> vec(2);
        vec[0].id = 1000;
        vec[1].id = 1001;
        // The due walk without a book, latest-first order replaced by a shuffle.
        VeKrecords::instance()->getKrecordsOfReview(QString(), kbase(4), vec, 0, 10, true);
        QCOMPARE(vec[0].id, 1000);
        QCOMPARE(vec[1].id, 1001);
        QCOMPARE(sorted(idsOf(vec, 2)), (QList<int>{41, 42, 43, 44}));
        orders.insert(idsOf(vec, 2));
    }
    // Four items can be arranged in 24 ways, so twenty rounds that all agreed would mean that no
    // shuffle took place.
    QVERIFY(orders.size() > 1);
}

void TestVeKrecords::kindTwoReviewByBookAndPosition()
{
    // With df and level equal, hardest first would fall back to the time and give 31 to 35. The
    // expected list differs, which shows that kind 2 ignores the preference when no book is given.
    setReviewOrder(user(1), 1);
    std::vector<VeKrecord> vec;
    VeKrecords::instance()->getKrecordsByLearnMode(QString(), kbase(3), vec, 0, 0, 1, true);
    QCOMPARE(idsOf(vec), (QList<int>{32, 33, 31, 35, 34}));
    vec.clear();
    VeKrecords::instance()->getKrecordsByLearnMode(book(31), kbase(3), vec, 0, 0, 1, true);
    QCOMPARE(sorted(idsOf(vec)), (QList<int>{31, 32, 33}));
}

void TestVeKrecords::dueWalkWithoutBook()
{
    std::vector<VeKrecord> vec;
    // Latest first: the first and third rows have no krecord and are skipped;
    // later pages fill their places.
    QCOMPARE(VeKrecords::instance()->getKrecordsOfReview(QString(), kbase(4), vec, 0, 2, true), 2);
    QCOMPARE(idsOf(vec), (QList<int>{41, 42}));
    QCOMPARE(vec[0].mem.ts, 400u);
    QCOMPARE(vec[0].mem.level, 4);

    vec.clear();
    QCOMPARE(VeKrecords::instance()->getKrecordsOfReview(QString(), kbase(4), vec, 0, 10, true), 4);
    // The row whose latest krecord lies in another book gives its own krecord.
    QCOMPARE(idsOf(vec), (QList<int>{41, 42, 43, 44}));
    QCOMPARE(vec[3].mem.krid1, krecord(45));
    QCOMPARE(vec[3].mem.level, 7);

    // Another user's due rows are not this user's.
    signIn(user(2), m_file);
    vec.clear();
    QCOMPARE(VeKrecords::instance()->getKrecordsOfReview(QString(), kbase(4), vec, 0, 10, true), 0);
}

void TestVeKrecords::wholeBook()
{
    std::vector<VeKrecord> vec;
    // The arguments after the vector are offset, limit, whether to load memory rows, and whether
    // to leave decoration out. Of the eight rows, krecord 7 drops out.
    QCOMPARE(VeKrecords::instance()->getKrecords(book(1), vec, 0, 0, false, true), 7);
    QCOMPARE(idsOf(vec), (QList<int>{1, 2, 3, 4, 5, 6, 8}));
    QCOMPARE(vec.back().ord, 9);
    QCOMPARE(VeKrecords::instance()->getKrecords(book(1), vec, 1, 2, false, false), 2);
    // The second load appended to the first seven items, so its page starts at index 7.
    QCOMPARE(idsOf(vec, 7), (QList<int>{2, 3}));

    // The 99 must be gone afterwards: this call replaces the list, where the record loaders
    // append. It also includes the decoration row.
    QVector<int> ids{99};
    QCOMPARE(VeKrecords::instance()->krecordIdsFromBook(book(1), ids), 8);
    QCOMPARE(ids, (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Loads the same two krecords for both users. User 2 has a row for krecord 1 only, so the second
// item must come back with a default mem and not with user 1's level 5.
void TestVeKrecords::memRowsOfTheSignedInUserOnly()
{
    std::vector<VeKrecord> vec;
    VeKrecords::instance()->getKrecords(book(1), vec, 0, 2, true, true);
    QCOMPARE(vec[0].mem.level, 3);
    QCOMPARE(vec[1].mem.level, 5);

    signIn(user(2), m_file);
    vec.clear();
    VeKrecords::instance()->getKrecords(book(1), vec, 0, 2, true, true);
    QCOMPARE(vec[0].mem.level, 9);
    QCOMPARE(vec[1].mem, VeMemItem());

    // The exam's level sample counts only this user's levels too: user 2 has
    // rows for krecords 1 and 5 of the book.
    vec.clear();
    QCOMPARE(VeKrecords::instance()->getKrecordsByLevelKbase(book(1), kbase(1), 1, 10, vec), 2);
    QCOMPARE(sorted(idsOf(vec)), (QList<int>{1, 5}));
    // ... and loads each with that user's memory row.
    for (const VeKrecord &k : vec)
        QCOMPARE(k.mem.level, k.id == 1 ? 9 : 2);
}

void TestVeKrecords::neighbours_data()
{
    QTest::addColumn<int>("ord");
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("nonDecoration");
    QTest::addColumn<QList<int>>("expected");

    // Going back from position 4 the order is descending, so the limit keeps the nearest items, 3
    // and 2, and not the first ones of the book.
    QTest::newRow("before, nearest first") << 4 << true << 2 << true << QList<int>{3, 2};
    QTest::newRow("after, across the gap") << 4 << false << 3 << true << QList<int>{5, 6, 8};
    QTest::newRow("after, with decoration") << 4 << false << 3 << false << QList<int>{5, 6, 7};
    QTest::newRow("before the first") << 1 << true << 5 << true << QList<int>{};
    // Here a limit of 0 yields nothing, while in getKrecordsByLearnMode it lifts the limit.
    QTest::newRow("limit 0") << 4 << false << 0 << true << QList<int>{};
}

void TestVeKrecords::neighbours()
{
    QFETCH(int, ord);
    QFETCH(bool, before);
    QFETCH(int, limit);
    QFETCH(bool, nonDecoration);
    QFETCH(QList<int>, expected);

    std::vector<VeKrecord> vec;
    QCOMPARE(VeKrecords::instance()->getKrecordOfgetKrecordsOfSiblings(book(1), vec, limit, ord,
                                                                       before, nonDecoration),
             expected.size());
    QCOMPARE(idsOf(vec), expected);
}

void TestVeKrecords::evaluationSample_data()
{
    QTest::addColumn<int>("bookNo");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");

    QTest::newRow("5 of 50") << 5 << 5 << 5;
    QTest::newRow("1 of 1") << 6 << 1 << 1;
    // Asking for more than the book holds gives the whole book once, with no repeats to fill up
    // the count.
    QTest::newRow("5 of 3") << 7 << 5 << 3;
    QTest::newRow("0") << 5 << 0 << 0;
    QTest::newRow("unknown book") << 99 << 3 << 0;
}

// Repeats the draw because a duplicate might turn up in only some samples; the set shrinks below
// the expected size if an id comes twice.
void TestVeKrecords::evaluationSample()
{
    QFETCH(int, bookNo);
    QFETCH(int, count);
    QFETCH(int, expected);

    for (int round = 0; round < 5; ++round) {
        std::vector<VeKrecord> vec;
        QCOMPARE(VeKrecords::instance()->getKrecordsOfRandedOrder(book(bookNo), vec, count, true),
                 expected);
        const QList<int> ids = idsOf(vec);
        QCOMPARE(int(std::set<int>(ids.begin(), ids.end()).size()), expected);
        for (const VeKrecord &k : vec)
            QCOMPARE(k.bkid, book(bookNo));
        // Appended in the database's row order, not in the order drawn.
        QCOMPARE(ids, sorted(ids));
    }
}

void TestVeKrecords::examSample()
{
    std::vector<VeKrecord> vec;
    // Scope -1 samples without regard to levels, so it works on a book that has no memory rows.
    QCOMPARE(VeKrecords::instance()->getKrecordsByLevelKbase(book(5), kbase(1), -1, 10, vec), 10);
    QList<int> ids = idsOf(vec);
    QCOMPARE(int(std::set<int>(ids.begin(), ids.end()).size()), 10);
    for (int id : ids)
        QVERIFY(id >= 100 && id < 150);

    // No memory rows in the book: nothing is tried.
    vec.clear();
    QCOMPARE(VeKrecords::instance()->getKrecordsByLevelKbase(book(5), kbase(1), 1, 10, vec), 0);
    QVERIFY(vec.empty());

    // Scope 0 starts at the finished rank: only the level-15 krecord.
    QCOMPARE(VeKrecords::instance()->getKrecordsByLevelKbase(book(1), kbase(1), 0, 10, vec), 1);
    QCOMPARE(idsOf(vec), QList<int>{3});
    QCOMPARE(vec[0].mem.level, 15);
    QCOMPARE(vec[0].mem.krid, krecord(3));
}

void TestVeKrecords::singleKrecords()
{
    QCOMPARE(VeKrecords::instance()->krecordById(4)._id, krecord(4));
    QCOMPARE(VeKrecords::instance()->krecordByMongoId(krecord(5)).id, 5);
    QCOMPARE(VeKrecords::instance()->krecordByMongoId(krecord(777)).id, -1);
    // An unknown id gives a default record, so callers can recognise a miss by id -1.
    QCOMPARE(VeKrecords::instance()->krecordById(777), VeKrecord());
    // A krecord read by id carries no memory row.
    QCOMPARE(VeKrecords::instance()->krecordById(1).mem, VeMemItem());
}

void TestVeKrecords::counts()
{
    VeKrecords *k = VeKrecords::instance();
    QCOMPARE(k->krecordsCount(book(1), true), 7);
    QCOMPARE(k->krecordsCount(book(1), false), 8);
    // The first calls fill the caches for user 1: 5, 6 and 8 are new, 1 and 4 are due. The calls
    // after the sign-in below repeat the same book and must not return these figures.
    QCOMPARE(k->krecordsCountOfUnLearned(book(1), kbase(1)), 3);
    QCOMPARE(k->krecordsCountOfReview(book(1), kbase(1)), 2);
    // Without a book: the reference krecords of each kbase, never cached.
    QCOMPARE(k->krecordsCountOfUnLearned(QString(), kbase(3)), 0);
    QCOMPARE(k->krecordsCountOfUnLearned(QString(), kbase(2)), 1);
    QCOMPARE(k->krecordsCountOfReview(QString(), kbase(3)), 5);
    // Shared reference: krecord 45 is not a reference krecord.
    QCOMPARE(k->krecordsCountOfReview(QString(), kbase(4)), 4);
    // Krecord 45 has no memory row under its own id, but it refers to 44 and so does not appear as
    // new.
    QCOMPARE(k->krecordsCountOfUnLearned(QString(), kbase(4)), 0);

    // Another user signs in: the cached counts were the previous user's.
    signIn(user(2), m_file);
    QCOMPARE(k->krecordsCountOfUnLearned(book(1), kbase(1)), 5);
    QCOMPARE(k->krecordsCountOfReview(book(1), kbase(1)), 2);
}

// There are two kinds of cache: clearCache drops the new and due counts, while the total of a book
// lasts until reset handles a change to that book.
void TestVeKrecords::countCachesAndReset()
{
    VeKrecords *k = VeKrecords::instance();
    // These three calls fill the caches. Without them the checks after the inserts would count
    // afresh and see the new rows.
    QCOMPARE(k->krecordsCount(book(8), true), 3);
    QCOMPARE(k->krecordsCountOfUnLearned(book(8), kbase(1)), 3);
    QCOMPARE(k->krecordsCountOfReview(book(8), kbase(1)), 0);

    // Changes behind the caches are not seen until the caches are dropped.
    addKrecord({203, krecord(203), book(8), kbase(1), 4, QStringLiteral("q203")});
    addMem({user(1), krecord(200), kbase(1), 2, kPast, 10});
    QCOMPARE(k->krecordsCount(book(8), true), 3);
    QCOMPARE(k->krecordsCountOfUnLearned(book(8), kbase(1)), 3);
    QCOMPARE(k->krecordsCountOfReview(book(8), kbase(1)), 0);

    k->clearCache(book(8));
    // Still 3, but freshly counted: four krecords now, less 200, which has a memory row. The due
    // count going from 0 to 1 is what shows that the cache was dropped.
    QCOMPARE(k->krecordsCountOfUnLearned(book(8), kbase(1)), 3);
    QCOMPARE(k->krecordsCountOfReview(book(8), kbase(1)), 1);
    QCOMPARE(k->krecordsCount(book(8), true), 3); // survives clearCache

    addMem({user(1), krecord(201), kbase(1), 2, kPast, 10});
    // An empty book id clears the counts of every book. Krecords 200 and 201 are now both due.
    k->clearCache(QString());
    QCOMPARE(k->krecordsCountOfReview(book(8), kbase(1)), 2);

    // An import of the book, then reset: one signal, and the total is counted
    // afresh (the krecord added behind the cache and the imported one).
    QSignalSpy spy(k, &VeKrecords::krecordChanged);
    QVariantMap record{{QStringLiteral("_id"), krecord(204)},
                       {QStringLiteral("ref_id"), krecord(204)},
                       {QStringLiteral("bkid"), book(8)},
                       {QStringLiteral("kbid"), kbase(1)},
                       {QStringLiteral("ord"), 5},
                       {QStringLiteral("question"), QStringLiteral("q204")},
                       {QStringLiteral("decoration"), false}};
    QCOMPARE(k->update(QVariantList{record}, book(8)), 0);
    // The import alone leaves the cached total in place; only reset makes it count again.
    QCOMPARE(k->krecordsCount(book(8), true), 3);
    k->reset();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), book(8));
    // Krecords 200 to 202 from the setup, 203 added directly and 204 imported.
    QCOMPARE(k->krecordsCount(book(8), true), 5);
    // The first reset used up the pending change, so a second one has nothing to announce.
    k->reset();
    QCOMPARE(spy.count(), 1);
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
VE_TEST_MAIN(TestVeKrecords)
#include "tst_vekrecords.moc"
