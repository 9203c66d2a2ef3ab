// VeMem's side of the memory-record exchange with the server: the rows to
// upload, the reply's rows to apply, and the time of the last exchange.

#include "vemem.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vejson.h"
#include "vekeptcounts.h"
#include "vekrecords.h"
#include "vesavepoint.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>

#include <algorithm>
#include <cstring>
#include <memory>

#include <sqlite3.h>

namespace {

// The state of a row as an upload carried it. A row whose state differs
// when the reply arrives was saved again meanwhile and must survive.
struct SentState
{
    qint64 ts = 0;
    qint64 level = 0;
    qint64 df = 0;
    qint64 nrt = 0;
};

struct SentRows
{
    QString uid;
    QHash<qint64, SentState> rows; // local id -> state
};

// Per thread: the sync thread's exchange is not disturbed by the GUI thread
// asking at close whether anything is left to upload.
QThreadStorage<SentRows> g_sent;

// The columns of `mems` a server row may set; the local id and `sync` are
// always ours.
const char *const kServerColumns[] = {"_id", "ts",   "uid",   "krid",  "kbid",  "level", "krid0",
                                      "df",  "memo", "krid1", "krid2", "krid3", "nrt"};

bool isLastSyncColumn(const QString &column)
{
    return column == QLatin1String("mem_ts") || column == QLatin1String("ext_info_ts");
}

// A later reply of at least this many rows notes what it changes in the kept
// counts itself, instead of through a trigger for every row: taking the
// triggers away and back is a change of the file's schema, which every
// connection's prepared statements then follow.
constexpr int kNotedReply = 1000;

// A row's stored uid, kbid, krid, level, df and nrt, kept past the statement
// that read them.
struct RowState
{
    sqlite3_value *values[6] = {};
    RowState() = default;
    RowState(const RowState &) = delete;
    RowState &operator=(const RowState &) = delete;
    ~RowState() { clear(); }
    void take(sqlite3_stmt *row, int first)
    {
        clear();
        for (int i = 0; i < 6; ++i)
            values[i] = sqlite3_value_dup(sqlite3_column_value(row, first + i));
    }
    void clear()
    {
        for (sqlite3_value *&value : values) {
            sqlite3_value_free(value);
            value = nullptr;
        }
    }
};

using VeSqlUtilPrivate::Fields;
using VeSqlUtilPrivate::PageCache;
using VeSqlUtilPrivate::Statement;

// A bulk load of `mems` inside the caller's savepoint: the secondary indexes
// and the kept counts' triggers are taken away, and finish() builds them once
// for all the rows written. Leaving without finish() leaves them taken away
// until the savepoint rolls back, which puts them back.
class BulkLoad
{
public:
    BulkLoad(const QSqlDatabase &db, const QString &uid)
        : m_db(db), m_uid(uid),
          m_indexes(VeSqlUtilPrivate::sqliteHandle(db), QStringLiteral("mems"), "VeMem::update")
    {
    }

    bool begin() { return m_indexes.takeAway() && VeKeptCounts::suspend(m_db); }
    bool finish() { return m_indexes.rebuild() && VeKeptCounts::resume(m_db, m_uid); }

private:
    QSqlDatabase m_db;
    QString m_uid;
    VeSqlUtilPrivate::TableIndexes m_indexes;
};

} // namespace

QByteArray VeMem::dataForSync(const QString &uid)
{
    const QByteArray json = VeSqlUtil::dataForSync(
        QStringLiteral("SELECT * FROM mems WHERE uid=? AND sync IS NOT 1"), {uid});
    SentRows sent;
    sent.uid = uid;
    const QJsonArray rows = VeJson::parse(json).array();
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        SentState state;
        state.ts = qint64(row.value(QLatin1String("ts")).toDouble());
        state.level = qint64(row.value(QLatin1String("level")).toDouble());
        state.df = qint64(row.value(QLatin1String("df")).toDouble());
        state.nrt = qint64(row.value(QLatin1String("nrt")).toDouble());
        sent.rows.insert(qint64(row.value(QLatin1String("id")).toDouble()), state);
    }
    g_sent.setLocalData(sent);
    return json;
}

bool VeMem::hasUnsynced(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT 1 FROM mems WHERE uid=? AND sync IS NOT 1 LIMIT 1"));
    query.addBindValue(uid);
    return query.exec() && query.next();
}

int VeMem::update(const QString &text, bool firstSync)
{
    // A first sync and a later one give the same rows: upserting by user and
    // key means rows studied before the first exchange are not doubled. A
    // first sync into a file holding fewer rows than the reply loads them as
    // a bulk (see BulkLoad).
    const QByteArray bytes = text.toUtf8();
    const QVector<VeSqlUtilPrivate::LineView> lines = VeSqlUtilPrivate::splitLines(bytes);
    if (lines.size() < 2)
        return 0;
    const int total = lines.size();
    qWarning().nospace() << "VeMem::update , total =" << total;

    // The header: which server fields go to which columns.
    const QString table = QStringLiteral("mems");
    Fields fields;
    fields.split(lines.first().first, lines.first().second);
    const int fieldCount = fields.values.size();
    QVector<int> columnOf(fieldCount, -1); // field -> position among the written columns
    QStringList columns;
    QVector<bool> integerField(fieldCount, false);
    QSet<QByteArray> seen;
    int uidField = -1;
    int memoField = -1;
    int kridField = -1;
    for (int i = 0; i < fieldCount; ++i) {
        const QByteArray name =
            QByteArray(fields.values[i].first, fields.values[i].second).trimmed();
        // A name given twice would leave it open which value counts.
        if (seen.contains(name.toLower())) {
            qWarning("VeMem::update: the section names %s twice; nothing applied",
                     name.constData());
            return -total;
        }
        seen.insert(name.toLower());
        for (const char *column : kServerColumns) {
            if (name == column && !columns.contains(QLatin1String(column))) {
                columnOf[i] = columns.size();
                columns << QLatin1String(column);
                integerField[i] = VeSqlUtilPrivate::isIntegerColumn(table, columns.last());
                if (name == "uid")
                    uidField = i;
                else if (name == "memo")
                    memoField = i;
                else if (name == "krid")
                    kridField = i;
            }
        }
    }
    if (uidField < 0 || kridField < 0) {
        qWarning("VeMem::update: the section names no uid or krid; nothing applied");
        return -total;
    }
    // A line that does not fit the header refuses the whole section: the
    // reply is then applied not at all, rather than in part.
    for (int i = 1; i < total; ++i) {
        const auto &line = lines.at(i);
        if (line.first == line.second)
            continue;
        const int commas = int(std::count(line.first, line.second, ','));
        if (commas + 1 != fieldCount) {
            qWarning("VeMem::update: line %d has %d values for %d fields; nothing applied", i,
                     commas + 1, fieldCount);
            return -total;
        }
        // Levels, times and difficulties are integers; anything else would
        // be stored as text or as a real number and read back as nonsense.
        fields.split(line.first, line.second);
        for (int f = 0; f < fieldCount; ++f) {
            const auto &value = fields.values.at(f);
            if (integerField.at(f) && !VeSqlUtilPrivate::isIntegerText(value.first, value.second)) {
                qWarning("VeMem::update: line %d: %s is not an integer; nothing applied", i,
                         qPrintable(columns.at(columnOf.at(f))));
                return -total;
            }
        }
    }

    const QString user = AppPref::instance()->userId();
    const QByteArray userBytes = user.toUtf8();
    const QSqlDatabase connection = VeDatabase::database();
    sqlite3 *db = VeSqlUtilPrivate::sqliteHandle(connection);
    if (!db) {
        qWarning("VeMem::update: no open database");
        return -total;
    }
    // The section is written whole or not at all, inside the caller's
    // transaction or on its own (which takes the write lock at once and
    // keeps no statement journal).
    VeSavepoint savepoint(connection, VeSavepoint::Immediate);
    if (!savepoint.isOpen())
        return -total;

    // A larger page cache while the reply is applied: its rows reach into
    // every index of a large table.
    PageCache cache(db);
    std::unique_ptr<BulkLoad> bulk;
    if (firstSync && VeSqlUtilPrivate::holdsFewerRowsThan(db, table, total)) {
        bulk.reset(new BulkLoad(connection, user));
        if (!bulk->begin())
            return -total;
    }
    // Otherwise the kept counts take the reply's rows at once before the
    // section is kept: a large reply notes each row it changes itself, a
    // small one has the triggers note them. Every way out before that rolls
    // the notes, the hold and the triggers back with the rows.
    int taken = 0;
    int held = 0;
    if (!bulk) {
        taken = total > kNotedReply ? VeKeptCounts::takeOver(connection) : 0;
        held = taken == 0 ? VeKeptCounts::hold(connection) : 0;
        if (taken < 0 || held < 0)
            return -total;
    }
    std::unique_ptr<VeKeptCounts::Notes> notes;
    if (taken > 0) {
        notes.reset(new VeKeptCounts::Notes(db));
        if (!notes->isOpen())
            return -total;
    }

    // The rows the upload carried are replaced by the reply; the ones saved
    // again since then stay, and so do the server's rows for their keys. A
    // carried row that comes back with the values it has is confirmed in
    // place; the others are deleted (a changed one then comes back new).
    SentRows sent;
    if (g_sent.hasLocalData()) {
        sent = g_sent.localData();
        g_sent.setLocalData(SentRows());
    }
    QHash<QByteArray, qint64> carried; // key -> local id, of rows unchanged since the upload
    if (sent.uid == user && !sent.rows.isEmpty()) {
        Statement unchanged;
        if (sqlite3_prepare_v2(db,
                               "SELECT krid FROM mems WHERE id=? AND uid=? AND sync=0 AND ts=? AND "
                               "level=? AND df=? AND nrt=?",
                               -1, &unchanged.handle, nullptr) != SQLITE_OK) {
            qWarning("VeMem::update: %s", sqlite3_errmsg(db));
            return -total;
        }
        for (auto it = sent.rows.cbegin(); it != sent.rows.cend(); ++it) {
            sqlite3_bind_int64(unchanged.handle, 1, it.key());
            sqlite3_bind_text(unchanged.handle, 2, userBytes.constData(), userBytes.size(),
                              SQLITE_STATIC);
            sqlite3_bind_int64(unchanged.handle, 3, it->ts);
            sqlite3_bind_int64(unchanged.handle, 4, it->level);
            sqlite3_bind_int64(unchanged.handle, 5, it->df);
            sqlite3_bind_int64(unchanged.handle, 6, it->nrt);
            const int rc = sqlite3_step(unchanged.handle);
            if (rc == SQLITE_ROW) {
                carried.insert(QByteArray(reinterpret_cast<const char *>(
                                              sqlite3_column_text(unchanged.handle, 0)),
                                          sqlite3_column_bytes(unchanged.handle, 0)),
                               it.key());
            } else if (rc != SQLITE_DONE) {
                qWarning("VeMem::update: %s", sqlite3_errmsg(db));
                return -total;
            }
            sqlite3_reset(unchanged.handle);
        }
    }

    QStringList quotedColumns{QStringLiteral("id")};
    QStringList assignments;
    QStringList differs;
    QString sameValues;
    QVector<int> sameParameter(fieldCount, -1); // field -> parameter of the confirming statement
    int parameters = 1;
    for (int f = 0; f < fieldCount; ++f) {
        if (columnOf[f] < 0)
            continue;
        const QString &column = columns.at(columnOf[f]);
        // The key is equal on a conflict; assigning it anyway would make
        // SQLite rewrite every index that holds uid, which is all of them.
        if (f == uidField || f == kridField)
            continue;
        assignments << QStringLiteral("\"%1\"=excluded.\"%1\"").arg(column);
        differs << QStringLiteral("mems.\"%1\" IS NOT excluded.\"%1\"").arg(column);
        sameParameter[f] = ++parameters;
        sameValues += QStringLiteral(" AND \"%1\" IS ?%2").arg(column).arg(parameters);
    }
    for (const QString &column : qAsConst(columns))
        quotedColumns << QLatin1Char('"') + column + QLatin1Char('"');
    quotedColumns << QStringLiteral("sync");
    assignments << QStringLiteral("sync=1");
    // A row whose values stay is not written at all: no index is touched.
    const QString sql =
        QStringLiteral("INSERT INTO mems (%1) VALUES (?%2,1) ON CONFLICT(uid, krid) "
                       "DO UPDATE SET %3 WHERE mems.sync = 1%4")
            .arg(quotedColumns.join(QLatin1Char(',')),
                 QStringLiteral(",?").repeated(columns.size()), assignments.join(QLatin1Char(',')),
                 differs.isEmpty() ? QString()
                                   : QStringLiteral(" AND (%1)").arg(differs.join(" OR ")));
    Statement upsert, confirm, remove, synced, carriedRow;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &upsert.handle, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           QStringLiteral("UPDATE mems SET sync=1 WHERE id=?1%1")
                               .arg(sameValues)
                               .toUtf8()
                               .constData(),
                           -1, &confirm.handle, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "DELETE FROM mems WHERE id=?", -1, &remove.handle, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT uid, kbid, krid, level, df, nrt FROM mems WHERE id=?", -1,
                           &carriedRow.handle, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT sync, uid, kbid, krid, level, df, nrt FROM mems WHERE uid=? AND "
                           "krid=?",
                           -1, &synced.handle, nullptr) != SQLITE_OK) {
        qWarning("VeMem::update \"%s\",%s", qPrintable(sql), sqlite3_errmsg(db));
        return -total;
    }
    // Notes the row a statement reads with `sign`, when noting.
    const auto step = [db, total, &notes](sqlite3_stmt *statement, int sign = 0) {
        const int rc = sqlite3_step(statement);
        const bool noted = rc != SQLITE_ROW || sign == 0 || notes->note(statement, 0, sign);
        sqlite3_reset(statement);
        if ((rc == SQLITE_DONE || rc == SQLITE_ROW) && noted)
            return true;
        qWarning("VeMem::update errorNum = 1, total =%d: %s", total, sqlite3_errmsg(db));
        return false;
    };
    const auto removeCarried = [&](qint64 id) {
        if (notes) {
            sqlite3_bind_int64(carriedRow.handle, 1, id);
            if (!step(carriedRow.handle, -1))
                return false;
        }
        sqlite3_bind_int64(remove.handle, 1, id);
        return step(remove.handle);
    };

    // In key order: the rows follow the unique index, the table's pages in
    // turn, instead of jumping across the file.
    QVector<int> order;
    order.reserve(total);
    for (int i = 1; i < total; ++i) {
        if (lines.at(i).first != lines.at(i).second)
            order.append(i);
    }
    {
        QVector<QPair<const char *, int>> keys(total);
        for (int i : qAsConst(order)) {
            fields.split(lines.at(i).first, lines.at(i).second);
            keys[i] = fields.values.at(kridField);
        }
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            const auto &x = keys.at(a), &y = keys.at(b);
            const int c = memcmp(x.first, y.first, size_t(qMin(x.second, y.second)));
            return c != 0 ? c < 0 : x.second < y.second;
        });
    }

    int written = 0;
    int otherUser = 0;
    QByteArray memo;
    RowState before;
    for (int i : qAsConst(order)) {
        const auto &line = lines.at(i);
        fields.split(line.first, line.second);
        const auto &uid = fields.values.at(uidField);
        if (uid.second != userBytes.size() ||
            memcmp(uid.first, userBytes.constData(), size_t(uid.second)) != 0) {
            ++otherUser;
            continue;
        }
        // The values as they are stored.
        for (int f = 0; f < fieldCount; ++f) {
            if (columnOf[f] < 0)
                continue;
            const auto &value = fields.values.at(f);
            const char *text = value.first;
            int size = value.second;
            if (f == memoField && memchr(value.first, '&', size_t(value.second))) {
                memo = VeSqlUtilPrivate::decodeMemoBytes(QByteArray(value.first, value.second));
                text = memo.constData();
                size = memo.size();
            }
            // Integers go in as the numbers the column keeps.
            if (integerField.at(f)) {
                qint64 number = 0;
                VeSqlUtilPrivate::isIntegerText(text, size, &number);
                sqlite3_bind_int64(upsert.handle, columnOf[f] + 2, number);
                if (sameParameter[f] > 0)
                    sqlite3_bind_int64(confirm.handle, sameParameter[f], number);
                continue;
            }
            // The reply's bytes outlive the statements; a decoded memo does not.
            const auto keep = text == value.first ? SQLITE_STATIC : SQLITE_TRANSIENT;
            sqlite3_bind_text(upsert.handle, columnOf[f] + 2, text, size, keep);
            if (sameParameter[f] > 0)
                sqlite3_bind_text(confirm.handle, sameParameter[f], text, size, keep);
        }
        const auto &key = fields.values.at(kridField);
        if (!carried.isEmpty()) {
            const auto found = carried.find(QByteArray::fromRawData(key.first, key.second));
            if (found != carried.end()) {
                const qint64 id = found.value();
                carried.erase(found);
                sqlite3_bind_int64(confirm.handle, 1, id);
                if (!step(confirm.handle))
                    return 1 - total;
                if (sqlite3_changes(db) > 0) {
                    ++written;
                    continue;
                }
                // Changed on the server: replaced by the reply's row.
                if (!removeCarried(id))
                    return 1 - total;
            }
        }
        sqlite3_bind_int(upsert.handle, 1, VeSqlUtil::lastId(table));
        if (notes) {
            // The row as it is before the write, to be noted when the write
            // changes it.
            sqlite3_bind_text(synced.handle, 1, userBytes.constData(), userBytes.size(),
                              SQLITE_STATIC);
            sqlite3_bind_text(synced.handle, 2, key.first, key.second, SQLITE_STATIC);
            const int rc = sqlite3_step(synced.handle);
            const bool found = rc == SQLITE_ROW;
            const bool confirmed = found && sqlite3_column_int(synced.handle, 0) == 1;
            if (found)
                before.take(synced.handle, 1);
            sqlite3_reset(synced.handle);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                qWarning("VeMem::update: %s", sqlite3_errmsg(db));
                return 1 - total;
            }
            if (!step(upsert.handle))
                return 1 - total;
            if (sqlite3_changes(db) > 0) {
                // Noted as it was and as it is now.
                if (found && !notes->note(before.values, -1))
                    return 1 - total;
                const bool reread = sqlite3_step(synced.handle) == SQLITE_ROW &&
                                    notes->note(synced.handle, 1, 1);
                sqlite3_reset(synced.handle);
                if (!reread) {
                    qWarning("VeMem::update: %s", sqlite3_errmsg(db));
                    return 1 - total;
                }
                ++written;
                continue;
            }
            // Not written: a row of ours not confirmed yet stays; a confirmed
            // row already holding the reply's values counts as written.
            if (confirmed)
                ++written;
            continue;
        }
        if (!step(upsert.handle))
            return 1 - total;
        if (sqlite3_changes(db) > 0) {
            ++written;
            continue;
        }
        // Not written: a row of ours not confirmed yet stays; a confirmed row
        // already holding the reply's values counts as written.
        sqlite3_bind_text(synced.handle, 1, userBytes.constData(), userBytes.size(), SQLITE_STATIC);
        sqlite3_bind_text(synced.handle, 2, key.first, key.second, SQLITE_STATIC);
        if (sqlite3_step(synced.handle) == SQLITE_ROW && sqlite3_column_int(synced.handle, 0) == 1)
            ++written;
        sqlite3_reset(synced.handle);
    }
    // The carried rows the reply did not bring back are gone on the server.
    for (const qint64 id : qAsConst(carried)) {
        if (!removeCarried(id))
            return 1 - total;
    }
    if (otherUser > 0)
        qWarning("VeMem::update: %d rows of another user than %s ignored", otherUser,
                 qPrintable(user));
    if (held > 0 && !VeKeptCounts::applyHeld(connection))
        return -total;
    if (notes && !notes->flush())
        return -total;
    notes.reset();
    if (taken > 0 && !VeKeptCounts::handBack(connection))
        return -total;
    if (bulk && !bulk->finish())
        return -total;
    if (!savepoint.release())
        return -total;
    return written;
}

void VeMem::removeLocalMems(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("DELETE FROM mems WHERE uid=? AND sync=0"));
    query.addBindValue(uid);
    query.exec();
}

bool VeMem::hasSynced(const QString &uid)
{
    return lastSyncTime(uid, QStringLiteral("mem_ts")) != 0;
}

uint VeMem::lastSyncTime(const QString &uid, const QString &column)
{
    if (!isLastSyncColumn(column))
        return 0;
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM last_sync WHERE uid=? LIMIT 1").arg(column));
    query.addBindValue(uid);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toUInt();
}

bool VeMem::setLastSyncTime(const QString &uid, uint time, const QString &column)
{
    if (!isLastSyncColumn(column)) {
        qWarning() << "VeMem::setLastSyncTime: not a sync time column" << column;
        return false;
    }
    QMap<QString, QVariant> record;
    record.insert(QStringLiteral("uid"), uid);
    record.insert(column, time);
    if (VeSqlUtil::updateRow(QStringLiteral("last_sync"), record, QStringLiteral("uid=?"), {uid}) <
        0) {
        qWarning("VeMem::updateLastCommitTime update failed.");
        return false;
    }
    return true;
}

void VeMem::reset()
{
    VeKrecords::instance()->clearCache(QString());
}
