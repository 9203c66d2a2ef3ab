#pragma once

#include "zoomerinfo.h"

#include <QList>
#include <QString>

// The trend chart's arithmetic per range, apart from the widgets: the bottom
// axis' ticks, the bucket labels and the tracker's words. Hour buckets are
// printed in local time; day, week and month buckets, keyed by the UTC
// midnight of their local date, in UTC.
namespace TrendAxis {

struct Scale
{
    double tickCount = 0;
    double tickStep = 0;
    int pointCount = 0;
};

// Ticks and points of a range; the month range uses daysInMonth.
Scale scale(int range, int daysInMonth);
// Days of the current month by the program's clock.
int daysInCurrentMonth();
// Major ticks i x step while i < count.
QList<double> ticks(const Scale &scale);
// The end of the bottom axis: the last tick plus one step.
double upperBound(const Scale &scale);

// The bottom axis label of tick x.
QString label(int range, uint startTime, double x);
// A study duration in the tracker's words.
QString duration(int seconds, const ZoomerInfo &info);
// The tracker's title of bar i.
QString title(const ZoomerInfo &info, int i);
// The tracker's whole text at bottom-axis position x.
QString trackerText(const ZoomerInfo &info, double x);

// The texts of a tracker info, translated.
void fillTexts(ZoomerInfo &info);

} // namespace TrendAxis
