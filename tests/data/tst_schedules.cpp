/*
 * Exercises the stored schedules: update() takes a list and replaces the user's rows, and
 * scheduleList() and scheduleByKbase() read them back. Each test begins with init() opening the
 * database for kUser, so the expected lists hold just what the test put in. Raw SQL adds what the
 * tests cannot get through update(): another user's row, and a trigger that makes an insert fail
 * part-way.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veschedules.h"

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");

QVariantMap schedule(const QString &kbid, const QString &bkid, int count, double time)
{
    return QVariantMap{{QStringLiteral("kbid"), QVariantMap{{QStringLiteral("$id"), kbid}}},
                       {QStringLiteral("bkid"), bkid},
                       {QStringLiteral("count"), count},
                       {QStringLiteral("time"), time}};
}

// Makes the database refuse schedules of one kbase.
bool refuseKbase(const QString &kbid)
{
    // SQLite allows no bound parameters inside a trigger, so the id is put into the SQL text.
    // ABORT undoes the failing INSERT alone and leaves an open transaction open, so undoing the
    // earlier statements is up to update().
    return exec(
        QStringLiteral("CREATE TRIGGER refuse_plan BEFORE INSERT ON schedules WHEN NEW.kbid = '%1'"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(kbid));
}

// Keeps the order scheduleList() gives. A time of 0.5 prints as "0.5", a time of 1 as "1".
QStringList listed()
{
    QStringList out;
    for (const VeSchedule &s : VeSchedules::instance()->scheduleList())
        out << QStringLiteral("%1/%2/%3/%4").arg(s.kbid, s.bkid).arg(s.count).arg(s.time);
    return out;
}

} // namespace

class TestSchedules : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void listsPositivePlansOfTheUser();
    void updateReplacesTheSet();
    void emptyListDeletesAll();
    void failedInsertKeepsTheOldSet();
    void failedInsertInsideOuterTransaction();
    void scheduleByKbase();
};

void TestSchedules::init()
{
    QVERIFY(openFresh(kUser));
}

void TestSchedules::listsPositivePlansOfTheUser()
{
    // Either value above zero is enough: k2 is listed for its time, k3 for its count, and k1 has
    // neither.
    QCOMPARE(VeSchedules::instance()->update(QVariantList{schedule("k1", "b1", 0, 0),
                                                          schedule("k2", "b2", 0, 0.5),
                                                          schedule("k3", "b3", 10, 0)}),
             0);
    QVERIFY(
        exec(QStringLiteral("INSERT INTO schedules (id, uid, kbid, count) VALUES (?, ?, 'k9', 5)"),
             {nextRowId()++, kOther}));
    // Three rows, not two: k1 is stored as well and is left out on reading.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM schedules WHERE uid = ?"), {kUser}).toInt(), 3);
    QCOMPARE(listed(), QStringList({"k2/b2/0/0.5", "k3/b3/10/0"}));
}

void TestSchedules::updateReplacesTheSet()
{
    const QVariantList plans{schedule("k1", "b1", 5, 1), schedule("k2", "b2", 6, 2)};
    QCOMPARE(VeSchedules::instance()->update(plans), 0);
    const QStringList firstIds = column(QStringLiteral("SELECT id FROM schedules ORDER BY id"));
    QCOMPARE(VeSchedules::instance()->update(plans), 0);
    const QStringList secondIds = column(QStringLiteral("SELECT id FROM schedules ORDER BY id"));
    QCOMPARE(secondIds.size(), 2);
    // The new ids lie above the old ones: the rows are deleted and inserted again, not changed in
    // place.
    QVERIFY(secondIds.first().toInt() > firstIds.last().toInt());
    QCOMPARE(listed(), QStringList({"k1/b1/5/1", "k2/b2/6/2"}));
}

void TestSchedules::emptyListDeletesAll()
{
    QCOMPARE(VeSchedules::instance()->update(QVariantList{schedule("k1", "b1", 5, 1)}), 0);
    QVERIFY(
        exec(QStringLiteral("INSERT INTO schedules (id, uid, kbid, count) VALUES (?, ?, 'k9', 5)"),
             {nextRowId()++, kOther}));
    // An empty list is a full answer and clears the user's rows. The one row left is kOther's.
    QCOMPARE(VeSchedules::instance()->update(QVariantList()), 0);
    QVERIFY(listed().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM schedules")).toInt(), 1);
}

void TestSchedules::failedInsertKeepsTheOldSet()
{
    QCOMPARE(VeSchedules::instance()->update(QVariantList{schedule("k1", "b1", 5, 1)}), 0);
    // The second plan is refused by the database after the old rows were deleted.
    QVERIFY(refuseKbase(QStringLiteral("boom")));
    // k2 comes before "boom" in the list, so getting k1 alone back takes undoing both the delete
    // and the first insert.
    QVERIFY(VeSchedules::instance()->update(
                QVariantList{schedule("k2", "b2", 7, 1), schedule("boom", "b3", 1, 1)}) < 0);
    QCOMPARE(listed(), QStringList({"k1/b1/5/1"}));
}

void TestSchedules::failedInsertInsideOuterTransaction()
{
    QCOMPARE(VeSchedules::instance()->update(QVariantList{schedule("k1", "b1", 5, 1)}), 0);
    // SQLite transactions do not nest: with one already open, update() must undo its own work and
    // leave the outer one usable.
    QVERIFY(VeDatabase::instance()->transaction());
    QVERIFY(
        exec(QStringLiteral("INSERT INTO schedules (id, uid, kbid, count) VALUES (?, ?, 'k9', 5)"),
             {nextRowId()++, kOther}));
    QVERIFY(refuseKbase(QStringLiteral("boom")));
    QVERIFY(VeSchedules::instance()->update(
                QVariantList{schedule("k2", "b2", 7, 1), schedule("boom", "b3", 1, 1)}) < 0);
    // The caller's own work in the transaction survives and commits.
    QVERIFY(VeDatabase::instance()->commit());
    QCOMPARE(listed(), QStringList({"k1/b1/5/1"}));
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM schedules WHERE uid = ?"), {kOther}).toInt(),
        1);
}

void TestSchedules::scheduleByKbase()
{
    // b1 is passed over because its count and time are both zero; of the two left, the first in
    // the list wins.
    QCOMPARE(VeSchedules::instance()->update(QVariantList{schedule("k1", "b1", 0, 0),
                                                          schedule("k1", "b2", 3, 0),
                                                          schedule("k1", "b3", 4, 0)}),
             0);
    const VeSchedule first = VeSchedules::instance()->scheduleByKbase(QStringLiteral("k1"));
    QCOMPARE(first.bkid, QStringLiteral("b2"));
    // An unknown kbase gives a blank schedule, so an empty kbid is the sign of no match.
    const VeSchedule none = VeSchedules::instance()->scheduleByKbase(QStringLiteral("k7"));
    QVERIFY(none.kbid.isEmpty());
    QCOMPARE(none.count, 0);
    QCOMPARE(none.time, 0.0);
}

VE_TEST_MAIN(TestSchedules)
#include "tst_schedules.moc"
