// Krecord import and study-page reads, each beside the same work done with
// plain sqlite3 calls on the same file in the same process.

#include "benchworld.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekrecords.h"

#include "benchpairs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

// A kbase of 100,000 krecords.
const int kImportCount = 100000;
// Size of the book the study pages are read from. Its local ids run from 1,000,000 to 1,099,999,
// clear of the import book's keys, which are built from 1 to 100,000.
const int kKbaseCount = 100000;
// Must stay at or below half of kKbaseCount: memory rows go to every second card, and the last
// one, 1,000,000 + 2 * 49,999 = 1,099,998, still has to be a card of the read book.
const int kMemCount = 50000;

using BenchWorld::oid;

const QString kUser = oid('e', 1);
const QString kImportBook = oid('b', 1);
const QString kReadBook = oid('b', 2);
const QString kKbase = oid('a', 1);

// What setUp leaves behind for the benchmarks. The folder lives as long as dir does, and file is
// the path on which the plain sqlite3 benchmarks open their own connections.
struct World
{
    std::unique_ptr<QTemporaryDir> dir;
    QString file;
    // Built once and read by both the program's import and the plain one, so both write identical
    // rows and neither pays for generating them.
    QVariantList records;
};

// Created on the first call and destroyed at program exit, so the temporary folder outlasts the
// last benchmark.
World &world()
{
    static World w;
    return w;
}

bool execSql(const QString &sql)
{
    QSqlQuery query(VeDatabase::database());
    return query.exec(sql);
}

// The keys are column names, and plainImport looks the values up by the same names; a key renamed
// only here would be bound there as an empty text. The number i makes each record distinct: 7
// gives ord 7 and ts 1700000007.
QVariantMap record(int i, const QString &bkid, const QString &question)
{
    return {{QStringLiteral("_id"), oid('c', i)},
            {QStringLiteral("ref_id"), oid('c', i)},
            {QStringLiteral("bkid"), bkid},
            {QStringLiteral("kbid"), kKbase},
            {QStringLiteral("qtype"), 0},
            {QStringLiteral("ord"), i},
            {QStringLiteral("question"), question},
            {QStringLiteral("answer"), QStringLiteral("answer of the card %1").arg(i)},
            {QStringLiteral("notes"), QStringLiteral("<p>notes %1</p>").arg(i)},
            {QStringLiteral("notes1"), QStringLiteral("[s%1]").arg(i)},
            {QStringLiteral("audio"), true},
            {QStringLiteral("decoration"), false},
            {QStringLiteral("ts"), 1700000000 + i}};
}

bool setUp()
{
    World &w = world();
    w.dir = std::make_unique<QTemporaryDir>();
    w.file = w.dir->path() + QStringLiteral("/bench.vdb");
    if (!BenchWorld::openSchemaDatabase(w.file, kUser))
        return false;

    execSql(QStringLiteral("insert into kbases (id, _id, name, type, pronounced, lang_code) values "
                           "(1, '%1', 'bench', 1, 1, 'en')")
                .arg(kKbase));
    execSql(
        QStringLiteral("insert into books (id, _id, name, kbid, del) values (1, '%1', 'import', "
                       "'%2', 0), (2, '%3', 'read', '%2', 0)")
            .arg(kImportBook, kKbase, kReadBook));
    // The kbase and its books were inserted with direct SQL, past VeKbases, so it is reset before
    // the imports and page reads that follow.
    VeKbases::instance()->reset();

    for (int i = 0; i < kImportCount; ++i)
        w.records << record(i + 1, kImportBook, QStringLiteral("question %1").arg(i + 1));

    // The reading kbase: 100,000 krecords of one book, half of them with a
    // memory row of the user, due or not.
    QSqlDatabase db = VeDatabase::database();
    // One transaction for both loops; otherwise SQLite would commit each of the 150,000 inserts on
    // its own.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("insert into krecords (id, _id, ref_id, bkid, qtype, kbid, ord, "
                       "question, answer, notes, notes1, audio, decoration) values "
                       "(?, ?, ?, ?, 0, ?, ?, ?, 'answer', '<p>notes</p>', '[s]', 1, 0)"));
    // Values are bound by position, so the order of the addBindValue calls has to follow the
    // question marks; qtype, the texts and the flags are constants in the statement.
    for (int i = 0; i < kKbaseCount; ++i) {
        const int id = 1000000 + i;
        insert.addBindValue(id);
        insert.addBindValue(oid('c', id));
        insert.addBindValue(oid('c', id));
        insert.addBindValue(kReadBook);
        insert.addBindValue(kKbase);
        insert.addBindValue(i);
        insert.addBindValue(QStringLiteral("word %1").arg(i));
        insert.exec();
    }
    QSqlQuery mem(db);
    mem.prepare(QStringLiteral("insert into mems (id, _id, ts, uid, krid, kbid, level, krid0, df, "
                               "nrt, sync) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 0; i < kMemCount; ++i) {
        // Only even offsets get a memory row: cards 1,000,000, 1,000,002 and so on, leaving the
        // odd ones without any.
        const int id = 1000000 + 2 * i;
        mem.addBindValue(i + 1);
        mem.addBindValue(oid('d', i));
        mem.addBindValue(1600000000 + i);
        mem.addBindValue(kUser);
        mem.addBindValue(oid('c', id));
        mem.addBindValue(kKbase);
        // Levels cycle through 1 to 14: i = 13 gives 14 and i = 14 starts at 1 again.
        mem.addBindValue(1 + i % 14);
        mem.addBindValue(oid('c', id));
        mem.addBindValue(i % 5);
        // Odd rows have a time long past, even rows the largest 32-bit value, far ahead. That
        // makes 25,000 of each, so a page of 100 due rows at offset 20,000 can still be full.
        mem.addBindValue(i % 2 ? 1000 : 2147483647);
        mem.exec();
    }
    db.commit();
    // The import book starts imported: with interleaved repetitions an update
    // may come first.
    db.transaction();
    // The commit is evaluated first in the return below, so the transaction is closed even when
    // the import failed and set-up reports false.
    const bool imported = VeKrecords::instance()->update(w.records, kImportBook) == 0;
    return db.commit() && imported;
}

// Fails the repetition unless the book holds every imported krecord.
void checkImported(benchmark::State &state)
{
    QSqlQuery q(VeDatabase::database());
    q.exec(QStringLiteral("select count(*), count(distinct _id) from krecords where bkid = '%1'")
               .arg(kImportBook));
    // The plain count finds missing or surplus rows, the distinct count finds an _id stored twice;
    // both have to equal kImportCount.
    if (!q.next() || q.value(0).toInt() != kImportCount || q.value(1).toInt() != kImportCount)
        state.SkipWithError("krecords missing after the import");
}

// One import through the program. The commit belongs to the measured time, since the write is not
// finished before it, while the check of the result is left out. The commit also runs after a
// failed update, so no transaction stays open for the next benchmark.
void importOnce(benchmark::State &state)
{
    VeDatabase::instance()->transaction();
    const int rc = VeKrecords::instance()->update(world().records, kImportBook);
    VeDatabase::instance()->commit();
    if (rc != 0)
        state.SkipWithError("import failed");
    state.PauseTiming();
    checkImported(state);
    state.ResumeTiming();
}

// Emptying the import book first, untimed, makes each record an insert. The read book is not
// touched.
void BM_ImportNew(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        execSql(QStringLiteral("delete from krecords where bkid = '%1'").arg(kImportBook));
        state.ResumeTiming();
        importOnce(state);
    }
    state.SetItemsProcessed(state.iterations() * kImportCount);
}

// Needs the import book to be full already. Set-up fills it, and the benchmarks that empty it
// import it again, so this holds in whatever order they run.
void BM_ImportUpdate(benchmark::State &state)
{
    for (auto _ : state)
        importOnce(state);
    state.SetItemsProcessed(state.iterations() * kImportCount);
}

// Plain sqlite3: the same rows through one prepared statement in one
// transaction (insert, or update by _id), each row first looked up by its
// _id as the program does.
void plainImport(benchmark::State &state, bool update)
{
    sqlite3 *db = nullptr;
    sqlite3_open(world().file.toUtf8().constData(), &db);
    // The program keeps its own connection to the same file; wait up to five seconds for a lock it
    // may hold instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // Numbered parameters give both statements the same binding order: ?1 is the _id, whether it
    // is the first value inserted or the key of the update, so one binding loop serves both.
    const char *sql =
        update ? "update krecords set ref_id=?2, bkid=?3, qtype=?4, kbid=?5, ord=?6, question=?7, "
                 "answer=?8, notes=?9, notes1=?10, audio=?11, decoration=?12, ts=?13 where id = "
                 "(select id from krecords where _id = ?1)"
               : "insert into krecords (_id, ref_id, bkid, qtype, kbid, ord, question, answer, "
                 "notes, notes1, audio, decoration, ts) values "
                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
    sqlite3_stmt *stmt = nullptr, *lookup = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_prepare_v2(db, "select id from krecords where _id = ?", -1, &lookup, nullptr);
    // The position decides the parameter: columns[0] goes to ?1 and columns[12], ts, to ?13. A
    // column added here also needs a parameter in both statements and a higher bound in the
    // binding loop.
    static const char *columns[] = {"_id",   "ref_id",     "bkid",   "qtype", "kbid",
                                    "ord",   "question",   "answer", "notes", "notes1",
                                    "audio", "decoration", "ts"};
    for (auto _ : state) {
        if (!update) {
            state.PauseTiming();
            const QByteArray del =
                QStringLiteral("delete from krecords where bkid = '%1'").arg(kImportBook).toUtf8();
            sqlite3_exec(db, del.constData(), nullptr, nullptr, nullptr);
            state.ResumeTiming();
        }
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (const QVariant &v : world().records) {
            const QVariantMap r = v.toMap();
            const QByteArray id = r.value(QLatin1String("_id")).toString().toUtf8();
            sqlite3_bind_text(lookup, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
            // The id found is dropped; only the cost of the lookup is wanted.
            while (sqlite3_step(lookup) == SQLITE_ROW) {
            }
            sqlite3_reset(lookup);
            for (int c = 0; c < 13; ++c) {
                const QByteArray text = r.value(QLatin1String(columns[c])).toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the value, because text is gone at the end of
                // each pass, before the statement is stepped.
                sqlite3_bind_text(stmt, c + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            }
            sqlite3_step(stmt);
            // A stepped statement must be reset before new values can be bound for the next
            // record.
            sqlite3_reset(stmt);
        }
        // Has to come before checkImported, which counts over the program's connection and sees
        // only committed rows.
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        state.PauseTiming();
        checkImported(state);
        state.ResumeTiming();
    }
    // Both statements are finalized first, as sqlite3_close refuses to close a connection that
    // still has open ones.
    sqlite3_finalize(stmt);
    sqlite3_finalize(lookup);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kImportCount);
}

void BM_PlainImportNew(benchmark::State &state)
{
    plainImport(state, false);
}
void BM_PlainImportUpdate(benchmark::State &state)
{
    plainImport(state, true);
}

// Reads one page of 100 cards through the program; the arguments are the learn mode and the
// offset, so /1/20000 is mode 1 after 20,000 skipped rows.
void BM_LearnPage(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const int offset = int(state.range(1));
    for (auto _ : state) {
        std::vector<VeKrecord> vec;
        vec.reserve(100);
        const int n = VeKrecords::instance()->getKrecordsByLearnMode(kReadBook, kKbase, vec, offset,
                                                                     100, mode, true);
        if (n != 100)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// The same statement text with plain sqlite3, reading every column.
void BM_PlainLearnPage(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const int offset = int(state.range(1));
    sqlite3 *db = nullptr;
    sqlite3_open(world().file.toUtf8().constData(), &db);
    // Mode 1 needs a memory row for its cards. The other modes keep cards without one, whose Mem
    // columns are then null for the level conditions to test.
    const QString join =
        mode == 1 ? QStringLiteral("inner join") : QStringLiteral("left outer join");
    QString order;
    if (mode == 1)
        VeKrecords::reviewOrder(order);
    // The first arg call fills %1 to %5 together and leaves %6 for the offset. In SQLite "limit
    // 20000, 100" skips 20,000 rows and returns the next 100.
    const QString sql =
        QStringLiteral("select %1, %2 from krecords Krecord %3 mems Mem on Mem.krid = "
                       "Krecord.ref_id and Mem.uid = ?1 where Krecord.bkid = ?2 and "
                       "ifnull(Krecord.decoration, 0) = 0 and (%4)%5 limit %6, 100")
            .arg(VeKrecords::krecordColumns(), VeKrecords::memColumns(), join,
                 VeKrecords::levelConditions(mode), order)
            .arg(offset);
    const QByteArray text = sql.toUtf8();
    const QByteArray uid = kUser.toUtf8();
    const QByteArray bkid = kReadBook.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
    for (auto _ : state) {
        // SQLITE_STATIC leaves the text uncopied, so uid and bkid must live as long as the
        // statement uses them.
        sqlite3_bind_text(stmt, 1, uid.constData(), uid.size(), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, bkid.constData(), bkid.size(), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The bound is written by hand and has to follow the column lists of krecordColumns
            // and memColumns.
            for (int c = 0; c < 22; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        sqlite3_reset(stmt);
        if (rows != 100)
            state.SkipWithError("short page");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * 100);
}

// Gives six runs, modes 0 to 2 at offsets 0 and 20,000. Both page benchmarks apply it, so each run
// has a counterpart with the same arguments.
void pageArgs(benchmark::internal::Benchmark *b)
{
    for (int mode : {0, 1, 2})
        for (int offset : {0, 20000})
            b->Args({mode, offset});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainImportNew)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainImportUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LearnPage)->Apply(pageArgs);
BENCHMARK(BM_PlainLearnPage)->Apply(pageArgs);

int main(int argc, char **argv)
{
    return BenchWorld::run<QCoreApplication>(argc, argv, setUp,
                                             [](int &c, char **v) { return BenchPairs::run(c, v); });
}
