/*
 * Exercises VeSqlUtil against a real SQLite file: id generation, clock and zone values, row
 * writes, batched and sectioned inserts, and the JSON for upload. One template database is built
 * per run, and every test or data row gets a fresh copy of it, so rows left by one case can't
 * reach the next. Results are mostly read back with plain SQL through count() and value(), so a
 * write is judged by what the file holds as well as by its return code. The clock, TZ, batch
 * observer and open database are process-wide, so cleanup() resets them. The seeded random source
 * is not reset between tests, which makes the first ids of the process special.
 */
#include "apppref.h"
#include "veclock.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "verandom.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <limits>

namespace {

// Collects warning messages while it lives.
class WarningCatcher
{
public:
    // The list and Qt's message handler are both process-wide, so a second catcher created while
    // one is alive would empty the first one's list and take over its messages.
    WarningCatcher()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    // Puts back the handler that was active before, so catchers have to end in the reverse order
    // of their creation.
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Static because Qt takes a plain function pointer. Messages of other types are dropped rather
    // than passed on to m_previous, so debug output is missing from the log while a catcher lives.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_messages << message;
    }
    // Shared by all instances, since the static handler has no object to write to.
    static QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};
QStringList WarningCatcher::s_messages;

// Used on both sides: initTestCase() seeds VeRandom with it, and objectIdLayout() replays the same
// draws from its own generator to predict the id digits.
const quint32 kSeed = 20261221;

// Wraps an id in the object form {"$id": id}, the shape from which VeSqlUtil::mongoId() takes an
// id.
QVariantMap oid(const QString &id)
{
    return QVariantMap{{QStringLiteral("$id"), id}};
}

// Returns -1 when the query fails or yields no row, so a mistyped statement can't pass for an
// empty table, which gives 0.
int count(const QString &sql)
{
    QSqlQuery query(VeDatabase::database());
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QVariant value(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return QVariant(QStringLiteral("<none>"));
    return query.value(0);
}

// The C library keeps the zone it has already parsed, so tzset() is needed to make it read the
// changed TZ.
void setZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

// Qt Test runs the private slots in declaration order. initTestCase(), init() and cleanup() are
// reserved names, and a slot ending in _data fills the table from which its partner reads one row
// per run with QFETCH. A new test therefore has to be declared under private slots to run at all.
class TestVeSqlUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Has to run before any other test that makes an object id, because it expects the run's
    // counter to be at its starting value.
    void objectIdLayout();
    void timestamp_data();
    void timestamp();
    void serverValues();
    void adjustedClocks();
    void timeZone_data();
    void timeZone();

    void lastIdSequences();
    void lastIdRestartsOnReopen();
    void lastIdAcrossThreads();
    void idLookups();

    void fieldValue_data();
    void fieldValue();
    void updateRowInsertThenUpdate();
    void updateRowReturnCodes();
    void hostileRecords();
    void integerColumnsOfJsonRows_data();
    void integerColumnsOfJsonRows();
    void updateRows();
    void baseDataGoesThroughRowWriter();

    void insertRowsBatches_data();
    void insertRowsBatches();
    void insertRowsFailureRollsBack();

    void syncLine_data();
    void syncLine();
    void sectionCheck_data();
    void sectionCheck();
    void bulkInsert();
    void bulkInsertIsWholeOrNothing_data();
    void bulkInsertIsWholeOrNothing();
    void bulkInsertRefusesBadSections_data();
    void bulkInsertRefusesBadSections();

    void dataForSync();

private:
    // Holds the database files of this run and serves as both folder overrides in AppPref.
    QString m_dir;
    // The working copy. init() replaces it before each test, and lastIdRestartsOnReopen() comes
    // back to it after opening another file.
    QString m_db;
    // Only ever copied from after it is built. Opening it in a test would let that test's rows
    // leak into all later copies.
    QString m_template;
};

// Runs once, before init() and all tests; if the check at its end fails, Qt Test runs none of
// them, since there would be no template to copy.
void TestVeSqlUtil::initTestCase()
{
    // The per-run bytes are drawn on the first id of the process: seed first.
    VeRandom::seed(kSeed);
    m_dir = VeTestWorld::instance()->newFolder(QStringLiteral("db"));
    AppPref::instance()->setFolderOverride(m_dir, m_dir);
    // Built once; every test starts from a fresh copy.
    m_template = m_dir + QStringLiteral("/template.vdb");
    QVERIFY(veBuildFixtureDatabase(m_template));
}

// Runs before each test and each data row. The order is fixed: the old files go first, then the
// copy is made, then it is opened.
void TestVeSqlUtil::init()
{
    m_db = m_dir + QStringLiteral("/user.vdb");
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
    // A log left from the previous test could otherwise be taken as belonging to the fresh copy.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(m_db + QLatin1String(suffix));
    // QFile::copy() refuses to overwrite an existing file, so this also fails if the removal above
    // did not work.
    QVERIFY(QFile::copy(m_template, m_db));
    QVERIFY(VeDatabase::instance()->openFile(m_db));
    // Some tests set another difference and cleanup() leaves it alone, so it is put back here.
    AppPref::instance()->setTimeDiff(0);
}

// Runs after each test, also after one that failed halfway, so tests don't have to restore these
// settings on their own.
void TestVeSqlUtil::cleanup()
{
    // The observers set by the tests capture local variables by reference, and those are gone once
    // the test function returns.
    VeSqlUtil::setBatchObserver(nullptr);
    VeClock::setFixedTime(QDateTime());
    setZone("UTC");
    // Closed here so that init() can delete and replace the file without an open connection on it.
    VeDatabase::instance()->close();
}

// Rebuilds the expected id digit by digit. The 24 digits are 8 for the time, 10 for five per-run
// bytes and 6 for a counter. The clock is fixed and given a 30 second difference, so the time part
// is known exactly.
void TestVeSqlUtil::objectIdLayout()
{
    const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    VeClock::setFixedTime(now);
    AppPref::instance()->setTimeDiff(30);

    // The expected counter below holds only if these are the first two ids of the process, and
    // both must be drawn before the clock is advanced.
    const QString first = VeSqlUtil::newMongoId();
    const QString second = VeSqlUtil::newMongoId();
    QCOMPARE(first.size(), 24);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(first).hasMatch());

    // Time digits: the adjusted clock, most significant byte first.
    const uint t = static_cast<uint>(now.toSecsSinceEpoch() + 30);
    // With 05:06:07 on that day plus 30 seconds, t is 1772600797, so the id begins with 69a7bddd.
    QCOMPARE(first.left(8), QStringLiteral("%1").arg(t, 8, 16, QLatin1Char('0')));
    QCOMPARE(VeSqlUtil::timestamp(first), static_cast<int>(t));

    // Per-run digits: two draws of the seeded source with the process id folded in.
    QRandomGenerator draws(kSeed);
    // The order of the three draws matters: the first gives the high half of the run number, the
    // second the low half and the third the counter's start. Each one is cut to 31 bits.
    const quint64 r1 = draws.generate() & 0x7fffffffu;
    const quint64 r2 = draws.generate() & 0x7fffffffu;
    const quint32 inc = draws.generate() & 0x7fffffffu;
    const quint32 pid = static_cast<quint32>(QCoreApplication::applicationPid());
    quint8 b[5];
    // Takes the lowest byte first, so b[0] to b[3] come from r2 and b[4] is the lowest byte of r1.
    for (int i = 0; i < 5; ++i)
        b[i] = static_cast<quint8>(((r1 << 32) | r2) >> (8 * i));
    // The process id is folded in byte by byte, lowest byte into b[3], then b[4], b[1] and b[2];
    // b[0] stays purely random. For process id 4660, which is 0x1234, b[3] is combined with 0x34
    // and b[4] with 0x12, while b[1] and b[2] keep their values.
    b[3] ^= quint8(pid);
    b[4] ^= quint8(pid >> 8);
    b[1] ^= quint8(pid >> 16);
    b[2] ^= quint8(pid >> 24);
    const QString runDigits =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b), 5).toHex());
    QCOMPARE(first.mid(8, 10), runDigits);

    // Counter digits: the low 24 bits of a counter that starts at the third draw.
    QCOMPARE(first.mid(18), QStringLiteral("%1").arg(inc & 0xffffff, 6, 16, QLatin1Char('0')));
    // Within the same second two ids differ in their counter digits alone.
    QCOMPARE(second.left(18), first.left(18));
    // The mask covers the wrap: a counter at ffffff is followed by 000000.
    QCOMPARE(second.mid(18).toUInt(nullptr, 16), ((inc + 1) & 0xffffff));

    // Later ids keep the run digits and follow the clock.
    VeClock::advance(100);
    const QString later = VeSqlUtil::newMongoId();
    QCOMPARE(later.mid(8, 10), runDigits);
    QCOMPARE(VeSqlUtil::timestamp(later), static_cast<int>(t + 100));
}

// The first eight digits are read as a hexadecimal number of seconds, so 5f5e1000 gives
// 1600000000. An id of the wrong length gives 0 even when its time digits are readable.
void TestVeSqlUtil::timestamp_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("seconds");
    QTest::newRow("24 digits") << QStringLiteral("5f5e100000000000000000ab") << 0x5f5e1000;
    QTest::newRow("23 digits") << QStringLiteral("5f5e100000000000000000a") << 0;
    QTest::newRow("25 digits") << QStringLiteral("5f5e100000000000000000abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    // The length is right here, so it is the digits themselves that have to be checked.
    QTest::newRow("not hexadecimal") << QStringLiteral("zz5e100000000000000000ab") << 0;
}

void TestVeSqlUtil::timestamp()
{
    QFETCH(QString, id);
    QFETCH(int, seconds);
    QCOMPARE(VeSqlUtil::timestamp(id), seconds);
}

// Covers the two object forms the server uses. An id is accepted only as an object with "$id", and
// a date only as an object whose "sec" is a number or numeric text; the other shapes tried here
// give an empty id or 0.
void TestVeSqlUtil::serverValues()
{
    QCOMPARE(VeSqlUtil::mongoId(oid(QStringLiteral("abc"))), QStringLiteral("abc"));
    QCOMPARE(VeSqlUtil::mongoId(QStringLiteral("abc")), QString());
    QCOMPARE(VeSqlUtil::mongoId(QVariantMap{{QStringLiteral("id"), 1}}), QString());

    QCOMPARE(VeSqlUtil::timestampFromMongoDate(QVariantMap{{QStringLiteral("sec"), 1.6e9}}),
             1600000000u);
    QCOMPARE(VeSqlUtil::timestampFromMongoDate(QVariantMap{{QStringLiteral("sec"), "77"}}), 77u);
    QCOMPARE(VeSqlUtil::timestampFromMongoDate(QVariantMap{{QStringLiteral("sec"), "x"}}), 0u);
    QCOMPARE(VeSqlUtil::timestampFromMongoDate(QVariantMap{}), 0u);
    // A bare number is not taken as a date, even though it would be a plausible one.
    QCOMPARE(VeSqlUtil::timestampFromMongoDate(1600000000), 0u);
}

// Both clocks must show the same shifted instant and differ only in how they express it. With a
// difference of -45 seconds, 03:04:05 becomes 03:03:20 UTC.
void TestVeSqlUtil::adjustedClocks()
{
    const QDateTime now = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    VeClock::setFixedTime(now);
    AppPref::instance()->setTimeDiff(-45);
    QCOMPARE(VeSqlUtil::adjustedNowUtc(), now.addSecs(-45));
    QCOMPARE(VeSqlUtil::adjustedNowUtc().timeSpec(), Qt::UTC);
    // Compared as milliseconds since the epoch, so the instant is checked apart from the zone,
    // which the next line covers.
    QCOMPARE(VeSqlUtil::adjustedNow().toMSecsSinceEpoch(), now.addSecs(-45).toMSecsSinceEpoch());
    QCOMPARE(VeSqlUtil::adjustedNow().timeSpec(), Qt::LocalTime);
}

// TZ strings in POSIX form carry the reversed sign: CST-8 is eight hours ahead of UTC and EST5 is
// five behind. None of the strings has a daylight saving rule, so each offset holds all year.
void TestVeSqlUtil::timeZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<int>("hours");
    const QDate day(2026, 1, 15);
    QTest::newRow("+8 at 09:00") << QByteArray("CST-8") << QDateTime(day, QTime(1, 0), Qt::UTC)
                                 << 8;
    // Local and UTC dates differ here. Subtracting the hours alone would give 2 - 18 = -16 instead
    // of 8, so the day has to count as well.
    QTest::newRow("+8 at 02:00, UTC still yesterday")
        << QByteArray("CST-8") << QDateTime(day, QTime(18, 0), Qt::UTC) << 8;
    QTest::newRow("-5 at 09:00") << QByteArray("EST5") << QDateTime(day, QTime(14, 0), Qt::UTC)
                                 << -5;
    // The opposite case: 22 - 3 would give 19, while the right answer is -5.
    QTest::newRow("-5 at 22:00, UTC already tomorrow")
        << QByteArray("EST5") << QDateTime(day, QTime(3, 0), Qt::UTC) << -5;
    // A half-hour zone is cut to whole hours. The two times guard against subtracting hour fields:
    // 09:00 against 03:30 would give 6, while 09:45 against 04:15 would happen to give 5.
    QTest::newRow("+5:30 at 09:00")
        << QByteArray("IST-5:30") << QDateTime(day, QTime(3, 30), Qt::UTC) << 5;
    QTest::newRow("+5:30 at 09:45")
        << QByteArray("IST-5:30") << QDateTime(day, QTime(4, 15), Qt::UTC) << 5;
    QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(day, QTime(12, 0), Qt::UTC) << 0;
}

// The zone comes from the environment variable and the time from the fixed clock, so the result
// does not depend on the machine or the moment of the run.
void TestVeSqlUtil::timeZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, utc);
    QFETCH(int, hours);
    setZone(zone);
    VeClock::setFixedTime(utc);
    QCOMPARE(VeSqlUtil::timeZone(), hours);
}

// lastId() hands out a new id with each call rather than just reporting the last one, so calling
// it has a side effect on the ids that follow.
void TestVeSqlUtil::lastIdSequences()
{
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("dict_histories")), 1);
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("dict_histories")), 2);
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("dict_histories")), 3);
    // One counter per table, whatever the letter case of its name.
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("DICT_Histories")), 4);

    // A table with rows continues after its greatest id, once; then from the cache.
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec(QStringLiteral("INSERT INTO favbooks (id, uid) VALUES (41, 'u')")));
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("favbooks")), 42);
    // Written behind the counter's back. The next id is 43 and not 91, because the table's
    // greatest id is not read again; code that inserts its own ids has to keep that in mind.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO favbooks (id, uid) VALUES (90, 'u')")));
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("favbooks")), 43);

    // A table that cannot be read starts at 1 with a warning.
    WarningCatcher warnings;
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("no_such_table")), 1);
    QVERIFY(
        warnings.messages().join(QLatin1Char('\n')).contains(QLatin1String("VeSqlUtil::lastId")));
}

// The counters belong to the open database, not to the process. If they outlived a change of file,
// ids would continue from another file's numbers.
void TestVeSqlUtil::lastIdRestartsOnReopen()
{
    // No rows are written here, so the only trace of these five calls is the cached counter.
    for (int i = 0; i < 5; ++i)
        VeSqlUtil::lastId(QStringLiteral("usedbooks"));
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("usedbooks")), 6);

    const QString other = m_dir + QStringLiteral("/other.vdb");
    QFile::remove(other);
    QVERIFY(QFile::copy(m_template, other));
    // Opened without a close() first, so switching files alone must drop the counters.
    QVERIFY(VeDatabase::instance()->openFile(other));
    // Created after the switch, so that it works on the newly opened file.
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec(QStringLiteral("INSERT INTO usedbooks (id, uid) VALUES (2, 'u')")));
    // One more than the id 2 stored in this file; a counter carried over from the first file would
    // give 7.
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("usedbooks")), 3);

    // Reopening the first file reads its rows again rather than continuing.
    QVERIFY(VeDatabase::instance()->openFile(m_db));
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("usedbooks")), 1);
}

// Four threads draw 500 ids each from one counter at the same time. The ids must come out as 1 to
// 2000 with no duplicate and no gap.
void TestVeSqlUtil::lastIdAcrossThreads()
{
    constexpr int kThreads = 4;
    constexpr int kIds = 500;
    // Sized before the threads start, and each thread appends only to its own inner list, so the
    // lists need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    std::atomic<int> ready{0};
    std::vector<QThread *> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing t. The rest is captured
        // by reference, which works because the function waits for the threads before these locals
        // go away.
        threads.push_back(QThread::create([&, t]() {
            ++ready;
            // Spins until all threads have arrived, so that the calls really overlap instead of
            // one thread finishing before the next has started.
            while (ready < kThreads) {
            }
            for (int i = 0; i < kIds; ++i)
                ids[t].push_back(VeSqlUtil::lastId(QStringLiteral("schedules")));
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    QSet<int> all;
    for (const auto &list : ids) {
        for (int id : list)
            all.insert(id);
    }
    // The set drops duplicates. Having 2000 distinct ids, with 1 the smallest and 2000 the
    // greatest, rules out gaps as well.
    QCOMPARE(all.size(), kThreads * kIds);
    QCOMPARE(*std::min_element(all.begin(), all.end()), 1);
    QCOMPARE(*std::max_element(all.begin(), all.end()), kThreads * kIds);
}

// Checks the translation between local ids and server ids in both directions, and the greatest
// value of a time column. Not found is reported as an empty id or as 0, which can't be confused
// with a local id since lastId() starts at 1.
void TestVeSqlUtil::idLookups()
{
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec(QStringLiteral("INSERT INTO books (id, _id, ts, ord) VALUES (7, "
                                      "'aaaaaaaaaaaaaaaaaaaaaaaa', 1700000000, 3),"
                                      " (8, 'bbbbbbbbbbbbbbbbbbbbbbbb', 1800000000, 7)")));
    QCOMPARE(VeSqlUtil::id2MongoId(8, QStringLiteral("books"), QStringLiteral("id")),
             QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb"));
    // The third argument names the column to search, so 3 is looked up in ord here and finds the
    // row whose id is 7.
    QCOMPARE(VeSqlUtil::id2MongoId(3, QStringLiteral("books"), QStringLiteral("ord")),
             QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"));
    QCOMPARE(VeSqlUtil::id2MongoId(9, QStringLiteral("books"), QStringLiteral("id")), QString());
    QCOMPARE(VeSqlUtil::id2MongoId(0, QStringLiteral("no_table"), QStringLiteral("id")), QString());
    QCOMPARE(
        VeSqlUtil::mongoId2Id(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"), QStringLiteral("books")),
        7);
    QCOMPARE(
        VeSqlUtil::mongoId2Id(QStringLiteral("cccccccccccccccccccccccc"), QStringLiteral("books")),
        0);
    QCOMPARE(VeSqlUtil::mongoId2Id(QString(), QStringLiteral("books")), 0);
    // Above 2^31: the unsigned range is kept.
    QCOMPARE(VeSqlUtil::lastModified(QStringLiteral("books"), QStringLiteral("ts")), 1800000000u);
    // 3000000000 is above 2147483647, so it would not survive a trip through a signed 32-bit
    // integer.
    QVERIFY(query.exec(QStringLiteral("UPDATE books SET ts=3000000000 WHERE id=7")));
    QCOMPARE(VeSqlUtil::lastModified(QStringLiteral("books"), QStringLiteral("ts")), 3000000000u);
    // An empty table gives 0, the same value as the failing query below; the warning is what tells
    // the two apart.
    QCOMPARE(VeSqlUtil::lastModified(QStringLiteral("kbases"), QStringLiteral("ts")), 0u);
    WarningCatcher warnings;
    QCOMPARE(VeSqlUtil::lastModified(QStringLiteral("books"), QStringLiteral("no_column")), 0u);
    QVERIFY(warnings.messages().join(QLatin1Char('\n')).contains(QLatin1String("lastModified")));
}

// fieldValue() turns a server value into the text to store, and the result depends on the column
// and table as well as on the value. In a boolean column true becomes 1, while in any other column
// it stays the word true.
void TestVeSqlUtil::fieldValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("text");
    const QString books = QStringLiteral("books");
    const QString coupon = QStringLiteral("coupon");
    QTest::newRow("bool true") << QVariant(true) << coupon << books << "1";
    QTest::newRow("bool false") << QVariant(false) << coupon << books << "0";
    QTest::newRow("number 1") << QVariant(1.0) << coupon << books << "1";
    QTest::newRow("number 0") << QVariant(0.0) << coupon << books << "0";
    QTest::newRow("text true") << QVariant("true") << coupon << books << "1";
    QTest::newRow("text 1") << QVariant("1") << coupon << books << "1";
    QTest::newRow("text 0") << QVariant("0") << coupon << books << "0";
    QTest::newRow("text empty") << QVariant("") << coupon << books << "0";
    QTest::newRow("del of any table") << QVariant(true) << "del"
                                      << "mems"
                                      << "1";
    // Boolean columns are known per table: coupon counts as one in books but not in kbases,
    // whereas del counts for mems without being specific to it.
    QTest::newRow("same name elsewhere") << QVariant(true) << coupon << "kbases"
                                         << "true";
    QTest::newRow("not a boolean column") << QVariant(true) << "name" << books << "true";
    QTest::newRow("kbases has_dict") << QVariant(true) << "has_dict"
                                     << "kbases"
                                     << "1";
    // When an object has both keys, "$id" wins over "sec".
    QTest::newRow("object id") << QVariant(QVariantMap{{"$id", "ab12"}, {"sec", 5}}) << "_id"
                               << books << "ab12";
    QTest::newRow("date") << QVariant(QVariantMap{{"sec", 1.6e9}}) << "ts" << books << "1600000000";
    QTest::newRow("other object") << QVariant(QVariantMap{{"x", 1}}) << "name" << books << "";
    QTest::newRow("empty list") << QVariant(QVariantList{}) << "name" << books << "";
    // Only the first element of a list is kept.
    QTest::newRow("list") << QVariant(QVariantList{"a", "b"}) << "name" << books << "a";
    // JSON numbers arrive as doubles, so a whole one has to be written as plain digits, without a
    // decimal point or an exponent.
    QTest::newRow("whole double") << QVariant(1.5e9) << "ts" << books << "1500000000";
    QTest::newRow("negative whole double") << QVariant(-3.0) << "ord" << books << "-3";
    QTest::newRow("fraction") << QVariant(2.5) << "ts" << books << "2.5";
    // The quote is not doubled: the result is a value, not a piece of SQL.
    QTest::newRow("text") << QVariant("it's") << "name" << books << "it's";
    QTest::newRow("null") << QVariant() << "name" << books << "";
}

void TestVeSqlUtil::fieldValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(QString, text);
    QCOMPARE(VeSqlUtil::fieldValue(value, column, table), text);
}

// updateRow() first looks for a row with the record's _id, or with the given condition, and then
// updates it or inserts a new one. The row count staying at 1 shows that repeated calls find the
// same row.
void TestVeSqlUtil::updateRowInsertThenUpdate()
{
    const QString id = QStringLiteral("0123456789abcdef01234567");
    QVariantMap record{{"_id", oid(id)}, {"name", "First"}, {"ts", 1.7e9}, {"coupon", true}};
    // The call itself uses up an id, so the insert below gets the next one: on the empty table it
    // returns 1 and the row gets 2.
    const int expectedId = VeSqlUtil::lastId(QStringLiteral("books")) + 1;
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), record), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 1);
    QCOMPARE(value(QStringLiteral("SELECT id FROM books WHERE _id=?"), {id}).toInt(), expectedId);
    QCOMPARE(value(QStringLiteral("SELECT ts FROM books")).toLongLong(), 1700000000LL);
    QCOMPARE(value(QStringLiteral("SELECT coupon FROM books")).toInt(), 1);

    record[QStringLiteral("name")] = QStringLiteral("Second");
    record[QStringLiteral("coupon")] = false;
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), record), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 1);
    // Looked up by the local id, which shows that an update leaves that id unchanged.
    QCOMPARE(value(QStringLiteral("SELECT name FROM books WHERE id=?"), {expectedId}).toString(),
             QStringLiteral("Second"));
    QCOMPARE(value(QStringLiteral("SELECT coupon FROM books")).toInt(), 0);

    // The `_id` as plain text works the same way.
    record[QStringLiteral("_id")] = id;
    record[QStringLiteral("name")] = QStringLiteral("Third");
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), record), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 1);

    // A condition selects the row, its values bound.
    const QVariantMap mem{{"uid", "u1"}, {"krid", "k'1"}, {"level", 3.0}};
    // These records have no _id, so the condition is the only way to find the row again. The quote
    // in k'1 would break the statement if the value were pasted in instead of bound.
    const QString condition = QStringLiteral("uid=? AND krid=?");
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), mem, condition, {"u1", "k'1"}), 0);
    QVariantMap higher = mem;
    higher[QStringLiteral("level")] = 5.0;
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), higher, condition, {"u1", "k'1"}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 1);
    QCOMPARE(value(QStringLiteral("SELECT level FROM mems WHERE krid=?"), {"k'1"}).toInt(), 5);
}

// The result is 0 on success, -3 when the search for an existing row cannot run and -2 when the
// write itself fails. The calls build on each other: the row u/k written first is what the later
// ones collide with or find.
void TestVeSqlUtil::updateRowReturnCodes()
{
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), {{"uid", "u"}, {"krid", "k"}}), 0);
    // Lookup that cannot run.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), {{"uid", "u"}},
                                  QStringLiteral("no_column=?"), {1}),
             -3);
    // Insert that fails (the user already has a row for that krecord).
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"),
                                  {{"_id", "another"}, {"uid", "u"}, {"krid", "k"}}),
             -2);
    // A row found but nothing of the record is a column.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), {{"bogus", 1}}, QStringLiteral("uid=?"),
                                  {"u"}),
             -2);
    // No row found and nothing to write: a row of the local id alone.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), {{"bogus", 1}}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 1);
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), {{"uid", "u"}, {"krid", "k"}}), -2);
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), {{"uid", "u"}, {"krid", "k2"}}), 0);
}

// Record keys become column names, so they must match a real column exactly. Keys with another
// letter case, a table prefix or SQL inside are left out, and the rest of the record is still
// written.
void TestVeSqlUtil::hostileRecords()
{
    // The zero character checks that text is not cut short at that point, and the quotes and
    // dashes check that it cannot end the value or the statement.
    const QString nasty = QStringLiteral("it's \"quoted\"") + QChar(0) + QStringLiteral("'; --");
    const QVariantMap record{
        {"_id", "h1"},
        {"name", nasty},
        {"NAME", "wrong spelling"},
        {"books.name", "alias"},
        {"full_name\" = 'x', \"name", "injected"},
        {"name); DROP TABLE books; --", "drop"},
        {"id", 999},
    };
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), record), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 1);
    QCOMPARE(value(QStringLiteral("SELECT name FROM books")).toString(), nasty);
    // Still empty, so the key that tried to assign full_name had no effect.
    QCOMPARE(value(QStringLiteral("SELECT full_name FROM books")).toString(), QString());
    // The local id is the program's own, never the server's.
    QVERIFY(value(QStringLiteral("SELECT id FROM books")).toInt() != 999);

    // Update path and batched path keep the text exactly, too.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("books"), record), 0);
    QCOMPARE(value(QStringLiteral("SELECT name FROM books")).toString(), nasty);
    QVariantMap second = record;
    second[QStringLiteral("_id")] = QStringLiteral("h2");
    QCOMPARE(VeSqlUtil::insertRows(QStringLiteral("books"), QVariantList{second}), 0);
    QCOMPARE(value(QStringLiteral("SELECT name FROM books WHERE _id='h2'")).toString(), nasty);
    // Each single quote is doubled, also where two already stand together: the pair in b''c
    // becomes four.
    QCOMPARE(VeSqlUtil::escapeString(QStringLiteral("a'b''c")), QStringLiteral("a''b''''c"));
}

// The level column of mems takes whole numbers within 64 bits. A value that does not fit makes the
// whole write fail instead of being rounded or cut; written says which outcome is expected and
// stored gives the number then read back.
void TestVeSqlUtil::integerColumnsOfJsonRows_data()
{
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<bool>("written");
    QTest::addColumn<qlonglong>("stored");
    QTest::newRow("whole number") << QVariant(12.0) << true << 12LL;
    QTest::newRow("text digits") << QVariant("-7") << true << -7LL;
    // Given as text because a double cannot hold this number exactly.
    QTest::newRow("largest 64-bit")
        << QVariant("9223372036854775807") << true << std::numeric_limits<qlonglong>::max();
    QTest::newRow("boolean") << QVariant(true) << true << 1LL;
    QTest::newRow("date object") << QVariant(QVariantMap{{"sec", 1700000000}}) << true
                                 << 1700000000LL;
    QTest::newRow("fraction") << QVariant(1.5) << false << 0LL;
    QTest::newRow("beyond 64 bits") << QVariant("99999999999999999999999") << false << 0LL;
    // A whole number, yet beyond the 64-bit range, so testing for a fraction alone would not catch
    // it.
    QTest::newRow("1e23 as a number") << QVariant(1e23) << false << 0LL;
    QTest::newRow("text") << QVariant("abc") << false << 0LL;
    // An empty value is kept as the server sent it (no value), not refused.
    QTest::newRow("empty") << QVariant("") << true << 0LL;
}

// Sends the same value through an insert, an update and a batched insert. The three paths must
// accept or refuse it alike.
void TestVeSqlUtil::integerColumnsOfJsonRows()
{
    QFETCH(QVariant, level);
    QFETCH(bool, written);
    QFETCH(qlonglong, stored);
    const QVariantMap record{{"_id", "m1"}, {"uid", "u"}, {"krid", "k"}, {"level", level}};
    // Insert, update and the batched insert agree.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), record) == 0, written);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), written ? 1 : 0);
    // Adds a valid row with level 3, which gives the update below something to change or leave
    // alone.
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"),
                                  {{"_id", "m2"}, {"uid", "u"}, {"krid", "k2"}, {"level", 3}}),
             0);
    QVariantMap update = record;
    update[QStringLiteral("_id")] = QStringLiteral("m2");
    update[QStringLiteral("krid")] = QStringLiteral("k2");
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), update) == 0, written);
    // A refused update must leave the old level 3 in place.
    QCOMPARE(value(QStringLiteral("SELECT level FROM mems WHERE _id='m2'")).toLongLong(),
             written ? stored : 3LL);
    QVariantMap batched = record;
    batched[QStringLiteral("krid")] = QStringLiteral("k3");
    // The valid k4 record comes first, so a refusal of the second record has to take the first one
    // back as well.
    QCOMPARE(VeSqlUtil::insertRows(
                 QStringLiteral("mems"),
                 QVariantList{QVariantMap{{"uid", "u"}, {"krid", "k4"}}, batched}) == 0,
             written);
    // When accepted, the rows are m1, m2, k4 and k3; when refused, only m2 is there.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), written ? 4 : 1);
    if (written) {
        // SQLite may keep text in an integer column, so the stored type is checked too. Only the
        // empty value remains text, as it has no number to convert to.
        QCOMPARE(value(QStringLiteral("SELECT typeof(level) FROM mems WHERE krid='k3'")).toString(),
                 level.userType() == QMetaType::QString && level.toString().isEmpty()
                     ? QStringLiteral("text")
                     : QStringLiteral("integer"));
    }
}

// Writes each record of a list by itself, unlike insertRows(), which keeps all of them or none.
void TestVeSqlUtil::updateRows()
{
    QVariantList list;
    for (int i = 0; i < 3; ++i)
        list << QVariantMap{{"_id", oid(QStringLiteral("r%1").arg(i))}, {"name", i}};
    QCOMPARE(VeSqlUtil::updateRows(QStringLiteral("books"), list), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM books")), 3);
    // A failure does not stop the others and makes the result non-zero.
    const QVariantList mems{QVariantMap{{"_id", "m0"}, {"uid", "u"}, {"krid", "k"}},
                            QVariantMap{{"_id", "m1"}, {"uid", "u"}, {"krid", "k"}},
                            QVariantMap{{"_id", "m2"}, {"uid", "u"}, {"krid", "k2"}}};
    // The second record repeats the uid and krid of the first and fails, while the third is still
    // written, which leaves two rows.
    QVERIFY(VeSqlUtil::updateRows(QStringLiteral("mems"), mems) != 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 2);
}

// The keys of the data are table names, and blanks around them are ignored, as with " authors ".
// The stored 1 for coupon shows that the values went through the same conversion as in
// updateRow().
void TestVeSqlUtil::baseDataGoesThroughRowWriter()
{
    const QVariantMap data{
        {QStringLiteral("books"),
         QVariantList{QVariantMap{{"_id", oid("b1")}, {"name", "Base"}, {"coupon", true}}}},
        {QStringLiteral(" authors "), QVariantList{QVariantMap{{"_id", oid("a1")}}}},
    };
    QVERIFY(VeDatabase::instance()->updateBaseData(data));
    QCOMPARE(value(QStringLiteral("SELECT name FROM books WHERE _id='b1'")).toString(),
             QStringLiteral("Base"));
    QCOMPARE(value(QStringLiteral("SELECT coupon FROM books WHERE _id='b1'")).toInt(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM authors WHERE _id='a1'")), 1);
}

// Each entry of batches is the number of rows one INSERT statement carries. A statement ends when
// its text grows too long, when it reaches 500 rows or when the next record has other columns.
void TestVeSqlUtil::insertRowsBatches_data()
{
    QTest::addColumn<QVariantList>("records");
    QTest::addColumn<QList<int>>("batches");

    // Twenty rows make about 20160 characters and the twenty-first takes it to about 21168, past
    // the limit. Four statements of 21 rows leave 16 for the last.
    QVariantList wide;
    for (int i = 0; i < 100; ++i)
        wide << QVariantMap{{"name", QString(1000, QLatin1Char('x'))}};
    // Each statement runs right after the row that takes its text past 20480
    // characters: 21 rows of about 1008 characters.
    QTest::newRow("20480 characters") << wide << QList<int>{21, 21, 21, 21, 16};

    // These rows are so short that the limit of 500 rows is reached before the one on characters.
    QVariantList narrow;
    for (int i = 0; i < 1200; ++i)
        narrow << QVariantMap{{"ts", i}};
    QTest::newRow("500 rows") << narrow << QList<int>{500, 500, 200};

    // Only the columns that exist in the table decide where a statement ends. The order of the
    // keys makes no difference, so c and d share a statement, and the unknown key bogus does not
    // separate f from e.
    QVariantList mixed;
    mixed << QVariantMap{{"name", "a"}} << QVariantMap{{"name", "b"}}
          << QVariantMap{{"name", "c"}, {"ts", 1}} << QVariantMap{{"ts", 2}, {"name", "d"}}
          << QVariantMap{{"name", "e"}} << QVariantMap{{"bogus", 1}, {"name", "f"}};
    QTest::newRow("mixed columns") << mixed << QList<int>{2, 2, 2};
}

// The observer receives the row count of each statement as it runs, which makes the splitting
// visible; the rows themselves look the same however they were grouped.
void TestVeSqlUtil::insertRowsBatches()
{
    QFETCH(QVariantList, records);
    QFETCH(QList<int>, batches);
    QList<int> seen;
    VeSqlUtil::setBatchObserver([&seen](int rows) { seen << rows; });
    // This call uses up one id, so the first inserted row gets the one after it.
    const int firstId = VeSqlUtil::lastId(QStringLiteral("books")) + 1;
    QCOMPARE(VeSqlUtil::insertRows(QStringLiteral("books"), records), 0);
    QCOMPARE(seen, batches);

    // Consecutive local ids in list order, every value in its row.
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT id, name, ts FROM books ORDER BY id")));
    int row = 0;
    while (query.next()) {
        const QVariantMap record = records.at(row).toMap();
        // Ids have to run on across the borders between statements, so that ordering by id gives
        // back the order of the list.
        QCOMPARE(query.value(0).toInt(), firstId + row);
        QCOMPARE(query.value(1).toString(), record.value(QStringLiteral("name")).toString());
        QCOMPARE(query.value(2).toInt(), record.value(QStringLiteral("ts")).toInt());
        ++row;
    }
    QCOMPARE(row, records.size());
    // Shows that exactly one id was used for each record.
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("books")), firstId + records.size());
}

// A failing insertRows() must undo its own rows and nothing else, whether or not the caller has a
// transaction open.
void TestVeSqlUtil::insertRowsFailureRollsBack()
{
    QVERIFY(VeDatabase::instance()->transaction());
    QCOMPARE(VeSqlUtil::updateRow(QStringLiteral("mems"), {{"uid", "before"}, {"krid", "k"}}), 0);
    QVariantList records;
    // The keys repeat after 550 rows, so row 550 has k0 again. The first statement takes rows 0 to
    // 499 and succeeds; the second holds the duplicate and fails.
    for (int i = 0; i < 600; ++i)
        records << QVariantMap{{"uid", "u"}, {"krid", QStringLiteral("k%1").arg(i % 550)}};
    // The observer is called for the failing statement too, so a retry would show up as a third
    // call.
    int statements = 0;
    VeSqlUtil::setBatchObserver([&statements](int) { ++statements; });
    QCOMPARE(VeSqlUtil::insertRows(QStringLiteral("mems"), records), -2);
    // The second statement failed and was not run again; the first was undone.
    QCOMPARE(statements, 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems WHERE uid='u'")), 0);
    // The caller's own work in the transaction survives.
    QVERIFY(VeDatabase::instance()->commit());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 1);

    // Without a caller's transaction the call is all or nothing as well.
    QCOMPARE(VeSqlUtil::insertRows(QStringLiteral("mems"), records), -2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 1);
    // The first 550 records have distinct keys and all go in, which together with the row named
    // before makes 551.
    QCOMPARE(VeSqlUtil::insertRows(QStringLiteral("mems"), records.mid(0, 550)), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 551);
}

// A line is split at commas and matched with the field names by position. A differing number of
// fields gives an empty record and a warning, since the values could no longer be assigned
// reliably.
void TestVeSqlUtil::syncLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<bool>("warns");
    const QStringList abc{"a", "b", "c"};
    QTest::newRow("plain") << "1,,x y" << abc << QVariantMap{{"a", "1"}, {"b", ""}, {"c", "x y"}}
                           << false;
    QTest::newRow("short line") << "1,2" << abc << QVariantMap{} << true;
    QTest::newRow("long line") << "1,2,3,4" << abc << QVariantMap{} << true;
    QTest::newRow("CRLF") << "1,2,3\r" << abc << QVariantMap{{"a", "1"}, {"b", "2"}, {"c", "3"}}
                          << false;
    // Splitting text that ends in a newline leaves one empty string at the end, so this case is
    // normal and gives no warning.
    QTest::newRow("final empty line") << "" << abc << QVariantMap{} << false;
    QTest::newRow("names from a CRLF header")
        << "1,2" << QStringList{" a", "b \r"} << QVariantMap{{"a", "1"}, {"b", "2"}} << false;
    // Escapes are decoded in memo alone, so krid keeps its text as it is. The &amp; has to be
    // decoded last: z&amp;dot; must become z&dot;, while decoding it first would produce an escape
    // that then turns into a comma.
    QTest::newRow("memo escapes") << "x&dot;y&ln;z&amp;dot;,k&dot;" << QStringList{"memo", "krid"}
                                  << QVariantMap{{"memo", "x,y\nz&dot;"}, {"krid", "k&dot;"}}
                                  << false;
}

void TestVeSqlUtil::syncLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QVariantMap, record);
    QFETCH(bool, warns);
    WarningCatcher warnings;
    QCOMPARE(VeSqlUtil::data(line, fields), record);
    QCOMPARE(!warnings.messages().isEmpty(), warns);
}

// A section is the line of names followed by the data lines. Each data line needs as many fields
// as there are names, and an empty line is allowed only at the very end.
void TestVeSqlUtil::sectionCheck_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("rows") << "a,b\n1,2\n3,4" << true;
    QTest::newRow("trailing newline") << "a,b\n1,2\n3,4\n" << true;
    QTest::newRow("CRLF") << "a,b\r\n1,2\r\n3,4\r\n" << true;
    QTest::newRow("names only") << "a,b" << true;
    QTest::newRow("short line") << "a,b\n1,2\n3\n" << false;
    QTest::newRow("empty line inside") << "a,b\n1,2\n\n3,4" << false;
}

void TestVeSqlUtil::sectionCheck()
{
    QFETCH(QString, section);
    QFETCH(bool, wellFormed);
    QCOMPARE(VeSqlUtil::isWellFormedSection(section.split(QLatin1Char('\n'))), wellFormed);
}

// Takes a section of text lines, the column names first, and returns the number of rows written.
// The sample mixes a blank before a name, CRLF endings, memo escapes, quotes, a zero character and
// the smallest 64-bit number.
void TestVeSqlUtil::bulkInsert()
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Split at the newline only, so each line keeps its carriage return. It would end up in the
    // last column, _id, if it were not removed.
    const QStringList lines = (QStringLiteral("uid, krid,level,memo,_id\r\n") +
                               QStringLiteral("u,k1,3,x&dot;y&ln;z&amp;dot;,o'1\r\n") +
                               QStringLiteral("u,k2,-9223372036854775808,it's,o2\r\n") +
                               QStringLiteral("u,k3,15,") + nul + QStringLiteral(",o3\r\n"))
                                  .split(QLatin1Char('\n'));
    const int firstId = VeSqlUtil::lastId(QStringLiteral("mems")) + 1;
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), lines), 3);

    QSqlQuery query(VeDatabase::database());
    QVERIFY(
        query.exec(QStringLiteral("SELECT id, krid, level, memo, _id, nrt FROM mems ORDER BY id")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), firstId);
    QCOMPARE(query.value(3).toString(), QStringLiteral("x,y\nz&dot;"));
    QCOMPARE(query.value(4).toString(), QStringLiteral("o'1"));
    QCOMPARE(query.value(5).toLongLong(), 2147483647LL); // missing columns keep their default
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), firstId + 1);
    QCOMPARE(query.value(3).toString(), QStringLiteral("it's"));
    QVERIFY(query.next());
    QCOMPARE(query.value(3).toString(), nul);
    QVERIFY(!query.next());
    QCOMPARE(VeSqlUtil::lastId(QStringLiteral("mems")), firstId + 3);

    // The smallest 64-bit value must arrive exactly, so it cannot have passed through a double.
    QCOMPARE(value(QStringLiteral("SELECT level FROM mems WHERE krid='k2'")).toLongLong(),
             std::numeric_limits<qint64>::min());
    // Rows written from the server are the server's: nothing to upload.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems WHERE sync=1")), 3);

    // The server's id column never replaces the local id.
    const QStringList withId{QStringLiteral("id,uid,krid"), QStringLiteral("1,v,k1")};
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), withId), 1);
    // The check above already used the id firstId + 3, so the new row has to be beyond it,
    // whatever the id column of the section says.
    QVERIFY(value(QStringLiteral("SELECT id FROM mems WHERE uid='v'")).toInt() > firstId + 3);
}

// Two kinds of failure are told apart. A section refused for its names or numbers gives -1, while
// a write that fails partway gives minus the number of data rows, such as -3 for three rows or
// -150 for 150.
void TestVeSqlUtil::bulkInsertIsWholeOrNothing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("result");
    const QString head = QStringLiteral("uid,krid,level,nrt");
    QTest::newRow("duplicate key in row 2 of 3")
        << QStringList{head, "u,a,1,5", "u,a,2,5", "u,c,3,5"} << -3;
    QTest::newRow("duplicate of a stored row")
        << QStringList{head, "u,x,1,5", "u,stored,2,5", "u,y,3,5"} << -3;
    QTest::newRow("write forced to fail at row 2")
        << QStringList{head, "u,a,1,5", "u,boom,2,5", "u,c,3,5"} << -3;
    // Row 101, where i is 100, gets the key k7 a second time, so the failure comes after a hundred
    // good rows.
    QStringList many{head};
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("w,k%1,%2,5").arg(i == 100 ? 7 : i).arg(i % 16);
    QTest::newRow("large section, row 101 fails") << many << -150;
    QTest::newRow("id named twice") << QStringList{"id,uid,id,krid", "1,u,2,a", "3,u,4,b"} << -1;
    // Column names are compared without regard to letter case, so level and LEVEL are the same
    // column.
    QTest::newRow("level named twice") << QStringList{"uid,krid,level,LEVEL", "u,a,1,2"} << -1;
    QTest::newRow("level beyond 64 bits")
        << QStringList{head, "u,a,1,5", "u,b,99999999999999999999999,5"} << -1;
    QTest::newRow("nrt -1e400") << QStringList{head, "u,a,1,-1e400"} << -1;
    QTest::newRow("level 1.5") << QStringList{head, "u,a,1.5,5"} << -1;
    // Blanks are trimmed around names but not around numbers, so this value is refused.
    QTest::newRow("level with a blank") << QStringList{head, "u,a, 3,5"} << -1;
    QTest::newRow("level abc") << QStringList{head, "u,a,abc,5"} << -1;
}

// Whatever makes the section fail, the table must be the same afterwards as before. The rows are
// turned into one text and its hash is compared, which covers changed values as well as added or
// missing rows.
void TestVeSqlUtil::bulkInsertIsWholeOrNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(int, result);
    QSqlQuery query(VeDatabase::database());
    // Gives the table a row of its own to keep, and its key serves as the duplicate in one of the
    // cases. All the columns in the dump are set, because a NULL would make the joined text NULL
    // and drop the row from the dump.
    QVERIFY(query.exec(QStringLiteral(
        "INSERT INTO mems (id, uid, krid, level, nrt, sync) VALUES (1, 'u', 'stored', 4, 9, 0)")));
    // Makes the write of a row with krid boom fail inside the database, although nothing in the
    // section is wrong. Being temporary, the trigger belongs to this connection and is not stored
    // in the file.
    QVERIFY(query.exec(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON mems "
                                      "WHEN NEW.krid = 'boom' BEGIN SELECT RAISE(ABORT, 'forced'); "
                                      "END")));
    const QString dump =
        QStringLiteral("SELECT group_concat(id || '|' || uid || '|' || krid || '|' "
                       "|| level || '|' || nrt || '|' || sync, ';') FROM "
                       "(SELECT * FROM mems ORDER BY id)");
    const QByteArray before =
        QCryptographicHash::hash(value(dump).toString().toUtf8(), QCryptographicHash::Md5);
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), lines), result);
    QVERIFY(query.exec(QStringLiteral("DROP TRIGGER boom")));
    QCOMPARE(QCryptographicHash::hash(value(dump).toString().toUtf8(), QCryptographicHash::Md5),
             before);
}

// A section with names but no data is not an error and gives 0. One with a short line or a name
// that is not a plain column of the table gives -1.
void TestVeSqlUtil::bulkInsertRefusesBadSections_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("result");
    QTest::newRow("names only") << QStringList{"uid,krid"} << 0;
    QTest::newRow("names and an empty line") << QStringList{"uid,krid", ""} << 0;
    QTest::newRow("short line") << QStringList{"uid,krid", "u,k1", "u", "u,k3"} << -1;
    QTest::newRow("unknown column") << QStringList{"uid,nope", "u,1"} << -1;
    QTest::newRow("qualified name") << QStringList{"uid,mems.krid", "u,1"} << -1;
}

// The count must be 0 in all cases, including the short line, where a complete row comes before
// the bad one.
void TestVeSqlUtil::bulkInsertRefusesBadSections()
{
    QFETCH(QStringList, lines);
    QFETCH(int, result);
    QCOMPARE(VeSqlUtil::insertRow(QStringLiteral("mems"), lines), result);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mems")), 0);
}

// Returns the rows of a query as a compact JSON array. A query with no rows and a query that fails
// both give an empty byte array rather than an empty JSON list.
void TestVeSqlUtil::dataForSync()
{
    QCOMPARE(VeSqlUtil::dataForSync(QStringLiteral("SELECT * FROM mems")), QByteArray());
    QCOMPARE(VeSqlUtil::dataForSync(QStringLiteral("SELECT nothing FROM nowhere")), QByteArray());

    QSqlQuery query(VeDatabase::database());
    // The first ts is 2 to the power of 60 plus 1, which a double would round, so integers have to
    // be written directly. The second row has NULLs, and the third belongs to another uid and must
    // be left out.
    QVERIFY(query.exec(
        QStringLiteral("INSERT INTO mems (id, _id, uid, krid, level, memo, ts, sync) VALUES"
                       " (1, 'm1', 'u', 'k1', 3, 'say \"hi\"', 1152921504606846977, 0),"
                       " (2, NULL, 'u', 'k2', 0, NULL, 1700000000, 0),"
                       " (3, 'm3', 'other', 'k3', 1, '', 5, 0)")));
    const QByteArray json = VeSqlUtil::dataForSync(
        QStringLiteral("SELECT _id, level, memo, ts, 0.5 AS weight, krid FROM mems"
                       " WHERE uid=? AND sync<>1 ORDER BY id"),
        {QStringLiteral("u")});
    // The keys come out in alphabetical order, not in the order of the SELECT, and NULL becomes an
    // empty string.
    QCOMPARE(json, QByteArray("[{\"_id\":\"m1\",\"krid\":\"k1\",\"level\":3,\"memo\":\"say "
                              "\\\"hi\\\"\",\"ts\":1152921504606846977,\"weight\":0.5},"
                              "{\"_id\":\"\",\"krid\":\"k2\",\"level\":0,\"memo\":\"\","
                              "\"ts\":1700000000,\"weight\":0.5}]"));
    // Parsing the text again confirms that it is valid JSON apart from the exact comparison above.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.array().size(), 2);
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output has
// to be included after it.
VE_TEST_MAIN(TestVeSqlUtil)

#include "tst_vesqlutil.moc"
