// The statistics half of a memory exchange: the upload of unconfirmed rows and
// the application of the server's sections.
//
// The server adds an uploaded row's offset_* values to its totals and sends
// the row back. A reply therefore replaces the rows the upload carried; what
// was studied while the exchange was in flight (the part of the offsets added
// since the upload) is kept on top of the server's totals and goes up next
// time. A reply is applied whole or not at all.

#include "vememstat.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesavepoint.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cstring>
#include <memory>

#include <sqlite3.h>

namespace {

const char *const kTotals[] = {"time", "score", "new", "rvw", "fin"};
const char *const kOffsets[] = {"offset_time", "offset_score", "offset_new", "offset_rvw",
                                "offset_fin"};
constexpr int kCounters = 5;
using Offsets = std::array<qlonglong, kCounters>;

// The offsets each uploaded row carried, per table, for the user and file the
// upload was read from.
struct SentRows
{
    QString scope;
    QHash<qlonglong, Offsets> rows;
};

QMutex s_sentMutex;
QHash<QString, SentRows> s_sent;

QString scopeOf(const QString &uid)
{
    return uid + QLatin1Char('\n') + VeDatabase::instance()->fileName();
}

void warnQuery(const char *label, const QSqlQuery &query)
{
    qWarning().noquote() << label << '"' + query.lastQuery() + '"' << ";"
                         << query.lastError().text();
}

QString offsetColumns()
{
    QStringList names;
    for (const char *c : kOffsets)
        names << QLatin1String(c);
    return names.join(QLatin1String(", "));
}

Offsets offsetsOf(const QSqlQuery &query, int first)
{
    Offsets o{};
    for (int i = 0; i < kCounters; ++i)
        o[size_t(i)] = query.value(first + i).toLongLong();
    return o;
}

} // namespace

QByteArray VeMemStat::dataForSync(const QString &uid, STAT_PERIOD period, bool perKbase)
{
    const QString table = tablePrefix(period, perKbase);
    if (table.isEmpty())
        return QByteArray();
    QString columns = QStringLiteral("_id, uid, ts0, time, score, new, rvw, fin, offset_time, "
                                     "offset_score, offset_new, offset_rvw, offset_fin");
    if (perKbase)
        columns += QLatin1String(", kbid");
    if (period == STAT_PERIOD_ALL)
        columns += QLatin1String(", ts");

    // The rows remembered and the rows sent are read in one snapshot, so a
    // page saved in between cannot slip into one and not the other.
    VeSavepoint snapshot;
    SentRows sent;
    sent.scope = scopeOf(uid);
    {
        QSqlQuery query(VeDatabase::database());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id, %1 FROM %2 WHERE uid=? AND sync IS NOT 1")
                          .arg(offsetColumns(), table));
        query.addBindValue(uid);
        if (!query.exec()) {
            warnQuery("VeMemStat::dataForSync", query);
            return QByteArray();
        }
        while (query.next())
            sent.rows.insert(query.value(0).toLongLong(), offsetsOf(query, 1));
    }
    const QByteArray json = VeSqlUtil::dataForSync(
        QStringLiteral("SELECT %1 FROM %2 WHERE uid=? AND sync IS NOT 1").arg(columns, table),
        QVariantList{uid});
    snapshot.release();

    QMutexLocker lock(&s_sentMutex);
    s_sent.insert(table, sent);
    return json;
}

// ---- applying a reply ----------------------------------------------------------
//
// A section is read as bytes and written through prepared SQLite statements
// bound by position, so that a first sync's hundred thousand rows cost no
// more than their parsing and their writes.

namespace {

using VeSqlUtilPrivate::Fields;
using VeSqlUtilPrivate::LineView;
using VeSqlUtilPrivate::Statement;
using VeSqlUtilPrivate::ValueView;

const char kUpdate[] = "VeMemStat::update";

// A reply larger than this, into a table holding fewer rows than it brings,
// is loaded without the table's secondary indexes, which are built once at
// the end. Below it the schema change costs more than it saves.
constexpr int kBulkLoadRows = 2000;

// Sums as the totals are kept, wrapping instead of overflowing.
qlonglong plus(qlonglong a, qlonglong b)
{
    return qlonglong(quint64(a) + quint64(b));
}

qlonglong minus(qlonglong a, qlonglong b)
{
    return qlonglong(quint64(a) - quint64(b));
}

// How the fields of a section reach the table.
struct Layout
{
    VeSqlUtilPrivate::SectionHeader header;
    int uidField = -1;
    // The key's period start and kbase; ts0Field is -1 when the header has
    // none (allowed in the all-time tables, whose rows it then never matches).
    int ts0Field = -1;
    int kbidField = -1;
    // The fields stored as the reply's text, and their columns.
    QVector<int> textFields;
    QStringList textColumns;
    // The field of each total, -1 when the header has none.
    std::array<int, kCounters> totalField;
};

// Reads the header and checks every line against it; why the section is
// refused, or empty.
QString readSection(const QString &table, bool allTime, bool perKbase,
                    const QVector<LineView> &lines, Layout &layout)
{
    const LineView &head = lines.first();
    QString fault = VeSqlUtilPrivate::readHeader(
        table, QString::fromUtf8(head.first, int(head.second - head.first)), layout.header);
    if (fault.isEmpty())
        fault = VeSqlUtilPrivate::linesFault(layout.header, lines);
    if (!fault.isEmpty())
        return fault;

    layout.totalField.fill(-1);
    const QStringList &names = layout.header.names;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name == QLatin1String("uid"))
            layout.uidField = i;
        else if (name == QLatin1String("ts0"))
            layout.ts0Field = i;
        else if (perKbase && name == QLatin1String("kbid"))
            layout.kbidField = i;
        const QString column = VeSqlUtilPrivate::columnName(table, name);
        if (column.isEmpty())
            continue;
        const QString lower = column.toLower();
        bool ours = lower == QLatin1String("sync");
        for (int k = 0; k < kCounters; ++k) {
            if (lower == QLatin1String(kTotals[k]))
                layout.totalField[size_t(k)] = i;
            ours =
                ours || lower == QLatin1String(kTotals[k]) || lower == QLatin1String(kOffsets[k]);
        }
        // Offsets and `sync` are ours to set; the totals are summed.
        if (!ours) {
            layout.textFields << i;
            layout.textColumns << column;
        }
    }
    // A row is found by its key: without one it would be written as a row
    // of no user, period or kbase.
    if (layout.uidField < 0)
        return QStringLiteral("the header names no uid");
    if (!allTime && layout.ts0Field < 0)
        return QStringLiteral("the header names no ts0");
    if (perKbase && layout.kbidField < 0)
        return QStringLiteral("the header names no kbid");
    return QString();
}

// The offsets each row carried in the upload this reply answers; empty
// unless the upload was read for this user and file.
SentRows sentRowsOf(const QString &table, const QString &uid)
{
    QMutexLocker lock(&s_sentMutex);
    SentRows sent = s_sent.value(table);
    if (sent.scope != scopeOf(uid))
        sent.rows.clear();
    return sent;
}

void forgetSentRows(const QString &table)
{
    QMutexLocker lock(&s_sentMutex);
    s_sent.remove(table);
}

// Uploaded rows unchanged since the upload are now the server's: they go,
// and the reply brings them back with the uploaded offsets in its totals.
bool removeUnchangedSentRows(sqlite3 *db, const QString &table, const QByteArray &user,
                             const SentRows &sent)
{
    if (sent.rows.isEmpty())
        return true;
    QByteArray sql = "DELETE FROM " + VeSqlUtilPrivate::quoted(table).toUtf8() +
                     " WHERE id=?1 AND uid=?2 AND sync IS NOT 1";
    for (int k = 0; k < kCounters; ++k)
        sql += QByteArray(" AND IFNULL(") + kOffsets[k] + ", 0)=?" + QByteArray::number(k + 3);
    Statement remove;
    if (!remove.prepare(db, sql, kUpdate))
        return false;
    sqlite3_bind_text(remove.handle, 2, user.constData(), user.size(), SQLITE_STATIC);
    for (auto it = sent.rows.cbegin(); it != sent.rows.cend(); ++it) {
        sqlite3_bind_int64(remove.handle, 1, it.key());
        for (int k = 0; k < kCounters; ++k)
            sqlite3_bind_int64(remove.handle, k + 3, it.value()[size_t(k)]);
        const int rc = sqlite3_step(remove.handle);
        sqlite3_reset(remove.handle);
        if (rc != SQLITE_DONE) {
            qWarning("%s: %s: %s", kUpdate, sql.constData(), sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

// A row of the user as the reply finds it.
struct LocalRow
{
    qint64 id = -1; // -1: the table holds no row of the key
    bool synced = false;
    Offsets offsets{};
};

// The user's rows of the table, found by the key of a reply's row: its
// period start and, per kbase, its kbase id, compared as SQLite compares them
// (the period start is an integer column: integer text matches its number).
// A reply larger than what the user holds reads them all once (load); a
// smaller one looks each up through the table's index (prepare).
class LocalRows
{
public:
    LocalRows(sqlite3 *db, const QString &table, const QByteArray &user, bool perKbase)
        : m_db(db), m_table(VeSqlUtilPrivate::quoted(table).toUtf8()), m_user(user),
          m_perKbase(perKbase)
    {
        // Kept across keys: a key costs no allocation until it is stored.
        m_key.reserve(64);
    }

    bool load()
    {
        m_loaded = true;
        Statement rows;
        if (!rows.prepare(m_db,
                          "SELECT id, sync, offset_time, offset_score, offset_new, offset_rvw, "
                          "offset_fin, ts0" +
                              QByteArray(m_perKbase ? ", kbid" : "") + " FROM " + m_table +
                              " WHERE uid=? ORDER BY id",
                          kUpdate))
            return false;
        sqlite3_bind_text(rows.handle, 1, m_user.constData(), m_user.size(), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
            if (!storedKey(rows.handle, 2 + kCounters))
                continue;
            // Of rows sharing a key the first is the one a lookup finds.
            if (!m_rows.contains(m_key))
                m_rows.insert(m_key, rowOf(rows.handle));
        }
        if (rc == SQLITE_DONE)
            return true;
        qWarning("%s: the rows of %s: %s", kUpdate, m_table.constData(), sqlite3_errmsg(m_db));
        return false;
    }

    bool prepare()
    {
        return m_find.prepare(m_db,
                              "SELECT id, sync, offset_time, offset_score, offset_new, "
                              "offset_rvw, offset_fin FROM " +
                                  m_table + " WHERE uid=? AND ts0=?" +
                                  QByteArray(m_perKbase ? " AND kbid=?" : "") + " LIMIT 1",
                              kUpdate);
    }

    // The row of the key (row.id -1 when there is none); false when the
    // lookup failed. ts0 is null when the reply has no period start.
    bool find(const ValueView *ts0, const ValueView &kbid, LocalRow &row)
    {
        row = LocalRow();
        if (m_loaded) {
            if (ts0) {
                replyKey(*ts0, kbid);
                row = m_rows.value(m_key);
            }
            return true;
        }
        sqlite3_stmt *find = m_find.handle;
        sqlite3_bind_text(find, 1, m_user.constData(), m_user.size(), SQLITE_STATIC);
        if (ts0)
            sqlite3_bind_text(find, 2, ts0->first, ts0->second, SQLITE_STATIC);
        else
            sqlite3_bind_null(find, 2);
        if (m_perKbase)
            sqlite3_bind_text(find, 3, kbid.first, kbid.second, SQLITE_STATIC);
        const int rc = sqlite3_step(find);
        if (rc == SQLITE_ROW)
            row = rowOf(find);
        sqlite3_reset(find);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return true;
        qWarning("%s: a row of %s: %s", kUpdate, m_table.constData(), sqlite3_errmsg(m_db));
        return false;
    }

    // Notes a row as written for the key; a lookup through the index sees it
    // anyway. A row written without a period start holds the column's
    // default.
    void note(const ValueView *ts0, const ValueView &kbid, const LocalRow &row)
    {
        if (!m_loaded)
            return;
        static const char zero[] = "0";
        replyKey(ts0 ? *ts0 : ValueView(zero, 1), kbid);
        m_rows.insert(m_key, row);
    }

private:
    static LocalRow rowOf(sqlite3_stmt *statement)
    {
        LocalRow row;
        row.id = sqlite3_column_int64(statement, 0);
        row.synced = sqlite3_column_int(statement, 1) == 1;
        for (int k = 0; k < kCounters; ++k)
            row.offsets[size_t(k)] = sqlite3_column_int64(statement, 2 + k);
        return row;
    }

    // The key of a stored row (from column `first` on): false for a value no
    // reply's row can match (NULL, or a period start stored as a real number).
    bool storedKey(sqlite3_stmt *statement, int first)
    {
        m_key.resize(0);
        switch (sqlite3_column_type(statement, first)) {
        case SQLITE_INTEGER:
            appendNumber(sqlite3_column_int64(statement, first));
            break;
        case SQLITE_TEXT:
            appendText(reinterpret_cast<const char *>(sqlite3_column_text(statement, first)),
                       sqlite3_column_bytes(statement, first));
            break;
        default:
            return false;
        }
        if (m_perKbase) {
            if (sqlite3_column_type(statement, first + 1) != SQLITE_TEXT)
                return false;
            m_key.append(reinterpret_cast<const char *>(sqlite3_column_text(statement, first + 1)),
                         sqlite3_column_bytes(statement, first + 1));
        }
        return true;
    }

    void replyKey(const ValueView &ts0, const ValueView &kbid)
    {
        m_key.resize(0);
        qint64 start = 0;
        if (VeSqlUtilPrivate::isIntegerText(ts0.first, ts0.second, &start))
            appendNumber(start);
        else
            appendText(ts0.first, ts0.second);
        if (m_perKbase)
            m_key.append(kbid.first, kbid.second);
    }

    // A period start as a number or as text, each of its own length, so that
    // the kbase id after it cannot be mistaken for part of it.
    void appendNumber(qint64 value)
    {
        m_key.append('i');
        m_key.append(reinterpret_cast<const char *>(&value), int(sizeof value));
    }
    void appendText(const char *text, int size)
    {
        m_key.append('t');
        m_key.append(reinterpret_cast<const char *>(&size), int(sizeof size));
        m_key.append(text, size);
    }

    sqlite3 *m_db;
    QByteArray m_table;
    QByteArray m_user;
    bool m_perKbase;
    bool m_loaded = false;
    Statement m_find;
    QHash<QByteArray, LocalRow> m_rows;
    QByteArray m_key;
};

// Writes the reply's rows: a row of a new key with the server's totals, a
// row the table holds with the server's totals plus what stays on top of
// them. Values go in as the reply's text (the columns' affinity stores
// integers as integers), totals as numbers.
class StatWriter
{
public:
    StatWriter(sqlite3 *db, const QString &table, const Layout &layout)
        : m_db(db), m_table(VeSqlUtilPrivate::quoted(table).toUtf8()), m_layout(layout)
    {
    }

    bool prepare()
    {
        QByteArray columns = "id";
        QByteArray values = "?1";
        QByteArray sets;
        int parameter = 1;
        const auto add = [&](const QString &column, const QByteArray &set) {
            const QByteArray name = VeSqlUtilPrivate::quoted(column).toUtf8();
            const QByteArray at = "?" + QByteArray::number(++parameter);
            if (!set.isEmpty()) {
                columns += "," + name;
                values += "," + at;
            }
            sets += (sets.isEmpty() ? "" : ",") + name + "=" +
                    (set.isEmpty() ? "IFNULL(" + at + "," + name + ")" : at);
        };
        for (const QString &column : m_layout.textColumns)
            add(column, "set");
        for (int k = 0; k < kCounters; ++k) {
            // A total the reply does not name keeps its value, unless
            // something stays on top of it.
            add(QLatin1String(kTotals[k]), m_layout.totalField[size_t(k)] >= 0 ? "set" : "");
        }
        for (int k = 0; k < kCounters; ++k) {
            columns += QByteArray(",") + kOffsets[k];
            values += ",0";
            sets += QByteArray(",") + kOffsets[k] + "=?" + QByteArray::number(++parameter);
        }
        columns += ",sync";
        values += ",1";
        sets += ",sync=?" + QByteArray::number(++parameter);
        m_syncParameter = parameter;
        return m_insert.prepare(
                   m_db, "INSERT INTO " + m_table + " (" + columns + ") VALUES (" + values + ")",
                   kUpdate) &&
               m_update.prepare(m_db, "UPDATE " + m_table + " SET " + sets + " WHERE id=?1",
                                kUpdate);
    }

    // A row of a key the table does not hold, with the local id given.
    bool insert(const Fields &fields, qint64 id)
    {
        bind(m_insert.handle, fields, id, Offsets{});
        return step(m_insert.handle);
    }

    // The row of the id, with delta on top of the server's totals; pending
    // leaves it to be uploaded again.
    bool update(const Fields &fields, qint64 id, const Offsets &delta, bool pending)
    {
        sqlite3_stmt *update = m_update.handle;
        bind(update, fields, id, delta);
        for (int k = 0; k < kCounters; ++k)
            sqlite3_bind_int64(update, m_syncParameter - kCounters + k, delta[size_t(k)]);
        sqlite3_bind_int(update, m_syncParameter, pending ? 0 : 1);
        return step(update);
    }

private:
    void bind(sqlite3_stmt *statement, const Fields &fields, qint64 id, const Offsets &delta)
    {
        sqlite3_bind_int64(statement, 1, id);
        int parameter = 1;
        for (const int field : m_layout.textFields) {
            const ValueView &value = fields.values.at(field);
            sqlite3_bind_text(statement, ++parameter, value.first, value.second, SQLITE_STATIC);
        }
        for (int k = 0; k < kCounters; ++k) {
            const int field = m_layout.totalField[size_t(k)];
            const qlonglong d = delta[size_t(k)];
            ++parameter;
            if (field >= 0) {
                const ValueView &value = fields.values.at(field);
                sqlite3_bind_int64(
                    statement, parameter,
                    plus(value.second ? VeSqlUtilPrivate::integerValue(value.first, value.second)
                                      : 0,
                         d));
            } else if (statement == m_update.handle) {
                if (d != 0)
                    sqlite3_bind_int64(statement, parameter, d);
                else
                    sqlite3_bind_null(statement, parameter);
            }
        }
    }

    bool step(sqlite3_stmt *statement)
    {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE)
            return true;
        VeSqlUtil::noteSqlError(sqlite3_extended_errcode(m_db));
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

public:
    QString error() const { return m_error; }

private:
    sqlite3 *m_db;
    QByteArray m_table;
    const Layout &m_layout;
    Statement m_insert;
    Statement m_update;
    int m_syncParameter = 0;
    QString m_error;
};

// Local ids for the new rows of a reply, taken from the table's ids a block
// at a time, a block no larger than the reply.
class LocalIds
{
public:
    LocalIds(const QString &table, int rows) : m_table(table), m_block(qBound(1, rows, 256)) {}
    qint64 next()
    {
        if (m_next == m_end) {
            m_next = VeSqlUtilPrivate::reserveIds(m_table, m_block);
            m_end = m_next + m_block;
        }
        return m_next++;
    }

private:
    QString m_table;
    int m_block;
    qint64 m_next = 0;
    qint64 m_end = 0;
};

} // namespace

int VeMemStat::update(STAT_PERIOD period, bool perKbase, const QString &text, bool firstSync)
{
    const QString table = tablePrefix(period, perKbase);
    if (table.isEmpty())
        return 0;
    const QByteArray bytes = text.toUtf8();
    const QVector<LineView> lines = VeSqlUtilPrivate::splitLines(bytes);
    if (lines.size() < 2)
        return 0;
    const int refused = -lines.size();
    Layout layout;
    const QString fault = readSection(table, period == STAT_PERIOD_ALL, perKbase, lines, layout);
    if (!fault.isEmpty()) {
        qWarning().noquote() << "VeMemStat::update: malformed section for" << table << ":" << fault
                             << "; nothing applied";
        return refused;
    }
    const QString user = AppPref::instance()->userId();
    const QByteArray userBytes = user.toUtf8();
    const QSqlDatabase connection = VeDatabase::database();
    sqlite3 *db = VeSqlUtilPrivate::sqliteHandle(connection);
    if (!db) {
        qWarning("%s: no open database", kUpdate);
        return refused;
    }

    // The section is one unit, inside the caller's transaction when there is one.
    VeSavepoint unit(connection);
    if (!unit.isOpen())
        return refused;
    SentRows sent = sentRowsOf(table, user);
    if (!removeUnchangedSentRows(db, table, userBytes, sent))
        return refused;

    // A reply of more rows than the user has in the table (a first sync
    // above all) reads the user's rows once; a reply larger than the whole
    // table also leaves the indexes aside until its rows are in.
    const int replyRows = lines.size() - 1;
    LocalRows local(db, table, userBytes, perKbase);
    const bool loaded = VeSqlUtilPrivate::holdsFewerRowsThan(db, table, replyRows, &userBytes);
    if (!(loaded ? local.load() : local.prepare()))
        return refused;
    // Building an index sorts in the page cache: a larger one keeps the sort
    // in memory.
    std::unique_ptr<VeSqlUtilPrivate::TableIndexes> indexes;
    std::unique_ptr<VeSqlUtilPrivate::PageCache> cache;
    if (loaded && replyRows >= kBulkLoadRows &&
        VeSqlUtilPrivate::holdsFewerRowsThan(db, table, replyRows)) {
        cache.reset(new VeSqlUtilPrivate::PageCache(db));
        indexes.reset(new VeSqlUtilPrivate::TableIndexes(db, table, kUpdate));
        if (!indexes->takeAway())
            return refused;
    }
    StatWriter writer(db, table, layout);
    if (!writer.prepare())
        return refused;

    LocalIds ids(table, replyRows);
    Fields fields;
    static const ValueView noKbase(nullptr, 0);
    int written = 0;
    int others = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const LineView &line = lines.at(i);
        if (line.first == line.second)
            continue;
        fields.split(line.first, line.second);
        const ValueView &uid = fields.values.at(layout.uidField);
        if (uid.second != userBytes.size() ||
            memcmp(uid.first, userBytes.constData(), size_t(uid.second)) != 0) {
            ++others;
            continue;
        }
        const ValueView *ts0 = layout.ts0Field >= 0 ? &fields.values.at(layout.ts0Field) : nullptr;
        const ValueView &kbid = perKbase ? fields.values.at(layout.kbidField) : noKbase;
        LocalRow row;
        if (!local.find(ts0, kbid, row))
            return refused;

        // What was studied since the upload (or all of a row the upload did
        // not carry) stays on top of the server's totals.
        Offsets delta{};
        bool pending = false;
        if (row.id >= 0 && !row.synced) {
            const Offsets before = sent.rows.value(row.id, Offsets{});
            for (int k = 0; k < kCounters; ++k) {
                delta[size_t(k)] = minus(row.offsets[size_t(k)], before[size_t(k)]);
                pending = pending || delta[size_t(k)] != 0;
            }
        }
        bool ok;
        if (row.id >= 0) {
            ok = writer.update(fields, row.id, delta, pending);
            // The upload's part is in the server's totals now: a key the
            // reply names again keeps only what stays on top.
            sent.rows.remove(row.id);
        } else {
            row.id = ids.next();
            ok = writer.insert(fields, row.id);
        }
        if (!ok) {
            qWarning("%s: row %d of %s not written: %s; nothing applied", kUpdate, i,
                     qPrintable(table), qPrintable(writer.error()));
            return refused;
        }
        row.synced = !pending;
        row.offsets = delta;
        local.note(ts0, kbid, row);
        ++written;
    }
    if (indexes && !indexes->rebuild())
        return refused;
    if (others > 0)
        qWarning().noquote() << "VeMemStat::update:" << others << "rows of" << table
                             << "name another user than" << user << "and were ignored";
    if (!unit.release())
        return refused;
    forgetSentRows(table);
    return firstSync ? written : 0;
}
