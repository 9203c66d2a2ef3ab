/*
 * Fills the current database with a predictable study history, using one prepared statement per
 * table. The kbase and book go in first, then each round of the loop adds a krecord and the memory
 * row that points to it. The ok flag carries the first failure through to the end, where it
 * decides between rollback and commit.
 */
#include "vestudiedbook.h"

#include "vedatabase.h"

#include <QSqlError>
#include <QSqlQuery>

bool veWriteStudiedBook(const QString &uid, const QString &kbid, const QString &bkid, int rows,
                        qint64 firstDue)
{
    VeDatabase *db = VeDatabase::instance();
    const QSqlDatabase sql = VeDatabase::database();
    if (!db->transaction())
        return false;
    QSqlQuery kbase(sql);
    kbase.prepare(QStringLiteral("INSERT INTO kbases (_id, name) VALUES (?, 'Studied words')"));
    kbase.addBindValue(kbid);
    QSqlQuery book(sql);
    book.prepare(QStringLiteral(
        "INSERT INTO books (_id, name, item_count, kbid) VALUES (?, 'Studied book', ?, ?)"));
    book.addBindValue(bkid);
    book.addBindValue(rows);
    book.addBindValue(kbid);
    bool ok = kbase.exec() && book.exec();
    QSqlQuery krecord(sql);
    krecord.prepare(QStringLiteral("INSERT INTO krecords (_id, ref_id, bkid, kbid, ord, question, "
                                   "answer) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery mem(sql);
    mem.prepare(QStringLiteral("INSERT INTO mems (_id, uid, krid, kbid, level, df, nrt, ts, sync) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 0; ok && i < rows; ++i) {
        // The number is padded to 22 digits, so ids are 24 characters long: row 7 gives "kr", 21
        // zeros and a 7. Ids depend on the row alone, so two calls produce the same ones.
        const QString krid = QStringLiteral("kr%1").arg(i, 22, 10, QLatin1Char('0'));
        for (const QVariant &v : {QVariant(krid), QVariant(krid), QVariant(bkid), QVariant(kbid),
                                  QVariant(i), QVariant(QStringLiteral("word %1").arg(i)),
                                  QVariant(QStringLiteral("meaning %1").arg(i))})
            krecord.addBindValue(v);
        ok = krecord.exec();
        // Values are bound by position and must follow the column list. Row 33, for example, gets
        // level 1, df 5, an nrt two days after firstDue and firstDue itself as ts.
        for (const QVariant &v :
             {QVariant(QStringLiteral("me%1").arg(i, 22, 10, QLatin1Char('0'))), QVariant(uid),
              QVariant(krid), QVariant(kbid), QVariant(i % 16), QVariant(i % 7),
              QVariant(firstDue + qint64(i % 31) * 86400), QVariant(firstDue)})
            mem.addBindValue(v);
        ok = ok && mem.exec();
    }
    if (!ok) {
        qWarning("studied book: %s %s %s %s", qPrintable(kbase.lastError().text()),
                 qPrintable(book.lastError().text()), qPrintable(krecord.lastError().text()),
                 qPrintable(mem.lastError().text()));
        db->rollback();
        return false;
    }
    return db->commit();
}
