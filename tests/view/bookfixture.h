#pragma once

// Books for the book list tests: kbases "A" and "B", books of every type with
// an author, collections whose members are read in pages, favourites and
// used books of user(1).

#include "../data/krecordfixture.h"

#include "vebooks.h"
#include "vebuiltskin.h"

#include <QSqlDatabase>

namespace BookFixture {

using namespace KrecordFixture;

const QString kAuthor = oid('f', 1);

// A book of the lists (apps 1 unless told) by the fixture's author.
inline void addListBook(const QString &id, const QString &kbid, int type, int ord, int apps = 1)
{
    QVERIFY(TableFixture::addBook({id, kbid, type, 0, apps, ord}));
    exec(QStringLiteral("update books set author_id = ? where _id = ?"), {kAuthor, id});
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
    addListBook(book(99), kbase(1), 4, 0, 0);
    reloadKbases();
    VeBooks::clearDictIds();
    return path;
}

// A collection of n members book(first) ... in member order; every
// dictEvery-th member row names the dictionary book instead (0: none).
inline void addCollection(const QString &id, int first, int n, int dictEvery = 0)
{
    addListBook(id, kbase(1), 2, 0);
    QSqlDatabase db = VeDatabase::database();
    db.transaction();
    for (int i = 1; i <= n; ++i) {
        if (dictEvery > 0 && i % dictEvery == 0) {
            TableFixture::addMember(id, book(99), i);
            continue;
        }
        addListBook(book(first + i), kbase(1), 0, i, 0);
        TableFixture::addMember(id, book(first + i), i);
    }
    db.commit();
}

} // namespace BookFixture
