// Writing a user's first sync and a list of server records, against plain
// sqlite3 inserts of the same rows in the same process.
#include "apppref.h"
#include "vedatabase.h"
#include "vesqlutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by the generators, the row checks and the rate arithmetic, so changing it scales both
// sides together.
constexpr int kRows = 100000;
// The column order here must match the value order in memLines and, after the leading id, the
// column list of the baseline's INSERT in BM_FirstSyncBulkInsert.
const char *const kMemHeader = "_id,ts,uid,krid,kbid,level,df,memo,nrt,sync";

// Both databases are created from this same text, so they insert into identical tables. If the
// file cannot be opened the result is an empty string and no tables get created.
QString schemaText()
{
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/resources/createdb.sql"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QStringList memLines()
{
    QStringList lines{QString::fromLatin1(kMemHeader)};
    for (int i = 0; i < kRows; ++i) {
        lines << QStringLiteral("%1,%2,5f0000000000000000000001,%3,5f00000000000000000000aa,%4,%5,"
                                "note&dot; %6&ln;x,%7,1")
                     .arg(i, 24, 16, QLatin1Char('0'))
                     .arg(1600000000 + i)
                     .arg(i + 0x100000, 24, 16, QLatin1Char('0'))
                     .arg(i % 16)
                     .arg(i % 5)
                     .arg(i)
                     .arg(1600086400 + i);
    }
    // The list ends with an empty entry, which must not count as a row: splitLines skips it, and
    // the benchmark expects exactly kRows from insertRow.
    lines << QString();
    return lines;
}

// Records are nested maps, with the id under "$id" and the time under "sec", and numbers held as
// doubles. Both paths therefore have to unwrap and convert values before they can write them.
QVariantList bookRecords()
{
    QVariantList records;
    for (int i = 0; i < kRows; ++i) {
        records << QVariantMap{
            {QStringLiteral("_id"),
             QVariantMap{
                 {QStringLiteral("$id"), QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'))}}},
            {QStringLiteral("name"), QStringLiteral("Book %1").arg(i)},
            {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), 1600000000.0 + i}}},
            {QStringLiteral("item_count"), double(i % 300)},
            {QStringLiteral("kbid"), QStringLiteral("5f00000000000000000000aa")},
            {QStringLiteral("coupon"), i % 2 == 0},
            {QStringLiteral("del"), false},
        };
    }
    return records;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct World
{
    QTemporaryDir dir;
    QString file;

    World()
    {
        AppPref::instance()->setFolderOverride(dir.path(), dir.path());
        file = dir.path() + QStringLiteral("/bench.vdb");
        // Creates an empty file, so the path already exists when openFile is called; SQLite
        // accepts a zero-length file as an empty database.
        QFile touch(file);
        touch.open(QIODevice::WriteOnly);
        touch.close();
        VeDatabase::instance()->openFile(file);
        VeDatabase::runSchema(VeDatabase::database(), schemaText());
    }
    // The table name is spliced into the statement because SQL cannot bind identifiers, so pass
    // only fixed names such as "mems" or "books".
    void clear(const char *table)
    {
        QSqlQuery(VeDatabase::database())
            .exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
};

// Built on the first call and destroyed after main returns, which is when the temporary folder
// goes away. The first call must come after the QCoreApplication exists.
World &world()
{
    static World w;
    return w;
}

// The baseline: one prepared statement, values bound as text, one transaction.
struct PlainSqlite
{
    sqlite3 *db = nullptr;
    std::string path;

    PlainSqlite()
    {
        path = (world().dir.path() + QStringLiteral("/plain.db")).toStdString();
        sqlite3_open(path.c_str(), &db);
        // In WAL mode with synchronous NORMAL, a commit does not wait for the log to be synced to
        // disk, so the baseline measures mostly statement work.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, schemaText().toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    ~PlainSqlite() { sqlite3_close(db); }

    // Needed before each insert call: ids start again at 1 there, and checkRows wants exactly
    // kRows rows, not an accumulating total.
    void clear()
    {
        sqlite3_exec(db, "DELETE FROM mems; DELETE FROM books;", nullptr, nullptr, nullptr);
    }

    // With `lookup`, each row is first looked up by its third value (the
    // server id), as the program does before it decides to insert.
    void insert(const char *sql, const std::vector<std::vector<std::string>> &rows,
                const char *lookup = nullptr)
    {
        // Without one enclosing transaction, each INSERT would commit by itself and the baseline
        // would be far slower.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr, *find = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (lookup)
            sqlite3_prepare_v2(db, lookup, -1, &find, nullptr);
        int id = 1;
        for (const auto &row : rows) {
            if (find) {
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. That
                // holds because rows outlives both statements.
                sqlite3_bind_text(find, 1, row[2].data(), int(row[2].size()), SQLITE_STATIC);
                while (sqlite3_step(find) == SQLITE_ROW) {
                }
                // A statement must be reset before it can be bound again for the next row.
                sqlite3_reset(find);
            }
            sqlite3_bind_int(stmt, 1, id++);
            // Parameter 1 is the id, so row[0] goes to parameter 2; the ten values of a mems row
            // fill parameters 2 to 11.
            for (size_t i = 0; i < row.size(); ++i)
                sqlite3_bind_text(stmt, int(i) + 2, row[i].data(), int(row[i].size()),
                                  SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        // Without a lookup, find is still null, and finalizing a null statement is a harmless
        // no-op.
        sqlite3_finalize(find);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Returns -1 when the query yields no row, a value that can never equal kRows, so checkRows
    // then reports the failure.
    qint64 count(const char *table)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &stmt,
                           nullptr);
        const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return n;
    }
};

// Fails the repetition unless both sides hold every row.
void checkRows(benchmark::State &state, PlainSqlite &plain, const char *table)
{
    QSqlQuery q(VeDatabase::database());
    q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    if (!q.next() || q.value(0).toInt() != kRows || plain.count(table) != kRows)
        state.SkipWithError("rows missing");
}

// Starts at 1 to pass over the header. Escapes such as &dot; stay as they are in the baseline's
// text; empty fields are kept, so later columns do not shift.
std::vector<std::vector<std::string>> splitLines(const QStringList &lines)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        std::vector<std::string> row;
        for (const QString &v : lines.at(i).split(QLatin1Char(',')))
            row.push_back(v.toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each iteration runs the plain sqlite3 baseline and then the program's own
// path on the same rows, so that a busy machine slows both alike; both parse
// their input inside the timing. The counters give both rates and the ratio
// ours / plain of their times.
QMap<QString, double> g_ratios;

qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

// Both times are nanosecond totals over all iterations. With 5 iterations, rows is 500000; 2 s of
// our time gives 250000 rows per second, and against 1 s for the baseline the ratio is 2.
void report(benchmark::State &state, const char *name, qint64 ours, qint64 plain)
{
    const double rows = double(kRows) * state.iterations();
    state.counters["rows_per_s"] = rows / (double(ours) / 1e9);
    state.counters["plain_rows_per_s"] = rows / (double(plain) / 1e9);
    state.counters["ratio"] = double(ours) / double(plain);
    g_ratios[QString::fromLatin1(name)] = double(ours) / double(plain);
}

void BM_FirstSyncBulkInsert(benchmark::State &state)
{
    static const QStringList lines = memLines();
    PlainSqlite plain;
    qint64 ours = 0;
    qint64 base = 0;
    for (auto _ : state) {
        plain.clear();
        world().clear("mems");
        base += timed([&]() {
            plain.insert("INSERT INTO mems (id,_id,ts,uid,krid,kbid,level,df,memo,nrt,sync)"
                         " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                         splitLines(lines));
        });
        const qint64 t = timed([&]() {
            VeDatabase::instance()->transaction();
            const int written = VeSqlUtil::insertRow(QStringLiteral("mems"), lines);
            VeDatabase::instance()->commit();
            if (written != kRows)
                state.SkipWithError("rows missing");
        });
        ours += t;
        // With UseManualTime, this is the only time the framework reports for the iteration, so
        // clearing, the baseline and the row check stay out of it.
        state.SetIterationTime(double(t) / 1e9);
        checkRows(state, plain, "mems");
    }
    report(state, "first-sync bulk insert", ours, base);
}

void BM_UpdateRowsRowByRow(benchmark::State &state)
{
    static const QVariantList records = bookRecords();
    // The baseline's own reading of the records, inside its timing.
    const auto convert = [] {
        // Values follow the baseline's column list after id: coupon, del, _id, item_count, kbid,
        // name, ts. The _id must stay at index 2, where insert takes its lookup key.
        std::vector<std::vector<std::string>> rows;
        for (const QVariant &r : records) {
            const QVariantMap m = r.toMap();
            rows.push_back(
                {VeSqlUtil::fieldValue(m.value("coupon"), "coupon", "books").toStdString(), "0",
                 VeSqlUtil::mongoId(m.value("_id")).toStdString(),
                 VeSqlUtil::fieldValue(m.value("item_count"), "item_count", "books").toStdString(),
                 m.value("kbid").toString().toStdString(), m.value("name").toString().toStdString(),
                 VeSqlUtil::fieldValue(m.value("ts"), "ts", "books").toStdString()});
        }
        return rows;
    };
    PlainSqlite plain;
    // updateRow reports every statement on the warning channel; keep the
    // terminal out of the measurement.
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    qint64 ours = 0;
    qint64 base = 0;
    for (auto _ : state) {
        plain.clear();
        world().clear("books");
        base += timed([&]() {
            plain.insert("INSERT INTO books (id,coupon,del,_id,item_count,kbid,name,ts)"
                         " VALUES (?,?,?,?,?,?,?,?)",
                         convert(), "SELECT id FROM books WHERE _id=?");
        });
        const qint64 t = timed([&]() {
            VeDatabase::instance()->transaction();
            // Success is 0 here, unlike insertRow, whose result is compared with the number of
            // rows.
            const int result = VeSqlUtil::updateRows(QStringLiteral("books"), records);
            VeDatabase::instance()->commit();
            if (result != 0)
                state.SkipWithError("rows failed");
        });
        ours += t;
        state.SetIterationTime(double(t) / 1e9);
        checkRows(state, plain, "books");
    }
    // The message handler is process-wide, so the earlier one is put back before leaving.
    qInstallMessageHandler(previous);
    report(state, "updateRows", ours, base);
}

// Fixed iteration counts stop the framework from choosing its own, which would repeat these long
// runs while it calibrates.
BENCHMARK(BM_FirstSyncBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_UpdateRowsRowByRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // Keep the settings store of the person running the benchmark untouched.
    QTemporaryDir home;
    // Set before the application object and the first AppPref::instance() call in World.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the shared database up front, so its setup falls outside the benchmarks.
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = g_ratios.constBegin(); it != g_ratios.constEnd(); ++it)
        printf("%s: %.2f times the plain sqlite3 time\n", qPrintable(it.key()), it.value());
    // Releases the database while its folder still exists; the static World removes that folder
    // only after main returns.
    VeDatabase::release();
    return 0;
}
