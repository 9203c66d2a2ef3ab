#pragma once

// A fresh database built from the schema for each fixture, opened as the
// current file of VeDatabase, and small helpers to fill it.

#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vetestworld.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace TableFixture {

// Fixture rows take ids far above those the program hands out.
inline int &nextRowId()
{
    static int id = 100000;
    return id;
}

// Sets the current user without reopening anything.
inline void setUser(const QString &uid)
{
    AppPref *pref = AppPref::instance();
    const bool blocked = pref->blockSignals(true);
    pref->setUserId(uid);
    pref->blockSignals(blocked);
}

// Builds a new database file from the schema and makes it the current file.
inline bool openFresh(const QString &uid)
{
    static int serial = 0;
    VeDatabase *db = VeDatabase::instance();
    db->setWarningHandler([](const QString &, const QString &) {});
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
    setUser(uid);

    const QString path = VeTestWorld::instance()->newFolder(QStringLiteral("db%1").arg(++serial)) +
                         QStringLiteral("/fixture.vdb");
    // Building the schema costs one disk sync per statement: build it once
    // per test program and copy the file for every fixture.
    static const QString schemaCopy = [] {
        const QString file = VeTestWorld::instance()->newFolder(QStringLiteral("schema")) +
                             QStringLiteral("/schema.vdb");
        return veBuildFixtureDatabase(file) ? file : QString();
    }();
    const bool built = !schemaCopy.isEmpty() && QFile::copy(schemaCopy, path);
    return built && db->openFile(path);
}

// An object id in the form the server sends it.
inline QVariantMap oid(const QString &id)
{
    return QVariantMap{{QStringLiteral("$id"), id}};
}

inline QStringList toList(const std::vector<QString> &ids)
{
    return QStringList(ids.begin(), ids.end());
}

// Runs one statement with bound values on this thread's connection.
inline bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning("fixture: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// The first column of the first row, or an invalid value.
inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// Every row's first column as text, in the statement's order.
inline QStringList column(const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (query.exec()) {
        while (query.next())
            out << query.value(0).toString();
    }
    return out;
}

inline bool addKbase(const QString &id, int type, int pronounced,
                     const QString &settings = QString(), const QString &dictBook = QString())
{
    return exec(
        QStringLiteral("INSERT INTO kbases (id, _id, name, type, pronounced, settings, dict_bkid)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {nextRowId()++, id, QStringLiteral("kbase ") + id, type, pronounced, settings, dictBook});
}

struct Book
{
    QString id;
    QString kbid;
    int type = 0;
    int del = 0;
    int apps = 1;
    int ord = 0;
    int onServer = 0;
    int extra = 0;
};

inline bool addBook(const Book &b)
{
    return exec(
        QStringLiteral(
            "INSERT INTO books (id, _id, name, kbid, type, del, apps, ord, on_server, extra)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {nextRowId()++, b.id, QStringLiteral("book ") + b.id, b.kbid, b.type, b.del, b.apps, b.ord,
         b.onServer, b.extra});
}

inline bool addMember(const QString &collection, const QString &member, int ord)
{
    return exec(
        QStringLiteral(
            "INSERT INTO books_collections (id, collection_id, bkid, ord) VALUES (?, ?, ?, ?)"),
        {nextRowId()++, collection, member, ord});
}

} // namespace TableFixture
