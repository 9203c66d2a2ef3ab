/*
 * Keeps favourites locally and reconciles them with the server through the sync column. add and
 * remove change rows at once and leave them unconfirmed; dataForSync gathers those rows and notes
 * them in sentRows, and update uses that note to clear them before it writes the server's rows as
 * confirmed. The note is held in memory for the whole process, so update must follow the
 * dataForSync whose upload it answers.
 */
#include "vefavbook.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vesavepoint.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"
#include "veuploadedrows.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using VeSqlUtilPrivate::nonNull;

namespace {

// Text values pass through nonNull, other types are bound as they are. On failure the caller may
// receive a copy of the query, from which it can still read lastError once this one is gone.
bool run(const QString &sql, const QVariantList &values, QSqlQuery *failed = nullptr)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(
            value.userType() == QMetaType::QString ? QVariant(nonNull(value.toString())) : value);
    if (query.exec())
        return true;
    if (failed)
        *failed = query;
    return false;
}

// The rows of the last upload: the server's list replaces only those.
VeUploadedRows &sentRows()
{
    static VeUploadedRows rows;
    return rows;
}

} // namespace

VeFavBook *VeFavBook::instance()
{
    static VeFavBook favBook;
    return &favBook;
}

bool VeFavBook::add(const QString &uid, const QString &bkid)
{
    VeBooks *books = VeBooks::instance();
    const VeBook book = books->bookById(bkid);
    if (book.kbid.isEmpty() || book.type == 4 || books->isDict(bkid))
        return false;

    // Replacing the row is one unit: when the insert fails, the favourite
    // that was there stays (a savepoint also nests in a caller's transaction).
    VeSavepoint unit;
    if (!unit.isOpen())
        return false;
    // This also deletes a row marked removed, so adding a book again after remove() leaves one row
    // that no longer carries sync 2.
    bool ok = run(QStringLiteral("DELETE FROM favbooks WHERE uid = ? AND bkid = ?"), {uid, bkid});
    const QString sql =
        QStringLiteral("INSERT INTO favbooks (id, uid, bkid, kbid, ts) VALUES (?, ?, ?, ?, ?)");
    if (ok) {
        const qlonglong now = VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch();
        QSqlQuery failed(VeDatabase::database());
        ok = run(sql, {VeSqlUtil::lastId(QStringLiteral("favbooks")), uid, bkid, book.kbid, now},
                 &failed);
        if (!ok) {
            qWarning().noquote() << "VeFavBook::add " << QStringLiteral("\"%1\"").arg(sql) << ","
                                 << failed.lastError().text();
        }
    }
    return ok && unit.release();
}

bool VeFavBook::remove(const QString &uid, const QString &bkid)
{
    // A confirmed row goes from 1 to 2, which makes dataForSync pick it up again. The result is
    // true even if no row matched.
    return run(QStringLiteral("UPDATE favbooks SET sync = 2 WHERE uid = ? AND bkid = ?"),
               {uid, bkid});
}

bool VeFavBook::removeAllByUserId(const QString &uid)
{
    return run(QStringLiteral("UPDATE favbooks SET sync = 2 WHERE uid = ?"), {uid});
}

bool VeFavBook::isFavorited(const QString &uid, const QString &bkid)
{
    QSqlQuery query(VeDatabase::database());
    // 0, 1 and NULL count as a favourite, 2 does not; a failed query reads as not a favourite.
    query.prepare(QStringLiteral(
        "SELECT 1 FROM favbooks WHERE uid = ? AND bkid = ? AND IFNULL(sync, 0) < 2 LIMIT 1"));
    query.addBindValue(nonNull(uid));
    query.addBindValue(nonNull(bkid));
    return query.exec() && query.next();
}

void VeFavBook::removeLocal(const QString &uid)
{
    run(QStringLiteral("DELETE FROM favbooks WHERE uid = ? AND IFNULL(sync, 0) <> 1"), {uid});
}

QByteArray VeFavBook::dataForSync(const QString &uid)
{
    return sentRows().collect(
        nonNull(uid),
        QStringLiteral("SELECT * FROM favbooks WHERE uid = ? AND IFNULL(sync, 0) <> 1"),
        {nonNull(uid)}, {QStringLiteral("bkid"), QStringLiteral("ts"), QStringLiteral("sync")});
}

int VeFavBook::update(const QVariant &list)
{
    const QString current = nonNull(AppPref::instance()->userId());
    const QVariantList elements = list.toList();
    bool cleared = false;
    QSet<QString> changedMeanwhile;
    int failed = 0;
    for (const QVariant &element : elements) {
        QMap<QString, QVariant> record = element.toMap();
        const QString bkid = VeSqlUtil::mongoId(record.value(QStringLiteral("bkid")));
        if (bkid.isEmpty() || VeBooks::instance()->isDict(bkid))
            continue;
        const QString uid = VeSqlUtil::mongoId(record.value(QStringLiteral("uid")));
        // The reply belongs to the user who synchronised; a row of anyone
        // else would end up in this user's database.
        if (uid != current) {
            qWarning().noquote() << "VeFavBook::update: ignored a row of another user" << uid;
            continue;
        }
        // Clearing waits for the first element that passes the checks above, so a list with only
        // dictionary books or other users' rows deletes nothing.
        if (!cleared) {
            // The reply answers the rows that were uploaded; a favourite
            // added or removed while it was on its way keeps its row, which
            // goes up with the next sync.
            sentRows().removeSent(current, QStringLiteral("favbooks"),
                                  QStringLiteral("uid = ? AND IFNULL(sync, 0) <> 1"), {current});
            // Read after the deletion: before it, the uploaded rows would still count as
            // unconfirmed and the server's elements for them would be skipped.
            changedMeanwhile =
                VeUploadedRows::unconfirmedBooks(QStringLiteral("favbooks"), current);
            cleared = true;
        }
        if (changedMeanwhile.contains(bkid))
            continue;
        // Set whatever the element held, as a row without 1 here would be uploaded again.
        record.insert(QStringLiteral("sync"), kConfirmed);
        if (VeSqlUtil::updateRow(QStringLiteral("favbooks"), record,
                                 QStringLiteral("uid = ? AND bkid = ?"), {uid, bkid}) != 0)
            ++failed;
    }
    // Skipped elements count in the total but not as failures: of five with one dictionary book
    // and one failed write, this logs 1 and 5.
    if (failed != 0) {
        qWarning().noquote() << "VeFavBook::update errorNum = " << failed
                             << ", total =" << elements.size();
    }
    return failed;
}
