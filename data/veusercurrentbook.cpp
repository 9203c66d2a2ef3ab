/*
 * Keeps one current_books row per user and edition and moves it between this database and the
 * server. A local choice is stored with sync 0; dataForSync collects it for upload and notes it in
 * sentRows; update then takes the server's answer, but gives way to an unconfirmed row that was
 * not part of that upload. So dataForSync has to run before the update that answers it. An
 * accepted record is stored with sync 1 and may switch the current book in AppPref.
 */
#include "veusercurrentbook.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"
#include "veuploadedrows.h"

#include <QDebug>
#include <QSqlQuery>

using VeSqlUtilPrivate::nonNull;

namespace {

// Bound by position: uid first, then veid, in every statement built from this text.
const QString kMatch = QStringLiteral("uid = ? AND veid = ?");

// The row of the last upload.
VeUploadedRows &sentRows()
{
    static VeUploadedRows rows;
    return rows;
}

// update hands isSent a map of these same columns plus id, so a column added here has to be read
// there too.
const QStringList kChangeColumns{QStringLiteral("bkid"), QStringLiteral("ts"),
                                 QStringLiteral("sync"), QStringLiteral("veid")};

} // namespace

VeUserCurrentBook *VeUserCurrentBook::instance()
{
    static VeUserCurrentBook currentBook;
    return &currentBook;
}

QString VeUserCurrentBook::editionKey()
{
    return VeSqlUtil::id2MongoId(AppPref::instance()->clientId(), QStringLiteral("velmora"),
                                 QStringLiteral("ve_id"));
}

void VeUserCurrentBook::setCurrentBook(const QString &uid, const QString &bkid)
{
    if (uid == AppPref::visitorId())
        return;
    // A null QString is bound as SQL NULL, and veid = NULL matches no row, so an edition without a
    // key must not reach the query as null.
    const QString veid = nonNull(editionKey());

    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT bkid FROM current_books WHERE ") + kMatch +
                  QStringLiteral(" LIMIT 1"));
    query.addBindValue(nonNull(uid));
    query.addBindValue(veid);
    // Choosing the same book again leaves the row alone, so a confirmed row keeps its sync 1 and
    // its ts. A failed lookup goes on to the write.
    if (query.exec() && query.next() && query.value(0).toString() == bkid)
        return;
    query.finish();

    const QMap<QString, QVariant> record{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("bkid"), bkid},
        {QStringLiteral("veid"), veid},
        {QStringLiteral("ts"), VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch()},
        {QStringLiteral("sync"), 0},
    };
    VeSqlUtil::updateRow(QStringLiteral("current_books"), record, kMatch, {nonNull(uid), veid});
}

int VeUserCurrentBook::update(QMap<QString, QVariant> &record)
{
    const QString uid = nonNull(VeSqlUtil::mongoId(record.value(QStringLiteral("uid"))));
    const QString veid = nonNull(VeSqlUtil::mongoId(record.value(QStringLiteral("veid"))));
    const QString bkid = nonNull(VeSqlUtil::mongoId(record.value(QStringLiteral("bkid"))));

    AppPref *pref = AppPref::instance();
    // The reply belongs to the user who synchronised; another user's record
    // must neither land in this database nor switch this user's book.
    if (uid != pref->userId()) {
        qWarning().noquote() << "VeUserCurrentBook::update: ignored a record of another user"
                             << uid;
        return -1;
    }

    // A book chosen while the exchange was on its way is newer than the
    // server's answer: it stays current and goes up with the next sync.
    QSqlQuery local(VeDatabase::database());
    local.prepare(QStringLiteral("SELECT id, bkid, ts, sync, veid FROM current_books WHERE ") +
                  kMatch + QStringLiteral(" LIMIT 1"));
    local.addBindValue(uid);
    local.addBindValue(veid);
    // A NULL sync reads as 0 and counts as unconfirmed, as IFNULL makes it in dataForSync. Without
    // a row, or when the lookup fails, the server's record is written.
    if (local.exec() && local.next() && local.value(3).toInt() != 1) {
        const QVariantMap row{{QStringLiteral("id"), local.value(0)},
                              {QStringLiteral("bkid"), local.value(1)},
                              {QStringLiteral("ts"), local.value(2)},
                              {QStringLiteral("sync"), local.value(3)},
                              {QStringLiteral("veid"), local.value(4)}};
        // Example: book A is uploaded and B is chosen before the reply. The row now holds B with
        // sync 0 and is not the one sent, so B stays.
        if (!sentRows().isSent(uid, row)) {
            qWarning().noquote()
                << "VeUserCurrentBook::update: kept the book chosen during the sync";
            return 0;
        }
    }
    local.finish();
    sentRows().forget();

    // The row is written under the same keys it is looked up by.
    record.insert(QStringLiteral("uid"), uid);
    record.insert(QStringLiteral("veid"), veid);
    record.insert(QStringLiteral("bkid"), bkid);
    record.insert(QStringLiteral("sync"), 1);
    const QString current = pref->currentBookId();

    const int result =
        VeSqlUtil::updateRow(QStringLiteral("current_books"), record, kMatch, {uid, veid});
    // The preference follows only a successful write, so a failed one does not switch the book.
    if (result == 0 && bkid != current)
        pref->setCurrentBookId(bkid);
    return result;
}

QByteArray VeUserCurrentBook::dataForSync(const QString &uid)
{
    // NULL <> 1 is not true in SQL; without IFNULL a row with no sync value would never be
    // uploaded.
    return sentRows().collect(nonNull(uid),
                              QStringLiteral("SELECT * FROM current_books WHERE ") + kMatch +
                                  QStringLiteral(" AND IFNULL(sync, 0) <> 1"),
                              {nonNull(uid), nonNull(editionKey())}, kChangeColumns);
}
