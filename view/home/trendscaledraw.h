#pragma once

#include <qwt_scale_draw.h>

// The bottom-axis labels of the trend chart, one class per range; each words
// its ticks through TrendAxis::label.
class TrendScaleDraw : public QwtScaleDraw
{
public:
    TrendScaleDraw(int range, int pointCount, uint startTime);
    QwtText label(double value) const override;

protected:
    int pointCount;
    uint startTime;

private:
    int m_range;
};

class DayScaleDraw : public TrendScaleDraw
{
public:
    explicit DayScaleDraw(int pointCount) : TrendScaleDraw(0, pointCount, 0) {}
};

class TwoDayScaleDraw : public TrendScaleDraw
{
public:
    TwoDayScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(1, pointCount, startTime) {}
};

class WeekScaleDraw : public TrendScaleDraw
{
public:
    WeekScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(2, pointCount, startTime) {}
};

class MonthScaleDraw : public TrendScaleDraw
{
public:
    MonthScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(3, pointCount, startTime) {}
};

class HalfYearScaleDraw : public TrendScaleDraw
{
public:
    HalfYearScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(4, pointCount, startTime) {}
};

class YearScaleDraw : public TrendScaleDraw
{
public:
    YearScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(5, pointCount, startTime) {}
};

class TwoYearScaleDraw : public TrendScaleDraw
{
public:
    TwoYearScaleDraw(int pointCount, uint startTime) : TrendScaleDraw(6, pointCount, startTime) {}
};

// The draw of a range (the plot takes ownership); null for an unknown range.
QwtScaleDraw *trendScaleDraw(int range, int pointCount, uint startTime);
