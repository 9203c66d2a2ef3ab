/*
 * Gives each test a small database whose contents it knows down to the ids. open() comes first: it
 * builds the file, sets the user and writes three kbases; after that addBook(), addKrecord() and
 * addMem() add rows through plain SQL on the program's own connection. The ids are computed from
 * small numbers, so rows refer to each other without any lookup. clear() empties the rows between
 * tests and leaves the kbases of open() in place.
 */
#pragma once

// A database built from the schema for the study controller tests: kbases
// with known review and downgrade schemes and ranks, books, krecords and the
// current user's memory rows.

#include "apppref.h"
#include "veclock.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vekbases.h"
#include "vesqlutil.h"
#include "vetestworld.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace LearnFixture {

inline const QString kUser = QStringLiteral("e00000000000000000000001");
// The moment from which addMem() counts review times. Whether a row is due in a test therefore
// depends on the clock standing close to this value.
inline const uint kNow = 1700000000u;

// One tag letter and the number padded to 23 digits make 24 characters, so oid('b', 7) is "b", 22
// zeros and "7". The tag keeps the ids of different tables apart even when the numbers are equal.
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

// Values are bound in the order of the question marks. An error gives a warning and false but does
// not stop the test, so a failed insert shows up first in the log.
inline bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "fixture:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

// The first column of the first row. An error and an empty result both give an invalid value,
// which reads as 0 through toInt().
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

// Downgrade step of level L (1-based index into the list).
inline const QList<int> kDowngrade = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

inline bool open()
{
    // The handlers answer without a user: warnings are dropped and every question gets a no.
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &) {});
    VeDatabase::instance()->setQuestionHandler(
        [](const QString &, const QString &) { return false; });
    // New folders keep the test away from the real data and program folders.
    AppPref::instance()->setFolderOverride(VeTestWorld::instance()->newFolder("data"),
                                           VeTestWorld::instance()->newFolder("program"));
    const QString path = VeTestWorld::instance()->newFolder("db") + QStringLiteral("/study.vdb");
    if (!veBuildFixtureDatabase(path))
        return false;
    AppPref::instance()->setUserId(kUser);
    if (!VeDatabase::instance()->openFile(path))
        return false;

    QStringList steps;
    for (int s : kDowngrade)
        steps << QString::number(s);
    // The review and downgrade lists have fifteen entries each, one per level. Levels 4 to 6 and
    // 10 to 14 belong to no rank, so tests can also meet a level without one.
    const QString settings =
        QStringLiteral("{\"review_schemes\":[[0,300,1800,3600,7200,43200,86400,172800,345600,"
                       "604800,1209600,2419200,4838400,9676800,19353600]],"
                       "\"downgrade_schemes\":[[%1]],"
                       "\"ranks\":[{\"rank\":1,\"name\":\"Learning\",\"levels\":[1,2,3]},"
                       "{\"rank\":3,\"name\":\"Almost\",\"levels\":[7,8,9]},"
                       "{\"rank\":5,\"name\":\"Known\",\"levels\":[15]}]}")
            .arg(steps.join(QLatin1Char(',')));
    // Kbase 3 is of the kind whose krecords are studied in book order.
    for (int k = 1; k <= 3; ++k)
        exec("INSERT INTO kbases (id, _id, name, type, pronounced, settings) "
             "VALUES (?, ?, ?, ?, 1, ?)",
             {k, kbase(k), QStringLiteral("Kbase %1").arg(k), k == 3 ? 3 : 1, settings});
    // The rows were written by SQL, past the kbase list, so it has to start over.
    VeKbases::instance()->reset();
    return true;
}

// Every statistics table is emptied along with the memory rows, since counts left over from one
// test would add to those of the next.
inline void clear()
{
    for (const char *t :
         {"books", "krecords", "mems", "allmemstats", "hourlymemstats", "dailymemstats",
          "weeklymemstats", "monthlymemstats", "allkbasememstats", "hourlykbasememstats",
          "dailykbasememstats", "weeklykbasememstats", "monthlykbasememstats"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// The count is only written down; no krecords are made, so the test adds as many as it needs. The
// kbase number must be one that open() created, 1 to 3.
inline void addBook(int n, int kb, int count)
{
    exec("INSERT INTO books (id, _id, kbid, name, item_count, count, del) "
         "VALUES (?, ?, ?, ?, ?, ?, 0)",
         {n, book(n), kbase(kb), QStringLiteral("Book %1").arg(n), count, count});
    // The kbase list holds only kbases that have books.
    VeKbases::instance()->reset();
}

// The numbers are those given to krecordId(), book() and kbase(), not database ids. A test names
// the first five and leaves the rest at their defaults.
struct Krecord
{
    int id;
    int bookNo;
    int kbNo;
    int ord;
    QString question;
    QString answer = QStringLiteral("answer");
    int qtype = 0;
    // Left empty, it makes addKrecord() write the record's own id, so that the record refers to
    // itself.
    QString refId = QString();
};

inline QString krecordId(int id)
{
    return oid('c', id);
}

inline void addKrecord(const Krecord &k)
{
    const QString id = krecordId(k.id);
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, answer, "
         "notes, notes1, audio, decoration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', 1, 0)",
         {k.id, id, k.refId.isEmpty() ? id : k.refId, book(k.bookNo), k.qtype, kbase(k.kbNo), k.ord,
          k.question, k.answer});
}

// A memory row of the current user; due rows have a next review time in the
// past, the others one far ahead.
inline void addMem(int krecord, int kb, int level, bool due, uint ts)
{
    // The save thread takes its ids from the same counter.
    const int localId = VeSqlUtil::lastId(QStringLiteral("mems"));
    const QString krid = krecordId(krecord);
    // A due row gets 1699990000 as its next review time and any other 1701000000, both far enough
    // from kNow that a few seconds on the clock change nothing.
    exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, memo, krid1, krid2, "
         "krid3, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', '', '', ?, 1)",
         {localId, oid('d', localId), ts, kUser, krid, kbase(kb), level, krid,
          due ? kNow - 10000 : kNow + 1000000});
}

} // namespace LearnFixture
