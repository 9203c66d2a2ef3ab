#pragma once

#include "choice_time_trend.h"

#include <qwt_plot.h>

#include <QString>
#include <QVector>

class QFrame;
class QwtPlotGrid;
class QwtPlotMultiBarChart;
class Zoomer;

// The trend sheet's bar chart: for the current user and one kbase, the study
// time or the new, reviewed and finished counts per bucket of a range.
class UxQwtPlot : public QwtPlot
{
    Q_OBJECT
public:
    explicit UxQwtPlot(QFrame *parent);
    ~UxQwtPlot() override;

    // Loads the range's buckets and draws them.
    void start(CHOICE_TIME_TREND range, CHOICE_SETTING_TREND setting, const QString &kbaseId);

    // The stored legend choice of a count series (0 new, 1 review, 2 finished).
    bool getUserLearnSelected(int series) const;
    // Stores it and rebuilds the bars from the data already loaded.
    void setUserLearnSelected(int series, bool on);
    // Rebuilds the samples and bar symbols from the loaded series.
    void onLegendChecked();

    // What is drawn (read by tests and the sheet).
    const QVector<QVector<double>> &barSamples() const { return samples; }
    const QwtPlotMultiBarChart *chart() const { return barChart; }
    Zoomer *tracker() const { return zoomer; }
    int points() const { return pointCount; }
    uint firstTime() const { return startTime; }

private:
    void setCurBottomScaleCount(int range);
    void setCurBottomScaleDiv();
    void setHistogramValues(int range);
    void changeTimeByType(int range);
    void setCurBottomAxisScaleDraw(int range);
    void setLeftAxisTitle(int range);
    void setCurLeftScale();
    double getMaxValueFromCount() const;
    void initZoomerInfo(int range);
    static QString legendKey(int series);

    QString kbaseId;
    double tickCount = 0;
    double tickStep = 0;
    QVector<double> rawTime;
    QVector<double> timeValues;
    QVector<double> newValues;
    QVector<double> reviewValues;
    QVector<double> finishedValues;
    Zoomer *zoomer = nullptr;
    uint startTime = 0;
    int pointCount = 0;
    CHOICE_SETTING_TREND setting = CHOICE_SETTING_TREND_TIME;
    QwtPlotMultiBarChart *barChart = nullptr;
    QVector<QVector<double>> samples;
    QwtPlotGrid *m_grid = nullptr;
};
