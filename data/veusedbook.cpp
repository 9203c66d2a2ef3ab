/*
 * Keeps the usedbooks table, which records when a user last used a book, and synchronises it.
 * Local study writes rows with sync 0 through updateBookLearned(); dataForSync() uploads the
 * unconfirmed rows and remembers them in sentRows(). update() then takes the server's list,
 * removes the rows that were sent and writes the server's rows with sync 1. Local and server rows
 * share updateBookLearnedWithTime(), which updates an existing row for the user and book or
 * inserts one.
 */
#include "veusedbook.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vequerycache.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"
#include "veuploadedrows.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using VeSqlUtilPrivate::nonNull;

namespace {

void warnFailed(const char *label, const QString &sql, const QSqlQuery &query)
{
    qWarning().noquote() << label << QStringLiteral("\"%1\"").arg(sql) << query.lastError().text();
}

// A positive decimal number that fits a signed 32-bit integer.
bool isNumericId(const QString &id)
{
    // toInt() alone would accept "+5" or surrounding spaces. It still has to catch overflow:
    // 2147483648 passes the pattern but fails here.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(id).hasMatch())
        return false;
    bool ok = false;
    const int value = id.toInt(&ok);
    return ok && value > 0;
}

// The rows of the last upload: the server's list replaces only those.
VeUploadedRows &sentRows()
{
    // One instance for the whole process, because update() needs what an earlier dataForSync()
    // stored.
    static VeUploadedRows rows;
    return rows;
}

} // namespace

int VeUsedBook::updateBookLearned(const QString &uid, const QString &bkid, int reading)
{
    const unsigned now = static_cast<unsigned>(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
    const QString kbid = VeBooks::instance()->bookById(bkid).kbid;
    // sync 0 marks the row as not yet confirmed, so the next dataForSync() picks it up.
    return updateBookLearnedWithTime(uid, bkid, kbid, reading, now, 0);
}

// Returns 0 on success, -1 when the lookup fails and -2 when the write fails. Dictionaries are not
// recorded and also give 0.
int VeUsedBook::updateBookLearnedWithTime(const QString &uid, const QString &bkid,
                                          const QString &kbid, int reading, unsigned ts, int sync)
{
    if (VeBooks::instance()->isDict(bkid))
        return 0;

    QSqlDatabase db = VeDatabase::database();
    const QString lookupSql =
        QStringLiteral("SELECT id FROM usedbooks WHERE uid = ? AND bkid = ? LIMIT 1");
    // Prepared once while a statement cache lives (the save thread keeps one).
    QSqlQuery lookup = VeQueryCache::prepare(db, lookupSql);
    lookup.addBindValue(nonNull(uid));
    lookup.addBindValue(nonNull(bkid));
    if (!lookup.exec()) {
        warnFailed("VeUsedBook::updateBookLearned ", lookupSql, lookup);
        return -1;
    }
    const bool found = lookup.next();
    const int localId = found ? lookup.value(0).toInt() : 0;
    // The cached statement outlives this call, so its read is ended here before the write to the
    // same table begins.
    lookup.finish();

    QSqlQuery write;
    QString sql;
    if (found) {
        // An existing row keeps its id and kbid; only time, reading and sync change.
        sql = QStringLiteral("UPDATE usedbooks SET ts = ?, reading = ?, sync = ? WHERE id = ?");
        write = VeQueryCache::prepare(db, sql);
        write.addBindValue(qlonglong(ts));
        write.addBindValue(reading);
        write.addBindValue(sync);
        write.addBindValue(localId);
    } else {
        sql = QStringLiteral("INSERT INTO usedbooks (id, uid, bkid, kbid, ts, reading, sync)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)");
        write = VeQueryCache::prepare(db, sql);
        write.addBindValue(VeSqlUtil::lastId(QStringLiteral("usedbooks")));
        write.addBindValue(nonNull(uid));
        write.addBindValue(nonNull(bkid));
        write.addBindValue(nonNull(kbid));
        write.addBindValue(qlonglong(ts));
        write.addBindValue(reading);
        write.addBindValue(sync);
    }
    if (!write.exec()) {
        warnFailed("VeUsedBook::updateBookLearned ", sql, write);
        return -2;
    }
    return 0;
}

// Newest first, with equal times ordered by the higher id. Books without a row in books, or with
// on_server equal to 1, are left out. A limit of 0 or less means no limit, and a failed query
// gives an empty list.
std::vector<QString> VeUsedBook::recentBooks(const QString &uid, const QString &kbid, int limit)
{
    std::vector<QString> ids;
    QString sql = QStringLiteral(
        "SELECT usedbooks.bkid FROM usedbooks WHERE usedbooks.uid = ? AND usedbooks.kbid = ?"
        " AND EXISTS (SELECT 1 FROM books WHERE books._id = usedbooks.bkid"
        " AND IFNULL(books.on_server, 0) <> 1)"
        " ORDER BY usedbooks.ts DESC, usedbooks.id DESC");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(nonNull(uid));
    query.addBindValue(nonNull(kbid));
    if (!query.exec()) {
        warnFailed("VeUsedBook::recentBooks ", sql, query);
        return ids;
    }
    while (query.next())
        ids.push_back(query.value(0).toString());
    return ids;
}

// Rows with sync NULL count as unconfirmed and go too; those with sync 1 stay.
void VeUsedBook::removeLocal(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("DELETE FROM usedbooks WHERE uid = ? AND IFNULL(sync, 0) <> 1"));
    query.addBindValue(nonNull(uid));
    query.exec();
}

// Lists the ids of used books that have no row in books, such as "12,15". Ids that are not
// positive 32-bit numbers are dropped, and the result is empty when nothing remains or the query
// fails.
QString VeUsedBook::bookIdsForSync(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT bkid FROM usedbooks WHERE uid = ? AND NOT EXISTS"
                                 " (SELECT 1 FROM books WHERE books._id = usedbooks.bkid)"));
    query.addBindValue(nonNull(uid));
    QStringList ids;
    if (query.exec()) {
        while (query.next()) {
            const QString id = query.value(0).toString();
            if (isNumericId(id))
                ids << id;
        }
    }
    return ids.join(QLatin1Char(','));
}

QByteArray VeUsedBook::dataForSync(const QString &uid)
{
    // The listed columns decide whether a row has changed since the upload. Studying the book
    // again moves ts, so removeSent() then leaves that row in place.
    return sentRows().collect(
        nonNull(uid),
        QStringLiteral("SELECT * FROM usedbooks WHERE uid = ? AND IFNULL(sync, 0) <> 1"),
        {nonNull(uid)},
        {QStringLiteral("bkid"), QStringLiteral("ts"), QStringLiteral("reading"),
         QStringLiteral("sync")});
}

// Returns 0, or minus the number of rows that could not be written. If the reply names one book
// twice, the later row wins, because the second write finds and updates the first.
int VeUsedBook::update(const QVariant &list)
{
    const QString current = nonNull(AppPref::instance()->userId());
    // Only a list that names this user's books replaces the rows the upload
    // carried: a reply whose rows are all refused must not lose them.
    struct Row
    {
        QString bkid;
        QString kbid;
        int reading;
        unsigned ts;
    };
    std::vector<Row> rows;
    for (const QVariant &element : list.toList()) {
        const QVariantMap record = element.toMap();
        const QString uid = VeSqlUtil::mongoId(record.value(QStringLiteral("uid")));
        // The reply belongs to the user who synchronised; a row of anyone
        // else would end up in this user's database.
        if (uid != current) {
            qWarning().noquote() << "VeUsedBook::update: ignored a row of another user" << uid;
            continue;
        }
        const QString bkid = VeSqlUtil::mongoId(record.value(QStringLiteral("bkid")));
        if (bkid.isEmpty() || VeBooks::instance()->isDict(bkid))
            continue;
        rows.push_back({bkid, VeSqlUtil::mongoId(record.value(QStringLiteral("kbid"))),
                        record.value(QStringLiteral("reading")).toInt(),
                        VeSqlUtil::timestampFromMongoDate(record.value(QStringLiteral("ts")))});
    }
    // Returns before removeSent(), so the uploaded rows stay both in the table and in memory.
    if (rows.empty())
        return 0;
    // The reply answers the rows that were uploaded; a book studied while it
    // was on its way keeps its newer row, which goes up with the next sync.
    sentRows().removeSent(current, QStringLiteral("usedbooks"),
                          QStringLiteral("uid = ? AND IFNULL(sync, 0) <> 1"), {current});
    // Must be read after removeSent(): what is still unconfirmed now was changed or added since
    // the upload. Say A and B were sent and B was studied again. A is deleted, B remains and is
    // the only book in the set, so the server's A is written and its B is skipped. Read earlier,
    // the set would hold A as well and the server's row for it would be lost. A row whose deletion
    // failed is also kept this way.
    const QSet<QString> studiedMeanwhile =
        VeUploadedRows::unconfirmedBooks(QStringLiteral("usedbooks"), current);
    int failed = 0;
    for (const Row &row : rows) {
        if (studiedMeanwhile.contains(nonNull(row.bkid)))
            continue;
        if (updateBookLearnedWithTime(current, row.bkid, row.kbid, row.reading, row.ts, 1) != 0)
            ++failed;
    }
    return -failed;
}
