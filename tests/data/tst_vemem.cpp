/*
 * Checks how one study result becomes a memory row: the next review time, the difficulty, the
 * level, the last three krecords studied and the statistics. Most tests put a row into mems with
 * insertRow(), pass a result through save() or mark(), and read the row back with readRow(). The
 * clock stands at kNow, so expected times are exact apart from a random spread of -20 to +19
 * percent, which is either seeded or checked as a range. Tests that move the clock, change the
 * time difference or break the schema undo this themselves, because init() only clears the
 * memories.
 */
#include "memfixture.h"
#include "vemem.h"
#include "vetestmain.h"

#include "veclock.h"
#include "verandom.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace MemFixture;

namespace {

// Fixed "now" of every case (server-adjusted UTC; the time difference is 0).
const uint kNow = 1700000000u;

// Seeds the random source so that the next spread drawn is s percent.
void seedSpread(int s)
{
    // Tries seeds until the first draw gives the wanted percentage. The call and its bounds have
    // to match the draw made by nextReviewTime, or the seeded value would not be the spread it
    // uses.
    for (quint32 seed = 1; seed < 1000000; ++seed) {
        VeRandom::seed(seed);
        if (VeRandom::bounded(0, 40) - 20 == s) {
            // The probe above used up the first draw, so the same seed is set again to make that
            // draw the next one.
            VeRandom::seed(seed);
            return;
        }
    }
    QFAIL("no seed found");
}

// One row of mems as the tests compare it. When no row was found, exists stays false and sync
// stays -1, a value that none of the rows written here has.
struct Row
{
    bool exists = false;
    int level = 0;
    int df = 0;
    uint ts = 0;
    uint nrt = 0;
    QString krid0, krid1, krid2, krid3;
    int sync = -1;
};

// Looks the row up by user and memory key. The key is what save() chose, which is not necessarily
// the krecord's own _id.
Row readRow(const QString &key)
{
    Row row;
    QSqlQuery q = exec("SELECT level, df, ts, nrt, krid0, krid1, krid2, krid3, sync FROM mems "
                       "WHERE uid=? AND krid=?",
                       {kUser, key});
    if (q.next()) {
        row.exists = true;
        row.level = q.value(0).toInt();
        row.df = q.value(1).toInt();
        row.ts = q.value(2).toUInt();
        row.nrt = q.value(3).toUInt();
        row.krid0 = q.value(4).toString();
        row.krid1 = q.value(5).toString();
        row.krid2 = q.value(6).toString();
        row.krid3 = q.value(7).toString();
        row.sync = q.value(8).toInt();
    }
    return row;
}

// Puts in a row that counts as already synchronised (sync 1), so a later sync of 0 proves that the
// code under test wrote it. krid0 is set to the key itself.
void insertRow(const QString &key, int level, int df, uint ts, uint nrt, int sync = 1,
               const QString &krid1 = QString(), const QString &krid2 = QString(),
               const QString &krid3 = QString(), const QString &kbid = kKbase)
{
    // Counts on through the whole run, so ids do not repeat between cases. The first row gets id
    // 1001 and the _id 000000000000000000001001; braces evaluate left to right, so both use the
    // raised value.
    static int nextId = 1000;
    exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, memo, krid1, krid2, "
         "krid3, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)",
         {++nextId, QStringLiteral("%1").arg(nextId, 24, 10, QLatin1Char('0')), ts, kUser, key,
          kbid, level, key, df, krid1, krid2, krid3, nrt, sync});
}

// Adds up one overall and one per-kbase table as a sign that statistics were written. Zero means
// neither table has a row.
int statRows()
{
    return scalar("SELECT count(*) FROM allmemstats").toInt() +
           scalar("SELECT count(*) FROM dailykbasememstats").toInt();
}

} // namespace

class TestVeMem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/mems.vdb"));
        // With the time fixed, values derived from "now" can be compared exactly however long the
        // run takes.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init() { clearMemories(); }

    void defaultItem()
    {
        const MEMORIZE_ITEM item;
        QCOMPARE(item.reshowTime, 0);
        QCOMPARE(item.failCount, 0);
        QCOMPARE(item.repassCount, 0);
        QCOMPARE(item.seconds, 0);
        QCOMPARE(item.prevLevel, 0);
        // -2 stands for "no new level": save() then keeps the stored level, as the row "skipped
        // after failure keeps level" shows.
        QCOMPARE(item.newLevel, -2);
        QVERIFY(item.kbid.isEmpty());
        QCOMPARE(item.learnTime, 0u);
    }

    void nextReviewTime_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("failCount");
        QTest::addColumn<bool>("repassEnded");
        QTest::addColumn<int>("spread");
        QTest::addColumn<uint>("ts");
        QTest::addColumn<qint64>("expected");

        const uint ts = kNow - 5000; // a clean answer counts from its learn time
        // A failed answer counts from now, not from ts. At level 7 and above the base is a day:
        // 86400 less 20 percent is 69120, and plus 19 percent it is 102816. The number of failures
        // does not lengthen or shorten it, as the rows with 1 and 3 failures show.
        QTest::newRow("failed level 7, -20 %")
            << 7 << 1 << false << -20 << ts << qint64(kNow + 69120);
        QTest::newRow("failed level 7, +19 %")
            << 7 << 3 << false << 19 << ts << qint64(kNow + 102816);
        QTest::newRow("failed level 15, -20 %")
            << 15 << 1 << false << -20 << ts << qint64(kNow + 69120);
        // From level 1 to 6 the base after a failure is two hours: 7200 less 20 percent is 5760,
        // plus 19 percent is 8568.
        QTest::newRow("failed level 6, -20 %")
            << 6 << 1 << false << -20 << ts << qint64(kNow + 5760);
        QTest::newRow("failed level 6, +19 %")
            << 6 << 2 << false << 19 << ts << qint64(kNow + 8568);
        QTest::newRow("failed level 1, 0 %") << 1 << 1 << false << 0 << ts << qint64(kNow + 7200);
        // A run that ended failing is due at once. The level 9 and the +19 percent spread given
        // here must have no effect.
        QTest::newRow("failed, run ended failing") << 9 << 1 << true << 19 << ts << qint64(kNow);
        QTest::newRow("failed level 0") << 0 << 4 << false << 19 << ts << qint64(kNow);
        // 2147483647 is the largest signed 32-bit value and serves as "never due"; levels 15, -1
        // and -2 share it, and no spread is added that could overflow it.
        QTest::newRow("level 15 never due") << 15 << 0 << false << 0 << ts << qint64(2147483647);
        QTest::newRow("level -1 never due") << -1 << 0 << false << 0 << ts << qint64(2147483647);
        QTest::newRow("level -2 never due") << -2 << 0 << false << 0 << ts << qint64(2147483647);
        // Level 0 has no interval, so the spread has nothing to act on and the result is exactly
        // ts.
        QTest::newRow("level 0 due at once") << 0 << 0 << false << 19 << ts << qint64(ts);
        // A clean answer counts from its learn time. The base of 3600 seconds moves by -720 at -20
        // percent and by +684 at +19 percent.
        QTest::newRow("level 3, -20 %") << 3 << 0 << false << -20 << ts << qint64(ts + 3600 - 720);
        QTest::newRow("level 3, +19 %") << 3 << 0 << false << 19 << ts << qint64(ts + 3600 + 684);
        // 1001 × -20 / 100 = -200.2: truncated toward zero, not down.
        QTest::newRow("level 4 truncates") << 4 << 0 << false << -20 << ts << qint64(ts + 801);
        // 1001 × 19 / 100 is 190.19, so 190 seconds are added.
        QTest::newRow("level 4 +19 %") << 4 << 0 << false << 19 << ts << qint64(ts + 1001 + 190);
        QTest::newRow("level 14") << 14 << 0 << false << 0 << ts << qint64(ts + 19353600);
    }

    void nextReviewTime()
    {
        QFETCH(int, level);
        QFETCH(int, failCount);
        QFETCH(bool, repassEnded);
        QFETCH(int, spread);
        QFETCH(uint, ts);
        QFETCH(qint64, expected);
        // The seed has to be set right before the call, since any draw in between would change the
        // spread.
        seedSpread(spread);
        QCOMPARE(
            qint64(VeMem::instance()->nextReviewTime(kKbase, level, ts, failCount, repassEnded)),
            expected);
    }

    void nextReviewTimeFollowsServerClock()
    {
        // "Now" for a failed answer includes the difference to the server clock, here 30 seconds,
        // on top of the two-hour base.
        AppPref::instance()->setTimeDiff(30);
        seedSpread(0);
        const uint next = VeMem::instance()->nextReviewTime(kKbase, 2, kNow, 1, false);
        // Put back before the comparison, because a failing QCOMPARE leaves the function and later
        // tests would inherit the 30 seconds.
        AppPref::instance()->setTimeDiff(0);
        QCOMPARE(next, kNow + 30 + 7200);
    }

    void save_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("storedLevel");
        QTest::addColumn<int>("storedDf");
        QTest::addColumn<uint>("storedTs");
        QTest::addColumn<uint>("storedNrt");
        QTest::addColumn<int>("reshowTime");
        QTest::addColumn<int>("failCount");
        QTest::addColumn<int>("repassCount");
        QTest::addColumn<int>("newLevel");
        QTest::addColumn<uint>("learnTime");
        // The return value expected from save(): 1 for an inserted row, 0 for an updated one and
        // also for a skipped result. The written column tells the last two apart.
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("df");
        QTest::addColumn<qint64>("nrtLow");
        QTest::addColumn<qint64>("nrtHigh");

        // The learn time lies a little before now, so a time counted from the answer can be told
        // from one counted from now.
        const uint t = kNow - 100; // learn time of the result
        const uint past = kNow - 100000;
        const uint later = kNow + 100000;
        const qint64 day = 86400, never = 2147483647;

        // Skip rules.
        QTest::newRow("stale result dropped")
            << true << 4 << 3 << t + 1 << past << 0 << 2 << 3 << 2 << t << 0 << false << 4 << 3
            << qint64(past) << qint64(past);
        // A clean answer to a row that is not yet due must not raise its level; level, difficulty
        // and review time stay as stored.
        QTest::newRow("right answer before due")
            << true << 4 << 3 << past << later << 0 << 0 << 3 << 5 << t << 0 << false << 4 << 3
            << qint64(later) << qint64(later);
        // A reshowTime of -1 marks a level set by hand, which is written although the row is not
        // due. Level 6 has a base of one day, so the review falls 69120 to 102816 seconds after t.
        QTest::newRow("hand-set before due written")
            << true << 4 << 9 << past << later << -1 << 0 << 0 << 6 << t << 0 << true << 6 << 5
            << qint64(t + 86400 * 80 / 100) << qint64(t + 86400 * 119 / 100);
        // A failure is written before the due time as well. The stored level 4 gives the two-hour
        // base, counted from now.
        QTest::newRow("failed before due written")
            << true << 4 << 0 << past << later << 0 << 1 << 3 << 3 << t << 0 << true << 3 << 1
            << qint64(kNow + 5760) << qint64(kNow + 8568);
        // Only a strictly newer ts makes a result stale; an equal one is written.
        QTest::newRow("same learn time as ts written")
            << true << 4 << 0 << t << past << 0 << 0 << 3 << 5 << t << 0 << true << 5 << 0
            << qint64(t + 43200 * 80 / 100) << qint64(t + 43200 * 119 / 100);

        // Difficulty under clean answers: 9 -> 5 -> 3 -> 2 -> 1 -> 1.
        QTest::newRow("df 9 -> 5") << true << 2 << 9 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 5 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 5 -> 3") << true << 2 << 5 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 3 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 3 -> 2") << true << 2 << 3 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 2 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 2 -> 1") << true << 2 << 2 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 1 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 1 -> 1") << true << 2 << 1 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 1 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 6 -> 4") << true << 2 << 6 << past << past << 0 << 0 << 3 << 3 << t << 0
                                   << true << 3 << 4 << qint64(t + 2880) << qint64(t + 4284);
        QTest::newRow("df 0 stays") << true << 2 << 0 << past << past << 0 << 0 << 3 << 3 << t << 0
                                    << true << 3 << 0 << qint64(t + 2880) << qint64(t + 4284);

        // Difficulty under failures; the schedule takes the stored level.
        QTest::newRow("1 failure +1, stored level 7")
            << true << 7 << 2 << past << past << 0 << 1 << 3 << 6 << t << 0 << true << 6 << 3
            << qint64(kNow + 69120) << qint64(kNow + 102816);
        QTest::newRow("3 failures +1, stored level 6")
            << true << 6 << 2 << past << past << 0 << 3 << 3 << 5 << t << 0 << true << 5 << 3
            << qint64(kNow + 5760) << qint64(kNow + 8568);
        QTest::newRow("4 failures +2")
            << true << 6 << 2 << past << past << 0 << 4 << 3 << 5 << t << 0 << true << 5 << 4
            << qint64(kNow + 5760) << qint64(kNow + 8568);
        QTest::newRow("6 failures +2")
            << true << 8 << 2 << past << past << 0 << 6 << 3 << 5 << t << 0 << true << 5 << 4
            << qint64(kNow + 69120) << qint64(kNow + 102816);
        // 864 is one percent of a day, so day + 864 * 19 is the same 102816 seconds as in the rows
        // above.
        QTest::newRow("7 failures +3")
            << true << 8 << 2 << past << past << 0 << 7 << 3 << 5 << t << 0 << true << 5 << 5
            << qint64(kNow + 69120) << qint64(kNow + day + 864 * 19);
        // A repassCount of -1 says the run ended failing. The row becomes due now although its
        // stored review time lay in the future.
        QTest::newRow("run ended failing: due now")
            << true << 9 << 1 << past << later << 0 << 2 << -1 << 5 << t << 0 << true << 5 << 2
            << qint64(kNow) << qint64(kNow);
        // With newLevel -2 the failure still counts: the difficulty rises from 1 to 2 and the
        // review is set from the stored level 8, a day away.
        QTest::newRow("skipped after failure keeps level")
            << true << 8 << 1 << past << later << 0 << 1 << 0 << -2 << t << 0 << true << 8 << 2
            << qint64(kNow + 69120) << qint64(kNow + 102816);

        // Levels that are never due, or due at once.
        QTest::newRow("level 15 never due") << true << 14 << 0 << past << past << 0 << 0 << 3 << 15
                                            << t << 0 << true << 15 << 0 << never << never;
        QTest::newRow("level -1 never due") << true << 3 << 0 << past << past << -1 << 0 << 0 << -1
                                            << t << 0 << true << -1 << 0 << never << never;
        QTest::newRow("level 0 due at once") << true << 3 << 0 << past << past << -1 << 0 << 0 << 0
                                             << t << 0 << true << 0 << 0 << qint64(t) << qint64(t);

        // New rows start at df 0 whatever the failures.
        QTest::newRow("new row, clean") << false << 0 << 0 << 0u << 0u << 0 << 0 << 3 << 1 << t << 1
                                        << true << 1 << 0 << qint64(t + 240) << qint64(t + 357);
        // Without a row the stored level counts as 0, and a failure at level 0 is due at once.
        // Five failures would add two to an existing row's difficulty, but a new row starts at 0.
        QTest::newRow("new row, failed: due now")
            << false << 0 << 0 << 0u << 0u << 0 << 5 << 3 << 1 << t << 1 << true << 1 << 0
            << qint64(kNow) << qint64(kNow);
        // There is no stored level to keep, so -2 turns into level 0 instead of being written as
        // it is.
        QTest::newRow("new row, skipped after failure")
            << false << 0 << 0 << 0u << 0u << 0 << 1 << 0 << -2 << t << 1 << true << 0 << 0
            << qint64(kNow) << qint64(kNow);
        QTest::newRow("new row, level 15") << false << 0 << 0 << 0u << 0u << -1 << 0 << 0 << 15 << t
                                           << 1 << true << 15 << 0 << never << never;
    }

    void save()
    {
        QFETCH(bool, exists);
        QFETCH(int, storedLevel);
        QFETCH(int, storedDf);
        QFETCH(uint, storedTs);
        QFETCH(uint, storedNrt);
        QFETCH(int, reshowTime);
        QFETCH(int, failCount);
        QFETCH(int, repassCount);
        QFETCH(int, newLevel);
        QFETCH(uint, learnTime);
        QFETCH(int, result);
        QFETCH(bool, written);
        QFETCH(int, level);
        QFETCH(int, df);
        QFETCH(qint64, nrtLow);
        QFETCH(qint64, nrtHigh);

        const QString key = QStringLiteral("ref000000000000000000001");
        // When exists is false the stored columns are unused and save() has to insert the row
        // itself.
        if (exists)
            insertRow(key, storedLevel, storedDf, storedTs, storedNrt);
        MEMORIZE_ITEM item;
        item.reshowTime = reshowTime;
        item.failCount = failCount;
        item.repassCount = repassCount;
        item.seconds = 12;
        item.prevLevel = storedLevel;
        item.newLevel = newLevel;
        item.kbid = kKbase;
        item.learnTime = learnTime;

        QCOMPARE(VeMem::instance()->save(krecord(key, key), item), result);
        const Row row = readRow(key);
        QVERIFY(row.exists);
        QCOMPARE(row.level, level);
        QCOMPARE(row.df, df);
        // A written row takes over the learn time of the answer as its ts, not the time of saving,
        // and is marked as not synchronised. A skipped one keeps both values.
        QCOMPARE(row.ts, written ? learnTime : storedTs);
        QCOMPARE(row.sync, written ? 0 : 1);
        // The spread is not seeded here, so the review time is checked against the lowest and
        // highest value it can give. On failure the actual time is printed.
        QVERIFY2(qint64(row.nrt) >= nrtLow && qint64(row.nrt) <= nrtHigh,
                 qPrintable(QString::number(row.nrt)));
        // Statistics follow the memory row: none for a skipped result.
        QCOMPARE(statRows() > 0, written);
    }

    void newRowColumns()
    {
        // _id and ref_id differ on purpose: the row is keyed by ref_id, while krid0 and krid1 must
        // name the krecord that was studied.
        const VeKrecord k = krecord("kr0000000000000000000001", "ref000000000000000000009");
        MEMORIZE_ITEM item;
        item.newLevel = 1;
        item.kbid = kKbase;
        item.learnTime = kNow;
        QCOMPARE(VeMem::instance()->save(k, item), int(VeMem::SaveInserted));
        QSqlQuery q = exec("SELECT _id, kbid, krid0, memo, krid1, krid2, krid3, id FROM mems "
                           "WHERE krid=?",
                           {k.ref_id});
        QVERIFY(q.next());
        QVERIFY(QRegularExpression("^[0-9a-f]{24}$").match(q.value(0).toString()).hasMatch());
        QCOMPARE(q.value(1).toString(), kKbase);
        QCOMPARE(q.value(2).toString(), k._id);
        QCOMPARE(q.value(3).toString(), QString());
        QCOMPARE(q.value(4).toString(), k._id);
        QCOMPARE(q.value(5).toString(), QString());
        QCOMPARE(q.value(6).toString(), QString());
        QVERIFY(q.value(7).toInt() > 0);
    }

    void memoryKeyFromReadRow()
    {
        // A krecord read with its memory row is saved under the row's key.
        insertRow("shared00000000000000000a", 3, 0, kNow - 9000, kNow - 10);
        VeKrecord k = krecord("kr0000000000000000000002", "ref00000000000000000000b");
        // The key of the memory row read along with the krecord takes precedence over ref_id.
        // Falling back to ref_id here would create a second row for the same memory.
        k.mem.krid = "shared00000000000000000a";
        MEMORIZE_ITEM item;
        item.newLevel = 4;
        item.kbid = kKbase;
        item.learnTime = kNow;
        QCOMPARE(VeMem::instance()->save(k, item), int(VeMem::SaveUpdated));
        QCOMPARE(readRow("shared00000000000000000a").level, 4);
        QVERIFY(!readRow(k.ref_id).exists);
    }

    void rotation()
    {
        const QString key = QStringLiteral("ref0000000000000000000rr");
        const QString x = "x00000000000000000000000", y = "y00000000000000000000000",
                      z = "z00000000000000000000000";
        // krid1 to krid3 hold the krecords last studied under one key, newest first. After x and
        // y, studying x again moves it to the front instead of listing it twice; z then pushes
        // both back by one.
        const QList<QStringList> expected = {{x, "", ""}, {y, x, ""}, {x, y, ""}, {z, x, y}};
        int step = 0;
        for (const QString &id : {x, y, x, z}) {
            // The first mark inserts and the following ones update, so any result that is not
            // negative is accepted.
            QCOMPARE(VeMem::instance()->mark(krecord(id, key), 3, 2) >= 0, true);
            const Row row = readRow(key);
            QCOMPARE(QStringList({row.krid1, row.krid2, row.krid3}), expected.at(step++));
            VeClock::advance(1);
        }
        // The loop advanced the clock by four seconds, and the other tests count on it standing at
        // kNow.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        // Studying the newest one again moves nothing.
        insertRow("ref0000000000000000000ss", 3, 0, kNow - 500, kNow - 400, 1, z, x, y);
        QCOMPARE(VeMem::instance()->mark(krecord(z, "ref0000000000000000000ss"), 4, 3), 0);
        Row row = readRow("ref0000000000000000000ss");
        QCOMPARE(QStringList({row.krid1, row.krid2, row.krid3}), QStringList({z, x, y}));
    }

    void rotationSkipsDictionaryBooks()
    {
        const QString key = QStringLiteral("ref0000000000000000000dd");
        // The three values are placeholders that a rotation would shift. The level must still
        // change, which shows that only the rotation is left out for a krecord of this book.
        insertRow(key, 3, 0, kNow - 500, kNow - 400, 1, "a", "b", "c");
        QCOMPARE(VeMem::instance()->mark(krecord("y00000000000000000000000", key, kDictBook), 5, 3),
                 0);
        const Row row = readRow(key);
        QCOMPARE(row.level, 5);
        QCOMPARE(QStringList({row.krid1, row.krid2, row.krid3}), QStringList({"a", "b", "c"}));
    }

    void markWritesNow()
    {
        const QString key = QStringLiteral("ref0000000000000000000mk");
        // The stored review time is in the future, so a clean answer would be skipped; a mark is
        // written regardless, with the current time as its ts.
        insertRow(key, 3, 4, kNow - 500, kNow + 5000);
        QCOMPARE(VeMem::instance()->mark(krecord(key, key), 10, 3), 0);
        const Row row = readRow(key);
        QCOMPARE(row.level, 10);
        QCOMPARE(row.ts, kNow);
        QCOMPARE(row.df, 3);
        // Hand-set results count as reviews in the statistics.
        QCOMPARE(scalar("SELECT rvw FROM allmemstats WHERE uid=?", {kUser}).toInt(), 1);
    }

    void subKrecords()
    {
        // Krecord "main" with three sub-krecords: one lower, one higher, one
        // without a memory row yet; a fourth that is not in the table.
        const QString main = "main00000000000000000000";
        const QString low = "low000000000000000000000", high = "high00000000000000000000",
                      fresh = "fresh0000000000000000000", missing = "missing00000000000000000";
        // Only fresh gets a krecords row, and it lies in another kbase than the main krecord, so
        // the kbid of its new memory row shows where that value was taken from.
        exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid, qtype, ord, question, answer) "
             "VALUES (501, ?, ?, ?, ?, 0, 1, 'q', 'a')",
             {fresh, fresh, kBook2, kOtherKbase});
        int id = 1;
        for (const QString &sub : {low, high, fresh, missing})
            exec("INSERT INTO krecords_krecords (id, krid, sub_krid) VALUES (?, ?, ?)",
                 {id++, main, sub});
        // Level 2 lies below the new level 5 and must be raised; level 9 lies above it and must
        // stay.
        insertRow(low, 2, 4, kNow - 9000, kNow - 10, 1, "l1");
        insertRow(high, 9, 1, kNow - 9000, kNow + 900, 1, "h1");

        MEMORIZE_ITEM item;
        item.newLevel = 5;
        item.prevLevel = 4;
        item.kbid = kKbase;
        item.learnTime = kNow;
        QCOMPARE(VeMem::instance()->save(krecord(main, main), item), int(VeMem::SaveInserted));

        Row row = readRow(low);
        QCOMPARE(row.level, 5);
        QCOMPARE(row.ts, kNow);
        // Raising a sub-krecord sets level, ts, review time and sync only. Its difficulty and its
        // list of studied krecords are kept, as it was not answered itself.
        QCOMPARE(row.df, 4);
        QCOMPARE(row.krid1, QString("l1"));
        QCOMPARE(row.sync, 0);
        // The level 5 base of 43200 seconds gives 34560 to 51408 seconds from now.
        QVERIFY(row.nrt >= kNow + 43200 * 80 / 100 && row.nrt <= kNow + 43200 * 119 / 100);

        // Saving the main krecord must not lower a sub-krecord, nor mark it for synchronising.
        row = readRow(high);
        QCOMPARE(row.level, 9);
        QCOMPARE(row.sync, 1);
        QCOMPARE(row.nrt, kNow + 900);

        row = readRow(fresh);
        QVERIFY(row.exists);
        QCOMPARE(row.level, 5);
        QCOMPARE(row.df, 0);
        QCOMPARE(row.krid0, fresh);
        QCOMPARE(row.krid1, fresh);
        // Rows created for sub-krecords hold "0" in krid2 and krid3, whereas a row inserted for a
        // direct answer leaves them empty.
        QCOMPARE(row.krid2, QString("0"));
        QCOMPARE(row.krid3, QString("0"));
        QCOMPARE(scalar("SELECT kbid FROM mems WHERE krid=?", {fresh}).toString(), kOtherKbase);
        // A link to a krecord that is not in the table creates no memory row, and it does not make
        // the save fail.
        QVERIFY(!readRow(missing).exists);
        // The sub-krecord's kbase now counts as studied.
        QCOMPARE(scalar("SELECT count(*) FROM allkbasememstats WHERE uid=? AND kbid=?",
                        {kUser, kOtherKbase})
                     .toInt(),
                 1);

        // No new level: the sub-krecords are left alone.
        exec("DELETE FROM mems WHERE krid=?", {fresh});
        item.newLevel = -2;
        // The failure and the later learn time make sure the main result is really written, so the
        // untouched sub-krecords are not just the effect of a skipped result.
        item.failCount = 1;
        item.learnTime = kNow + 10;
        QCOMPARE(VeMem::instance()->save(krecord(main, main), item), 0);
        QVERIFY(!readRow(fresh).exists);
        // These two tables are emptied here so that the links do not reach the tests that follow.
        exec("DELETE FROM krecords_krecords");
        exec("DELETE FROM krecords");
    }

    void failedLookupIsDistinct()
    {
        // With the table renamed, the lookup of the existing row fails. That must not be taken for
        // "no row yet", which would lead to an insert.
        exec("ALTER TABLE mems RENAME TO mems_away");
        MEMORIZE_ITEM item;
        item.newLevel = 1;
        item.kbid = kKbase;
        item.learnTime = kNow;
        const int result = VeMem::instance()->save(krecord("a", "a"), item);
        // The name is restored before the comparisons, since a failing one would leave the
        // function with the table still missing.
        exec("ALTER TABLE mems_away RENAME TO mems");
        QCOMPARE(result, int(VeMem::SaveLookupFailed));
        QCOMPARE(statRows(), 0);
    }

    void failedStatisticsDropTheWholeResult()
    {
        const QString key = QStringLiteral("ref0000000000000000000ff");
        insertRow(key, 3, 4, kNow - 500, kNow - 400);
        // The trigger aborts one of the statistics inserts. Row and statistics belong to one
        // transaction, so this failure has to undo the level change too.
        exec("CREATE TRIGGER fail_stats BEFORE INSERT ON weeklykbasememstats "
             "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        MEMORIZE_ITEM item;
        item.newLevel = 4;
        item.prevLevel = 3;
        item.kbid = kKbase;
        item.learnTime = kNow;
        const int result = VeMem::instance()->save(krecord(key, key), item);
        exec("DROP TRIGGER fail_stats");
        QCOMPARE(result, int(VeMem::SaveWriteFailed));
        const Row row = readRow(key);
        QCOMPARE(row.level, 3);
        // Sync still 1 and no statistics rows show that nothing of the result was kept.
        QCOMPARE(row.sync, 1);
        QCOMPARE(statRows(), 0);
        // The connection is usable afterwards: no transaction left open.
        QCOMPARE(VeMem::instance()->save(krecord(key, key), item), 0);
        QCOMPARE(readRow(key).level, 4);
    }
};

VE_TEST_MAIN(TestVeMem)
#include "tst_vemem.moc"
