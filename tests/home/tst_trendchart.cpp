// The trend chart against statistics rows in the fixture database, with a
// fixed clock: the seven ranges' axes and labels, the series drawn, the
// legend, the colours, the tracker that never zooms, a repeated start.

#include "trendaxis.h"
#include "trendfixture.h"
#include "uxqwtplot.h"
#include "vetestmain.h"
#include "vetestworld.h"
#include "zoomer.h"

#include <qwt_column_symbol.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>

#include <QFrame>

using namespace TrendFixture;

namespace {

// The ticks that carry labels, in ascending order from the left end of the axis.
QList<double> majorTicks(const QwtPlot &plot)
{
    return plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
}

// Asks the axis's own scale draw, so the text is the one the chart would paint at x.
QString bottomLabel(const QwtPlot &plot, double x)
{
    return plot.axisScaleDraw(QwtPlot::xBottom)->label(x).text();
}

} // namespace

class TestTrendChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/trend.vdb"));
        // The name is part of the preference keys that init() writes for the legend.
        setUserName(QStringLiteral("chart learner"));
    }
    void init()
    {
        // The database, the clock and the preferences outlast a single test, so each is put back
        // to a known state. Otherwise the legends switched off in allLegendsOff would stay off.
        clearMemories();
        setNow(QStringLiteral("2026-03-18T15:30:00"));
        for (int k = 0; k < 3; ++k)
            AppPref::instance()->setValue(QStringLiteral("chart learner_trend_legend%1").arg(k),
                                          true);
        // The plot is a child of the frame, so resetting the frame also deletes the previous
        // test's plot. m_plot owns nothing and is set anew right after.
        m_frame.reset(new QFrame);
        m_plot = new UxQwtPlot(m_frame.data());
        m_plot->resize(800, 400);
    }
    void cleanupTestCase() { VeClock::setFixedTime(QDateTime()); }

    void ranges_data();
    void ranges();
    void monthLengths_data();
    void monthLengths();
    void noRows();
    void rowsOnlyInTheFirstBuckets();
    void allLegendsOff();
    void legendToggleKeepsTheLoadedData();
    void symbolColours();
    void draggingKeepsTheAxes();
    void secondStartDrawsTheSameChart();

private:
    QScopedPointer<QFrame> m_frame;
    UxQwtPlot *m_plot = nullptr;
};

// Ticks stand at 0, step, 2 * step and so on, so the last one is (ticks - 1) * step. For today
// that is 11 * 2 = 22, labelled "22:00".
void TestTrendChart::ranges_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("timeTitle");
    // Wednesday 2026-03-18 15:30 UTC, zone UTC.
    QTest::newRow("today") << 0 << 24 << 12 << 2.0 << 24.0 << "0:00"
                           << "22:00"
                           << "Unit: Minute";
    // The last of the 48 buckets is the current hour, 15:00 on the 18th, so the first is 16:00 on
    // the 16th. The last tick, 44, lies 44 hours later, at 12:00 on the 18th.
    QTest::newRow("48 hours") << 1 << 48 << 12 << 4.0 << 48.0 << "03-16 16:00"
                              << "03-18 12:00"
                              << "Unit: Minute";
    // The calendar week from Monday to Sunday, so it reaches past the current Wednesday.
    QTest::newRow("week") << 2 << 7 << 7 << 1.0 << 7.0 << "26-03-16"
                          << "26-03-22"
                          << "Unit: Minute";
    // 31 days with a step of 2 do not come out even, so the axis runs on to 32.
    QTest::newRow("month") << 3 << 31 << 16 << 2.0 << 32.0 << "26-03-01"
                           << "26-03-31"
                           << "Unit: Minute";
    // Labels are year and week. The current week 12 is bucket 25, and the last tick, 24, is
    // therefore week 11.
    QTest::newRow("half year") << 4 << 26 << 13 << 2.0 << 26.0 << "2025:39"
                               << "2026:11"
                               << "Unit: Hours";
    QTest::newRow("year") << 5 << 12 << 12 << 1.0 << 12.0 << "25-04"
                          << "26-03"
                          << "Unit: Hours";
    // 24 months ending with 26-03 begin at 24-04. The last tick, 22, is one month short of the
    // end.
    QTest::newRow("two years") << 6 << 24 << 12 << 2.0 << 24.0 << "24-04"
                               << "26-02"
                               << "Unit: Hours";
}

void TestTrendChart::ranges()
{
    QFETCH(int, range);
    QFETCH(int, points);
    QFETCH(int, ticks);
    QFETCH(double, step);
    QFETCH(double, upper);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, timeTitle);

    // 1 is the count chart and 0 the time chart. Both share the bottom axis, but the time chart
    // alone has a title on the left. Going from 1 to 0 on one plot also shows that the title is
    // set on a restart.
    for (int setting : {1, 0}) {
        m_plot->start(CHOICE_TIME_TREND(range), CHOICE_SETTING_TREND(setting), kKbase);
        QCOMPARE(m_plot->points(), points);
        const QList<double> major = majorTicks(*m_plot);
        QCOMPARE(major.size(), ticks);
        for (int i = 0; i < major.size(); ++i)
            QCOMPARE(major.at(i), i * step);
        const QwtScaleDiv div = m_plot->axisScaleDiv(QwtPlot::xBottom);
        QCOMPARE(div.lowerBound(), 0.0);
        QCOMPARE(div.upperBound(), upper);
        // One bucket is one unit on the axis, so there is nothing to mark between the labelled
        // ticks.
        QVERIFY(div.ticks(QwtScaleDiv::MinorTick).isEmpty());
        QVERIFY(div.ticks(QwtScaleDiv::MediumTick).isEmpty());
        QCOMPARE(bottomLabel(*m_plot, major.first()), first);
        QCOMPARE(bottomLabel(*m_plot, major.last()), last);
        QCOMPARE(m_plot->axisTitle(QwtPlot::yLeft).text(), setting == 1 ? QString() : timeTitle);
        QCOMPARE(m_plot->axisMaxMinor(QwtPlot::yLeft), 0);
    }
}

// The step is 2 for each length, and the upper end is the number of days rounded up to an even
// number: 29 gives 30 and 31 gives 32. Bucket 0 is the first of the month, so tick 26 is labelled
// with the 27th.
void TestTrendChart::monthLengths_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("lastTick");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("28 days") << "2026-02-10T09:00:00" << 28 << 26.0 << 28.0 << "26-02-27";
    // The last hour of a leap day: the 29th has to be within the month.
    QTest::newRow("29 days") << "2024-02-29T23:00:00" << 29 << 28.0 << 30.0 << "24-02-29";
    // The first moment of a month must already count towards that month.
    QTest::newRow("30 days") << "2026-04-01T00:00:00" << 30 << 28.0 << 30.0 << "26-04-29";
    QTest::newRow("31 days") << "2026-01-31T12:00:00" << 31 << 30.0 << 32.0 << "26-01-31";
}

void TestTrendChart::monthLengths()
{
    QFETCH(QString, now);
    QFETCH(int, points);
    QFETCH(double, lastTick);
    QFETCH(double, upper);
    QFETCH(QString, lastLabel);
    setNow(now);
    m_plot->start(CHOICE_TIME_TREND_THIS_MONTH, CHOICE_SETTING_TREND_COUNT, kKbase);
    QCOMPARE(m_plot->points(), points);
    QCOMPARE(majorTicks(*m_plot).last(), lastTick);
    QCOMPARE(m_plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), upper);
    QCOMPARE(bottomLabel(*m_plot, lastTick), lastLabel);
}

// With nothing to scale by, the left axis is fixed to 0..3 for both charts.
void TestTrendChart::noRows()
{
    for (int setting : {0, 1}) {
        m_plot->start(CHOICE_TIME_TREND_THIS_WEEK, CHOICE_SETTING_TREND(setting), kKbase);
        QVERIFY(m_plot->barSamples().isEmpty());
        QVERIFY(!m_plot->axisAutoScale(QwtPlot::yLeft));
        QCOMPARE(m_plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.0);
        QCOMPARE(m_plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 3.0);
        QCOMPARE(m_plot->tracker()->info.rawTime.size(), 0);
    }
}

void TestTrendChart::rowsOnlyInTheFirstBuckets()
{
    // Monday and Wednesday of this week; Tuesday has no row.
    addStat(VeMemStat::STAT_PERIOD_DAILY, utc("2026-03-16T08:00:00"), 600, 4, 2, 1);
    // The arguments after the time are the seconds studied and the three counts, in the order of
    // the bars.
    addStat(VeMemStat::STAT_PERIOD_DAILY, utc("2026-03-18T10:00:00"), 1800, 7, 3, 2);
    m_plot->start(CHOICE_TIME_TREND_THIS_WEEK, CHOICE_SETTING_TREND_COUNT, kKbase);
    // Tuesday is filled in with zeros so that Wednesday stays in bucket 2. After the last row
    // nothing is added, which leaves 3 groups rather than 7.
    const QVector<QVector<double>> counts{{4, 2, 1}, {0, 0, 0}, {7, 3, 2}};
    QCOMPARE(m_plot->barSamples(), counts);
    QVERIFY(m_plot->axisAutoScale(QwtPlot::yLeft));
    // Each group fills its bucket's span, inside the axis.
    QCOMPARE(int(m_plot->chart()->dataSize()), 3);
    for (int i = 0; i < 3; ++i) {
        // A group is placed in the middle of its bucket: bucket 0 covers 0 to 1, and its bars
        // stand at 0.5.
        QCOMPARE(m_plot->chart()->sample(i).value, i + 0.5);
        QCOMPARE(m_plot->chart()->sample(i).set, counts.at(i));
    }
    QCOMPARE(m_plot->chart()->boundingRect().left(), 0.5);

    m_plot->start(CHOICE_TIME_TREND_THIS_WEEK, CHOICE_SETTING_TREND_TIME, kKbase);
    // Seconds are drawn as minutes in this range: 600 / 60 = 10 and 1800 / 60 = 30.
    const QVector<QVector<double>> minutes{{10}, {0}, {30}};
    QCOMPARE(m_plot->barSamples(), minutes);
    // The tracker keeps the unrounded seconds, with a zero for the day without a row.
    QCOMPARE(m_plot->tracker()->info.rawTime, (QVector<double>{600, 0, 1800}));
}

void TestTrendChart::allLegendsOff()
{
    // 09:10 falls into bucket 9, so the chart has the 10 groups from 0 to 9.
    addStat(VeMemStat::STAT_PERIOD_HOURLY, utc("2026-03-18T09:10:00"), 60, 5, 9, 2);
    for (int k = 0; k < 3; ++k)
        m_plot->setUserLearnSelected(k, false);
    m_plot->start(CHOICE_TIME_TREND_TODAY, CHOICE_SETTING_TREND_COUNT, kKbase);
    QCOMPARE(m_plot->barSamples().size(), 10);
    // A series that is switched off stays in each group as a zero, so the groups keep three
    // values.
    for (const QVector<double> &row : m_plot->barSamples())
        QCOMPARE(row, (QVector<double>{0, 0, 0}));
    // The counts are not zero: the axis scales itself rather than being fixed to 0..3.
    QVERIFY(m_plot->axisAutoScale(QwtPlot::yLeft));
    QVERIFY(!m_plot->getUserLearnSelected(1));
}

void TestTrendChart::legendToggleKeepsTheLoadedData()
{
    addStat(VeMemStat::STAT_PERIOD_MONTHLY, utc("2026-03-02T00:00:00"), 7200, 30, 40, 5);
    m_plot->start(CHOICE_TIME_TREND_ONE_YEAR, CHOICE_SETTING_TREND_COUNT, kKbase);
    QCOMPARE(m_plot->barSamples().size(), 12);
    // March is the current month and therefore the last of the 12 buckets.
    QCOMPARE(m_plot->barSamples().last(), (QVector<double>{30, 40, 5}));

    clearMemories(); // a reload would now find nothing
    m_plot->setUserLearnSelected(1, false);
    // The toggle redraws from the data already loaded, so the group count stays at 12 and the
    // middle series alone turns to zero.
    QCOMPARE(m_plot->barSamples().size(), 12);
    QCOMPARE(m_plot->barSamples().last(), (QVector<double>{30, 0, 5}));
    m_plot->setUserLearnSelected(1, true);
    // The 40 comes back although the table is empty: switching off hides the value without
    // overwriting it.
    QCOMPARE(m_plot->barSamples().last(), (QVector<double>{30, 40, 5}));
}

void TestTrendChart::symbolColours()
{
    addStat(VeMemStat::STAT_PERIOD_HOURLY, utc("2026-03-18T01:00:00"), 60, 1, 1, 1);
    // Without a symbol this returns an invalid colour, which fails the comparison instead of
    // following a null pointer.
    auto colour = [this](int k) {
        const QwtColumnSymbol *symbol = m_plot->chart()->symbol(k);
        return symbol ? symbol->palette().color(QPalette::Window) : QColor();
    };
    m_plot->start(CHOICE_TIME_TREND_TODAY, CHOICE_SETTING_TREND_COUNT, kKbase);
    QCOMPARE(colour(0), QColor(16, 95, 214));
    QCOMPARE(colour(1), QColor(214, 67, 16));
    QCOMPARE(colour(2), QColor(101, 181, 2));
    QCOMPARE(m_plot->chart()->symbol(0)->style(), QwtColumnSymbol::Box);
    QCOMPARE(m_plot->chart()->symbol(0)->frameStyle(), QwtColumnSymbol::Raised);
    m_plot->start(CHOICE_TIME_TREND_TODAY, CHOICE_SETTING_TREND_TIME, kKbase);
    // The time chart has a single series with a colour of its own, so the symbol left by the count
    // chart has to be replaced.
    QCOMPARE(colour(0), QColor(27, 211, 50));
}

void TestTrendChart::draggingKeepsTheAxes()
{
    addStat(VeMemStat::STAT_PERIOD_HOURLY, utc("2026-03-18T05:00:00"), 900, 3, 8, 1);
    m_frame->resize(800, 400);
    m_frame->show();
    // The pointer positions below come from the canvas size, which is settled once the window is
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.data()));
    m_plot->start(CHOICE_TIME_TREND_TODAY, CHOICE_SETTING_TREND_COUNT, kKbase);
    // Both scales are copied before the drag, for comparison after it.
    const QwtScaleDiv x = m_plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv y = m_plot->axisScaleDiv(QwtPlot::yLeft);
    QWidget *canvas = m_plot->canvas();
    // The drag covers a large part of the canvas in both directions, enough for a zoom to change
    // both axes.
    const QPoint from(canvas->width() / 5, canvas->height() / 5);
    const QPoint to(canvas->width() * 3 / 5, canvas->height() * 4 / 5);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand because the move has to report the left button as held down.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QVERIFY(m_plot->tracker()->isActive());
    // The tracker words the bar under the pointer: 05:00 today.
    const QPoint overBar(int(m_plot->transform(QwtPlot::xBottom, 5.5)), to.y());
    // Called through the QwtPicker base, where trackerText() is public. It is virtual, so the
    // tracker's own version still runs.
    const QwtText text = static_cast<const QwtPicker *>(m_plot->tracker())->trackerText(overBar);
    QCOMPARE(text.text(), QStringLiteral("26-3-18 05:00\nLearn value: 3\nReview value: 8\n"
                                         "Finished Value: 1"));
    QCOMPARE(text.backgroundBrush().color(), QColor(160, 160, 164, 200));
    // A zoom would take effect on release, so the axes are compared after it and after pending
    // events.
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::processEvents();
    QCOMPARE(m_plot->axisScaleDiv(QwtPlot::xBottom), x);
    QCOMPARE(m_plot->axisScaleDiv(QwtPlot::yLeft), y);
}

void TestTrendChart::secondStartDrawsTheSameChart()
{
    // Week 6 of 2026 is bucket 19 of the 26, since week 12, the current one, is bucket 25. Hence
    // the tracker is asked at 19.5, the middle of that group.
    addStat(VeMemStat::STAT_PERIOD_WEEKLY, utc("2026-02-03T00:00:00"), 5400, 12, 6, 3);
    addStat(VeMemStat::STAT_PERIOD_WEEKLY, utc("2026-03-17T00:00:00"), 3600, 2, 1, 0);
    for (int setting : {0, 1}) {
        m_plot->start(CHOICE_TIME_TREND_HALF_YEAR, CHOICE_SETTING_TREND(setting), kKbase);
        const QVector<QVector<double>> samples = m_plot->barSamples();
        const QwtScaleDiv x = m_plot->axisScaleDiv(QwtPlot::xBottom);
        const QString title = m_plot->axisTitle(QwtPlot::yLeft).text();
        const QString tracker = TrendAxis::trackerText(m_plot->tracker()->info, 19.5);
        // The same call on the same plot has to replace what was there: leftover samples, ticks or
        // title text would differ from the copies taken above.
        m_plot->start(CHOICE_TIME_TREND_HALF_YEAR, CHOICE_SETTING_TREND(setting), kKbase);
        QCOMPARE(m_plot->barSamples(), samples);
        // The row of 17 March lies in the current week, so the groups run to the last bucket.
        QCOMPARE(m_plot->barSamples().size(), 26);
        QCOMPARE(m_plot->axisScaleDiv(QwtPlot::xBottom), x);
        QCOMPARE(m_plot->axisTitle(QwtPlot::yLeft).text(), title);
        QCOMPARE(TrendAxis::trackerText(m_plot->tracker()->info, 19.5), tracker);
    }
    // The loop ended with the count chart, and 3 is the last count of the February row. This shows
    // that the texts compared above were not merely equal but right.
    QVERIFY(TrendAxis::trackerText(m_plot->tracker()->info, 19.5).endsWith("Finished Value: 3"));
}

VE_TEST_MAIN(TestTrendChart)
#include "tst_trendchart.moc"
