#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Prepared statements that one thread reuses while a cache object lives (the
// save thread keeps one for a study page): preparing the same two dozen
// statements for each of a hundred results costs more than running them.
//
// A cache belongs to the thread that made it and must be destroyed there,
// before the thread's connection closes. Without an active cache, prepare()
// simply prepares a new query.
class VeQueryCache
{
public:
    VeQueryCache();
    ~VeQueryCache();
    VeQueryCache(const VeQueryCache &) = delete;
    VeQueryCache &operator=(const VeQueryCache &) = delete;

    // A query prepared with sql on db, ready for its values to be bound.
    // A failed preparation is not kept; exec() then reports the error.
    static QSqlQuery prepare(QSqlDatabase db, const QString &sql);

private:
    QString m_connection;
    QHash<QString, QSqlQuery> m_queries;
    VeQueryCache *m_previous = nullptr;
};
