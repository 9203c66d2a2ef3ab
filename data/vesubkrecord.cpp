#include "vesubkrecord.h"

#include "vekrecordsenv.h"
#include "vequerycache.h"

#include <QSqlQuery>

std::vector<QString> VeSubKrecord::subKrecords(const QString &krid)
{
    std::vector<QString> ids;
    // Looked up for every saved result: prepared once while the thread keeps
    // a statement cache.
    QSqlQuery query = VeQueryCache::prepare(
        VeKrecordsEnv::db(),
        QStringLiteral("select sub_krid from krecords_krecords where krid = ?"));
    query.addBindValue(krid);
    if (!query.exec())
        return ids;
    while (query.next())
        ids.push_back(query.value(0).toString());
    return ids;
}
