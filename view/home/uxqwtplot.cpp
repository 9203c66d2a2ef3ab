/*
 * Draws the study trend as bars and gives the zoomer the same data for its tracker. The steps of
 * start() depend on each other: the scale sets the point count, the query needs that count and
 * returns the start time, and the axis labels and tracker need the start time. The series stay in
 * members, so switching a legend entry rebuilds the bars in onLegendChecked() without a new query.
 */
#include "uxqwtplot.h"

#include "apppref.h"
#include "trendaxis.h"
#include "trendscaledraw.h"
#include "vememstat.h"
#include "zoomer.h"

#include <qwt_column_symbol.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_div.h>
#include <qwt_series_data.h>

#include <QFrame>
#include <QPen>

namespace {

const QColor kTimeColour(27, 211, 50);
const QColor kNewColour(16, 95, 214);
const QColor kReviewColour(214, 67, 16);
const QColor kFinishedColour(101, 181, 2);

} // namespace

UxQwtPlot::UxQwtPlot(QFrame *parent) : QwtPlot(parent)
{
    barChart = new QwtPlotMultiBarChart(QStringLiteral("Bar Chart "));
    barChart->setLayoutPolicy(QwtPlotMultiBarChart::AutoAdjustSamples);
    barChart->setSpacing(2);
    barChart->setMargin(3);
    // Once attached, the chart belongs to the plot, which deletes it; the destructor has nothing
    // to do.
    barChart->attach(this);
    setCanvasBackground(QBrush(Qt::white));
    plotLayout()->setAlignCanvasToScales(true);
    zoomer = new Zoomer(canvas(), true);
}

UxQwtPlot::~UxQwtPlot() = default;

void UxQwtPlot::start(CHOICE_TIME_TREND range, CHOICE_SETTING_TREND chosen, const QString &kbid)
{
    setting = chosen;
    kbaseId = kbid;
    setCurBottomScaleCount(range);
    setCurBottomScaleDiv();
    setHistogramValues(range);
    onLegendChecked();
    setCurBottomAxisScaleDraw(range);
    setLeftAxisTitle(range);
    setCurLeftScale();
    replot();
    // From here on new samples redraw the plot by themselves. setUserLearnSelected() relies on
    // this, as it does not call replot().
    setAutoReplot(true);
    initZoomerInfo(range);
    onLegendChecked();
}

// The user name is part of the key, so each user name has its own choice; series 0 ends in
// "_trend_legend0".
QString UxQwtPlot::legendKey(int series)
{
    return AppPref::instance()->userName() + QStringLiteral("_trend_legend") +
           QString::number(series);
}

bool UxQwtPlot::getUserLearnSelected(int series) const
{
    // A series counts as shown until the user switches it off.
    return AppPref::instance()->value(legendKey(series), true).toBool();
}

void UxQwtPlot::setUserLearnSelected(int series, bool on)
{
    AppPref::instance()->setValue(legendKey(series), on, false);
    onLegendChecked();
}

void UxQwtPlot::onLegendChecked()
{
    samples.clear();
    QList<QColor> colours;
    if (setting == CHOICE_SETTING_TREND_COUNT) {
        // Same order as the values in each sample below, since symbol k paints value k.
        colours = {kNewColour, kReviewColour, kFinishedColour};
        const bool shown[3] = {getUserLearnSelected(0), getUserLearnSelected(1),
                               getUserLearnSelected(2)};
        // newValues sets the number of groups, and a shorter series is filled up with 0. A hidden
        // series also becomes 0 but keeps its place, so the others keep their position and colour.
        for (int i = 0; i < newValues.size(); ++i)
            samples.append({shown[0] ? newValues.at(i) : 0.0,
                            shown[1] && i < reviewValues.size() ? reviewValues.at(i) : 0.0,
                            shown[2] && i < finishedValues.size() ? finishedValues.at(i) : 0.0});
    } else {
        colours = {kTimeColour};
        for (double t : qAsConst(timeValues))
            samples.append(QVector<double>{t});
    }
    for (int k = 0; k < colours.size(); ++k) {
        // A new symbol for each call: setSymbol() takes ownership and deletes the one before.
        auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
        symbol->setLineWidth(2);
        symbol->setFrameStyle(QwtColumnSymbol::Raised);
        symbol->setPalette(QPalette(colours.at(k)));
        barChart->setSymbol(k, symbol);
    }
    // Group i fills the bucket [i, i + 1) of the bottom axis, the span that
    // the tick labels and the tracker give it.
    QVector<QwtSetSample> placed;
    placed.reserve(samples.size());
    for (int i = 0; i < samples.size(); ++i)
        placed.append(QwtSetSample(i + 0.5, samples.at(i)));
    barChart->setSamples(placed);
}

void UxQwtPlot::setCurBottomScaleCount(int range)
{
    const TrendAxis::Scale s = TrendAxis::scale(range, TrendAxis::daysInCurrentMonth());
    tickCount = s.tickCount;
    tickStep = s.tickStep;
    pointCount = s.pointCount;
}

void UxQwtPlot::setCurBottomScaleDiv()
{
    const TrendAxis::Scale s{tickCount, tickStep, pointCount};
    const QList<double> major = TrendAxis::ticks(s);
    const double lower = major.isEmpty() ? 0.0 : major.first();
    // The two empty lists are the minor and medium ticks; only major ones are drawn.
    setAxisScaleDiv(QwtPlot::xBottom, QwtScaleDiv(lower, TrendAxis::upperBound(s), QList<double>(),
                                                  QList<double>(), major));
}

void UxQwtPlot::setHistogramValues(int range)
{
    // Created on the first start() only; later ones reuse it. It draws horizontal lines alone.
    if (!m_grid) {
        m_grid = new QwtPlotGrid;
        m_grid->enableX(false);
        m_grid->enableY(true);
        m_grid->enableXMin(false);
        m_grid->enableYMin(false);
        QPen pen(Qt::black, 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
        m_grid->setMajorPen(pen);
        m_grid->attach(this);
    }
    // Emptied so that nothing of an earlier start() is left when the query fills them.
    rawTime.clear();
    timeValues.clear();
    newValues.clear();
    reviewValues.clear();
    finishedValues.clear();
    startTime = uint(VeMemStat::instance()->getStudyInfoByTime(
        AppPref::instance()->userId(), kbaseId, pointCount, CHOICE_TIME_TREND(range), newValues,
        reviewValues, finishedValues, timeValues));
    // Copied before changeTimeByType() scales the values, because the tracker needs the seconds.
    rawTime = timeValues;
    changeTimeByType(range);
}

void UxQwtPlot::changeTimeByType(int range)
{
    // Ranges 0 to 3 are drawn in minutes, the longer ones in hours: 5400 seconds become 90 or 1.5.
    // setLeftAxisTitle() uses the same limit and has to change with it.
    const double unit = range <= 3 ? 60.0 : 3600.0;
    for (double &t : timeValues)
        t /= unit;
}

void UxQwtPlot::setCurBottomAxisScaleDraw(int range)
{
    if (QwtScaleDraw *draw = trendScaleDraw(range, pointCount, startTime))
        setAxisScaleDraw(QwtPlot::xBottom, draw);
}

void UxQwtPlot::setLeftAxisTitle(int range)
{
    QString title;
    if (setting == CHOICE_SETTING_TREND_TIME)
        title = range <= 3 ? tr("Unit: Minute") : tr("Unit: Hours");
    setAxisTitle(QwtPlot::yLeft, title);
}

// Reads the full series, not the samples, so hidden series count too.
double UxQwtPlot::getMaxValueFromCount() const
{
    double m = 0;
    if (setting == CHOICE_SETTING_TREND_COUNT) {
        for (const QVector<double> *series : {&newValues, &reviewValues, &finishedValues})
            for (double v : *series)
                m = qMax(m, v);
    } else {
        for (double v : timeValues)
            m = qMax(m, v);
    }
    return m;
}

void UxQwtPlot::setCurLeftScale()
{
    // With nothing above 0 there is no height to scale to, so the axis gets a fixed span of 0 to
    // 3.
    if (getMaxValueFromCount() > 0)
        setAxisAutoScale(QwtPlot::yLeft, true);
    else
        setAxisScale(QwtPlot::yLeft, 0, 3);
    setAxisMaxMinor(QwtPlot::yLeft, 0);
}

// Must follow setHistogramValues(), which sets the start time and the series. The tracker gets the
// full series, so it also lists counts whose bars are switched off.
void UxQwtPlot::initZoomerInfo(int range)
{
    ZoomerInfo info;
    info.setting = setting;
    info.range = range;
    info.startTime = startTime;
    info.rawTime = rawTime;
    info.newValues = newValues;
    info.reviewValues = reviewValues;
    info.finishedValues = finishedValues;
    TrendAxis::fillTexts(info);
    zoomer->info = info;
}
