#pragma once

// A small database of kbases, books, krecords and memory rows for the krecord
// tests, opened as the current user's database.

#include "apppref.h"
#include "tablefixture.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "vetestworld.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace KrecordFixture {

// Object ids of the fixture: a hexadecimal tag and a number, 24 digits.
inline QString oid(char tag, int n)
{
    return QString(QLatin1Char(tag)) + QString::number(n).rightJustified(23, QLatin1Char('0'));
}
inline QString kbase(int n)
{
    return oid('a', n);
}
inline QString book(int n)
{
    return oid('b', n);
}
inline QString krecord(int n)
{
    return oid('c', n);
}
inline QString user(int n)
{
    return oid('e', n);
}

// Statements on this thread's connection, as for the table fixtures.
using TableFixture::exec;
using TableFixture::scalar;

// Switches the signed-in user and keeps the fixture file open: the user change
// would otherwise move the connections to that user's own file.
inline void signIn(const QString &uid, const QString &file)
{
    AppPref::instance()->setUserId(uid);
    QVERIFY(VeDatabase::instance()->openFile(file));
}

// A fresh database file from the program's schema, opened for `uid`.
inline QString freshDatabase(const QString &name, const QString &uid)
{
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &) {});
    VeDatabase::instance()->setQuestionHandler(
        [](const QString &, const QString &) { return false; });
    // The user change looks for the user's own file: keep it inside the world.
    AppPref::instance()->setFolderOverride(VeTestWorld::instance()->newFolder(name + "-data"),
                                           VeTestWorld::instance()->newFolder(name + "-program"));
    const QString path = VeTestWorld::instance()->newFolder(name) + QStringLiteral("/fixture.vdb");
    if (!veBuildFixtureDatabase(path))
        return QString();
    AppPref::instance()->setUserId(uid);
    if (!VeDatabase::instance()->openFile(path))
        return QString();
    return path;
}

inline void addKbase(const QString &id, int type, int pronounced, const QString &langCode,
                     const QString &dictBook = QString())
{
    static int localId = 0;
    exec(QStringLiteral("insert into kbases (id, _id, name, type, pronounced, lang_code, "
                        "dict_bkid) values (?, ?, ?, ?, ?, ?, ?)"),
         {++localId + 1000, id, QStringLiteral("kbase ") + id, type, pronounced, langCode,
          dictBook});
}

inline void addBook(const QString &id, const QString &kbid, int itemCount = 0, int count = 0)
{
    static int localId = 0;
    exec(QStringLiteral("insert into books (id, _id, name, kbid, item_count, count, del) values "
                        "(?, ?, ?, ?, ?, ?, 0)"),
         {++localId + 1000, id, QStringLiteral("book ") + id, kbid, itemCount, count});
}

struct Krecord
{
    int id;
    QString _id;
    QString bkid;
    QString kbid;
    int ord;
    QString question;
    QString refId = QString(); // empty: the krecord is its own reference
    int decoration = 0;
    QString answer = QStringLiteral("answer");
    QString notes1 = QString();
};

inline void addKrecord(const Krecord &k)
{
    exec(QStringLiteral("insert into krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, "
                        "answer, notes, notes1, audio, decoration) values "
                        "(?, ?, ?, ?, 0, ?, ?, ?, ?, 'notes', ?, 1, ?)"),
         {k.id, k._id, k.refId.isEmpty() ? k._id : k.refId, k.bkid, k.kbid, k.ord, k.question,
          k.answer, k.notes1, k.decoration});
}

// A book's krecords numbered from `first`, ord 1, 2, ... and ids first, first+1, ...
inline void addKrecords(const QString &bkid, const QString &kbid, int first, int n)
{
    QSqlDatabase db = VeDatabase::database();
    db.transaction();
    for (int i = 0; i < n; ++i)
        addKrecord({first + i, krecord(first + i), bkid, kbid, i + 1,
                    QStringLiteral("q%1").arg(first + i)});
    db.commit();
}

struct Mem
{
    QString uid;
    QString krid;
    QString kbid;
    int level;
    qint64 nrt;
    qint64 ts = 0;
    int df = 0;
    QString krid1 = QString();
};

inline void addMem(const Mem &m)
{
    static int localId = 0;
    ++localId;
    exec(QStringLiteral("insert into mems (id, _id, ts, uid, krid, kbid, level, krid0, df, memo, "
                        "krid1, krid2, krid3, nrt, sync) values "
                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, 'memo', ?, '', '', ?, 0)"),
         {localId, oid('d', localId), m.ts, m.uid, m.krid, m.kbid, m.level, m.krid, m.df, m.krid1,
          m.nrt});
}

inline void reloadKbases()
{
    VeKbases::instance()->reset();
}

} // namespace KrecordFixture
