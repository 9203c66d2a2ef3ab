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

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <array>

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

// New rows written by one statement. Binding costs grow with the square of a
// statement's values, so a batch stays small.
constexpr int kInsertBatch = 32;

// The key of a row of the user in a statistics table: the period start and
// the kbase. False when the period start is no whole number (the row is then
// looked up in the table).
bool rowKey(const QVariant &ts0, const QVariant &kbid, QString &key)
{
    bool ok = false;
    const qlonglong start = ts0.toLongLong(&ok);
    if (ok)
        key = QString::number(start) + QLatin1Char('\n') + kbid.toString();
    return ok;
}

// The keys of the user's rows of a table; false when they cannot be read.
bool localKeys(const QString &table, const QString &uid, bool perKbase, QSet<QString> &keys)
{
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ts0%1 FROM %2 WHERE uid=?")
                      .arg(perKbase ? QStringLiteral(", kbid") : QString(), table));
    query.addBindValue(uid);
    if (!query.exec()) {
        warnQuery("VeMemStat::update", query);
        return false;
    }
    QString key;
    while (query.next()) {
        if (!rowKey(query.value(0), perKbase ? query.value(1) : QVariant(), key))
            return false;
        keys.insert(key);
    }
    return true;
}

int localRowCount(const QString &table, const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE uid=?").arg(table));
    query.addBindValue(uid);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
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

int VeMemStat::update(STAT_PERIOD period, bool perKbase, const QString &text, bool firstSync)
{
    const QString table = tablePrefix(period, perKbase);
    if (table.isEmpty())
        return 0;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return 0;
    QString fault = VeSqlUtil::sectionFault(table, lines);
    const QStringList names = lines.first().split(QLatin1Char(','));
    // A row is found by its key: without one it would be written as a row
    // of no user, period or kbase.
    QStringList keys{QStringLiteral("uid")};
    if (period != STAT_PERIOD_ALL)
        keys << QStringLiteral("ts0");
    if (perKbase)
        keys << QStringLiteral("kbid");
    QSet<QString> present;
    for (const QString &name : names)
        present.insert(name.trimmed());
    for (const QString &key : qAsConst(keys)) {
        if (fault.isEmpty() && !present.contains(key))
            fault = QStringLiteral("the header names no ") + key;
    }
    if (!fault.isEmpty()) {
        qWarning().noquote() << "VeMemStat::update: malformed section for" << table << ":" << fault
                             << "; nothing applied";
        return -lines.size();
    }
    const QString user = AppPref::instance()->userId();

    SentRows sent;
    {
        QMutexLocker lock(&s_sentMutex);
        sent = s_sent.take(table);
    }
    if (sent.scope != scopeOf(user))
        sent.rows.clear();

    // The section is one unit, inside the caller's transaction when there is one.
    VeSavepoint unit;
    if (!unit.isOpen())
        return -lines.size();

    // Uploaded rows unchanged since the upload are now the server's: they go,
    // and the reply brings them back with the uploaded offsets in its totals.
    {
        QSqlQuery remove(VeDatabase::database());
        QString sql =
            QStringLiteral("DELETE FROM %1 WHERE id=? AND uid=? AND sync IS NOT 1").arg(table);
        for (const char *c : kOffsets)
            sql += QStringLiteral(" AND IFNULL(%1, 0)=?").arg(QLatin1String(c));
        remove.prepare(sql);
        for (auto it = sent.rows.cbegin(); it != sent.rows.cend(); ++it) {
            remove.addBindValue(it.key());
            remove.addBindValue(user);
            for (qlonglong v : it.value())
                remove.addBindValue(v);
            if (!remove.exec()) {
                warnQuery("VeMemStat::update", remove);
                return -lines.size();
            }
        }
    }

    // A reply of more rows than the user has in the table (a first sync
    // above all) reads the user's keys once: a row of a key the table does not
    // hold is new and goes in with the others in batches; every other row is
    // looked up and written on its own, as in a small reply.
    const int localRows = localRowCount(table, user);
    QSet<QString> known;
    const bool bulk =
        localRows >= 0 && lines.size() - 1 > localRows && localKeys(table, user, perKbase, known);
    QVariantList pending;
    auto flush = [&] {
        const bool ok = pending.isEmpty() || VeSqlUtil::insertRows(table, pending) == 0;
        pending.clear();
        return ok;
    };

    QSqlQuery local(VeDatabase::database());
    local.prepare(
        QStringLiteral("SELECT id, sync, %1 FROM %2 WHERE uid=? AND ts0=?%3 LIMIT 1")
            .arg(offsetColumns(), table, perKbase ? QStringLiteral(" AND kbid=?") : QString()));
    int written = 0;
    int others = 0;
    for (int i = 1; i < lines.size(); ++i) {
        QMap<QString, QVariant> row = VeSqlUtil::data(lines.at(i), names);
        if (row.isEmpty())
            continue;
        const QString uid = row.value(QStringLiteral("uid")).toString();
        if (uid != user) {
            ++others;
            continue;
        }
        const QVariant ts0 = row.value(QStringLiteral("ts0"));
        const QVariant kbid = row.value(QStringLiteral("kbid"));
        if (bulk) {
            QString key;
            const bool keyed = rowKey(ts0, perKbase ? kbid : QVariant(), key);
            if (keyed && !known.contains(key)) {
                known.insert(key);
                for (int k = 0; k < kCounters; ++k) {
                    const QString total = QLatin1String(kTotals[k]);
                    if (row.contains(total))
                        row.insert(total, row.value(total).toLongLong());
                    row.insert(QLatin1String(kOffsets[k]), 0);
                }
                row.insert(QStringLiteral("sync"), 1);
                pending.append(QVariant(row));
                ++written;
                if (pending.size() >= kInsertBatch && !flush()) {
                    qWarning().noquote() << "VeMemStat::update: rows of" << table
                                         << "not written; nothing applied";
                    return -lines.size();
                }
                continue;
            }
            // What the table holds must be there when it is looked up.
            if (!flush()) {
                qWarning().noquote() << "VeMemStat::update: rows of" << table
                                     << "not written; nothing applied";
                return -lines.size();
            }
        }

        // What was studied since the upload (or all of a row the upload did
        // not carry) stays on top of the server's totals.
        local.addBindValue(uid);
        local.addBindValue(ts0);
        if (perKbase)
            local.addBindValue(kbid);
        if (!local.exec()) {
            warnQuery("VeMemStat::update", local);
            return -lines.size();
        }
        Offsets delta{};
        qlonglong localId = -1;
        if (local.next()) {
            localId = local.value(0).toLongLong();
            if (local.value(1).toInt() != 1) {
                const Offsets now = offsetsOf(local, 2);
                const Offsets before = sent.rows.value(localId, Offsets{});
                for (int k = 0; k < kCounters; ++k)
                    delta[size_t(k)] = now[size_t(k)] - before[size_t(k)];
            }
        }
        local.finish();

        bool pending = false;
        for (int k = 0; k < kCounters; ++k) {
            const qlonglong d = delta[size_t(k)];
            pending = pending || d != 0;
            const QString total = QLatin1String(kTotals[k]);
            if (d != 0 || row.contains(total))
                row.insert(total, row.value(total).toLongLong() + d);
            row.insert(QLatin1String(kOffsets[k]), d);
        }
        row.insert(QStringLiteral("sync"), pending ? 0 : 1);

        const int result =
            localId >= 0
                ? VeSqlUtil::updateRow(table, row, QStringLiteral("id=?"), QVariantList{localId})
                : VeSqlUtil::updateRow(table, row,
                                       perKbase ? QStringLiteral("uid=? AND ts0=? AND kbid=?")
                                                : QStringLiteral("uid=? AND ts0=?"),
                                       perKbase ? QVariantList{uid, ts0, kbid}
                                                : QVariantList{uid, ts0});
        if (result < 0) {
            qWarning().noquote() << "VeMemStat::update: row" << i << "of" << table
                                 << "not written; nothing applied";
            return -lines.size();
        }
        ++written;
    }
    if (!flush()) {
        qWarning().noquote() << "VeMemStat::update: rows of" << table
                             << "not written; nothing applied";
        return -lines.size();
    }
    if (others > 0)
        qWarning().noquote() << "VeMemStat::update:" << others << "rows of" << table
                             << "name another user than" << user << "and were ignored";
    if (!unit.release())
        return -lines.size();
    return firstSync ? written : 0;
}
