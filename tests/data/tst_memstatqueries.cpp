/*
 * Fills the statistics tables with small hand-made rows and checks what VeMemStat works out from
 * them: totals, studied kbases, the finished count, the hard degree and the trend series. Every
 * test starts from init(), which clears the data, selects UTC and fixes the clock on a Wednesday
 * afternoon, so day, week and month borders fall in the same place on each run. Rows go in through
 * addStat(), whose fixed counters let a test recognise a row by its seconds alone. The time zone
 * belongs to the whole process, so a test that changes it depends on init() or cleanupTestCase()
 * to restore it.
 */
#include "memfixture.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include "veclock.h"

#include <time.h>

using namespace MemFixture;

namespace {

void setZone(const QByteArray &zone)
{
    // Setting TZ is not enough: tzset() makes the C library read it again, otherwise local time
    // conversions could keep the previous zone.
    qputenv("TZ", zone);
    tzset();
}

// A string without an offset is parsed as local time; changing the spec then keeps the clock
// digits and relabels them as UTC. The result therefore doesn't depend on TZ, which trend() needs
// because it calls this after switching zones.
uint utc(const QString &iso)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
    dt.setTimeSpec(Qt::UTC);
    return uint(dt.toSecsSinceEpoch());
}

void setNow(uint secs)
{
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
}

// Each row gets new 1, rvw 2, fin 3 and a score of twice the time, so 90 seconds are stored with a
// score of 180.
void addStat(const QString &table, uint ts0, int time, const QString &kbid = QString(),
             const QString &uid = kUser)
{
    const bool perKbase = table.contains("kbase");
    // The column and its placeholder are added together, and kbid is last in both the SQL and the
    // value list, so the number of bound values matches for either kind of table.
    exec(QStringLiteral("INSERT INTO %1 (id, uid, ts0, time, score, new, rvw, fin%2) "
                        "VALUES (?, ?, ?, ?, ?, 1, 2, 3%3)")
             .arg(table, perKbase ? ", kbid" : "", perKbase ? ", ?" : ""),
         perKbase ? QVariantList{VeSqlUtil::lastId(table), uid, ts0, time, time * 2, kbid}
                  : QVariantList{VeSqlUtil::lastId(table), uid, ts0, time, time * 2});
}

using Rows = QList<QPair<QString, int>>; // ts0 (UTC) and study seconds

// The half hour keeps the fixed time away from an hour border; the week's Monday is 16 March.
const uint kWednesday = utc("2026-03-18T15:30:00");

} // namespace

class TestMemStatQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(open(VeTestWorld::instance()->tempDir() + "/stats.vdb")); }
    void init()
    {
        clearMemories();
        // Done before each test, because a failed check returns from trend() at once and would
        // leave its zone behind.
        setZone("UTC");
        setNow(kWednesday);
    }
    // No init() follows the last test, so the zone is restored here.
    void cleanupTestCase() { setZone("UTC"); }

    void nothingStudied()
    {
        VeMemStat *stat = VeMemStat::instance();
        QCOMPARE(stat->score(kUser), 0);
        QCOMPARE(stat->totalStudyTime(kUser), 0);
        QCOMPARE(stat->todayStudyTime(kUser), 0);
        QCOMPARE(stat->finishedCount(kUser), 0);
        QVERIFY(stat->kbaseIds(kUser).empty());
        // Without study the degree is its base value of 35, not 0.
        QCOMPARE(stat->hardDegree(kUser), qMakePair(35.0, 0u));
        const MEMSTAT_ITEM none = stat->periodKbaseStudyAttributes(
            kUser, VeMemStat::STAT_PERIOD_DAILY, kWednesday, kKbase);
        QCOMPARE(none.time + none.score + none.newCount + none.rvw + none.fin, 0);
        QVector<double> n, r, f, t;
        // The start of the period is returned even without rows, while the four vectors stay empty
        // instead of holding 24 zeros.
        QCOMPARE(stat->getStudyInfoByTime(kUser, kKbase, 24, CHOICE_TIME_TREND_TODAY, n, r, f, t),
                 int(utc("2026-03-18T00:00:00")));
        QVERIFY(t.isEmpty() && n.isEmpty() && r.isEmpty() && f.isEmpty());
    }

    void figures()
    {
        VeMemStat *stat = VeMemStat::instance();
        exec("INSERT INTO allmemstats (id, uid, time, score) VALUES (1, ?, 5000, 7000)", {kUser});
        // If the user filter were lost, this row would turn the expected 7000 and 5000 into other
        // numbers.
        exec("INSERT INTO allmemstats (id, uid, time, score) VALUES (2, 'u2', 1, 1)");
        addStat("dailymemstats", utc("2026-03-18T00:00:00"), 600);
        addStat("dailymemstats", utc("2026-03-17T00:00:00"), 300);
        // The seconds differ from the 600 in the user's own daily table, so reading the wrong
        // table would show.
        addStat("dailykbasememstats", utc("2026-03-18T00:00:00"), 90, kKbase);
        QCOMPARE(stat->score(kUser), 7000);
        QCOMPARE(stat->totalStudyTime(kUser), 5000);
        QCOMPARE(stat->todayStudyTime(kUser), 600);
        // The last second of the 17th still belongs to that day's row, so the result is 300 and
        // not 600.
        QCOMPARE(stat->userPeriodStudyTime(kUser, VeMemStat::STAT_PERIOD_DAILY,
                                           utc("2026-03-17T23:59:59")),
                 300u);
        const MEMSTAT_ITEM today = stat->periodKbaseStudyAttributes(
            kUser, VeMemStat::STAT_PERIOD_DAILY, kWednesday, kKbase);
        QCOMPARE(today.time, 90);
        QCOMPARE(today.score, 180);
        QCOMPARE(today.newCount, 1);
        QCOMPARE(today.rvw, 2);
        QCOMPARE(today.fin, 3);
    }

    void studiedKbasesAndFinished()
    {
        for (const QString &kbid : {kOtherKbase, QString(), kKbase, kOtherKbase})
            addStat("allkbasememstats", 0, 1, kbid);
        addStat("allkbasememstats", 0, 1, "kb-of-u2", "u2");
        // The repeated kbase comes back once and the empty id is left out.
        QCOMPARE(VeMemStat::instance()->kbaseIds(kUser),
                 (std::vector<QString>{kOtherKbase, kKbase}));

        // Ranks 4 and 5 of every studied kbase: levels 10 and 15 by default,
        // 12 to 14 for rank 4 in the kbase with ranks of its own.
        int id = 1;
        // Braces evaluate from left to right, so krid is taken after id was raised: the first row
        // has id 1 and krid 2. The tests need the keys only to be distinct.
        for (const auto &row : QList<QPair<QString, int>>{
                 {kKbase, 10}, {kKbase, 15}, {kKbase, 9}, {kOtherKbase, 12}, {kOtherKbase, 5}})
            exec("INSERT INTO mems (id, uid, krid, kbid, level) VALUES (?, ?, ?, ?, ?)",
                 {id++, kUser, QString::number(id), row.first, row.second});
        // Levels 10 and 15 count in kKbase and level 12 in kOtherKbase; 9 and 5 fall short, which
        // leaves 3.
        QCOMPARE(VeMemStat::instance()->finishedCount(kUser), 3);
    }

    void hardDegree_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("degree");
        QTest::addColumn<uint>("mean");
        // For study done today the degree fits 35 plus twice the square root of the hours: 1 hour
        // gives 37, 4 hours give 39. The mean spreads the seconds over seven days and drops the
        // fraction, 3600 / 7 = 514.
        QTest::newRow("one hour today") << 0 << 3600 << 37.0 << 514u;
        QTest::newRow("four hours today") << 0 << 14400 << 39.0 << 2057u;
        QTest::newRow("cap at 6.25 hours") << 0 << 22500 << 40.0 << 3214u;
        QTest::newRow("capped beyond") << 0 << 40000 << 40.0 << 5714u;
        // Seven hours today would reach the cap of 40; three days back they weigh less and give
        // 36.5, though the mean is a full hour a day.
        QTest::newRow("seven hours three days ago") << 3 << 25200 << 36.5 << 3600u;
        // The window is seven days including today, so day 7 is the first one outside it.
        QTest::newRow("a week ago is not counted") << 7 << 25200 << 35.0 << 0u;
    }
    void hardDegree()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, seconds);
        QFETCH(double, degree);
        QFETCH(uint, mean);
        addStat("dailymemstats",
                VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY,
                                             kWednesday - uint(daysAgo) * 86400),
                seconds);
        const QPair<double, uint> result = VeMemStat::instance()->hardDegree(kUser);
        QCOMPARE(result.first, degree);
        QCOMPARE(result.second, mean);
    }

    void trend_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("trend");
        QTest::addColumn<int>("count");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("filled"); // index -> seconds; zeros elsewhere
        QTest::addColumn<int>("size");

        // The series ends at the last row, not at the current hour: the 14:00 row is slot 14, so
        // the size is 15 although it is already 15:30.
        QTest::newRow("today") << QByteArray("UTC") << 0 << 24
                               << Rows{{"2026-03-17T23:00:00", 5},
                                       {"2026-03-18T09:00:00", 60},
                                       {"2026-03-18T14:00:00", 120}}
                               << "2026-03-18T00:00:00" << QList<int>{9, 60, 14, 120} << 15;
        // Midnight at UTC+8 is 16:00 UTC of the day before, so 01:00 UTC lands in slot 9.
        QTest::newRow("today at UTC+8")
            << QByteArray("Asia/Shanghai") << 0 << 24
            << Rows{{"2026-03-17T15:00:00", 5},
                    {"2026-03-18T01:00:00", 60},
                    {"2026-03-18T06:00:00", 120}}
            << "2026-03-17T16:00:00" << QList<int>{9, 60, 14, 120} << 15;
        QTest::newRow("today, never more than count")
            << QByteArray("UTC") << 0 << 10
            << Rows{{"2026-03-18T09:00:00", 60}, {"2026-03-18T14:00:00", 120}}
            << "2026-03-18T00:00:00" << QList<int>{9, 60} << 10;
        // The hour under way is the last slot: 15:00 on the 18th is slot 47, which puts slot 0 at
        // 16:00 on the 16th.
        QTest::newRow("last 48 hours") << QByteArray("UTC") << 1 << 48
                                       << Rows{{"2026-03-16T15:00:00", 5},
                                               {"2026-03-16T16:00:00", 10},
                                               {"2026-03-18T15:00:00", 20}}
                                       << "2026-03-16T16:00:00" << QList<int>{0, 10, 47, 20} << 48;
        QTest::newRow("this week") << QByteArray("UTC") << 2 << 7
                                   << Rows{{"2026-03-15T00:00:00", 5},
                                           {"2026-03-16T00:00:00", 30},
                                           {"2026-03-18T00:00:00", 40}}
                                   << "2026-03-16T00:00:00" << QList<int>{0, 30, 2, 40} << 3;
        QTest::newRow("this month") << QByteArray("UTC") << 3 << 31
                                    << Rows{{"2026-02-28T00:00:00", 5},
                                            {"2026-03-01T00:00:00", 50},
                                            {"2026-03-18T00:00:00", 60}}
                                    << "2026-03-01T00:00:00" << QList<int>{0, 50, 17, 60} << 18;
        // The current week counts as one of the 26, so the series starts 25 weeks before Monday 16
        // March.
        QTest::newRow("half year") << QByteArray("UTC") << 4 << 26
                                   << Rows{{"2025-09-15T00:00:00", 5},
                                           {"2025-09-22T00:00:00", 70},
                                           {"2026-03-16T00:00:00", 80}}
                                   << "2025-09-22T00:00:00" << QList<int>{0, 70, 25, 80} << 26;
        QTest::newRow("one year") << QByteArray("UTC") << 5 << 12
                                  << Rows{{"2025-03-01T00:00:00", 5},
                                          {"2025-04-01T00:00:00", 1},
                                          {"2026-03-01T00:00:00", 2}}
                                  << "2025-04-01T00:00:00" << QList<int>{0, 1, 11, 2} << 12;
        // From April 2024, January 2025 is slot 9; the later months have no rows and get no slots.
        QTest::newRow("two years")
            << QByteArray("UTC") << 6 << 24 << Rows{{"2025-01-01T00:00:00", 3}}
            << "2024-04-01T00:00:00" << QList<int>{9, 3} << 10;
    }
    void trend()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, trend);
        QFETCH(int, count);
        QFETCH(Rows, rows);
        QFETCH(QString, start);
        QFETCH(QList<int>, filled);
        QFETCH(int, size);
        setZone(zone);
        // Indexed by the same number that is cast to CHOICE_TIME_TREND below, so the order must
        // follow the enum.
        const char *tables[] = {"hourlykbasememstats", "hourlykbasememstats",
                                "dailykbasememstats",  "dailykbasememstats",
                                "weeklykbasememstats", "monthlykbasememstats",
                                "monthlykbasememstats"};
        for (const auto &row : rows)
            addStat(tables[trend], utc(row.first), row.second, kKbase);
        // Rows of another kbase or user never show.
        addStat(tables[trend], utc(start), 999, kOtherKbase);
        addStat(tables[trend], utc(start), 999, kKbase, "u2");

        QVector<double> n, r, f, t;
        QCOMPARE(VeMemStat::instance()->getStudyInfoByTime(kUser, kKbase, count,
                                                           CHOICE_TIME_TREND(trend), n, r, f, t),
                 int(utc(start)));
        QVector<double> expected(size, 0);
        for (int i = 0; i < filled.size(); i += 2)
            expected[filled[i]] = filled[i + 1];
        QCOMPARE(t, expected);
        QCOMPARE(n.size(), size);
        QCOMPARE(r.size(), size);
        QCOMPARE(f.size(), size);
        for (int i = 0; i < size; ++i) {
            // A zero in expected means no row, so the rows meant to be visible must have nonzero
            // seconds. The 1, 2 and 3 are the counters addStat() writes.
            const bool hasRow = expected[i] != 0;
            QCOMPARE(n[i], hasRow ? 1.0 : 0.0);
            QCOMPARE(r[i], hasRow ? 2.0 : 0.0);
            QCOMPARE(f[i], hasRow ? 3.0 : 0.0);
        }
    }
};

VE_TEST_MAIN(TestMemStatQueries)
#include "tst_memstatqueries.moc"
