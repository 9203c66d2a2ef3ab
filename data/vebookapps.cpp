/*
 * Stores the book-app catalogue and answers which apps a folder holds and which books an app
 * covers. An update empties the three tables, splits each app record into its book links, child
 * links and own row, and then drops the cached links. Related books are served from a map shared
 * between threads under m_mutex and filled on the first request; the children of a folder are read
 * from the database each time. The mutex is held only to copy, swap or clear members, not while a
 * query runs.
 */
#include "vebookapps.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesqlutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

VeBookapps *VeBookapps::instance()
{
    static VeBookapps apps;
    return &apps;
}

// A failed delete does not stop the others; it only turns the result to false. The related-books
// cache is left alone here, so a caller other than update() has to drop it itself.
bool VeBookapps::removeLocal()
{
    bool ok = true;
    for (const char *sql : {"delete from bookapps", "delete from bookapp_books",
                            "delete from bookapp_folders_bookapps"}) {
        QSqlQuery query(VeDatabase::database());
        if (!query.exec(QLatin1String(sql))) {
            qDebug() << "VeBookapps::removeLocal:" << query.lastError().text() << sql;
            ok = false;
        }
    }
    return ok;
}

bool VeBookapps::update(QList<QVariant> &apps)
{
    bool ok = removeLocal();
    const int clientId = AppPref::instance()->clientId();
    for (const QVariant &value : qAsConst(apps)) {
        // toMap() gives a copy, so taking "books" and "children" out of it leaves the caller's
        // list untouched. Both must go before the row is written, because what remains in the map
        // is handed over as the columns of "bookapps".
        QMap<QString, QVariant> app = value.toMap();
        const QVariant id = app.value(QStringLiteral("_id"));
        const QVariant ts = app.value(QStringLiteral("ts"));
        const QVariantList books = app.take(QStringLiteral("books")).toList();
        for (int j = 0; j < books.size(); ++j) {
            ok &= VeSqlUtil::insertRow(QStringLiteral("bookapp_books"),
                                       {{QStringLiteral("bookapp_id"), id},
                                        {QStringLiteral("bkid"), books.at(j)},
                                        {QStringLiteral("ord"), j},
                                        {QStringLiteral("ts"), ts}}) == 0;
        }
        const QVariantList children = app.take(QStringLiteral("children")).toList();
        for (int k = 0; k < children.size(); ++k) {
            ok &= VeSqlUtil::insertRow(QStringLiteral("bookapp_folders_bookapps"),
                                       {{QStringLiteral("folder_id"), id},
                                        {QStringLiteral("bookapp_id"), children.at(k)},
                                        {QStringLiteral("ord"), k + 1},
                                        {QStringLiteral("ts"), ts}}) == 0;
        }
        app.remove(QStringLiteral("__myid"));
        app.insert(QStringLiteral("ve_id"), clientId);
        ok &= VeSqlUtil::updateRow(QStringLiteral("bookapps"), app) == 0;
    }
    // Readers on the GUI thread must not keep the links of the old catalogue.
    dropCache();
    return ok;
}

void VeBookapps::dropCache()
{
    QMutexLocker lock(&m_mutex);
    m_related.clear();
    m_loaded = false;
}

void VeBookapps::setAppsChangedHook(AppsChangedHook hook)
{
    QMutexLocker lock(&m_mutex);
    m_hook = std::move(hook);
}

// The lock covers just the copy of the hook, so setAppsChangedHook() may replace it on another
// thread meanwhile. Without a hook or an application object only the cache is dropped.
void VeBookapps::updateApp()
{
    dropCache();
    AppsChangedHook hook;
    {
        QMutexLocker lock(&m_mutex);
        hook = m_hook;
    }
    if (hook && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), hook, Qt::QueuedConnection);
}

// A failed query gives the same empty list as a folder without children. The values are read by
// column position, so a change of the SELECT list must be matched below; ord serves the sorting
// only.
QVector<QMap<QString, QVariant>> VeBookapps::getApps(const QString &parentId)
{
    QVector<QMap<QString, QVariant>> apps;
    QSqlQuery query(VeDatabase::database());
    const QString sql = QStringLiteral(
        "SELECT bookapps._id, bookapps.name, bookapps.type, bookapps.session_items,"
        " bookapps.shortcut, bookapp_folders_bookapps.ord FROM bookapp_folders_bookapps"
        " LEFT JOIN bookapps ON bookapp_folders_bookapps.bookapp_id = bookapps._id"
        " WHERE bookapp_folders_bookapps.folder_id = ? ORDER BY bookapp_folders_bookapps.ord ASC");
    query.prepare(sql);
    query.addBindValue(parentId);
    if (!query.exec()) {
        qDebug() << query.lastError().text() << sql;
        return apps;
    }
    while (query.next()) {
        apps.append({{QStringLiteral("id"), query.value(0).toString()},
                     {QStringLiteral("name"), query.value(1).toString()},
                     {QStringLiteral("type"), query.value(2).toInt()},
                     {QStringLiteral("session_count"), query.value(3).toInt()},
                     {QStringLiteral("shortcut"), query.value(4).toInt()}});
    }
    return apps;
}

void VeBookapps::reloadAllRelatedBooks()
{
    QMap<QString, QVector<QString>> related;
    QSqlQuery query(VeDatabase::database());
    const QString sql =
        QStringLiteral("SELECT bookapp_books.bookapp_id, bookapp_books.bkid FROM bookapp_books"
                       " INNER JOIN books ON bookapp_books.bkid = books._id"
                       " ORDER BY bookapp_books.bookapp_id, bookapp_books.ord ASC");
    if (!query.exec(sql)) {
        qDebug() << "VeBookapps::reloadAllRelatedBooks:" << query.lastError().text() << sql;
    } else {
        while (query.next())
            related[query.value(0).toString()].append(query.value(1).toString());
    }
    QMutexLocker lock(&m_mutex);
    // The new map is built without the lock, so readers wait only for this swap. The old content
    // is freed after the lock is released, as the local map outlives it.
    m_related.swap(related);
    // An empty result counts as loaded too.
    m_loaded = true;
}

// The first lock must end before the reload, which takes the same non-recursive mutex and would
// otherwise block for ever. An unknown app gives an empty list.
QVector<QString> VeBookapps::getRelatedBooks(const QString &appId)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_loaded)
            return m_related.value(appId);
    }
    reloadAllRelatedBooks();
    QMutexLocker lock(&m_mutex);
    return m_related.value(appId);
}
