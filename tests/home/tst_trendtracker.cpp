// The trend chart's tracker words, in a zone eight hours east of UTC without
// summer time, where the local and the UTC midnight of a day differ: hour
// buckets print in local time, day, week and month buckets in UTC.

#include "trendaxis.h"
#include "vetesthooks.h"
#include "vetestworld.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <time.h>

namespace {

uint utc(const char *iso)
{
    QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    dt.setTimeSpec(Qt::UTC);
    return uint(dt.toSecsSinceEpoch());
}

ZoomerInfo info(int range, uint start, int setting = 0)
{
    ZoomerInfo i;
    TrendAxis::fillTexts(i);
    i.range = range;
    i.startTime = start;
    i.setting = setting;
    return i;
}

} // namespace

class TestTrendTracker : public QObject
{
    Q_OBJECT

private slots:
    void durations_data();
    void durations();
    void titles_data();
    void titles();
    void hoursOfToday();
    void pastTheData();
    void isoWeekYear();
};

void TestTrendTracker::durations_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << 59 << "0Minute 59Second";
    QTest::newRow("3725 s") << 3725 << "1Hour 2Minute";
    QTest::newRow("90000 s") << 90000 << "1Day 1Hour";
}

void TestTrendTracker::durations()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    ZoomerInfo i = info(0, utc("2026-03-17T16:00:00"));
    QCOMPARE(TrendAxis::duration(seconds, i), text);
    i.rawTime = {double(seconds)};
    QCOMPARE(TrendAxis::trackerText(i, 0.4), "26-3-18 00:00\nTime:" + text);
}

void TestTrendTracker::titles_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    // The local midnight of 2026-03-18 is 16:00 UTC the day before.
    QTest::newRow("today") << 0 << utc("2026-03-17T16:00:00") << 3 << "26-3-18 03:00";
    QTest::newRow("48 hours") << 1 << utc("2026-03-16T08:00:00") << 18 << "26-3-17 10:00";
    // Day, week and month buckets: the UTC midnight of the local date.
    QTest::newRow("week") << 2 << utc("2026-03-16T00:00:00") << 2 << "26-3-18 Wednesday";
    QTest::newRow("month") << 3 << utc("2026-03-01T00:00:00") << 30 << "3-31 Tuesday";
    QTest::newRow("half year") << 4 << utc("2025-09-22T00:00:00") << 25 << "2026:Year The12Week";
    QTest::newRow("year") << 5 << utc("2025-04-01T00:00:00") << 11 << "2026Year 3Month";
    QTest::newRow("two years") << 6 << utc("2024-04-01T00:00:00") << 0 << "2024Year 4Month";
}

void TestTrendTracker::titles()
{
    QFETCH(int, range);
    QFETCH(uint, start);
    QFETCH(int, index);
    QFETCH(QString, title);
    QCOMPARE(TrendAxis::title(info(range, start), index), title);
}

void TestTrendTracker::hoursOfToday()
{
    ZoomerInfo i = info(0, utc("2026-03-17T16:00:00"), 1);
    i.newValues = QVector<double>(11, 2);
    i.reviewValues = QVector<double>(11, 1.5);
    i.finishedValues = QVector<double>(11, 1234567);
    i.newValues[9] = 7;
    QCOMPARE(TrendAxis::trackerText(i, 9.7),
             QStringLiteral("26-3-18 09:00\nLearn value: 7\nReview value: 1.5\n"
                            "Finished Value: 1.23457e+06"));
    QCOMPARE(TrendAxis::trackerText(i, 10.2).section('\n', 0, 0), QStringLiteral("26-3-18 10:00"));
    // The bottom labels of the hour ranges are local too.
    QCOMPARE(TrendAxis::label(1, utc("2026-03-16T08:00:00"), 4), QStringLiteral("03-16 20:00"));
    QCOMPARE(TrendAxis::label(2, utc("2026-03-16T00:00:00"), 6), QStringLiteral("26-03-22"));
}

void TestTrendTracker::pastTheData()
{
    ZoomerInfo counts = info(2, utc("2026-03-16T00:00:00"), 1);
    counts.newValues = {1, 2};
    counts.reviewValues = {3, 4};
    counts.finishedValues = {5, 6};
    QCOMPARE(TrendAxis::trackerText(counts, 5.5),
             QStringLiteral("26-3-21 Saturday\nLearn value:\nReview value:\nFinished Value:"));
    QCOMPARE(TrendAxis::trackerText(counts, -0.5).section('\n', 1),
             QStringLiteral("Learn value: 1\nReview value: 3\nFinished Value: 5"));
    ZoomerInfo time = info(2, utc("2026-03-16T00:00:00"));
    time.rawTime = {120};
    QCOMPARE(TrendAxis::trackerText(time, 3), QStringLiteral("26-3-19 Thursday\nTime:"));
    QCOMPARE(TrendAxis::trackerText(time, -1.5).section('\n', 1), QStringLiteral("Time:"));
}

void TestTrendTracker::isoWeekYear()
{
    // 2024-12-30 is a Monday in ISO week 1 of 2025.
    const uint start = utc("2024-12-30T00:00:00");
    QCOMPARE(TrendAxis::label(4, start, 0), QStringLiteral("2025:1"));
    QCOMPARE(TrendAxis::title(info(4, start), 0), QStringLiteral("2025:Year The1Week"));
    QCOMPARE(TrendAxis::label(4, utc("2024-12-23T00:00:00"), 0), QStringLiteral("2024:52"));
    QCOMPARE(TrendAxis::label(4, utc("2020-12-21T00:00:00"), 2), QStringLiteral("2021:1"));
}

int main(int argc, char **argv)
{
    // Eight hours east of UTC, no summer time: set before anything reads the zone.
    qputenv("TZ", "XXX-8");
    tzset();
    VeTestWorld world;
    VeTestHooks::install();
    QApplication app(argc, argv);
    TestTrendTracker tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_trendtracker.moc"
