#include "vesubkrecord.h"

#include "vekrecordsenv.h"

#include <QSqlQuery>

std::vector<QString> VeSubKrecord::subKrecords(const QString &krid)
{
    std::vector<QString> ids;
    QSqlQuery query(VeKrecordsEnv::db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select sub_krid from krecords_krecords where krid = ?"));
    query.addBindValue(krid);
    if (!query.exec())
        return ids;
    while (query.next())
        ids.push_back(query.value(0).toString());
    return ids;
}
