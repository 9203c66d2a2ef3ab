/*
 * Records finished exams and hands them over for upload. New rows wait in the table, dataForSync
 * gathers the unconfirmed ones through m_sent, and removeLocal uses what m_sent remembered to
 * delete them once the server has them. The record lives in the shared instance, so it lasts only
 * as long as the process.
 */
#include "veexams.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

using VeSqlUtilPrivate::nonNull;

VeExams *VeExams::instance()
{
    static VeExams exams;
    return &exams;
}

int VeExams::saveHistory(const QString &kbid, const QString &bkid, int count, int score,
                         unsigned elapsed)
{
    // sync is not in the column list, so the table's default fills it; removeLocal matches only
    // sync = 0, which a NULL would fail.
    const QString sql = QStringLiteral("INSERT INTO exams (id, uid, kbid, bkid, count, score,"
                                       " elapsed, ts) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(VeSqlUtil::lastId(QStringLiteral("exams")));
    query.addBindValue(nonNull(AppPref::instance()->userId()));
    query.addBindValue(nonNull(kbid));
    query.addBindValue(nonNull(bkid));
    query.addBindValue(count);
    query.addBindValue(score);
    query.addBindValue(qlonglong(elapsed));
    query.addBindValue(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
    if (!query.exec()) {
        qWarning().noquote() << "VeExams::saveHistory " << QStringLiteral("\"%1\"").arg(sql)
                             << query.lastError().text();
        return -2;
    }
    return 0;
}

void VeExams::removeLocal()
{
    // The user is read now, while dataForSync got its uid from the caller, so both must mean the
    // same user.
    const QString uid = nonNull(AppPref::instance()->userId());
    QString failed;
    if (!m_sent.removeSent(uid, QStringLiteral("exams"), QStringLiteral("uid = ? AND sync = 0"),
                           {uid}, &failed))
        qWarning().noquote() << "VeExams::removeLocal failed, "
                             << QStringLiteral("\"%1\"").arg(failed);
}

QByteArray VeExams::dataForSync(const QString &uid)
{
    return m_sent.collect(
        nonNull(uid), QStringLiteral("SELECT * FROM exams WHERE uid = ? AND IFNULL(sync, 0) <> 1"),
        {nonNull(uid)});
}
