#include "vekeptcounts.h"

#include "vedatabase.h"
#include "vequerycache.h"
#include "vesavepoint.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

static void initSchemaResource()
{
    // The schema is compiled into the static data library.
    Q_INIT_RESOURCE(vedataschema);
}

namespace {

bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        qWarning("VeKeptCounts: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return ok;
}

// The names of the kept counts' objects of one kind in the file; of one
// table's only, when `table` is given.
QStringList objects(const QSqlDatabase &db, const char *type, const char *table = nullptr)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type=? AND name LIKE "
                                 "'memcount\\_%' ESCAPE '\\'") +
                  (table ? QStringLiteral(" AND tbl_name=?") : QString()));
    query.addBindValue(QLatin1String(type));
    if (table)
        query.addBindValue(QLatin1String(table));
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

// The name of the trigger a schema statement creates; empty for another
// statement.
QString triggerName(const QString &statement)
{
    static const QRegularExpression trigger(QStringLiteral("^\\s*CREATE\\s+TRIGGER\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString code;
    for (const QString &line : statement.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            code += line + QLatin1Char('\n');
    }
    return trigger.match(code).captured(1);
}

bool isTrigger(const QString &statement)
{
    return !triggerName(statement).isEmpty();
}

// The counting statements; {mems} and {m} stand for the condition on the
// user's rows (unaliased and as `m`).
const char *const kRebuild[] = {
    "INSERT INTO memcount_kbase_levels (uid, kbid, level, rows, difficult) "
    "SELECT ifnull(uid, ''), ifnull(kbid, ''), ifnull(level, 0), count(*), "
    "sum(ifnull(df > 3, 0)) FROM mems WHERE {mems} GROUP BY 1, 2, 3",
    "INSERT INTO memcount_kbase_due (uid, kbid, hour, rows) "
    "SELECT ifnull(uid, ''), ifnull(kbid, ''), CAST(nrt AS INTEGER) / 3600, count(*) FROM mems "
    "WHERE {mems} AND level >= 0 AND level < 15 AND typeof(nrt) IN ('integer', 'real') "
    "GROUP BY 1, 2, 3",
    "INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult) "
    "SELECT ifnull(m.uid, ''), ifnull(k.bkid, ''), ifnull(m.level, 0), count(DISTINCT m.id), "
    "count(*), sum(ifnull(m.df > 3, 0)) FROM mems AS m JOIN krecords AS k ON k.ref_id = m.krid "
    "WHERE {m} GROUP BY 1, 2, 3",
    "INSERT INTO memcount_book_due (uid, bkid, hour, krecords) "
    "SELECT ifnull(m.uid, ''), ifnull(k.bkid, ''), CAST(m.nrt AS INTEGER) / 3600, count(*) FROM "
    "mems AS m JOIN krecords AS k ON k.ref_id = m.krid WHERE {m} AND m.level >= 0 AND "
    "m.level < 15 AND typeof(m.nrt) IN ('integer', 'real') GROUP BY 1, 2, 3",
};

// What a hold noted, applied to the counts one contribution after the other
// in the order noted: a page moves its rows between a few levels and hours,
// so the writes meet the same few rows of the counts, and that costs less
// than summing the contributions first. Rows of the due tables that reach 0
// are removed afterwards, as the triggers remove them (only a row's old state
// can take one to 0). A row counts once for each krecord with its key, and
// once per book in the book's rows: for the krecord of the book with that
// key that comes first (only a key that memcount_book_keys holds for several
// krecords of the book has another one to look for).
const char *const kApplyHeld[] = {
    "INSERT INTO memcount_kbase_levels (uid, kbid, level, rows, difficult) "
    "SELECT uid, kbid, level, sign, sign * difficult FROM memcount_pending WHERE 1 "
    "ORDER BY rowid ON CONFLICT (uid, kbid, level) DO UPDATE SET rows = rows + excluded.rows, "
    "difficult = difficult + excluded.difficult",
    "INSERT INTO memcount_kbase_due (uid, kbid, hour, rows) "
    "SELECT uid, kbid, hour, sign FROM memcount_pending WHERE hour IS NOT NULL ORDER BY rowid "
    "ON CONFLICT (uid, kbid, hour) DO UPDATE SET rows = rows + excluded.rows",
    "DELETE FROM memcount_kbase_due WHERE rows = 0 AND (uid, kbid, hour) IN "
    "(SELECT uid, kbid, hour FROM memcount_pending WHERE sign < 0 AND hour IS NOT NULL)",
    "INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult) "
    "SELECT p.uid, ifnull(k.bkid, ''), p.level, p.sign * CASE WHEN EXISTS (SELECT 1 FROM "
    "memcount_book_keys AS b WHERE b.bkid = ifnull(k.bkid, '') AND b.ref_id = k.ref_id AND "
    "b.krecords > 1) THEN NOT EXISTS (SELECT 1 FROM krecords AS f WHERE f.ref_id = k.ref_id "
    "AND ifnull(f.bkid, '') = ifnull(k.bkid, '') AND f.id < k.id) ELSE 1 END, p.sign, "
    "p.sign * p.difficult FROM memcount_pending AS p JOIN krecords AS k "
    "ON k.ref_id = p.krid WHERE 1 ORDER BY p.rowid "
    "ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows, "
    "krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult",
    "INSERT INTO memcount_book_due (uid, bkid, hour, krecords) "
    "SELECT p.uid, ifnull(k.bkid, ''), p.hour, p.sign FROM memcount_pending AS p JOIN krecords "
    "AS k ON k.ref_id = p.krid WHERE p.hour IS NOT NULL ORDER BY p.rowid "
    "ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords",
    "DELETE FROM memcount_book_due WHERE krecords = 0 AND (uid, bkid, hour) IN "
    "(SELECT p.uid, ifnull(k.bkid, ''), p.hour FROM memcount_pending AS p JOIN krecords AS k "
    "ON k.ref_id = p.krid WHERE p.sign < 0 AND p.hour IS NOT NULL)",
    "DELETE FROM memcount_pending",
    "DELETE FROM memcount_hold",
};

// One contribution noted by a writer that took the triggers over: the held
// triggers' own note of a row, from its uid, kbid, krid, level, df and nrt
// and the sign (parameters {0} to {6}).
const char kNoteRow[] =
    "(ifnull({0}, ''), ifnull({1}, ''), {2}, ifnull({3}, 0), ifnull({4} > 3, 0), CASE WHEN "
    "{3} >= 0 AND {3} < 15 AND typeof({5}) IN ('integer', 'real') THEN CAST({5} AS INTEGER) / "
    "3600 END, {6})";
// Notes written by one statement.
constexpr int kNotesPerBatch = 64;

// Runs a statement of a hold, prepared once per thread while a query cache
// lives.
bool execHeld(const QSqlDatabase &db, const char *sql)
{
    QSqlQuery query = VeQueryCache::prepare(db, QLatin1String(sql));
    if (query.exec())
        return true;
    qWarning("VeKeptCounts: %s: %s", sql, qPrintable(query.lastError().text()));
    return false;
}

// The books' study items and irregular keys, the same for every user.
const char *const kRebuildBooks[] = {
    "DELETE FROM user_book_count_caches WHERE uid = ''",
    "INSERT INTO user_book_count_caches (uid, bkid, count) SELECT '', ifnull(bkid, ''), "
    "sum(ifnull(decoration, 0) = 0) FROM krecords GROUP BY 2",
    "DELETE FROM memcount_book_keys",
    "INSERT INTO memcount_book_keys (bkid, ref_id, krecords, items) SELECT ifnull(bkid, ''), "
    "ref_id, count(*), sum(ifnull(decoration, 0) = 0) FROM krecords GROUP BY 1, 2 HAVING "
    "count(*) > 1 OR sum(ifnull(decoration, 0) = 0) = 0 OR ref_id IS NULL",
};

} // namespace

QStringList VeKeptCounts::schemaStatements()
{
    initSchemaResource();
    QFile file(QStringLiteral(":/velmora/createdb.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression ours(
        QStringLiteral("^\\s*(CREATE\\s+(TABLE|TRIGGER|(UNIQUE\\s+)?INDEX(\\s+IF\\s+NOT\\s+EXISTS)?)|"
                       "INSERT\\s+INTO)\\s+memcount_"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList statements;
    for (const QString &statement :
         VeDatabase::schemaStatements(QString::fromUtf8(file.readAll()))) {
        if (ours.match(statement).hasMatch())
            statements << statement;
    }
    return statements;
}

bool VeKeptCounts::isCurrent(const QSqlDatabase &db)
{
    // A file without memory rows and krecords (an empty one, another
    // program's) has nothing to count.
    {
        QSqlQuery tables(db);
        if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                        "AND name IN ('mems', 'krecords')")) ||
            !tables.next() || tables.value(0).toInt() != 2)
            return true;
    }
    QSqlQuery query(db);
    // A hold is never committed; were one found, the counts could not be
    // trusted and are built anew.
    return query.exec(QStringLiteral("SELECT version, (SELECT count(*) FROM memcount_hold) FROM "
                                     "memcount_version")) &&
           query.next() && query.value(0).toInt() == kVersion && query.value(1).toInt() == 0 &&
           !query.next();
}

bool VeKeptCounts::ensure(const QSqlDatabase &db)
{
    if (isCurrent(db))
        return true;
    // Built whole or not at all: the version row comes with the rest.
    VeSavepoint build(db, VeSavepoint::Immediate);
    if (!build.isOpen())
        return false;
    for (const QString &trigger : objects(db, "trigger")) {
        if (!exec(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger)))
            return false;
    }
    for (const QString &table : objects(db, "table")) {
        if (!exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(table)))
            return false;
    }
    // Rows of the books' items that a unique key could refuse go first.
    if (!exec(db, QStringLiteral("DELETE FROM user_book_count_caches WHERE uid = ''")))
        return false;
    const QStringList statements = schemaStatements();
    if (statements.isEmpty())
        return false;
    for (const QString &statement : statements) {
        if (!exec(db, statement))
            return false;
    }
    return rebuild(db) && build.release();
}

bool VeKeptCounts::rebuild(const QSqlDatabase &db, const QString &uid)
{
    VeSavepoint unit(db);
    if (!unit.isOpen())
        return false;
    const bool one = !uid.isEmpty();
    const QVariantList values = one ? QVariantList{uid} : QVariantList{};
    for (const char *table : {"memcount_kbase_levels", "memcount_book_levels",
                              "memcount_kbase_due", "memcount_book_due"}) {
        if (!exec(db,
                  QStringLiteral("DELETE FROM %1%2")
                      .arg(QLatin1String(table), one ? QStringLiteral(" WHERE uid=?") : QString()),
                  values))
            return false;
    }
    for (const char *sql : kRebuild) {
        const QString statement =
            QString::fromLatin1(sql)
                .replace(QLatin1String("{mems}"), one ? QLatin1String("uid = ?") : QLatin1String("1"))
                .replace(QLatin1String("{m}"), one ? QLatin1String("m.uid = ?") : QLatin1String("1"));
        if (!exec(db, statement, values))
            return false;
    }
    if (!one) {
        for (const char *sql : kRebuildBooks) {
            if (!exec(db, QString::fromLatin1(sql)))
                return false;
        }
    }
    return unit.release();
}

bool VeKeptCounts::suspend(const QSqlDatabase &db)
{
    for (const QString &trigger : objects(db, "trigger")) {
        if (!exec(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger)))
            return false;
    }
    return true;
}

bool VeKeptCounts::resume(const QSqlDatabase &db, const QString &uid)
{
    if (objects(db, "table").isEmpty())
        return true;
    if (!suspend(db))
        return false;
    for (const QString &statement : schemaStatements()) {
        if (isTrigger(statement) && !exec(db, statement))
            return false;
    }
    return rebuild(db, uid);
}

int VeKeptCounts::takeOver(const QSqlDatabase &db)
{
    const QStringList triggers = objects(db, "trigger", "mems");
    // Without the noting trigger (a file that keeps no counts, counts
    // suspended for a bulk load) the writes are not counted anyway.
    if (!triggers.contains(QLatin1String("memcount_mems_held_update")))
        return 0;
    for (const QString &trigger : triggers) {
        if (!exec(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger)))
            return -1;
    }
    return 1;
}

bool VeKeptCounts::handBack(const QSqlDatabase &db)
{
    // The notes are applied as a hold's are, then the triggers the file
    // lacks come back from the schema.
    if (!applyHeld(db))
        return false;
    const QStringList present = objects(db, "trigger");
    int restored = 0;
    for (const QString &statement : schemaStatements()) {
        const QString name = triggerName(statement);
        if (name.isEmpty() || present.contains(name))
            continue;
        if (!exec(db, statement))
            return false;
        ++restored;
    }
    return restored > 0;
}

VeKeptCounts::Notes::Notes(sqlite3 *db) : m_db(db)
{
    const auto statement = [db](int notes) {
        QByteArray sql =
            "INSERT INTO memcount_pending (uid, kbid, krid, level, difficult, hour, sign) VALUES ";
        for (int n = 0; n < notes; ++n) {
            QByteArray row(kNoteRow);
            for (int value = 0; value < 7; ++value)
                row.replace("{" + QByteArray::number(value) + "}",
                            "?" + QByteArray::number(n * 7 + value + 1));
            sql += (n > 0 ? "," : "") + row;
        }
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &prepared, nullptr) != SQLITE_OK) {
            qWarning("VeKeptCounts: noting: %s", sqlite3_errmsg(db));
            sqlite3_finalize(prepared);
            return static_cast<sqlite3_stmt *>(nullptr);
        }
        return prepared;
    };
    m_single = statement(1);
    m_batch = m_single ? statement(kNotesPerBatch) : nullptr;
    m_values.reserve(6 * kNotesPerBatch);
}

VeKeptCounts::Notes::~Notes()
{
    for (sqlite3_value *value : m_values)
        sqlite3_value_free(value);
    sqlite3_finalize(m_batch);
    sqlite3_finalize(m_single);
}

bool VeKeptCounts::Notes::note(sqlite3_value *const *values, int sign)
{
    for (int i = 0; i < 6; ++i)
        m_values.push_back(sqlite3_value_dup(values[i]));
    m_signs.push_back(sign);
    if (m_signs.size() < size_t(kNotesPerBatch))
        return true;
    return flush();
}

bool VeKeptCounts::Notes::note(sqlite3_stmt *row, int first, int sign)
{
    sqlite3_value *values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = sqlite3_column_value(row, first + i);
    return note(values, sign);
}

bool VeKeptCounts::Notes::write(sqlite3_stmt *statement, int first, int notes)
{
    for (int n = 0; n < notes; ++n) {
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_value(statement, n * 7 + i + 1, m_values[size_t((first + n) * 6 + i)]);
        sqlite3_bind_int(statement, n * 7 + 7, m_signs[size_t(first + n)]);
    }
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE)
        return true;
    qWarning("VeKeptCounts: noting rows: %s", sqlite3_errmsg(m_db));
    return false;
}

bool VeKeptCounts::Notes::flush()
{
    const int notes = int(m_signs.size());
    bool ok = true;
    if (notes == kNotesPerBatch) {
        ok = write(m_batch, 0, notes);
    } else {
        // A last, shorter batch one note at a time.
        for (int n = 0; ok && n < notes; ++n)
            ok = write(m_single, n, 1);
    }
    for (sqlite3_value *value : m_values)
        sqlite3_value_free(value);
    m_values.clear();
    m_signs.clear();
    return ok;
}

int VeKeptCounts::hold(const QSqlDatabase &db)
{
    {
        // Without the noting trigger (a file that keeps no counts, counts
        // suspended for a bulk load) the writes are not counted anyway.
        QSqlQuery query = VeQueryCache::prepare(
            db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                               "name = 'memcount_mems_held_update'"));
        if (!query.exec() || !query.next()) {
            qWarning("VeKeptCounts: %s", qPrintable(query.lastError().text()));
            return -1;
        }
        const bool noted = query.value(0).toInt() != 0;
        // A cached statement left open would hold its snapshot past the page.
        query.finish();
        if (!noted)
            return 0;
    }
    return execHeld(db, "INSERT OR REPLACE INTO memcount_hold (held) VALUES (1)") ? 1 : -1;
}

bool VeKeptCounts::applyHeld(const QSqlDatabase &db)
{
    for (const char *sql : kApplyHeld) {
        if (!execHeld(db, sql))
            return false;
    }
    return true;
}

namespace {

// The hour of the due tables that holds a time after 1970 (nrt / 3600, as
// the schema keys them).
constexpr qint64 kHour = 3600;

qint64 hourOf(qint64 time)
{
    return time / kHour;
}

} // namespace

// The rows kept up to now's hour, less those of now's hour that come after
// now: due rows pile up before now, while the rest of the hour holds only
// what falls due within minutes. Every condition is the triggers' own, so
// the two parts meet exactly.
QString VeKeptCounts::kbaseDueCount()
{
    return QStringLiteral(
        "((SELECT ifnull(sum(rows), 0) FROM memcount_kbase_due WHERE uid = ? AND kbid = ? AND "
        "hour <= ?) - (SELECT count(*) FROM mems WHERE uid = ? AND nrt > ? AND nrt < ? AND "
        "ifnull(kbid, '') = ? AND level >= 0 AND level < 15))");
}

QString VeKeptCounts::bookDueCount()
{
    // The rows of the hour lead: the book may hold many krecords.
    return QStringLiteral(
        "((SELECT ifnull(sum(krecords), 0) FROM memcount_book_due WHERE uid = ? AND bkid = ? AND "
        "hour <= ?) - (SELECT count(*) FROM mems AS m CROSS JOIN krecords AS k ON "
        "k.ref_id = m.krid WHERE m.uid = ? AND m.nrt > ? AND m.nrt < ? AND "
        "ifnull(k.bkid, '') = ? AND m.level >= 0 AND m.level < 15))");
}

QVariantList VeKeptCounts::dueValues(const QString &uid, const QString &id, qint64 now)
{
    const qint64 hour = hourOf(now);
    return {uid, id, hour, uid, now, (hour + 1) * kHour, id};
}

QString VeKeptCounts::anyDue()
{
    // The kbases' hours before now's, each found by its key, then the rows
    // of now's hour up to now.
    return QStringLiteral(
        "(EXISTS (SELECT 1 FROM (SELECT DISTINCT kbid FROM memcount_kbase_levels WHERE uid = ?) "
        "AS K WHERE EXISTS (SELECT 1 FROM memcount_kbase_due AS D WHERE D.uid = ? AND "
        "D.kbid = K.kbid AND D.hour < ? AND D.rows > 0)) OR EXISTS (SELECT 1 FROM mems WHERE "
        "uid = ? AND nrt >= ? AND nrt <= ? AND level >= 0 AND level < 15))");
}

QVariantList VeKeptCounts::anyDueValues(const QString &uid, qint64 now)
{
    const qint64 hour = hourOf(now);
    return {uid, uid, hour, uid, hour * kHour, now};
}

bool VeKeptCounts::isMaintained(const QSqlDatabase &db)
{
    return !objects(db, "trigger").isEmpty();
}
