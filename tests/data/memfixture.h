#pragma once

// Shared set-up of the memory-record tests: a database made from the schema
// file, opened as the current user's, with one kbase whose review scheme is
// known and a dictionary book.

#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vekbases.h"
#include "vekrecord.h"
#include "vetestworld.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QVariant>

namespace MemFixture {

inline const QString kUser = QStringLiteral("u1");
inline const QString kKbase = QStringLiteral("kb0000000000000000000001");
inline const QString kOtherKbase = QStringLiteral("kb0000000000000000000002");
inline const QString kBook = QStringLiteral("bk0000000000000000000001");
inline const QString kBook2 = QStringLiteral("bk0000000000000000000002");
inline const QString kDictBook = QStringLiteral("bkd000000000000000000001");

// Review intervals of the first scheme: level i waits kScheme[i] seconds.
inline const QList<int> kScheme = {0,       300,     1800,    3600,    1001,
                                   43200,   86400,   172800,  345600,  604800,
                                   1209600, 2419200, 4838400, 9676800, 19353600};

inline QSqlQuery exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        qWarning().noquote() << "fixture:" << sql << query.lastError().text();
    return query;
}

inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// Builds the database at path from the schema and opens it for kUser.
inline bool open(const QString &path)
{
    if (!veBuildFixtureDatabase(path))
        return false;
    AppPref::instance()->setUserId(kUser);
    if (!VeDatabase::instance()->openFile(path))
        return false;

    QString scheme;
    for (int i : kScheme)
        scheme += (scheme.isEmpty() ? "" : ",") + QString::number(i);
    const QString settings = QStringLiteral("{\"review_schemes\":[[%1]]}").arg(scheme);
    exec("INSERT INTO kbases (id, _id, name, type, pronounced, dict_bkid, settings) "
         "VALUES (1, ?, 'Words', 1, 1, ?, ?)",
         {kKbase, kDictBook, settings});
    // A kbase whose finished rank starts at 12 and whose weights differ.
    exec("INSERT INTO kbases (id, _id, name, type, pronounced, new_weight, review_weight, "
         "finish_weight, settings) VALUES (2, ?, 'Phrases', 1, 1, 1, 2, 3, ?)",
         {kOtherKbase, QStringLiteral("{\"ranks\":[{\"rank\":4,\"name\":\"Done\","
                                      "\"levels\":[12,13,14]}]}")});
    exec("INSERT INTO books (id, _id, kbid, name, del) VALUES (1, ?, ?, 'Book 1', 0)",
         {kBook, kKbase});
    exec("INSERT INTO books (id, _id, kbid, name, del) VALUES (2, ?, ?, 'Book 2', 0)",
         {kBook2, kOtherKbase});
    exec("INSERT INTO books (id, _id, kbid, name, del) VALUES (3, ?, ?, 'Dictionary', 0)",
         {kDictBook, kKbase});
    VeKbases::instance()->reset();
    return true;
}

// `mems`, the used books and the statistics tables emptied between cases.
inline void clearMemories()
{
    exec("DELETE FROM mems");
    exec("DELETE FROM usedbooks");
    for (const char *t : {"allmemstats", "hourlymemstats", "dailymemstats", "weeklymemstats",
                          "monthlymemstats", "allkbasememstats", "hourlykbasememstats",
                          "dailykbasememstats", "weeklykbasememstats", "monthlykbasememstats"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// A krecord of book bkid sharing memory key ref.
inline VeKrecord krecord(const QString &id, const QString &ref, const QString &bkid = kBook,
                         const QString &kbid = kKbase)
{
    VeKrecord k;
    k.id = 1;
    k._id = id;
    k.ref_id = ref;
    k.bkid = bkid;
    k.kbid = kbid;
    return k;
}

} // namespace MemFixture
