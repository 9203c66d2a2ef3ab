/*
 * Checks the study statistics that VeMemStat keeps in SQLite tables, with totals per period and,
 * in a second set of tables, per kbase. Results go in through saveMemstats, dataForSync yields
 * unconfirmed rows as JSON, and update merges the server's comma-separated reply; the sync tests
 * call them in that order and then read the tables with plain SQL. A row's totals include its
 * offset columns, which hold the part the server has not confirmed yet; sync is 0 while such a
 * part is pending and 1 once confirmed. The tests share one database, a fixed clock and the
 * process-wide time zone, and init resets zone and data before each test or data row.
 */
#include "memfixture.h"
#include "vememstat.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include "veclock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <time.h>

using namespace MemFixture;

namespace {

// This is 2023-11-14 22:13:20 UTC, a Tuesday. With the zone at UTC its day starts at 1699920000,
// which is 80000 seconds earlier.
const uint kNow = 1700000000u;

// Switches the zone of the whole process, so call it before turning a local time into seconds.
// Without tzset the C library could go on using the zone it read earlier.
void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The text carries no zone suffix, so Qt reads it as local time: the result depends on the last
// setZone call.
uint localSecs(const QString &local)
{
    return uint(QDateTime::fromString(local, Qt::ISODate).toSecsSinceEpoch());
}

// The text is first parsed as local time; setTimeSpec then keeps the clock reading and only
// relabels it as UTC, so the result does not depend on the zone set by setZone.
uint utcSecs(const QString &utc)
{
    QDateTime dt = QDateTime::fromString(utc, Qt::ISODate);
    dt.setTimeSpec(Qt::UTC);
    return uint(dt.toSecsSinceEpoch());
}

MEMORIZE_ITEM result(int prev, int next, int seconds, const QString &kbid, uint learnTime)
{
    MEMORIZE_ITEM item;
    item.prevLevel = prev;
    item.newLevel = next;
    item.seconds = seconds;
    item.kbid = kbid;
    item.learnTime = learnTime;
    return item;
}

// Defaults describe "no row found": count is 0 and sync is -1, a value that matches neither
// pending (0) nor confirmed (1).
struct StatRow
{
    int count = 0;
    int time = 0, score = 0, newCount = 0, rvw = 0, fin = 0;
    int oTime = 0, oScore = 0, oNew = 0, oRvw = 0, oFin = 0;
    uint ts0 = 0;
    int sync = -1;
};

// Reads the rows of kUser, narrowed to one kbase if kbid is given. Leave kbid empty for the tables
// without a kbase. The table name is put into the text because SQL cannot bind identifiers as
// parameters.
StatRow statRow(const QString &table, const QString &kbid = QString())
{
    StatRow row;
    QString sql = QStringLiteral("SELECT time, score, new, rvw, fin, offset_time, offset_score, "
                                 "offset_new, offset_rvw, offset_fin, ts0, sync FROM %1 "
                                 "WHERE uid=?")
                      .arg(table);
    QVariantList values{kUser};
    if (!kbid.isEmpty()) {
        sql += " AND kbid=?";
        values << kbid;
    }
    QSqlQuery q = exec(sql, values);
    while (q.next()) {
        // Further rows are counted but not read, so the fields come from the first row returned.
        // The query has no ORDER BY: where count is above 1, rely on the count alone.
        if (++row.count > 1)
            continue;
        row.time = q.value(0).toInt();
        row.score = q.value(1).toInt();
        row.newCount = q.value(2).toInt();
        row.rvw = q.value(3).toInt();
        row.fin = q.value(4).toInt();
        row.oTime = q.value(5).toInt();
        row.oScore = q.value(6).toInt();
        row.oNew = q.value(7).toInt();
        row.oRvw = q.value(8).toInt();
        row.oFin = q.value(9).toInt();
        row.ts0 = q.value(10).toUInt();
        row.sync = q.value(11).toInt();
    }
    return row;
}

// Ten seconds studied today, uploaded; before that `held` confirmed daily
// rows of the user on the days before.
void studyAndUpload(int held)
{
    const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
    // The rows lie on the days day - 86400, day - 172800 and so on, so none shares a key with
    // today's row. With held at 0 the loop adds nothing.
    for (int n = 1; n <= held; ++n)
        exec("INSERT INTO dailymemstats (id, _id, uid, ts0, time, sync) VALUES "
             "(?, 'held', ?, ?, 1, 1)",
             {VeSqlUtil::lastId("dailymemstats"), kUser, day - 86400 * n});
    QCOMPARE(VeMemStat::instance()->saveMemstats({result(0, 1, 10, kKbase, kNow)}, kUser), 0);
    // More than a check: dataForSync also makes VeMemStat remember what was uploaded. A later
    // update needs that to tell the 10 seconds already sent from time studied afterwards.
    QVERIFY(
        !VeMemStat::instance()->dataForSync(kUser, VeMemStat::STAT_PERIOD_DAILY, false).isEmpty());
}

// The reply to the upload of the user's row of the day, unchanged since:
// the row is replaced by the server's.
void expectUploadAnswered(bool perKbase, uint day)
{
    // Needs a local row of 10 seconds whose upload is still remembered. The server's 110 already
    // contains those 10, so the row ends as 110 with offset 0 and sync 1. Had the upload been
    // forgotten, the 10 would count as unsent and stay on top, giving 120 with offset 10. This is
    // how the failure tests show that a rejected reply did not use up the remembered upload.
    const QString table = perKbase ? "dailykbasememstats" : "dailymemstats";
    const QString text =
        perKbase
            ? QString("_id,uid,kbid,ts0,time\n5e0000000000000000000001,%1,%2,%3,110")
                  .arg(kUser, kKbase)
                  .arg(day)
            : QString("_id,uid,ts0,time\n5e0000000000000000000001,%1,%2,110").arg(kUser).arg(day);
    QCOMPARE(VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_DAILY, perKbase, text, false), 0);
    QSqlQuery q = exec("SELECT time, offset_time, sync FROM " + table + " WHERE uid=? AND ts0=?",
                       {kUser, day});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 110);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 1);
    // A second row would mean the reply was inserted beside the local row instead of merged into
    // it.
    QVERIFY(!q.next());
}

} // namespace

class TestVeMemStat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/stats.vdb"));
        // Frozen for the whole run, so that tests can compare the ts that VeMemStat takes from the
        // clock with kNow exactly.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    // Qt Test runs this before each test function and again before each data row. Both steps
    // matter: some rows leave another zone behind, and the tests compare exact row counts.
    void init()
    {
        setZone("UTC");
        clearMemories();
    }
    // The last test may have changed TZ, and no further init follows to put it back.
    void cleanupTestCase() { setZone("UTC"); }

    void tableNames()
    {
        QCOMPARE(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_ALL, false), QString("allmemstats"));
        QCOMPARE(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_WEEKLY, true),
                 QString("weeklykbasememstats"));
        // Valid periods run from 0 to 4, so 5 yields an empty name. The comparison does not tell a
        // null QString from an empty one.
        QCOMPARE(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD(5), false), QString());
        // Five periods, each with a total table and a per-kbase table, make 10.
        QCOMPARE(VeMemStat::tableNames().size(), 10);
    }

    // From daily upwards the start is midnight of the local calendar date, written as if it were
    // UTC. That gives the same key for the same date in whatever zone the user studies; the start
    // can therefore lie after the moment itself.
    void createdTimeFromTs_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("start"); // UTC

        QTest::newRow("hourly") << QByteArray("UTC") << 1 << "2023-11-14T22:13:20"
                                << "2023-11-14T22:00:00";
        // The hour is the UTC hour, also where the zone is half an hour off.
        QTest::newRow("hourly +5:30") << QByteArray("Asia/Kolkata") << 1 << "2023-11-15T10:45:00"
                                      << "2023-11-15T05:00:00";
        // 07:00 in Shanghai is 23:00 UTC on the 19th, yet the row belongs to the local date, the
        // 20th. Its start is thus one hour later than the timestamp passed in.
        QTest::newRow("daily +8 at 07:00")
            << QByteArray("Asia/Shanghai") << 2 << "2023-11-20T07:00:00"
            << "2023-11-20T00:00:00";
        // The opposite case: 23:30 in New York is already 04:30 UTC on the 21st, but the local
        // date is still the 20th.
        QTest::newRow("daily -5 late evening")
            << QByteArray("America/New_York") << 2 << "2023-11-20T23:30:00"
            << "2023-11-20T00:00:00";
        // Weeks begin on Monday, so Sunday the 26th is the last day of the week that began on the
        // 20th.
        QTest::newRow("weekly Sunday") << QByteArray("UTC") << 3 << "2023-11-26T12:00:00"
                                       << "2023-11-20T00:00:00";
        // In UTC this is already Monday the 27th at 04:30; the local Sunday keeps it in the
        // earlier week.
        QTest::newRow("weekly Sunday night -5")
            << QByteArray("America/New_York") << 3 << "2023-11-26T23:30:00"
            << "2023-11-20T00:00:00";
        QTest::newRow("weekly Monday") << QByteArray("Asia/Shanghai") << 3 << "2023-11-20T00:10:00"
                                       << "2023-11-20T00:00:00";
        // 05:00 in Shanghai is 21:00 UTC on 30 November, so a month taken from UTC would give
        // November.
        QTest::newRow("monthly") << QByteArray("Asia/Shanghai") << 4 << "2023-12-01T05:00:00"
                                 << "2023-12-01T00:00:00";
        QTest::newRow("monthly end") << QByteArray("UTC") << 4 << "2024-02-29T23:59:59"
                                     << "2024-02-01T00:00:00";
        // Period 0 has no start to round to: the timestamp comes back unchanged, here 07:00 in
        // Shanghai as 23:00 UTC.
        QTest::newRow("all time") << QByteArray("Asia/Shanghai") << 0 << "2023-11-20T07:00:00"
                                  << "2023-11-19T23:00:00";
    }

    void createdTimeFromTs()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, period);
        QFETCH(QString, local);
        QFETCH(QString, start);
        // The zone has to be set first, since both localSecs and createdTimeFromTs work with local
        // time.
        setZone(zone);
        const uint ts = localSecs(local);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(
                     VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD(period), ts), Qt::UTC)
                     .toString(Qt::ISODate),
                 QDateTime::fromSecsSinceEpoch(utcSecs(start), Qt::UTC).toString(Qt::ISODate));
    }

    // The score is the seconds plus a weight for each counter that goes up. For kKbase the weights
    // are 10 for new, 5 for a review and 20 for finished, and level 10 counts as finished. So
    // "first time to 3" gives 40 + 10 = 50, and "review 9 to 10" gives 30 + 5 + 20 = 55.
    void increments_data()
    {
        QTest::addColumn<int>("prev");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("kbid");
        QTest::addColumn<QList<int>>("expected"); // time, new, rvw, fin, score

        QTest::newRow("first time to 3") << 0 << 3 << 40 << kKbase << QList<int>{40, 1, 0, 0, 50};
        QTest::newRow("review 9 to 10") << 9 << 10 << 30 << kKbase << QList<int>{30, 0, 1, 1, 55};
        QTest::newRow("review 3 to 4") << 3 << 4 << 30 << kKbase << QList<int>{30, 0, 1, 0, 35};
        // A jump from 0 straight into the finished band counts as finished but not as new: 3 + 20
        // = 23.
        QTest::newRow("new straight to finished")
            << 0 << 11 << 3 << kKbase << QList<int>{3, 0, 0, 1, 23};
        // Without progress from level 0 only the time counts, so the score equals the 25 seconds.
        QTest::newRow("stays at 0") << 0 << 0 << 25 << kKbase << QList<int>{25, 0, 0, 0, 25};
        QTest::newRow("no new level") << 4 << -2 << 25 << kKbase << QList<int>{25, 0, 0, 0, 25};
        // A previous level of -1 is not treated as new. The step counts as a review that finishes,
        // so even with 0 seconds the score is 5 + 20 = 25.
        QTest::newRow("ignored to finished")
            << -1 << 10 << 0 << kKbase << QList<int>{0, 0, 1, 1, 25};
        // Falling out of the finished band is an ordinary review: 5 + 5 = 10, and the finished
        // counter does not go down.
        QTest::newRow("finished drops") << 11 << 9 << 5 << kKbase << QList<int>{5, 0, 1, 0, 10};
        // This kbase finishes at 12 and weighs 1, 2, 3.
        QTest::newRow("own rank 4: 9 to 10")
            << 9 << 10 << 5 << kOtherKbase << QList<int>{5, 0, 1, 0, 7};
        // Level 12 is where this kbase finishes, so the review and finished weights both apply: 5
        // + 2 + 3 = 10. Going from 9 to 10 above earns just the review weight, 5 + 2 = 7.
        QTest::newRow("own rank 4: 11 to 12")
            << 11 << 12 << 5 << kOtherKbase << QList<int>{5, 0, 1, 1, 10};
        // Level 10 is not finished here, so this is a plain new item: 5 + 1 = 6.
        QTest::newRow("own rank 4: new to 10")
            << 0 << 10 << 5 << kOtherKbase << QList<int>{5, 1, 0, 0, 6};
        // A kbase that is not in the list has no finished band: anything new
        // counts as finished, with the default weights.
        QTest::newRow("unknown kbase")
            << 0 << 3 << 5 << QString("kbunknown0000000000000000") << QList<int>{5, 0, 0, 1, 25};
    }

    void increments()
    {
        QFETCH(int, prev);
        QFETCH(int, next);
        QFETCH(int, seconds);
        QFETCH(QString, kbid);
        QFETCH(QList<int>, expected);

        // Half a minute before the fixed clock, so that a value taken from the learn time can be
        // told from one taken from the clock.
        const uint t = kNow - 30;
        QCOMPARE(VeMemStat::instance()->saveMemstats({result(prev, next, seconds, kbid, t)}, kUser),
                 0);
        // One result must reach the total and the per-kbase table of each of the five periods with
        // the same increments.
        for (int p = 0; p < 5; ++p) {
            const auto period = VeMemStat::STAT_PERIOD(p);
            for (bool perKbase : {false, true}) {
                const QString table = VeMemStat::tablePrefix(period, perKbase);
                const StatRow row = statRow(table, perKbase ? kbid : QString());
                QCOMPARE(row.count, 1);
                QCOMPARE(QList<int>({row.time, row.newCount, row.rvw, row.fin, row.score}),
                         expected);
                // Nothing has been uploaded yet, so the whole total is still unconfirmed and the
                // offsets equal it.
                QCOMPARE(QList<int>({row.oTime, row.oNew, row.oRvw, row.oFin, row.oScore}),
                         expected);
                QCOMPARE(row.ts0, VeMemStat::createdTimeFromTs(period, t));
                QCOMPARE(row.sync, 0);
            }
        }
        // In the all-time tables ts0 comes from the learn time, kNow - 30, while ts is the clock's
        // time of the update.
        QCOMPARE(scalar("SELECT ts FROM allmemstats").toUInt(), kNow);
        QCOMPARE(scalar("SELECT ts FROM allkbasememstats").toUInt(), kNow);
    }

    // The first two results fall into one local hour, 23:30 and 23:31, and the third into the next
    // hour and the next day. Rows of one period must add up, and a new period must start its own
    // row.
    void offsetsAccumulate()
    {
        setZone("Asia/Shanghai");
        const uint evening = localSecs("2023-11-21T23:30:00");
        const uint night = localSecs("2023-11-22T00:30:00");
        auto *stat = VeMemStat::instance();
        QCOMPARE(stat->saveMemstats({result(0, 1, 10, kKbase, evening)}, kUser), 0);
        QCOMPARE(stat->saveMemstats({result(1, 2, 20, kKbase, evening + 60)}, kUser), 0);
        QCOMPARE(stat->saveMemstats({result(2, 3, 40, kKbase, night)}, kUser), 0);

        QCOMPARE(scalar("SELECT count(*) FROM hourlymemstats").toInt(), 2);
        StatRow hour = statRow("hourlykbasememstats");
        QCOMPARE(hour.count, 2);
        QSqlQuery q = exec("SELECT time, offset_time, new, rvw, score FROM hourlymemstats "
                           "ORDER BY ts0");
        // Ordered by ts0, the first row is the 23:00 hour: 10 + 20 = 30 seconds, one new item and
        // one review, for a score of 30 + 10 + 5 = 45.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 30);
        QCOMPARE(q.value(1).toInt(), 30);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toInt(), 30 + 10 + 5);
        // 23:30 and 00:30 local are two days, one week.
        QCOMPARE(scalar("SELECT count(*) FROM dailymemstats").toInt(), 2);
        const StatRow week = statRow("weeklymemstats");
        QCOMPARE(week.count, 1);
        QCOMPARE(week.time, 70);
        QCOMPARE(week.oTime, 70);
        QCOMPARE(week.rvw, 2);
        const StatRow all = statRow("allkbasememstats", kKbase);
        QCOMPARE(all.count, 1);
        QCOMPARE(all.time, 70);
        // The all-time row starts with its first result.
        QCOMPARE(all.ts0, evening);
    }

    void serverRowsArriveConfirmed()
    {
        auto *stat = VeMemStat::instance();
        const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
        QCOMPARE(stat->saveMemstats({result(0, 1, 10, kKbase, kNow)}, kUser), 0);
        // Another user's unconfirmed row is not touched.
        exec("INSERT INTO dailymemstats (id, _id, uid, ts0, time, sync) VALUES "
             "(900, 'o', 'u2', ?, 5, 0)",
             {day});

        const QString header = "_id,uid,ts0,time,score,new,rvw,fin,offset_time,offset_score,"
                               "offset_new,offset_rvw,offset_fin,sync";
        // Only the header: nothing changes.
        QCOMPARE(stat->update(VeMemStat::STAT_PERIOD_DAILY, false, header, false), 0);
        // Sync still being 0 shows that an empty reply does not confirm the pending row.
        QCOMPARE(statRow("dailymemstats").sync, 0);

        // The reply claims offsets of 7 and 1 and sync 0. These must not be stored: offsets and
        // sync describe the local state, so rows from the server end with offsets 0 and sync 1.
        // The second row has no local counterpart and is inserted.
        const QString text = header + "\n" +
                             QString("5a0000000000000000000001,%1,%2,300,400,3,4,5,7,7,7,7,7,0")
                                 .arg(kUser)
                                 .arg(day) +
                             "\n" +
                             QString("5a0000000000000000000002,%1,%2,60,60,0,0,0,1,1,1,1,1,0")
                                 .arg(kUser)
                                 .arg(day - 86400) +
                             "\n";
        // The reply answers the upload that carried the local row.
        QVERIFY(!stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_DAILY, false).isEmpty());
        QCOMPARE(stat->update(VeMemStat::STAT_PERIOD_DAILY, false, text, false), 0);
        QSqlQuery q = exec("SELECT ts0, time, score, new, rvw, fin, offset_time, offset_score, "
                           "offset_new, offset_rvw, offset_fin, sync, _id FROM dailymemstats "
                           "WHERE uid=? ORDER BY ts0 DESC",
                           {kUser});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toUInt(), day);
        QCOMPARE(q.value(1).toInt(), 300);
        QCOMPARE(q.value(3).toInt(), 3);
        // Columns 6 to 10 are the five offsets.
        for (int c = 6; c <= 10; ++c)
            QCOMPARE(q.value(c).toInt(), 0);
        QCOMPARE(q.value(11).toInt(), 1);
        QCOMPARE(q.value(12).toString(), QString("5a0000000000000000000001"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toInt(), 60);
        QCOMPARE(q.value(11).toInt(), 1);
        QVERIFY(!q.next());
        QCOMPARE(scalar("SELECT count(*) FROM dailymemstats WHERE uid='u2'").toInt(), 1);
    }

    // The local row and the server's row differ in _id but share uid, kbid and ts0. That key
    // decides: the row keeps its local id 700, and its time becomes 90 rather than 95, because a
    // confirmed row has nothing to add on top.
    void serverKbaseRowsReplaceByKey()
    {
        auto *stat = VeMemStat::instance();
        const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
        exec("INSERT INTO dailykbasememstats (id, _id, uid, kbid, ts0, time, sync) VALUES "
             "(700, 'old', ?, ?, ?, 5, 1)",
             {kUser, kKbase, day});
        const QString text =
            "_id,uid,kbid,ts0,time,sync\n" +
            QString("5b0000000000000000000001,%1,%2,%3,90,0").arg(kUser, kKbase).arg(day);
        QCOMPARE(stat->update(VeMemStat::STAT_PERIOD_DAILY, true, text, false), 0);
        QCOMPARE(scalar("SELECT count(*) FROM dailykbasememstats").toInt(), 1);
        QCOMPARE(scalar("SELECT time FROM dailykbasememstats WHERE id=700").toInt(), 90);
    }

    // With the last argument true, update returns the number of rows it took from the reply, here
    // 2. The tests that pass false expect 0 on success; failures are negative in both cases.
    void firstSyncInsertsRows()
    {
        const QString text = "_id,uid,ts0,time,sync\n"
                             "5c0000000000000000000001,u1,100,10,1\n"
                             "5c0000000000000000000002,u1,200,20,1";
        QCOMPARE(VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_HOURLY, false, text, true),
                 2);
        QCOMPARE(scalar("SELECT sum(time) FROM hourlymemstats").toInt(), 30);
    }

    void largeReplyKeepsOneRowPerKey()
    {
        // More rows than the file holds, in several batches: an offline row
        // keeps what it adds on top; a key the reply names twice ends with
        // its last values.
        exec("INSERT INTO hourlymemstats (id, _id, uid, ts0, time, offset_time, sync) VALUES "
             "(?, 'local', ?, 3600, 5, 5, 0)",
             {VeSqlUtil::lastId("hourlymemstats"), kUser});
        QString text = "_id,uid,ts0,time,sync";
        // Keys are whole hours from 0 on and the time equals i, which lets the sums below be
        // computed. Row i = 1 meets the offline row at 3600, and the line added after the loop
        // repeats the key of i = 2.
        for (int i = 0; i < 2500; ++i)
            text += QString("\n5e%1,%2,%3,%4,1")
                        .arg(i, 22, 10, QLatin1Char('0'))
                        .arg(kUser)
                        .arg(i * 3600)
                        .arg(i);
        text += QString("\n5f0000000000000000000001,%1,7200,77,1").arg(kUser);
        // The result counts reply lines, including the repeated key: 2500 + 1. The table still
        // holds 2500 rows.
        QCOMPARE(VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_HOURLY, false, text, true),
                 2501);
        QCOMPARE(scalar("SELECT count(*) FROM hourlymemstats WHERE uid=?", {kUser}).toInt(), 2500);
        QCOMPARE(scalar("SELECT count(DISTINCT ts0) FROM hourlymemstats").toInt(), 2500);
        // The server's 1 second plus the offline 5 make 6. The 5 stay as offset and the row stays
        // pending, since no upload carried them.
        QCOMPARE(scalar("SELECT time || ',' || offset_time || ',' || sync FROM hourlymemstats "
                        "WHERE ts0 = 3600")
                     .toString(),
                 QString("6,5,0"));
        QCOMPARE(scalar("SELECT time FROM hourlymemstats WHERE ts0 = 7200").toInt(), 77);
        // Times 0 to 2499 add up to 3123750; leaving out rows 0, 1 and 2 takes away 3.
        QCOMPARE(scalar("SELECT sum(time) FROM hourlymemstats WHERE ts0 > 7200").toInt(),
                 2499 * 2500 / 2 - 3);
    }

    void replyKeepsWhatWasStudiedInFlight_data()
    {
        QTest::addColumn<bool>("firstSync");
        QTest::addColumn<bool>("repeated"); // the reply names the key twice
        QTest::addColumn<int>("held");      // further confirmed rows of the user
        QTest::newRow("later sync") << false << false << 0;
        QTest::newRow("first sync") << true << false << 0;
        QTest::newRow("key named twice") << true << true << 0;
        // The reply is smaller than what the user holds: its rows are looked
        // up one by one.
        QTest::newRow("key named twice, more rows held") << false << true << 5;
    }
    void replyKeepsWhatWasStudiedInFlight()
    {
        // Studied 10 s, uploaded; 20 s more while the exchange is in flight.
        // The server's totals hold the uploaded 10 s: the 20 s stay on top and
        // go up next time; no key is doubled, first sync or not.
        QFETCH(bool, firstSync);
        QFETCH(bool, repeated);
        QFETCH(int, held);
        auto *stat = VeMemStat::instance();
        const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
        studyAndUpload(held);
        // Saved between dataForSync and update, this stands for studying during the exchange. The
        // row now holds 30 seconds, 10 of them uploaded.
        QCOMPARE(stat->saveMemstats({result(1, 2, 20, kKbase, kNow)}, kUser), 0);

        const QString row =
            QString("5d0000000000000000000001,%1,%2,110,0,1,0,0\n").arg(kUser).arg(day);
        // With repeated set, the same row comes twice and the 20 seconds must still be added once:
        // 130, not 150. The row of u2 must not be stored.
        const QString text = "_id,uid,ts0,time,score,new,rvw,fin\n" + row +
                             (repeated ? row : QString()) +
                             QString("5d0000000000000000000002,u2,%1,999,0,0,0,0").arg(day);
        QVERIFY(stat->update(VeMemStat::STAT_PERIOD_DAILY, false, text, firstSync) >= 0);
        // Counted over all users, so a stored row of u2 would show up here as well as a doubled
        // key.
        QCOMPARE(scalar("SELECT count(*) FROM dailymemstats WHERE ts0=?", {day}).toInt(), 1);
        QSqlQuery q = exec("SELECT time, offset_time, sync, _id FROM dailymemstats WHERE uid=? "
                           "AND ts0=?",
                           {kUser, day});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 130);
        QCOMPARE(q.value(1).toInt(), 20);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toString(), QString("5d0000000000000000000001"));

        // The next upload carries only the 20 s; its reply confirms the row.
        QVERIFY(!stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_DAILY, false).isEmpty());
        const QString next = QString("_id,uid,ts0,time,score,new,rvw,fin\n"
                                     "5d0000000000000000000001,%1,%2,130,0,1,0,0")
                                 .arg(kUser)
                                 .arg(day);
        // The server's total is now 130 and contains the 20 seconds, so the total stays and the
        // offset drops to 0.
        QVERIFY(stat->update(VeMemStat::STAT_PERIOD_DAILY, false, next, false) >= 0);
        q = exec("SELECT time, offset_time, sync FROM dailymemstats WHERE uid=? AND ts0=?",
                 {kUser, day});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 130);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 1);
        QVERIFY(!q.next());
    }

    // In the sections %1 becomes the studied day and %2 the day before. Several put a good line
    // before the broken one, so a reply applied line by line would already have changed the row to
    // 110 by the time the error is met.
    void malformedReplyChangesNothing_data()
    {
        QTest::addColumn<bool>("perKbase");
        QTest::addColumn<QString>("section");
        const QString head = "_id,uid,ts0,time,score,new,rvw,fin\n";
        const QString good = "5e0000000000000000000001,u1,%1,110,0,1,0,0\n";
        QTest::newRow("short line") << false << head + good + "5e0000000000000000000002,u1,%2,5";
        QTest::newRow("total abc")
            << false << head + good + "5e0000000000000000000002,u1,%2,abc,0,1,0,0";
        QTest::newRow("total beyond 64 bits")
            << false
            << head + good + "5e0000000000000000000002,u1,%2,99999999999999999999999,0,0,0,0";
        QTest::newRow("score 1.5")
            << false << head + "5e0000000000000000000001,u1,%1,110,1.5,1,0,0";
        QTest::newRow("ts0 named twice")
            << false << "_id,uid,ts0,time,ts0\n5e0000000000000000000001,u1,%1,110,%1";
        // The same text is valid for the table without kbase. Here the key lacks its kbid, so the
        // section must be refused even though its values are fine.
        QTest::newRow("per-kbase section without kbid") << true << head + good;
        QTest::newRow("section without ts0")
            << false << "_id,uid,time\n5e0000000000000000000001,u1,110";
    }

    void malformedReplyChangesNothing()
    {
        QFETCH(bool, perKbase);
        QFETCH(QString, section);
        auto *stat = VeMemStat::instance();
        const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
        QCOMPARE(stat->saveMemstats({result(0, 1, 10, kKbase, kNow)}, kUser), 0);
        QVERIFY(!stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_DAILY, perKbase).isEmpty());
        const QString text = section.arg(day).arg(day - 86400);
        // Tried as a later sync and as a first sync, because both must refuse the section with a
        // negative result.
        QVERIFY(stat->update(VeMemStat::STAT_PERIOD_DAILY, perKbase, text, false) < 0);
        QVERIFY(stat->update(VeMemStat::STAT_PERIOD_DAILY, perKbase, text, true) < 0);
        const QString table = perKbase ? "dailykbasememstats" : "dailymemstats";
        QSqlQuery q = exec("SELECT time, offset_time, sync FROM " + table);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 10);
        QCOMPARE(q.value(1).toInt(), 10);
        QCOMPARE(q.value(2).toInt(), 0);
        QVERIFY(!q.next());
        // Now a proper reply must still be matched to the upload made above, which the two refused
        // ones must not have discarded.
        expectUploadAnswered(perKbase, day);
    }

    // A section that fails part way, small or loaded in bulk, leaves the
    // table, its indexes and the remembered upload as they were.
    void failedRowUndoesTheWholeSection_data()
    {
        QTest::addColumn<int>("fresh"); // new keys before the failing row
        QTest::addColumn<int>("held");  // further confirmed rows of the user
        QTest::newRow("rows looked up one by one") << 0 << 5;
        QTest::newRow("bulk load") << 3000 << 0;
    }
    void failedRowUndoesTheWholeSection()
    {
        QFETCH(int, fresh);
        QFETCH(int, held);
        auto *stat = VeMemStat::instance();
        const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow);
        studyAndUpload(held);

        QString text =
            QString("_id,uid,ts0,time\n5e0000000000000000000001,%1,%2,110").arg(kUser).arg(day);
        // The fresh keys continue backwards from the held days, so they collide neither with those
        // nor with today's row.
        for (int i = 1; i <= fresh; ++i)
            text += QString("\n5f%1,%2,%3,%4")
                        .arg(i, 22, 10, QLatin1Char('0'))
                        .arg(kUser)
                        .arg(day - 86400 * (held + i))
                        .arg(i);
        // The failing line comes last and names a day without a row, so it needs an insert, which
        // is what the trigger below refuses. By then the earlier lines have been processed and
        // have to be undone.
        text += QString("\nbad,%1,%2,1").arg(kUser).arg(day + 86400);
        // Joins the rows, ordered by id, into one string, so a single comparison covers ids, keys,
        // totals, offsets and sync flags.
        const QString contents = "SELECT group_concat(id || ',' || ts0 || ',' || time || ',' || "
                                 "offset_time || ',' || sync, ';') FROM "
                                 "(SELECT * FROM dailymemstats ORDER BY id)";
        const QString indexes = "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master "
                                "WHERE type='index' AND tbl_name='dailymemstats' ORDER BY name)";
        const QString before = scalar(contents).toString();
        const QString indexesBefore = scalar(indexes).toString();
        // A temporary trigger works only on the connection that created it and is not part of the
        // main schema. ABORT undoes just the failing statement, so taking back the earlier rows is
        // left to update.
        exec("CREATE TEMP TRIGGER refuse_bad BEFORE INSERT ON main.dailymemstats "
             "WHEN NEW._id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY(stat->update(VeMemStat::STAT_PERIOD_DAILY, false, text, true) < 0);
        exec("DROP TRIGGER refuse_bad");
        QCOMPARE(scalar(contents).toString(), before);
        QCOMPARE(scalar(indexes).toString(), indexesBefore);
        // Without this, two empty strings would compare equal and the index check would prove
        // nothing.
        QVERIFY(!indexesBefore.isEmpty());
        expectUploadAnswered(false, day);
    }

    void dataForSync()
    {
        auto *stat = VeMemStat::instance();
        // With no rows to send the result is empty, not the text of an empty JSON array.
        QVERIFY(stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_ALL, true).isEmpty());
        QCOMPARE(stat->saveMemstats({result(0, 1, 10, kKbase, kNow)}, kUser), 0);
        // Confirms the daily row by hand, for the check further down that it is not sent.
        exec("UPDATE dailymemstats SET sync=1");

        const QJsonArray all =
            QJsonDocument::fromJson(stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_ALL, true))
                .array();
        QCOMPARE(all.size(), 1);
        const QJsonObject row = all.first().toObject();
        QStringList keys = row.keys();
        // QJsonObject returns its keys sorted, so the list is in alphabetical order. The local id
        // and sync columns stay out of the upload.
        QCOMPARE(keys, QStringList({"_id", "fin", "kbid", "new", "offset_fin", "offset_new",
                                    "offset_rvw", "offset_score", "offset_time", "rvw", "score",
                                    "time", "ts", "ts0", "uid"}));
        QCOMPARE(row.value("time").toInt(), 10);
        QCOMPARE(row.value("kbid").toString(), kKbase);

        const QJsonArray hourly =
            QJsonDocument::fromJson(stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_HOURLY, false))
                .array();
        QCOMPARE(hourly.size(), 1);
        // kbid goes up just for the per-kbase tables and ts just for the all-time ones.
        QVERIFY(!hourly.first().toObject().contains("kbid"));
        QVERIFY(!hourly.first().toObject().contains("ts"));
        // Confirmed rows are not sent again.
        QVERIFY(stat->dataForSync(kUser, VeMemStat::STAT_PERIOD_DAILY, false).isEmpty());
        QVERIFY(stat->dataForSync("u2", VeMemStat::STAT_PERIOD_HOURLY, false).isEmpty());
    }

    // Learning a kbase creates an all-time row with no study time, pending so that the next sync
    // can upload it. The second call must find that row and not add another.
    void learnListsKbaseOnce()
    {
        auto *stat = VeMemStat::instance();
        QCOMPARE(stat->learn(kUser, kOtherKbase), 0);
        QCOMPARE(stat->learn(kUser, kOtherKbase), 0);
        QSqlQuery q = exec("SELECT time, score, ts0, ts, sync FROM allkbasememstats WHERE uid=? "
                           "AND kbid=?",
                           {kUser, kOtherKbase});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(2).toUInt(), kNow);
        QCOMPARE(q.value(3).toUInt(), kNow);
        QCOMPARE(q.value(4).toInt(), 0);
        QVERIFY(!q.next());
    }

    // The first call names a table outside the statistics and must leave them alone; the second
    // empties the daily table. The weekly row has to survive both.
    void removeLocalRowsOfNamedTablesOnly()
    {
        QCOMPARE(VeMemStat::instance()->saveMemstats({result(0, 1, 10, kKbase, kNow)}, kUser), 0);
        VeMemStat::instance()->removeLocalMemStats("mems", kUser);
        VeMemStat::instance()->removeLocalMemStats("dailymemstats", kUser);
        QCOMPARE(scalar("SELECT count(*) FROM dailymemstats").toInt(), 0);
        QCOMPARE(scalar("SELECT count(*) FROM weeklymemstats").toInt(), 1);
    }
};

VE_TEST_MAIN(TestVeMemStat)
#include "tst_vememstat.moc"
