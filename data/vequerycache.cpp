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
        query.setForwardOnly(true);
        query.prepare(sql);
        return query;
    }
    // A thread works on one connection at a time; when it changes (another
    // database file), the statements of the old one are of no use.
    const QString connection = db.connectionName();
    if (connection != cache->m_connection) {
        cache->m_queries.clear();
        cache->m_connection = connection;
    }
    const QString &key = sql;
    auto it = cache->m_queries.find(key);
    if (it != cache->m_queries.end()) {
        // A lookup left positioned on a row would keep its statement busy.
        it->finish();
        return *it;
    }
    QSqlQuery query(db);
    // Rows are read once, in order: no copy of them is kept.
    query.setForwardOnly(true);
    if (query.prepare(sql))
        cache->m_queries.insert(key, query);
    return query;
}
