/*
 * Supplies Qwt with the bottom-axis labels. trendScaleDraw() picks the subclass, which fixes the
 * range number, and label() passes that number, the start time and the tick to TrendAxis.
 */
#include "trendscaledraw.h"

#include "trendaxis.h"

TrendScaleDraw::TrendScaleDraw(int range, int points, uint start)
    : pointCount(points), startTime(start), m_range(range)
{
    // Tilted so that long labels such as a date with its hour need less width.
    setLabelRotation(-45.0);
    setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

QwtText TrendScaleDraw::label(double value) const
{
    return QwtText(TrendAxis::label(m_range, startTime, value));
}

QwtScaleDraw *trendScaleDraw(int range, int pointCount, uint startTime)
{
    switch (range) {
    case 0:
        return new DayScaleDraw(pointCount);
    case 1:
        return new TwoDayScaleDraw(pointCount, startTime);
    case 2:
        return new WeekScaleDraw(pointCount, startTime);
    case 3:
        return new MonthScaleDraw(pointCount, startTime);
    case 4:
        return new HalfYearScaleDraw(pointCount, startTime);
    case 5:
        return new YearScaleDraw(pointCount, startTime);
    case 6:
        return new TwoYearScaleDraw(pointCount, startTime);
    default:
        // Null tells the caller to keep the draw it has.
        return nullptr;
    }
}
