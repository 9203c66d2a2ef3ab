/*
 * Reads a user's gender from userinfos with one bound query; a failed query is logged and gives 0,
 * the same value as a missing row or a NULL gender.
 */
#include "veuserinfos.h"

#include "vedatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

VeUserinfos *VeUserinfos::instance()
{
    static VeUserinfos infos;
    return &infos;
}

int VeUserinfos::genderById(const QString &uid)
{
    const QString sql = QStringLiteral("SELECT gender FROM userinfos WHERE uid = ? LIMIT 1");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(uid);
    if (!query.exec()) {
        qWarning() << "VeUserinfo::genderById:" << sql << "," << query.lastError().text();
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}
