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

#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
const char *const kMemHeader = "_id,ts,uid,krid,kbid,level,df,memo,nrt,sync";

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
    lines << QString();
    return lines;
}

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
        QFile touch(file);
        touch.open(QIODevice::WriteOnly);
        touch.close();
        VeDatabase::instance()->openFile(file);
        VeDatabase::runSchema(VeDatabase::database(), schemaText());
    }
    void clear(const char *table)
    {
        QSqlQuery(VeDatabase::database())
            .exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
};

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
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, schemaText().toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    ~PlainSqlite() { sqlite3_close(db); }

    void clear()
    {
        sqlite3_exec(db, "DELETE FROM mems; DELETE FROM books;", nullptr, nullptr, nullptr);
    }

    void insert(const char *sql, const std::vector<std::vector<std::string>> &rows)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        int id = 1;
        for (const auto &row : rows) {
            sqlite3_bind_int(stmt, 1, id++);
            for (size_t i = 0; i < row.size(); ++i)
                sqlite3_bind_text(stmt, int(i) + 2, row[i].data(), int(row[i].size()),
                                  SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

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

// Rows per second of wall time spent in the timed part, kept for the summary.
QMap<QString, double> g_rates;

class Timed
{
public:
    explicit Timed(qint64 *total) : m_total(total) { m_timer.start(); }
    ~Timed() { *m_total += m_timer.nsecsElapsed(); }

private:
    qint64 *m_total;
    QElapsedTimer m_timer;
};

void rate(benchmark::State &state, const char *name, qint64 nsecs)
{
    const double perSecond = double(kRows) * state.iterations() / (double(nsecs) / 1e9);
    state.counters["rows_per_s"] = perSecond;
    g_rates[QString::fromLatin1(name)] = perSecond;
}

void BM_PlainSqliteMems(benchmark::State &state)
{
    static const auto rows = splitLines(memLines());
    PlainSqlite plain;
    qint64 nsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plain.clear();
        state.ResumeTiming();
        Timed timed(&nsecs);
        plain.insert("INSERT INTO mems (id,_id,ts,uid,krid,kbid,level,df,memo,nrt,sync)"
                     " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                     rows);
    }
    rate(state, "plain mems", nsecs);
}

void BM_FirstSyncBulkInsert(benchmark::State &state)
{
    static const QStringList lines = memLines();
    qint64 nsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world().clear("mems");
        state.ResumeTiming();
        Timed timed(&nsecs);
        VeDatabase::instance()->transaction();
        const int written = VeSqlUtil::insertRow(QStringLiteral("mems"), lines);
        VeDatabase::instance()->commit();
        if (written != kRows)
            state.SkipWithError("rows missing");
    }
    rate(state, "bulk insert", nsecs);
}

void BM_PlainSqliteBooks(benchmark::State &state)
{
    static std::vector<std::vector<std::string>> rows;
    if (rows.empty()) {
        for (const QVariant &r : bookRecords()) {
            const QVariantMap m = r.toMap();
            rows.push_back(
                {VeSqlUtil::fieldValue(m.value("coupon"), "coupon", "books").toStdString(), "0",
                 VeSqlUtil::mongoId(m.value("_id")).toStdString(),
                 VeSqlUtil::fieldValue(m.value("item_count"), "item_count", "books").toStdString(),
                 m.value("kbid").toString().toStdString(), m.value("name").toString().toStdString(),
                 VeSqlUtil::fieldValue(m.value("ts"), "ts", "books").toStdString()});
        }
    }
    PlainSqlite plain;
    qint64 nsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plain.clear();
        state.ResumeTiming();
        Timed timed(&nsecs);
        plain.insert("INSERT INTO books (id,coupon,del,_id,item_count,kbid,name,ts)"
                     " VALUES (?,?,?,?,?,?,?,?)",
                     rows);
    }
    rate(state, "plain books", nsecs);
}

void BM_UpdateRowsRowByRow(benchmark::State &state)
{
    static const QVariantList records = bookRecords();
    // updateRow reports every statement on the warning channel; keep the
    // terminal out of the measurement.
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    qint64 nsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world().clear("books");
        state.ResumeTiming();
        Timed timed(&nsecs);
        VeDatabase::instance()->transaction();
        const int result = VeSqlUtil::updateRows(QStringLiteral("books"), records);
        VeDatabase::instance()->commit();
        if (result != 0)
            state.SkipWithError("rows failed");
    }
    qInstallMessageHandler(previous);
    rate(state, "updateRows", nsecs);
}

BENCHMARK(BM_PlainSqliteMems)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSyncBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteBooks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateRowsRowByRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Keep the settings store of the person running the benchmark untouched.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char *what, const char *base) {
        if (g_rates.contains(what) && g_rates.contains(base))
            printf("%-12s %9.0f rows/s, plain sqlite3 %9.0f rows/s, ratio %.2f\n", what,
                   g_rates[what], g_rates[base], g_rates[what] / g_rates[base]);
    };
    ratio("bulk insert", "plain mems");
    ratio("updateRows", "plain books");
    VeDatabase::release();
    return 0;
}
