#include "vequerycache.h"

namespace {
thread_local VeQueryCache *t_active = nullptr;
}

VeQueryCache::VeQueryCache() : m_previous(t_active)
{
    t_active = this;
}

VeQueryCache::~VeQueryCache()
{
    t_active = m_previous;
}

QSqlQuery VeQueryCache::prepare(QSqlDatabase db, const QString &sql)
{
    VeQueryCache *cache = t_active;
    if (!cache) {
        QSqlQuery query(db);
        query.prepare(sql);
        return query;
    }
    const QString key = db.connectionName() + QLatin1Char('\n') + sql;
    auto it = cache->m_queries.find(key);
    if (it != cache->m_queries.end()) {
        // A lookup left positioned on a row would keep its statement busy.
        it->finish();
        return *it;
    }
    QSqlQuery query(db);
    if (query.prepare(sql))
        cache->m_queries.insert(key, query);
    return query;
}
