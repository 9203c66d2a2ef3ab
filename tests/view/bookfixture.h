#pragma once

// Books for the book list tests: kbases "A" and "B", books of every type with
// an author, collections whose members are read in pages, favourites and
// used books of user(1).

#include "../data/krecordfixture.h"

#include "vebuiltskin.h"
#include "vebooks.h"

#include <QSqlDatabase>

namespace BookFixture {

using namespace KrecordFixture;

const QString kAuthor = oid('f', 1);

struct Book
{
    QString id;
    QString kbid;
    int type = 0;
    int ord = 0;
    int itemCount = 0;
    int count = 0;
    int apps = 1;
};

inline void addBookRow(const Book &b)
{
    static int localId = 50000;
    exec(QStringLiteral("insert into books (id, _id, name, full_name, kbid, type, ord, item_count, "
                        "count, apps, author_id, del) values (?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, 0)"),
         {++localId, b.id, QStringLiteral("name of ") + b.id, b.kbid, b.type, b.ord, b.itemCount,
          b.count, b.apps, kAuthor});
}

inline void addMemberRow(const QString &collection, const QString &member, int ord)
{
    static int localId = 0;
    exec(QStringLiteral("insert into books_collections (id, collection_id, bkid, ord) "
                        "values (?, ?, ?, ?)"),
         {++localId, collection, member, ord});
}

inline void addFavourite(const QString &uid, const QString &bkid, const QString &kbid)
{
    static int localId = 0;
    exec(QStringLiteral("insert into favbooks (id, uid, bkid, kbid, sync) values (?, ?, ?, ?, 0)"),
         {++localId, uid, bkid, kbid});
}

inline void addUsed(const QString &uid, const QString &bkid, const QString &kbid, int ts)
{
    static int localId = 0;
    exec(QStringLiteral("insert into usedbooks (id, uid, bkid, kbid, ts) values (?, ?, ?, ?, ?)"),
         {++localId, uid, bkid, kbid, ts});
}

// A fresh database as user(1)'s with kbases A (its dictionary book(99)) and
// B and the author "nick".
inline QString open(const QString &name)
{
    const QString path = freshDatabase(name, user(1));
    if (path.isEmpty())
        return path;
    addKbase(kbase(1), 1, 1, QStringLiteral("en"), book(99));
    addKbase(kbase(2), 1, 1, QStringLiteral("en"));
    exec(QStringLiteral("update kbases set name = 'A' where _id = ?"), {kbase(1)});
    exec(QStringLiteral("update kbases set name = 'B' where _id = ?"), {kbase(2)});
    exec(QStringLiteral("insert into authors (id, _id, nick) values (1, ?, 'nick')"), {kAuthor});
    addBookRow({book(99), kbase(1), 4, 0, 0, 0, 0});
    reloadKbases();
    VeBooks::clearDictIds();
    return path;
}

// A collection of n members book(first) ... in member order; every
// dictEvery-th member row names the dictionary book instead (0: none).
inline void addCollection(const QString &id, int first, int n, int dictEvery = 0)
{
    addBookRow({id, kbase(1), 2});
    QSqlDatabase db = VeDatabase::database();
    db.transaction();
    for (int i = 1; i <= n; ++i) {
        if (dictEvery > 0 && i % dictEvery == 0) {
            addMemberRow(id, book(99), i);
            continue;
        }
        addBookRow({book(first + i), kbase(1), 0, i, 0, 0, 0});
        addMemberRow(id, book(first + i), i);
    }
    db.commit();
}


} // namespace BookFixture
