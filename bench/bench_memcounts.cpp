// The home page's memory counts on 1,000,000 and on 100,000 memory rows of
// one user across 10 kbases, and applying a sync reply of 100,000 rows into
// the 1,000,000, each beside the bare query (or the bare upsert) through
// plain sqlite3 in this process. A reply's repetition fails unless all of its
// rows are in the file afterwards.

#include "apppref.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekeptcounts.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vememstat.h"

#include "benchmems.h"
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
#include <cstring>
#include <vector>

namespace {

using namespace BenchMems;

constexpr int kReply = 100000;
QString dbPath;

QString freshKey(int i)
{
    return QStringLiteral("f%1").arg(i, 23, 16, QLatin1Char('0'));
}

// A plain sqlite3 connection on the same file, for the bare statements.
struct Plain
{
    sqlite3 *db = nullptr;
    Plain()
    {
        sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 10000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // The page cache the program takes for applying a reply.
        sqlite3_exec(db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
    }
    ~Plain() { sqlite3_close(db); }

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return s;
    }
    // Runs a statement with text values and sums its rows' last columns.
    qint64 run(sqlite3_stmt *s, const std::vector<QByteArray> &texts, qint64 number = -1)
    {
        int i = 1;
        for (const QByteArray &t : texts)
            sqlite3_bind_text(s, i++, t.constData(), t.size(), SQLITE_STATIC);
        if (number >= 0)
            sqlite3_bind_int64(s, i, number);
        qint64 sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            sum += sqlite3_column_int64(s, sqlite3_column_count(s) - 1);
        sqlite3_reset(s);
        return sum;
    }
};

Plain *plain = nullptr;

const QByteArray &uidBytes()
{
    static const QByteArray bytes = kUser.toUtf8();
    return bytes;
}

// ---- counts ------------------------------------------------------------------

void BM_KbaseRankCount(benchmark::State &state)
{
    const QString kbid = kbaseId(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->kbaseRankCount(kUser, kbid));
}
void BM_PlainKbaseRankCount(benchmark::State &state)
{
    sqlite3_stmt *levels = plain->prepare(
        "SELECT level, count(*), sum(df > 3) FROM mems WHERE uid=? AND kbid=? GROUP BY level");
    const QByteArray kbid = kbaseId(3).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain->run(levels, {uidBytes(), kbid}));
    sqlite3_finalize(levels);
}

void BM_BookRankCount(benchmark::State &state)
{
    const QString bkid = bookId(0), kbid = kbaseId(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->bookRankCount(kUser, bkid, kbid));
}
void BM_PlainBookRankCount(benchmark::State &state)
{
    sqlite3_stmt *levels = plain->prepare(
        "SELECT Mem.level, count(DISTINCT Mem.krid), sum(Mem.df > 3) FROM krecords AS K JOIN "
        "mems AS Mem ON Mem.uid = ? AND Mem.krid = K.ref_id WHERE K.bkid = ? GROUP BY "
        "Mem.level");
    sqlite3_stmt *items =
        plain->prepare("SELECT count(*) FROM krecords WHERE bkid = ? AND decoration = 0");
    const QByteArray bkid = bookId(0).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain->run(levels, {uidBytes(), bkid}));
        benchmark::DoNotOptimize(plain->run(items, {bkid}));
    }
    sqlite3_finalize(levels);
    sqlite3_finalize(items);
}

void BM_ReviewCount(benchmark::State &state)
{
    const QString kbid = kbaseId(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->reviewCount(QString(), kbid));
}
void BM_PlainReviewCount(benchmark::State &state)
{
    sqlite3_stmt *due = plain->prepare("SELECT count(*) FROM mems AS Mem WHERE Mem.uid = ? AND "
                                       "Mem.kbid = ? AND Mem.level >= 0 AND Mem.level < 15 AND "
                                       "Mem.nrt <= ?");
    const QByteArray kbid = kbaseId(5).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain->run(due, {uidBytes(), kbid}, kNow));
    sqlite3_finalize(due);
}

void BM_BookReviewCount(benchmark::State &state)
{
    const QString bkid = bookId(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->reviewCount(bkid, QString()));
}
void BM_PlainBookReviewCount(benchmark::State &state)
{
    sqlite3_stmt *due = plain->prepare(
        "SELECT count(*) FROM krecords AS K JOIN mems AS Mem ON Mem.uid = ? AND Mem.krid = "
        "K.ref_id WHERE K.bkid = ? AND Mem.level >= 0 AND Mem.level < 15 AND Mem.nrt <= ?");
    const QByteArray bkid = bookId(0).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain->run(due, {uidBytes(), bkid}, kNow));
    sqlite3_finalize(due);
}

void BM_Tasks(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->tasks());
}
void BM_PlainTasks(benchmark::State &state)
{
    sqlite3_stmt *schedules =
        plain->prepare("SELECT kbid, bkid, count, time FROM schedules WHERE uid = ? AND "
                       "(count > 0 OR time > 0) ORDER BY id");
    sqlite3_stmt *today = plain->prepare("SELECT time, score, new, rvw, fin FROM "
                                         "dailykbasememstats WHERE uid=? AND kbid=? AND ts0=?");
    sqlite3_stmt *studied = plain->prepare("SELECT kbid FROM allkbasememstats WHERE uid=?");
    sqlite3_stmt *due = plain->prepare("SELECT count(*) FROM mems AS Mem WHERE Mem.uid = ? AND "
                                       "Mem.kbid = ? AND Mem.level >= 0 AND Mem.level < 15 AND "
                                       "Mem.nrt <= ?");
    std::vector<QByteArray> kbids;
    for (int k = 0; k < kKbases; ++k)
        kbids.push_back(kbaseId(k).toUtf8());
    const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
    for (auto _ : state) {
        plain->run(schedules, {uidBytes()});
        plain->run(studied, {uidBytes()});
        for (const QByteArray &kbid : kbids) {
            benchmark::DoNotOptimize(plain->run(today, {uidBytes(), kbid}, day));
            benchmark::DoNotOptimize(plain->run(due, {uidBytes(), kbid}, kNow));
        }
    }
    for (sqlite3_stmt *s : {schedules, today, studied, due})
        sqlite3_finalize(s);
}

void BM_LearnedCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->learnedCount(kUser));
}
void BM_PlainLearnedCount(benchmark::State &state)
{
    sqlite3_stmt *learned = plain->prepare("SELECT count(*) FROM mems WHERE uid=? AND level > 0");
    for (auto _ : state)
        benchmark::DoNotOptimize(plain->run(learned, {uidBytes()}));
    sqlite3_finalize(learned);
}

// Read from the kept counts only (no bare query gives the same numbers
// without the kbases' rank settings).
void BM_FinishedCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMemStat::instance()->finishedCount(kUser));
}
void BM_HasTask(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VeMem::instance()->hasTask());
}

// The study options' new and due counts of the book of 10,000, as the sheet
// takes them when the book is opened (uncached), beside the bare counting
// statements; ours must give the bare statements' numbers.
void BM_StudyOptionsCount(benchmark::State &state)
{
    const QString bkid = bookId(0);
    VeKrecords *krecords = VeKrecords::instance();
    int fresh = 0, due = 0;
    for (auto _ : state) {
        fresh = krecords->krecordsCountByLearnMode(bkid, QString(), VeKrecords::LearnNew);
        due = krecords->krecordsCountByLearnMode(bkid, QString(), VeKrecords::LearnReview);
        benchmark::DoNotOptimize(fresh + due);
    }
    sqlite3_stmt *counted = plain->prepare(
        "SELECT count(DISTINCT K.ref_id) FILTER (WHERE Mem.level IS NULL), count(DISTINCT "
        "K.ref_id) FILTER (WHERE Mem.level >= 0 AND Mem.level < 15 AND Mem.nrt <= ?3) FROM "
        "krecords AS K LEFT JOIN mems AS Mem ON Mem.krid = K.ref_id AND Mem.uid = ?1 WHERE "
        "K.bkid = ?2 AND ifnull(K.decoration, 0) = 0");
    const QByteArray book = bkid.toUtf8();
    sqlite3_bind_text(counted, 1, uidBytes().constData(), uidBytes().size(), SQLITE_STATIC);
    sqlite3_bind_text(counted, 2, book.constData(), book.size(), SQLITE_STATIC);
    sqlite3_bind_int64(counted, 3, kNow);
    const bool same = sqlite3_step(counted) == SQLITE_ROW &&
                      sqlite3_column_int(counted, 0) == fresh &&
                      sqlite3_column_int(counted, 1) == due;
    sqlite3_finalize(counted);
    if (!same)
        state.SkipWithError("the study options' counts differ from the counting query");
}
void BM_PlainStudyOptionsCount(benchmark::State &state)
{
    sqlite3_stmt *fresh = plain->prepare(
        "SELECT count(DISTINCT K.ref_id) FROM krecords AS K LEFT JOIN mems AS Mem ON Mem.krid = "
        "K.ref_id AND Mem.uid = ? WHERE K.bkid = ? AND ifnull(K.decoration, 0) = 0 AND "
        "Mem.level IS NULL");
    sqlite3_stmt *due = plain->prepare(
        "SELECT count(DISTINCT K.ref_id) FROM krecords AS K JOIN mems AS Mem ON Mem.krid = "
        "K.ref_id AND Mem.uid = ? WHERE K.bkid = ? AND ifnull(K.decoration, 0) = 0 AND "
        "Mem.level >= 0 AND Mem.level < 15 AND Mem.nrt <= ?");
    const QByteArray bkid = bookId(0).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain->run(fresh, {uidBytes(), bkid}));
        benchmark::DoNotOptimize(plain->run(due, {uidBytes(), bkid}, kNow));
    }
    sqlite3_finalize(fresh);
    sqlite3_finalize(due);
}

// ---- sync reply ----------------------------------------------------------------
// A later sync's reply of 100,000 known rows, half of them the client's own
// coming back unchanged, and one of 100,000 rows new to the file (an upsert of
// new keys into 1,000,000 rows, not a first sync).

const char kHeader[] = "_id,uid,krid,kbid,level,df,memo,ts,nrt,sync";

QString reply(bool fresh, int level)
{
    QString text = QLatin1String(kHeader);
    text.reserve(kReply * 130);
    for (int i = 0; i < kReply; ++i) {
        const QString k = fresh ? freshKey(i) : key(i * 7);
        text += QStringLiteral("\n%1,%2,%3,%4,%5,2,,%6,%7,1")
                    .arg(k, kUser, k, kbaseId(fresh ? i % kKbases : i * 7 % kKbases))
                    .arg(level)
                    .arg(kNow - 10)
                    .arg(kNow + 3600);
    }
    return text;
}

// Every reply starts from an empty write-ahead log, so that no run pays for
// the log the one before it left (untimed).
void checkpoint()
{
    sqlite3_exec(plain->db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// Fails the repetition unless the reply's every row is in the file with the
// reply's values, confirmed (untimed).
void checkReply(benchmark::State &state, bool fresh, int level)
{
    sqlite3_stmt *rows = plain->prepare(
        fresh ? "SELECT count(*) FROM mems WHERE uid=? AND krid >= 'f' AND level=? AND nrt=? AND "
                "sync=1"
              : "SELECT count(*) FROM mems WHERE uid=? AND nrt=? AND level=? AND sync=1");
    sqlite3_bind_text(rows, 1, uidBytes().constData(), uidBytes().size(), SQLITE_STATIC);
    sqlite3_bind_int(rows, fresh ? 2 : 3, level);
    sqlite3_bind_int64(rows, fresh ? 3 : 2, kNow + 3600);
    const qint64 found = sqlite3_step(rows) == SQLITE_ROW ? sqlite3_column_int64(rows, 0) : -1;
    sqlite3_finalize(rows);
    if (found != kReply)
        state.SkipWithError(QStringLiteral("%1 of %2 reply rows in the file")
                                .arg(found)
                                .arg(kReply)
                                .toUtf8()
                                .constData());
}

void dropFresh()
{
    QSqlQuery(VeDatabase::database()).exec(QStringLiteral("DELETE FROM mems WHERE krid >= 'f'"));
}

// One reply applied through the program, timed alone, then checked.
void applyTimed(benchmark::State &state, const QString &text, bool first, int level)
{
    checkpoint();
    const auto start = std::chrono::steady_clock::now();
    VeDatabase::instance()->transaction();
    const int written = VeMem::instance()->update(text, first);
    VeDatabase::instance()->commit();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.PauseTiming();
    if (written != kReply)
        state.SkipWithError("reply not applied whole");
    checkReply(state, first, level);
    state.ResumeTiming();
}

// Before a later reply (untimed): every second row of the reply is the
// client's own, saved with the reply's values and not confirmed yet.
void prepareOwnRows(int level)
{
    sqlite3_stmt *own = plain->prepare("UPDATE mems SET level=?, df=2, ts=?, nrt=?, sync=0 "
                                       "WHERE uid=? AND krid=?");
    sqlite3_exec(plain->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kReply; i += 2) {
        const QByteArray k = key(i * 7).toUtf8();
        sqlite3_bind_int(own, 1, level);
        sqlite3_bind_int64(own, 2, kNow - 10);
        sqlite3_bind_int64(own, 3, kNow + 3600);
        sqlite3_bind_text(own, 4, uidBytes().constData(), uidBytes().size(), SQLITE_STATIC);
        sqlite3_bind_text(own, 5, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_step(own);
        sqlite3_reset(own);
    }
    sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(own);
}

void applyReply(benchmark::State &state, bool first)
{
    const QString texts[2] = {reply(first, 4), reply(first, 5)};
    int n = 0;
    for (auto _ : state) {
        const int level = 4 + n % 2;
        const QString &text = texts[n++ % 2];
        if (!first) {
            state.PauseTiming();
            prepareOwnRows(level);
            // The upload that carried them.
            VeMem::instance()->dataForSync(kUser);
            state.ResumeTiming();
        }
        applyTimed(state, text, first, level);
        if (first) {
            state.PauseTiming();
            dropFresh();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kReply);
}
void BM_NewRowsReply(benchmark::State &state)
{
    applyReply(state, true);
}
void BM_LaterSyncReply(benchmark::State &state)
{
    applyReply(state, false);
}

// Runs `statement` once for every line of a reply after its header: a new
// local id, then the line's first nine values bound as text. A line the
// statement did not write is handed to `unwritten` (uid and krid bound as
// its first two values), when given.
void writeLines(const QByteArray &text, sqlite3_stmt *statement, qint64 &nextId,
                sqlite3_stmt *unwritten = nullptr)
{
    const char *cursor =
        static_cast<const char *>(memchr(text.constData(), '\n', size_t(text.size()))) + 1;
    const char *const end = text.constData() + text.size();
    while (cursor < end) {
        const char *lineEnd = static_cast<const char *>(memchr(cursor, '\n', size_t(end - cursor)));
        if (!lineEnd)
            lineEnd = end;
        sqlite3_bind_int64(statement, 1, ++nextId);
        int field = 0;
        const char *value = cursor;
        for (const char *c = cursor; c <= lineEnd; ++c) {
            if (c == lineEnd || *c == ',') {
                if (field < 9)
                    sqlite3_bind_text(statement, field + 2, value, int(c - value), SQLITE_STATIC);
                // The header's uid and krid.
                if (unwritten && (field == 1 || field == 2))
                    sqlite3_bind_text(unwritten, field, value, int(c - value), SQLITE_STATIC);
                ++field;
                value = c + 1;
            }
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
        if (unwritten && sqlite3_changes(plain->db) == 0) {
            sqlite3_step(unwritten);
            sqlite3_reset(unwritten);
        }
        cursor = lineEnd + 1;
    }
}

// The bare upsert of the same lines: split at commas, every value bound as
// text, one transaction. A line that finds the client's own row unconfirmed
// (every second one of a later reply) confirms it by its key, as the
// program must: the same rows end confirmed with the same index writes.
// With `savepoint`, the lines are written under a savepoint inside the
// transaction, as the program keeps a section whole inside its caller's.
// With `bare` as well, the kept counts' triggers are set aside (untimed)
// while the client's rows are prepared and the lines written, and the counts
// are built anew afterwards (untimed): the upsert with no count upkeep.
void plainReply(benchmark::State &state, bool first, bool savepoint = false, bool bare = false)
{
    const auto keptCounts = [](bool back) {
        VeDatabase::instance()->transaction();
        const bool ok = back ? VeKeptCounts::resume(VeDatabase::database(), kUser)
                             : VeKeptCounts::suspend(VeDatabase::database());
        return VeDatabase::instance()->commit() && ok;
    };
    sqlite3_stmt *upsert = plain->prepare(
        "INSERT INTO mems (id, _id, uid, krid, kbid, level, df, memo, ts, nrt, sync) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1) ON CONFLICT(uid, krid) DO UPDATE SET "
        "_id=excluded._id, kbid=excluded.kbid, level=excluded.level, df=excluded.df, "
        "memo=excluded.memo, ts=excluded.ts, nrt=excluded.nrt, sync=1 WHERE mems.sync = 1");
    sqlite3_stmt *confirm = plain->prepare("UPDATE mems SET sync=1 WHERE uid=? AND krid=?");
    const QByteArray texts[2] = {reply(first, 4).toUtf8(), reply(first, 5).toUtf8()};
    qint64 nextId = 50000000;
    int n = 0;
    for (auto _ : state) {
        const int level = 4 + n % 2;
        const QByteArray &text = texts[n++ % 2];
        if (!first) {
            state.PauseTiming();
            if (bare && !keptCounts(false))
                state.SkipWithError("the kept counts were not set aside");
            prepareOwnRows(level);
            state.ResumeTiming();
        }
        checkpoint();
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(plain->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (savepoint)
            sqlite3_exec(plain->db, "SAVEPOINT section", nullptr, nullptr, nullptr);
        writeLines(text, upsert, nextId, confirm);
        if (savepoint)
            sqlite3_exec(plain->db, "RELEASE section", nullptr, nullptr, nullptr);
        sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        state.PauseTiming();
        checkReply(state, first, level);
        if (bare && !keptCounts(true))
            state.SkipWithError("the kept counts were not built anew");
        state.ResumeTiming();
        if (first) {
            state.PauseTiming();
            sqlite3_exec(plain->db, "DELETE FROM mems WHERE krid >= 'f'", nullptr, nullptr,
                         nullptr);
            state.ResumeTiming();
        }
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(confirm);
    state.SetItemsProcessed(state.iterations() * kReply);
}
void BM_PlainNewRowsReply(benchmark::State &state)
{
    plainReply(state, true);
}
void BM_PlainLaterSyncReply(benchmark::State &state)
{
    plainReply(state, false);
}
// The second baseline: the bare upsert under the savepoint the program takes,
// whose statement journal keeps the original of every page it writes.
void BM_SavepointLaterSyncReply(benchmark::State &state)
{
    plainReply(state, false, true);
}
// The third: the same without any upkeep of the kept counts.
void BM_BareLaterSyncReply(benchmark::State &state)
{
    plainReply(state, false, true, true);
}

// ---- first sync --------------------------------------------------------------
// A first sync's reply of 100,000 rows into a file holding a few offline rows
// of the user, beside a plain bulk insert into the table without its
// secondary indexes and the index build; the rows are taken out again after
// each repetition (untimed).
constexpr int kOffline = 1000;

void removeReplyRows()
{
    sqlite3_exec(plain->db, "DELETE FROM mems WHERE sync = 1", nullptr, nullptr, nullptr);
}

void BM_FirstSyncReply(benchmark::State &state)
{
    const QString text = reply(true, 4);
    for (auto _ : state) {
        applyTimed(state, text, true, 4);
        state.PauseTiming();
        removeReplyRows();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReply);
}

// The plain first-sync load of a reply's lines into `table`: its secondary
// indexes dropped, the lines inserted with `insertSql`, the indexes built
// again, in one transaction; the time taken.
double plainBulkLoad(const char *table, const char *insertSql, const QByteArray &text,
                     qint64 &nextId)
{
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        sqlite3_stmt *list = plain->prepare("SELECT name, sql FROM sqlite_master WHERE "
                                            "type='index' AND tbl_name=? AND sql IS NOT NULL");
        sqlite3_bind_text(list, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(list) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)),
                                 reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
        sqlite3_finalize(list);
    }
    checkpoint();
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(plain->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto &index : indexes)
        sqlite3_exec(plain->db, ("DROP INDEX " + index.first).c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = plain->prepare(insertSql);
    writeLines(text, insert, nextId);
    sqlite3_finalize(insert);
    for (const auto &index : indexes)
        sqlite3_exec(plain->db, index.second.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr);
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

void BM_PlainFirstSyncReply(benchmark::State &state)
{
    const QByteArray text = reply(true, 4).toUtf8();
    qint64 nextId = 50000000;
    for (auto _ : state) {
        state.SetIterationTime(plainBulkLoad(
            "mems",
            "INSERT INTO mems (id, _id, uid, krid, kbid, level, df, memo, ts, nrt, sync) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
            text, nextId));
        state.PauseTiming();
        checkReply(state, true, 4);
        removeReplyRows();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReply);
}

// The statistics of a first sync: 100,000 hourly rows of the 10 kbases into
// the same file, of which kOfflineStats are kept offline rows of the user that
// the reply's totals must add to; beside a plain bulk insert into the table
// without its secondary indexes and the index build. The reply's rows are
// taken out after each repetition (untimed).
constexpr int kOfflineStats = 100;
const char kStatsHeader[] = "_id,uid,kbid,ts0,time,score,new,rvw,fin,sync";

QString statsReply()
{
    QString text = QLatin1String(kStatsHeader);
    text.reserve(kReply * 100);
    for (int i = 0; i < kReply; ++i) {
        text += QStringLiteral("\n5e%1,%2,%3,%4,%5,%6,1,2,0,1")
                    .arg(i, 22, 10, QLatin1Char('0'))
                    .arg(kUser, kbaseId(i % kKbases))
                    .arg(qint64(kNow) - 3600 * qint64(i / kKbases))
                    .arg(60 + i % 7)
                    .arg(i % 11);
    }
    return text;
}

void addOfflineStats()
{
    sqlite3_stmt *offline = plain->prepare(
        "INSERT INTO hourlykbasememstats (id, _id, uid, kbid, ts0, time, offset_time, sync) "
        "VALUES (?, '', ?, ?, ?, 5, 5, 0)");
    for (int i = 0; i < kOfflineStats; ++i) {
        const QByteArray kbid = kbaseId(i % kKbases).toUtf8();
        sqlite3_bind_int64(offline, 1, 40000000 + i);
        sqlite3_bind_text(offline, 2, uidBytes().constData(), uidBytes().size(), SQLITE_STATIC);
        sqlite3_bind_text(offline, 3, kbid.constData(), kbid.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(offline, 4, qint64(kNow) - 3600 * qint64(i / kKbases));
        sqlite3_step(offline);
        sqlite3_reset(offline);
    }
    sqlite3_finalize(offline);
}

// Fails the repetition unless the user has one row per key of the reply, the
// offline rows with their five seconds on top (untimed).
void checkStatsReply(benchmark::State &state)
{
    sqlite3_stmt *rows = plain->prepare(
        "SELECT count(*), count(DISTINCT kbid || ts0), sum(time) FROM hourlykbasememstats "
        "WHERE uid = ?");
    sqlite3_bind_text(rows, 1, uidBytes().constData(), uidBytes().size(), SQLITE_STATIC);
    qint64 expected = 0;
    for (int i = 0; i < kReply; ++i)
        expected += 60 + i % 7;
    expected += 5 * kOfflineStats;
    const bool ok = sqlite3_step(rows) == SQLITE_ROW && sqlite3_column_int(rows, 0) == kReply &&
                    sqlite3_column_int(rows, 1) == kReply &&
                    sqlite3_column_int64(rows, 2) == expected;
    sqlite3_finalize(rows);
    if (!ok)
        state.SkipWithError("the statistics reply is not in the file whole");
}

void BM_FirstSyncStatsReply(benchmark::State &state)
{
    const QString text = statsReply();
    for (auto _ : state) {
        checkpoint();
        const auto start = std::chrono::steady_clock::now();
        VeDatabase::instance()->transaction();
        const int written =
            VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_HOURLY, true, text, true);
        VeDatabase::instance()->commit();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        if (written != kReply)
            state.SkipWithError("statistics reply not applied whole");
        checkStatsReply(state);
        sqlite3_exec(plain->db, "DELETE FROM hourlykbasememstats WHERE sync = 1", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReply);
}

void BM_PlainFirstSyncStatsReply(benchmark::State &state)
{
    const QByteArray text = statsReply().toUtf8();
    qint64 nextId = 50000000;
    for (auto _ : state) {
        state.SetIterationTime(plainBulkLoad(
            "hourlykbasememstats",
            "INSERT INTO hourlykbasememstats (id, _id, uid, kbid, ts0, time, score, new, rvw, "
            "fin, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
            text, nextId));
        state.PauseTiming();
        sqlite3_stmt *rows = plain->prepare(
            "SELECT count(*) FROM hourlykbasememstats WHERE id > 50000000 AND sync = 1");
        if (sqlite3_step(rows) != SQLITE_ROW || sqlite3_column_int(rows, 0) != kReply)
            state.SkipWithError("plain statistics rows missing");
        sqlite3_finalize(rows);
        sqlite3_exec(plain->db, "DELETE FROM hourlykbasememstats WHERE id > 50000000", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReply);
}

BENCHMARK(BM_FirstSyncReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSyncStatsReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFirstSyncStatsReply)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudyOptionsCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStudyOptionsCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFirstSyncReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KbaseRankCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKbaseRankCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookRankCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBookRankCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReviewCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookReviewCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBookReviewCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LearnedCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishedCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HasTask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLearnedCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewRowsReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNewRowsReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterSyncReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLaterSyncReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavepointLaterSyncReply)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLaterSyncReply)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The file of `mems` rows, open as the program's database and on `plain`.
bool openFilled(const QString &path, int mems, Plain *&baseline)
{
    if (!veBuildFixtureDatabase(path))
        return false;
    dbPath = path;
    {
        Plain builder;
        if (!fill(builder.db, mems)) {
            fprintf(stderr, "filling %s failed: %s\n", qPrintable(path),
                    sqlite3_errmsg(builder.db));
            return false;
        }
    }
    if (!VeDatabase::instance()->openFile(path))
        return false;
    VeKbases::instance()->reset();
    delete baseline;
    baseline = new Plain;
    plain = baseline;
    // Every run starts from a warm page cache.
    QSqlQuery warm(VeDatabase::database());
    warm.exec(QStringLiteral("SELECT count(*), sum(level), sum(nrt), sum(df) FROM mems"));
    warm.next();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    AppPref::instance()->setUserId(kUser);
    BenchPairs::initialize(argc, argv);
    Plain *baseline = nullptr;
    const char *const laterFilter = "^BM_(Plain)?[A-Za-z]*Count|Tasks|HasTask|LaterSync|NewRows";
    bool ok = openFilled(dir.path() + QStringLiteral("/large.vdb"), kMems, baseline) &&
              BenchPairs::pass("1,000,000 memory rows", laterFilter, {"Plain", "Savepoint", "Bare"});
    // The counts once more on a tenth of the rows.
    ok = ok && openFilled(dir.path() + QStringLiteral("/small.vdb"), kMems / 10, baseline) &&
         BenchPairs::pass("100,000 memory rows", "^BM_(Plain)?[A-Za-z]*Count|^BM_(Plain)?Tasks|HasTask");
    // A first sync: a file of the user's offline rows only.
    ok = ok && openFilled(dir.path() + QStringLiteral("/first.vdb"), kOffline, baseline) &&
         [&] {
             sqlite3_exec(baseline->db, "UPDATE mems SET sync = 0", nullptr, nullptr, nullptr);
             addOfflineStats();
             return true;
         }() &&
         BenchPairs::pass("first sync", "FirstSync");
    plain = nullptr;
    delete baseline;
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
