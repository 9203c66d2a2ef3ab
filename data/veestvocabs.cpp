/*
 * Stores evaluation results and feeds them to the server. saveHistory inserts a row, dataForSync
 * collects the unconfirmed ones and records them in m_sent, and removeLocal later deletes through
 * that same record. So removeLocal belongs after the upload made from dataForSync has been
 * confirmed.
 */
#include "veestvocabs.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

using VeSqlUtilPrivate::nonNull;

VeEstvocabs *VeEstvocabs::instance()
{
    static VeEstvocabs estvocabs;
    return &estvocabs;
}

int VeEstvocabs::saveHistory(const QString &kbid, int finish, int quantity, unsigned elapsed)
{
    const QString sql = QStringLiteral("INSERT INTO estvocabs (id, uid, kbid, finish, quantity,"
                                       " elapsed, sync, ts) VALUES (?, ?, ?, ?, ?, ?, 0, ?)");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(VeSqlUtil::lastId(QStringLiteral("estvocabs")));
    query.addBindValue(nonNull(AppPref::instance()->userId()));
    query.addBindValue(nonNull(kbid));
    query.addBindValue(finish);
    query.addBindValue(quantity);
    // Widened to a signed 64-bit value, which holds the whole unsigned range: 4294967295 stays
    // positive.
    query.addBindValue(qlonglong(elapsed));
    query.addBindValue(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
    if (!query.exec()) {
        qWarning().noquote() << "VeEstvocabs::saveHistory " << QStringLiteral("\"%1\"").arg(sql)
                             << query.lastError().text();
        return -2;
    }
    return 0;
}

void VeEstvocabs::removeLocal()
{
    const QString uid = nonNull(AppPref::instance()->userId());
    m_sent.removeSent(uid, QStringLiteral("estvocabs"), QStringLiteral("uid = ? AND sync = 0"),
                      {uid});
}

QByteArray VeEstvocabs::dataForSync(const QString &uid)
{
    // A NULL sync counts as 0 here, so only rows with sync 1 are left out.
    return m_sent.collect(
        nonNull(uid),
        QStringLiteral("SELECT * FROM estvocabs WHERE uid = ? AND IFNULL(sync, 0) <> 1"),
        {nonNull(uid)});
}
