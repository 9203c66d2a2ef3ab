// Saving a study page of 100 results (50 reviews of existing memory rows and
// 50 first answers) into a database of 100,000 krecords and 50,000 memory rows,
// then into one where the user has 1,000,000 memory rows (950,000 more in nine
// other kbases), beside the same work issued through plain sqlite3 in this
// process. Every repetition checks afterwards that each of its results is in
// the file.

#include "apppref.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekeptcounts.h"
#include "vemem.h"
#include "vememsave.h"
#include "vememstat.h"
#include "vesqlutil.h"

#include "benchpairs.h"
#include "veclock.h"
#include "vefixturedb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const QString kUser = QStringLiteral("u1");
const QString kKbase = QStringLiteral("kb0000000000000000000001");
const QString kBook = QStringLiteral("bk0000000000000000000001");
// Krecords 0 to 49,999 get a memory row in fill() and serve as reviews; 50,000 to 99,999 have none
// and serve as first answers. The start positions in Sides are worked out from these two numbers.
constexpr int kKrecords = 100000;
constexpr int kMems = 50000;
constexpr int kPage = 100;
// The moment the whole benchmark lives in: main() fixes the clock to it, fill() dates its rows
// before it, and the pages count their answer times up from it.
constexpr uint kNow = 1700000000u;
// The rows of the other kbases at the larger scale, each with its krecord.
constexpr int kOtherKbases = 9;
constexpr int kMoreMems = 950000;

// Set by openFilled() before anything else touches the file, because checkpoint() and Plain open
// connections of their own from this path.
QString dbPath;

// The index in hex, padded with zeros to 24 digits, so krid(50000) ends in c350. fill() and
// pageOf() both derive keys here, which is how a page finds the row meant for it.
QString krid(int i)
{
    return QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'));
}

QString otherKbase(int k)
{
    // Numbering starts at 2 since the page's own kbase ends in 1: k = 0 gives an id ending in 2, k
    // = 8 one ending in 10. The integer ids below use the same k + 2.
    return QStringLiteral("kb%1").arg(k + 2, 22, 10, QLatin1Char('0'));
}

QString otherBook(int k)
{
    return QStringLiteral("bk%1").arg(k + 2, 22, 10, QLatin1Char('0'));
}

// `more` rows of the user in the other kbases, a krecord of the kbase's book
// for each; their next reviews spread over two months.
bool fillOtherKbases(QSqlQuery &q, int more)
{
    // With `more` at 0, as for the small database, neither this loop nor the row loop runs, and no
    // other kbase exists.
    for (int k = 0; k < kOtherKbases && more > 0; ++k) {
        if (!q.exec(QStringLiteral("INSERT INTO kbases (id, _id, name, type, pronounced) VALUES "
                                   "(%1, '%2', 'Kbase %1', 1, 1)")
                        .arg(k + 2)
                        .arg(otherKbase(k))) ||
            !q.exec(QStringLiteral("INSERT INTO books (id, _id, kbid, name) VALUES (%1, '%2', "
                                   "'%3', 'Book %1')")
                        .arg(k + 2)
                        .arg(otherBook(k), otherKbase(k))))
            return false;
    }
    // The copy brings q's connection along, so the two prepared inserts can run in turn inside the
    // transaction that fill() has open.
    QSqlQuery mem(q);
    q.prepare(QStringLiteral("INSERT INTO krecords (id, _id, ref_id, bkid, kbid, ord, question) "
                             "VALUES (?, ?, ?, ?, ?, ?, 'q')"));
    mem.prepare(QStringLiteral("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, "
                               "df, krid1, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 0; i < more; ++i) {
        // The leading e keeps these keys apart from krid(), whose values for indexes below 100,000
        // start with zeros.
        const QString key = QStringLiteral("e%1").arg(i, 23, 16, QLatin1Char('0'));
        // Rows are dealt out in turn, so the kbases grow evenly: 950,000 rows over nine give the
        // first five 105,556 each and the other four 105,555. Dividing i by the same nine then
        // gives an `ord` that runs without gaps in each book.
        const int k = i % kOtherKbases;
        q.addBindValue(kKrecords + i + 1);
        q.addBindValue(key);
        q.addBindValue(key);
        q.addBindValue(otherBook(k));
        q.addBindValue(otherKbase(k));
        q.addBindValue(i / kOtherKbases);
        // Ids go on after the page kbase's 50,000 memory rows, as the krecord ids above go on
        // after its 100,000.
        mem.addBindValue(kMems + i + 1);
        mem.addBindValue(key);
        mem.addBindValue(kNow - 100000);
        mem.addBindValue(kUser);
        mem.addBindValue(key);
        mem.addBindValue(otherKbase(k));
        // Levels cycle from -1 to 15. The level moves on once per round of nine rows, so every
        // kbase gets the full range and not one level each.
        mem.addBindValue((i / kOtherKbases) % 17 - 1);
        mem.addBindValue(key);
        mem.addBindValue((i / 3) % 7);
        mem.addBindValue(key);
        // The remainder lies between 0 and 60 days less a second, and a day is taken off, so some
        // rows are already due and the last fall 59 days ahead. For i = 1000, 7,919,000 leaves
        // 2,735,000, which ends 2,648,600 seconds after kNow. The product passes 7 billion for the
        // last rows, hence qint64.
        mem.addBindValue(qint64(kNow) + qint64(i) * 7919 % (60 * 86400) - 86400);
        if (!q.exec() || !mem.exec())
            return false;
    }
    return true;
}

// The database of the page's kbase and `more` rows elsewhere, its counts
// built once at the end.
bool fill(int more)
{
    QSqlDatabase db = VeDatabase::database();
    QSqlQuery q(db);
    // One transaction holds the whole fill; without it SQLite would commit after each of more than
    // 150,000 inserts.
    db.transaction();
    // Has to come before the first insert, so that the counts are not kept up row by row; the
    // matching resume() is in the return statement.
    VeKeptCounts::suspend(db);
    q.exec(QStringLiteral("INSERT INTO kbases (id, _id, name, type, pronounced, settings) VALUES "
                          "(1, '%1', 'Words', 1, 1, "
                          "'{\"review_schemes\":[[0,300,1800,3600,28800,43200,86400,172800,"
                          "345600,604800,1209600,2419200,4838400,9676800,19353600]]}')")
               .arg(kKbase));
    q.exec(QStringLiteral("INSERT INTO books (id, _id, kbid, name) VALUES (1, '%1', '%2', 'B')")
               .arg(kBook, kKbase));
    q.prepare(QStringLiteral("INSERT INTO krecords (id, _id, ref_id, bkid, kbid, ord, question) "
                             "VALUES (?, ?, ?, ?, ?, ?, 'q')"));
    for (int i = 0; i < kKrecords; ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(krid(i));
        q.addBindValue(krid(i));
        q.addBindValue(kBook);
        q.addBindValue(kKbase);
        q.addBindValue(i);
        if (!q.exec())
            return false;
    }
    // Level 3 is the prevLevel that pageOf() gives a review, and the next review time is 1,000
    // seconds before kNow, so each of these rows is due when its page comes.
    q.prepare(QStringLiteral("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, "
                             "krid1, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, 3, ?, 1, ?, ?, 1)"));
    for (int i = 0; i < kMems; ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(krid(i));
        q.addBindValue(kNow - 100000);
        q.addBindValue(kUser);
        q.addBindValue(krid(i));
        q.addBindValue(kKbase);
        q.addBindValue(krid(i));
        q.addBindValue(krid(i));
        q.addBindValue(kNow - 1000);
        if (!q.exec())
            return false;
    }
    // A year of history in the period tables.
    for (const QString &table : VeMemStat::tableNames()) {
        // What a statistics table holds is read from its name: "kbase" in it means one more key
        // column, and the prefix gives the length of its period. Plain tells the tables apart the
        // same way.
        const bool perKbase = table.contains(QLatin1String("kbase"));
        // 8,760 is the number of hours in 365 days. A table with none of the four prefixes is an
        // all-time one and gets a single row.
        const int rows = table.startsWith(QLatin1String("hourly"))    ? 8760
                         : table.startsWith(QLatin1String("daily"))   ? 365
                         : table.startsWith(QLatin1String("weekly"))  ? 52
                         : table.startsWith(QLatin1String("monthly")) ? 12
                                                                      : 1;
        const int step = table.startsWith(QLatin1String("hourly")) ? 3600 : 86400;
        q.prepare(QStringLiteral("INSERT INTO %1 (_id, uid, ts0, time, sync%2) VALUES "
                                 "(?, ?, ?, 10, 1%3)")
                      .arg(table, perKbase ? ", kbid" : "", perKbase ? ", ?" : ""));
        for (int r = 0; r < rows; ++r) {
            q.addBindValue(krid(r));
            q.addBindValue(kUser);
            // History starts 400 days before kNow and its last row is still more than 35 days
            // before it, so the pages' own hour and day are not among these rows.
            q.addBindValue(kNow - 400 * 86400 + r * step);
            if (perKbase)
                q.addBindValue(kKbase);
            if (!q.exec())
                return false;
        }
    }
    // The order matters: the counts are built after the last row is in and before the commit, so
    // rows and counts reach the file together. A failure in either step leaves the commit out.
    return fillOtherKbases(q, more) && VeKeptCounts::resume(db, kUser) && db.commit();
}

// Each page takes rows nobody has touched: reviews from `reviewBase`, first
// answers from `newBase`, advancing by 50 a page.
struct Cursor
{
    // Index of the next krecord to review; it must stay below kMems, where the memory rows end.
    int review;
    // Index of the next krecord to answer for the first time; it runs from kMems up to kKrecords.
    int fresh;
};

void pageOf(Cursor &cursor, uint learnTime, std::vector<VeKrecord> &krecords,
            std::vector<MEMORIZE_ITEM> &items)
{
    krecords.clear();
    items.clear();
    for (int i = 0; i < kPage; ++i) {
        // Odd places take a review and even places a first answer, so a page of 100 moves each
        // cursor by 50. The levels below follow the same parity.
        const int n = i % 2 ? cursor.review++ : cursor.fresh++;
        VeKrecord k;
        // The id and key must match what fill() gave the krecord: index n has id n + 1 and key
        // krid(n).
        k.id = n + 1;
        k._id = k.ref_id = krid(n);
        k.bkid = kBook;
        k.kbid = kKbase;
        krecords.push_back(k);
        MEMORIZE_ITEM item;
        item.prevLevel = i % 2 ? 3 : 0;
        item.newLevel = i % 2 ? 4 : 1;
        // Places 0, 7, 14 and so on up to 98 carry one failure, 15 results in a page, from both
        // kinds.
        item.failCount = i % 7 == 0 ? 1 : 0;
        item.seconds = 6;
        item.kbid = kKbase;
        item.learnTime = learnTime;
        items.push_back(item);
    }
}

// Both runs start from an empty write-ahead log.
void checkpoint()
{
    // A connection of its own, closed again at once. TRUNCATE copies the log into the database and
    // cuts it to zero bytes, so no side pays for pages the side before it left there.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What a repetition meant to write: every result's row with its answer's
// time and level, and the seconds it adds to the user's all-time statistics.
struct Expected
{
    // Copies of the pages, since savePages() refills the same two vectors on each iteration.
    std::vector<std::pair<std::vector<VeKrecord>, std::vector<MEMORIZE_ITEM>>> pages;
    qint64 seconds = 0;
};

qint64 studiedSeconds()
{
    QSqlQuery q(VeDatabase::database());
    // The sum is NULL when the user has no row, and coalesce turns that into 0. That leaves -1 to
    // mean that the query itself failed.
    q.prepare(QStringLiteral("SELECT coalesce(sum(time), 0) FROM allmemstats WHERE uid=?"));
    q.addBindValue(kUser);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// Fails the repetition unless every result of its pages is in its row and
// the statistics grew by the pages' seconds (untimed).
void checkWritten(benchmark::State &state, const Expected &expected, qint64 secondsBefore)
{
    QSqlQuery q(VeDatabase::database());
    // Time and level are part of the lookup, so a row still holding its old review does not count
    // as written. A result with two matching rows is reported as missing too, because the count
    // must be exactly 1.
    q.prepare(QStringLiteral("SELECT count(*) FROM mems WHERE uid=? AND krid=? AND ts=? AND "
                             "level=?"));
    int missing = 0;
    for (const auto &page : expected.pages) {
        for (size_t i = 0; i < page.first.size(); ++i) {
            q.addBindValue(kUser);
            q.addBindValue(page.first[i].ref_id);
            q.addBindValue(page.second[i].learnTime);
            q.addBindValue(page.second[i].newLevel);
            if (!q.exec() || !q.next() || q.value(0).toInt() != 1)
                ++missing;
        }
    }
    if (missing)
        state.SkipWithError(QStringLiteral("%1 results missing").arg(missing).toUtf8().constData());
    else if (studiedSeconds() - secondsBefore != expected.seconds)
        state.SkipWithError("the statistics do not hold the pages' seconds");
}

// One repetition: pages from `cursor`, each saved by `save`, timed alone.
template <typename Save>
void savePages(benchmark::State &state, Cursor &cursor, uint &t, Save save)
{
    // The checkpoint and the first reading of the statistics must come before the loop: the one
    // sets equal starting conditions, the other is what checkWritten() subtracts.
    checkpoint();
    Expected expected;
    const qint64 secondsBefore = studiedSeconds();
    std::vector<VeKrecord> krecords;
    std::vector<MEMORIZE_ITEM> items;
    for (auto _ : state) {
        // The time goes up before each page, so every page of a side has an answer time of its
        // own. Cursor and time are references into `sides`, so the next repetition goes on where
        // this one stopped.
        pageOf(cursor, ++t, krecords, items);
        const auto start = std::chrono::steady_clock::now();
        save(krecords, items);
        const auto end = std::chrono::steady_clock::now();
        // Building the page and copying it for the check stay outside the measured span; the
        // reported time is the one given here.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        expected.pages.emplace_back(krecords, items);
        for (const MEMORIZE_ITEM &item : items)
            expected.seconds += item.seconds;
    }
    checkWritten(state, expected, secondsBefore);
}

// Every page must touch rows nobody touched before: each side has ranges of
// its own (12,500 rows of each kind: 5 repetitions of 50 pages), and times of
// its own.
void saveThroughProgram(const std::vector<VeKrecord> &krecords,
                        const std::vector<MEMORIZE_ITEM> &items)
{
    VeMem::instance()->saveMems(krecords, items);
    // The wait belongs to the measured time: whatever the save leaves to VeMemSave is counted, and
    // it is finished before checkWritten() reads the file.
    VeMemSave::instance()->wait();
}

// Where each side's pages go on in the file of the pass.
struct Sides
{
    Cursor program{0, kMems};
    uint programTime = kNow;
    // A quarter into each range: reviews from 12,500 and first answers from 62,500. The program's
    // 250 pages use 12,500 of each kind, so they stop at 12,499 and 62,499, just before these.
    Cursor noCounts{kMems / 4, kMems + (kKrecords - kMems) / 4};
    // The times start 50,000 seconds apart and a side moves on by 250, so no two sides share an
    // answer time.
    uint noCountsTime = kNow + 50000;
    Cursor plain{kMems / 2, kMems + (kKrecords - kMems) / 2};
    uint plainTime = kNow + 100000;
};
Sides sides;

void BM_SavePage(benchmark::State &state)
{
    savePages(state, sides.program, sides.programTime, saveThroughProgram);
}

// The same save with the kept counts' maintenance taken away (and the counts
// built again afterwards, untimed).
void BM_NoCountsSavePage(benchmark::State &state)
{
    const QSqlDatabase db = VeDatabase::database();
    VeKeptCounts::suspend(db);
    savePages(state, sides.noCounts, sides.noCountsTime, saveThroughProgram);
    VeDatabase::instance()->transaction();
    // Repetitions of the other benchmarks follow on the same file and need the counts back. This
    // runs after savePages() has returned, in a transaction of its own.
    VeKeptCounts::resume(db, kUser);
    VeDatabase::instance()->commit();
}

// The same work through plain sqlite3, the way the program does it: per
// result under a savepoint the memory lookup and write and the sub-krecord
// lookup; per page the summed statistics, in each of the ten statistics
// tables an update that inserts when no row has the key; one transaction.
struct Plain
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *memLookup = nullptr, *memUpdate = nullptr, *memInsert = nullptr,
                 *subLookup = nullptr, *savepoint = nullptr, *release = nullptr,
                 *maxMemId = nullptr;
    // One entry per statistics table, in the order of VeMemStat::tableNames(). The two flag arrays
    // below decide which placeholders a statement has, so the constructor and saveStatistics()
    // must read them alike.
    sqlite3_stmt *statUpdate[10] = {}, *statInsert[10] = {}, *maxStatId[10] = {};
    bool perKbase[10] = {};
    bool allTime[10] = {};
    sqlite3_int64 nextMemId = 0;

    static sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        return s;
    }
    static void text(sqlite3_stmt *s, int i, const QByteArray &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes; callers pass temporaries that are gone
        // before the statement is stepped.
        sqlite3_bind_text(s, i, v.constData(), v.size(), SQLITE_TRANSIENT);
    }
    int errors = 0;
    // Steps a statement to its end, reading past any rows, and resets it for the next use. Every
    // failure is counted, but only the first four are printed; BM_PlainSavePage looks at the count
    // at the end.
    void run(sqlite3_stmt *s)
    {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE && ++errors < 5)
            fprintf(stderr, "plain: %s\n", sqlite3_errmsg(sqlite3_db_handle(s)));
        sqlite3_reset(s);
    }
    sqlite3_int64 single(sqlite3_stmt *s)
    {
        // max(id) over an empty table returns one row holding NULL, which reads as 0, so the first
        // id given out is 1.
        const sqlite3_int64 v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        return v;
    }

    Plain()
    {
        sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 10000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // This setting and temp_store belong to the connection and not to the file, so they have
        // to be set here again. In WAL mode NORMAL does not sync the log at each commit.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
        memLookup = prepare(db, "SELECT id, df, level, ts, nrt, krid1, krid2, krid3 FROM mems "
                                "WHERE uid=? AND krid=?");
        memUpdate = prepare(db, "UPDATE mems SET ts=?, level=?, df=?, nrt=?, sync=0, krid1=?, "
                                "krid2=?, krid3=? WHERE id=?");
        memInsert = prepare(db, "INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, "
                                "df, memo, krid1, krid2, krid3, nrt, sync) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, 0, '', ?, '', '', ?, 0)");
        subLookup = prepare(db, "SELECT sub_krid FROM krecords_krecords WHERE krid=?");
        savepoint = prepare(db, "SAVEPOINT result");
        release = prepare(db, "RELEASE result");
        maxMemId = prepare(db, "SELECT max(id) FROM mems");
        const QStringList tables = VeMemStat::tableNames();
        for (int t = 0; t < 10; ++t) {
            const QString &table = tables.at(t);
            perKbase[t] = table.contains(QLatin1String("kbase"));
            allTime[t] = table.startsWith(QLatin1String("all"));
            // A daily table per kbase gets "uid=? AND kbid=? AND ts0=?", while the all-time table
            // of the user alone gets "uid=?". saveStatistics() binds in this same order.
            const QString key =
                QStringLiteral("uid=?%1%2")
                    .arg(perKbase[t] ? " AND kbid=?" : "", allTime[t] ? "" : " AND ts0=?");
            // The subquery picks at most one row. Without a match it yields NULL, no id equals
            // NULL, and nothing is updated, which is the sign to insert.
            statUpdate[t] = prepare(
                db, QStringLiteral("UPDATE %1 SET time=time+?, score=score+?, new=new+?, "
                                   "rvw=rvw+?, fin=fin+?, offset_time=offset_time+?, "
                                   "offset_score=offset_score+?, offset_new=offset_new+?, "
                                   "offset_rvw=offset_rvw+?, offset_fin=offset_fin+?, %2sync=0 "
                                   "WHERE id=(SELECT id FROM %1 WHERE %3 LIMIT 1)")
                        .arg(table, allTime[t] ? "ts=?, " : "", key));
            statInsert[t] = prepare(
                db, QStringLiteral("INSERT INTO %1 (id, _id, uid, ts0, time, score, new, rvw, "
                                   "fin, offset_time, offset_score, offset_new, offset_rvw, "
                                   "offset_fin, sync%2%3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?, 0%4%5)")
                        .arg(table, perKbase[t] ? ", kbid" : "", allTime[t] ? ", ts" : "",
                             perKbase[t] ? ", ?" : "", allTime[t] ? ", ?" : ""));
            maxStatId[t] = prepare(db, QStringLiteral("SELECT max(id) FROM %1").arg(table));
        }
    }
    ~Plain()
    {
        for (sqlite3_stmt *s :
             {memLookup, memUpdate, memInsert, subLookup, savepoint, release, maxMemId})
            sqlite3_finalize(s);
        for (int t = 0; t < 10; ++t) {
            sqlite3_finalize(statUpdate[t]);
            sqlite3_finalize(statInsert[t]);
            sqlite3_finalize(maxStatId[t]);
        }
        sqlite3_close(db);
    }

    void saveResult(const VeKrecord &k, const MEMORIZE_ITEM &item)
    {
        const QByteArray uid = kUser.toUtf8(), key = k.ref_id.toUtf8(), id = k._id.toUtf8(),
                         kbid = item.kbid.toUtf8();
        run(savepoint);
        text(memLookup, 1, uid);
        text(memLookup, 2, key);
        // 0 stands for no row found, which works because the ids in the file start at 1.
        sqlite3_int64 rowId = 0;
        if (sqlite3_step(memLookup) == SQLITE_ROW)
            rowId = sqlite3_column_int64(memLookup, 0);
        // The lookup is reset before the write, so that no read on `mems` is still open while the
        // row is changed or added.
        sqlite3_reset(memLookup);
        const uint nrt = item.learnTime + 3600;
        if (rowId) {
            sqlite3_bind_int64(memUpdate, 1, item.learnTime);
            sqlite3_bind_int(memUpdate, 2, item.newLevel);
            sqlite3_bind_int(memUpdate, 3, 1);
            sqlite3_bind_int64(memUpdate, 4, nrt);
            text(memUpdate, 5, id);
            text(memUpdate, 6, QByteArray());
            text(memUpdate, 7, QByteArray());
            sqlite3_bind_int64(memUpdate, 8, rowId);
            run(memUpdate);
        } else {
            sqlite3_bind_int64(memInsert, 1, ++nextMemId);
            text(memInsert, 2, id);
            sqlite3_bind_int64(memInsert, 3, item.learnTime);
            text(memInsert, 4, uid);
            text(memInsert, 5, key);
            text(memInsert, 6, kbid);
            sqlite3_bind_int(memInsert, 7, item.newLevel);
            text(memInsert, 8, id);
            text(memInsert, 9, id);
            sqlite3_bind_int64(memInsert, 10, nrt);
            run(memInsert);
        }
        // The rows found are read and dropped; the lookup is here for its cost.
        text(subLookup, 1, id);
        run(subLookup);
        // Releasing a savepoint inside a transaction only folds it into that transaction; the file
        // gets the page at the COMMIT in savePage().
        run(release);
    }

    // The page's statistics summed: one update (or insert) per table.
    void saveStatistics(const std::vector<MEMORIZE_ITEM> &items)
    {
        // The first item speaks for the page in time and kbase, which holds because pageOf() gives
        // all items the same ones. The page must not be empty.
        const MEMORIZE_ITEM &first = items.front();
        const QByteArray uid = kUser.toUtf8(), kbid = first.kbid.toUtf8();
        int seconds = 0, score = 0, reviews = 0;
        for (const MEMORIZE_ITEM &item : items) {
            seconds += item.seconds;
            // For a page of 100 items of 6 seconds this sums to 600 seconds, a score of 1,100 and
            // 100 reviews.
            score += item.seconds + 5;
            ++reviews;
        }
        for (int t = 0; t < 10; ++t) {
            // Two neighbouring tables share a period: 0 and 1 take the first, 8 and 9 the fifth.
            // This relies on tableNames() listing them in the order of STAT_PERIOD.
            const auto period = VeMemStat::STAT_PERIOD(t / 2);
            const uint ts0 = VeMemStat::createdTimeFromTs(period, first.learnTime);
            int b = 1;
            sqlite3_stmt *w = statUpdate[t];
            // The ten numbers are the same five twice, first for the plain columns and then for
            // their offset_ partners.
            for (int twice = 0; twice < 2; ++twice) {
                sqlite3_bind_int(w, b++, seconds);
                sqlite3_bind_int(w, b++, score);
                sqlite3_bind_int(w, b++, 0);
                sqlite3_bind_int(w, b++, reviews);
                sqlite3_bind_int(w, b++, 0);
            }
            if (allTime[t])
                sqlite3_bind_int64(w, b++, kNow);
            text(w, b++, uid);
            if (perKbase[t])
                text(w, b++, kbid);
            if (!allTime[t])
                sqlite3_bind_int64(w, b++, ts0);
            run(w);
            // Has to be asked right after the update, since the next write on this connection
            // replaces the number.
            if (sqlite3_changes(db) > 0)
                continue;
            w = statInsert[t];
            b = 1;
            sqlite3_bind_int64(w, b++, single(maxStatId[t]) + 1);
            text(w, b++, QByteArray("plain"));
            text(w, b++, uid);
            sqlite3_bind_int64(w, b++, ts0);
            for (int twice = 0; twice < 2; ++twice) {
                sqlite3_bind_int(w, b++, seconds);
                sqlite3_bind_int(w, b++, score);
                sqlite3_bind_int(w, b++, 0);
                sqlite3_bind_int(w, b++, reviews);
                sqlite3_bind_int(w, b++, 0);
            }
            // In the insert kbid and ts come last, unlike in the update, because the constructor
            // appends them to the column list.
            if (perKbase[t])
                text(w, b++, kbid);
            if (allTime[t])
                sqlite3_bind_int64(w, b++, kNow);
            run(w);
        }
    }

    void savePage(const std::vector<VeKrecord> &krecords, const std::vector<MEMORIZE_ITEM> &items)
    {
        // IMMEDIATE takes the write lock at once. The highest id is read under that lock, so no
        // other connection can add rows between the reading and the inserts.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Ids continue from the file's rows, whoever wrote them last.
        nextMemId = single(maxMemId);
        for (size_t i = 0; i < krecords.size(); ++i)
            saveResult(krecords[i], items[i]);
        saveStatistics(items);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_PlainSavePage(benchmark::State &state)
{
    // Connecting and preparing happen here, before savePages() starts its loop, so they are not
    // part of the measured time.
    Plain plain;
    savePages(state, sides.plain, sides.plainTime,
              [&plain](const std::vector<VeKrecord> &krecords,
                       const std::vector<MEMORIZE_ITEM> &items) { plain.savePage(krecords, items); });
    // The program's ids continue from the rows the baseline wrote.
    VeSqlUtil::clearLastIds();
    // Catches failed statements that leave the checked rows intact, such as a failing sub-krecord
    // lookup.
    if (plain.errors)
        state.SkipWithError("the baseline's statements failed");
}

// 5 interleaved repetitions of 50 pages each stay inside the 25,000
// untouched rows of every range.
BENCHMARK(BM_SavePage)
    ->UseManualTime()
    ->Iterations(50)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
// Manual time is what savePages() reports. The iteration count is fixed because the library would
// otherwise choose its own, and a side could then run into the rows of the next.
BENCHMARK(BM_NoCountsSavePage)
    ->UseManualTime()
    ->Iterations(50)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSavePage)
    ->UseManualTime()
    ->Iterations(50)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// A new file of the page's kbase and `more` rows elsewhere, open as the
// program's database, its pages warm in the cache.
bool openFilled(const QString &path, int more)
{
    dbPath = path;
    if (!veBuildFixtureDatabase(dbPath) || !VeDatabase::instance()->openFile(dbPath) ||
        !fill(more))
        return false;
    // fill() wrote its kbases and ids by plain SQL, behind the back of these two classes, so what
    // they remember from the file before is dropped.
    VeKbases::instance()->reset();
    VeSqlUtil::clearLastIds();
    // The new file has all its rows untouched again, so every side goes back to its first range.
    sides = Sides();
    // Every run starts from a warm page cache.
    QSqlQuery warm(VeDatabase::database());
    for (const QString &table : VeMemStat::tableNames() + QStringList{"mems", "krecords"}) {
        warm.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        // The rows must be stepped through for their pages to be read; executing the query alone
        // would not fetch them all.
        while (warm.next()) {
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Clock and user are set before the first database is filled, and match the times and the uid
    // that fill() writes.
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    AppPref::instance()->setUserId(kUser);
    BenchPairs::initialize(argc, argv);
    // Each marker is part of one benchmark's name; taken out of BM_PlainSavePage or
    // BM_NoCountsSavePage, it leaves BM_SavePage. Renaming a benchmark means keeping this true.
    const std::vector<std::string> markers{"Plain", "NoCounts"};
    bool ok = openFilled(dir.path() + QStringLiteral("/small.vdb"), 0) &&
              BenchPairs::pass("100,000 krecords, 50,000 memory rows", std::string(), markers);
    // The second scale gets a file of its own, as the first pass has used up rows in the small
    // one. It is skipped when the small one failed, and the exit code is then 1.
    ok = ok && openFilled(dir.path() + QStringLiteral("/large.vdb"), kMoreMems) &&
         BenchPairs::pass("1,000,000 memory rows", std::string(), markers);
    VeMemSave::instance()->wait();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
