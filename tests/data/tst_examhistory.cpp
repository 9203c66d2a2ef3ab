/*
 * Runs the same tests over two history tables, exams and estvocabs, and others over the book sets
 * in estvocabbooks. A history row goes from saveHistory to dataForSync, which hands the unsent
 * rows out as JSON, and then to removeLocal, which deletes them once the server has confirmed the
 * upload. Most cases make sure that such a confirmation hits no row saved later, in another
 * database file or by another user. The current user is set through the fixture and the time
 * through VeClock.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veclock.h"
#include "veestvocabbooks.h"
#include "veestvocabs.h"
#include "veexams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");
const QString kKb = QStringLiteral("5a0000000000000000000001");
const QString kKb2 = QStringLiteral("5a0000000000000000000002");
const QString kBook = QStringLiteral("5b0000000000000000000001");
const qint64 kStart = 1700000000;

// The exam and the evaluation history behave alike; each test runs for both.
struct History
{
    QString table;
    // Gives 0 on success and -2 when the insert fails. It takes no user, so the row belongs to the
    // current one.
    std::function<int(int value)> save;
    // Does more than read: it also settles which rows the next removeLocal may delete.
    std::function<QByteArray(const QString &uid)> dataForSync;
    // Is told neither user nor ids, so what it deletes depends on the dataForSync before it.
    std::function<void()> removeLocal;
};

// The value goes to a different argument in each class, the fourth for exams and the second for
// estvocabs. The others are fixed, with 90 as the elapsed time in both, so one expected text fits
// both tables.
History history(const QString &table)
{
    if (table == QLatin1String("exams")) {
        return {
            table,
            [](int value) { return VeExams::instance()->saveHistory(kKb, kBook, 20, value, 90); },
            [](const QString &uid) { return VeExams::instance()->dataForSync(uid); },
            [] { VeExams::instance()->removeLocal(); }};
    }
    return {table,
            [](int value) { return VeEstvocabs::instance()->saveHistory(kKb, value, 4000, 90); },
            [](const QString &uid) { return VeEstvocabs::instance()->dataForSync(uid); },
            [] { VeEstvocabs::instance()->removeLocal(); }};
}

// The column that carries the value given to save.
QString valueColumn(const QString &table)
{
    // Any name but "exams" counts as estvocabs, as in history(), so the two have to be changed
    // together.
    return table == QLatin1String("exams") ? QStringLiteral("score") : QStringLiteral("finish");
}

// The saved values of the user's rows in local id order.
QStringList values(const QString &table, const QString &uid)
{
    // Names of columns and tables cannot be bound as parameters and are put in by arg; the uid is
    // bound.
    return column(QStringLiteral("SELECT %1 FROM %2 WHERE uid = ? ORDER BY id")
                      .arg(valueColumn(table), table),
                  {uid});
}

// An empty upload does not parse and gives an empty list. toInt gives 0 for anything but a number,
// so a value sent as text would fail the comparison.
QStringList sentValues(const QString &table, const QByteArray &json)
{
    QStringList out;
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array())
        out << QString::number(row.toObject().value(valueColumn(table)).toInt());
    return out;
}

// The four book ids are the prefix with 1 to 4 added: "x" gives x1, x2, x3 and x4.
QVariantMap evaluationBooks(const QString &kbid, const QString &prefix, qint64 sec)
{
    return QVariantMap{{QStringLiteral("kbid"), oid(kbid)},
                       {QStringLiteral("book1_id"), oid(prefix + QLatin1Char('1'))},
                       {QStringLiteral("book2_id"), oid(prefix + QLatin1Char('2'))},
                       {QStringLiteral("book3_id"), oid(prefix + QLatin1Char('3'))},
                       {QStringLiteral("book4_id"), oid(prefix + QLatin1Char('4'))},
                       {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), sec}}}};
}

} // namespace

class TestExamHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveHistory_data();
    void saveHistory();
    void removeLocalDeletesOnlyUploadedRows_data();
    void removeLocalDeletesOnlyUploadedRows();
    void confirmationOfAnotherFileOrUserDeletesNothing_data();
    void confirmationOfAnotherFileOrUserDeletesNothing();
    void evaluationBookIds();
    void evaluationBooksUpdate();
};

void TestExamHistory::init()
{
    QVERIFY(openFresh(kUser));
    // Time stands still from here until a test calls advance, so expected times can be exact.
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC));
}

// Qt Test calls this after a failed test too, so the fixed time is not left behind.
void TestExamHistory::cleanup()
{
    VeClock::setFixedTime(QDateTime());
}

// Also called by the other data functions below, so a table added here runs through all the
// history tests.
void TestExamHistory::saveHistory_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("exams") << QStringLiteral("exams");
    QTest::newRow("estvocabs") << QStringLiteral("estvocabs");
}

void TestExamHistory::saveHistory()
{
    QFETCH(QString, table);
    const History h = history(table);
    // Without rows the result is empty and not an empty JSON array, so a caller can see that there
    // is nothing to send.
    QVERIFY(h.dataForSync(kUser).isEmpty());

    QCOMPARE(h.save(70), 0);
    VeClock::advance(5);
    QCOMPARE(h.save(80), 0);
    const QStringList ids = column(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table));
    QCOMPARE(ids.size(), 2);
    // Local ids are counted up by one.
    QCOMPARE(ids.at(1).toInt(), ids.at(0).toInt() + 1);
    // The second row is 5 seconds later, as set by advance, and both have sync 0, not yet
    // uploaded.
    QCOMPARE(column(QStringLiteral("SELECT uid || '/' || kbid || '/' || elapsed || '/' || ts || '/'"
                                   " || sync FROM %1 ORDER BY id")
                        .arg(table)),
             QStringList({QStringLiteral("%1/%2/90/%3/0").arg(kUser, kKb).arg(kStart),
                          QStringLiteral("%1/%2/90/%3/0").arg(kUser, kKb).arg(kStart + 5)}));
    QCOMPARE(sentValues(table, h.dataForSync(kUser)), QStringList({"70", "80"}));
    QVERIFY(h.dataForSync(kOther).isEmpty());

    // Makes the database itself refuse the row, which brings saveHistory to its error path with
    // the table otherwise intact.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1"
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                     .arg(table)));
    QCOMPARE(h.save(90), -2);
}

void TestExamHistory::removeLocalDeletesOnlyUploadedRows_data()
{
    saveHistory_data();
}

void TestExamHistory::removeLocalDeletesOnlyUploadedRows()
{
    QFETCH(QString, table);
    const History h = history(table);
    QCOMPARE(h.save(10), 0);
    // Written directly, because save would give the row to the current user. It is unsent as well,
    // so only its uid keeps it out of the upload and the deletion.
    QVERIFY(exec(QStringLiteral("INSERT INTO %1 (id, uid, %2, sync) VALUES (?, ?, 99, 0)")
                     .arg(table, valueColumn(table)),
                 {nextRowId()++, kOther}));

    // Nothing was uploaded yet: a confirmation deletes nothing.
    h.removeLocal();
    QCOMPARE(values(table, kUser), QStringList{"10"});

    QCOMPARE(sentValues(table, h.dataForSync(kUser)), QStringList{"10"});
    // Saved while the upload is on its way: not confirmed by its reply.
    QCOMPARE(h.save(20), 0);
    // Deletes 10, which was in the upload. Deleting by user alone would lose 20 before it had ever
    // been sent.
    h.removeLocal();
    QCOMPARE(values(table, kUser), QStringList{"20"});
    QCOMPARE(values(table, kOther), QStringList{"99"});

    // The next upload carries the later row; a second confirmation of the
    // same upload deletes nothing further.
    QCOMPARE(sentValues(table, h.dataForSync(kUser)), QStringList{"20"});
    h.removeLocal();
    QCOMPARE(h.save(30), 0);
    // The upload that carried 20 was used up by the first confirmation, so nothing covers 30.
    h.removeLocal();
    QCOMPARE(values(table, kUser), QStringList{"30"});
}

void TestExamHistory::confirmationOfAnotherFileOrUserDeletesNothing_data()
{
    saveHistory_data();
}

void TestExamHistory::confirmationOfAnotherFileOrUserDeletesNothing()
{
    QFETCH(QString, table);
    const History h = history(table);
    QCOMPARE(h.save(10), 0);
    QVERIFY(!h.dataForSync(kUser).isEmpty());

    // The user's next database file hands out the same local ids again.
    QVERIFY(openFresh(kUser));
    // Takes the id that 10 had in the former file. A confirmation that compared ids alone would
    // delete this row, which was never sent.
    QCOMPARE(h.save(20), 0);
    h.removeLocal();
    QCOMPARE(values(table, kUser), QStringList{"20"});

    // An upload read for another user confirms nothing of the current one.
    QVERIFY(!h.dataForSync(kUser).isEmpty());
    // The user changes between upload and reply, so the confirmation meets a current user whose
    // rows were not in it.
    setUser(kOther);
    QCOMPARE(h.save(30), 0);
    h.removeLocal();
    setUser(kUser);
    // Back with the first user the old upload no longer counts, and 20 stays in the table.
    h.removeLocal();
    QCOMPARE(values(table, kUser), QStringList{"20"});
    QCOMPARE(values(table, kOther), QStringList{"30"});
}

void TestExamHistory::evaluationBookIds()
{
    VeEstvocabBooks *books = VeEstvocabBooks::instance();
    QVERIFY(books->estvocabBookIdsByKbaseId(kKb).empty());
    QVERIFY(exec(QStringLiteral("INSERT INTO estvocabbooks (id, kbid, book1_id, book2_id, book3_id,"
                                " book4_id) VALUES (?, ?, 'a', 'b', 'c', NULL)"),
                 {nextRowId()++, kKb}));
    // A NULL column gives an empty text in its place, so the list keeps four entries and the
    // position still tells which book is meant.
    QCOMPARE(toList(books->estvocabBookIdsByKbaseId(kKb)), QStringList({"a", "b", "c", ""}));
    QVERIFY(books->estvocabBookIdsByKbaseId(kKb2).empty());
}

void TestExamHistory::evaluationBooksUpdate()
{
    VeEstvocabBooks *books = VeEstvocabBooks::instance();
    QCOMPARE(books->update(QVariantList()), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM estvocabbooks")).toInt(), 0);

    QCOMPARE(books->update(QVariantList{evaluationBooks(kKb, "x", 100)}), 0);
    // Noted to show later that the row is overwritten in place and not deleted and written anew.
    const int id =
        scalar(QStringLiteral("SELECT id FROM estvocabbooks WHERE kbid = ?"), {kKb}).toInt();
    // A kbase that has a row gets it overwritten; another kbase gets its own.
    QCOMPARE(books->update(
                 QVariantList{evaluationBooks(kKb, "y", 200), evaluationBooks(kKb2, "z", 300)}),
             0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM estvocabbooks")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT id FROM estvocabbooks WHERE kbid = ?"), {kKb}).toInt(),
             id);
    QCOMPARE(toList(books->estvocabBookIdsByKbaseId(kKb)), QStringList({"y1", "y2", "y3", "y4"}));
    // The time comes from "sec" inside the record's ts map, here that of the "z" record.
    QCOMPARE(scalar(QStringLiteral("SELECT max(ts) FROM estvocabbooks")).toInt(), 300);

    // The result is the number of rows that failed: here two of three have
    // a time that is no integer.
    QVariantMap bad = evaluationBooks(kKb, "w", 0);
    bad.insert(QStringLiteral("ts"), QStringLiteral("soon"));
    QVariantMap bad2 = evaluationBooks(kKb2, "v", 0);
    bad2.insert(QStringLiteral("ts"), 1.5);
    // The valid record between the two bad ones is still written: a failed row neither stops the
    // others nor undoes them. The kbase kKb2, whose only record fails, keeps its old books.
    QCOMPARE(books->update(QVariantList{bad, evaluationBooks(kKb, "u", 400), bad2}), 2);
    QCOMPARE(toList(books->estvocabBookIdsByKbaseId(kKb)), QStringList({"u1", "u2", "u3", "u4"}));
    QCOMPARE(toList(books->estvocabBookIdsByKbaseId(kKb2)), QStringList({"z1", "z2", "z3", "z4"}));
}

VE_TEST_MAIN(TestExamHistory)
#include "tst_examhistory.moc"
