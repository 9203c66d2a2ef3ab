/*
 * Turns a range number from 0 to 6 into a tick layout, and a position on the bottom axis into
 * words. scale() comes first, and ticks() and upperBound() work from its result. label() and
 * title() word the same bucket number, one briefly for the axis and one fully for the tracker, and
 * trackerText() adds the counts or the time below the title. No state is kept between calls;
 * besides the arguments, only the clock and the translations are read.
 */
#include "trendaxis.h"

#include "vesqlutil.h"

#include <QCoreApplication>
#include <QDateTime>

namespace TrendAxis {

namespace {

QDateTime localTime(uint secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}

// Day keys are UTC midnights; read in local time, they would show the day before wherever the
// clock is behind UTC.
QDate utcDate(uint secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).date();
}

// ISO week-year and week: 2024-12-30 is week 1 of 2025.
QString isoWeek(const QDate &date, const QString &between)
{
    int year = 0;
    const int week = date.weekNumber(&year);
    return QString::number(year) + between + QString::number(week);
}

// An index outside the series gives the caption alone. The 'g' format drops trailing zeros, so
// 12.0 prints as 12.
QString countLine(const QString &text, const QVector<double> &values, int i)
{
    if (i < 0 || i >= values.size())
        return text;
    return text + QLatin1Char(' ') + QString::number(values.at(i), 'g', 6);
}

} // namespace

// Points are ticks times step: range 1 has 12 ticks of 4 hours, so 48 points, and range 4 has 13
// ticks of 2 weeks, so 26. An unknown range returns all zeros.
Scale scale(int range, int daysInMonth)
{
    Scale s;
    switch (range) {
    case 0:
        s = {12, 2, 0};
        break;
    case 1:
        s = {12, 4, 0};
        break;
    case 2:
        s = {7, 1, 0};
        break;
    case 3:
        // Half the days as a fractional count: 31 days give 15.5, and ticks() then runs to tick
        // 30; 30 days give 15 and a last tick of 28.
        s = {daysInMonth * 0.5, 2, daysInMonth};
        return s;
    case 4:
        s = {13, 2, 0};
        break;
    case 5:
        s = {12, 1, 0};
        break;
    case 6:
        s = {12, 2, 0};
        break;
    default:
        return s;
    }
    s.pointCount = int(s.tickCount * s.tickStep);
    return s;
}

int daysInCurrentMonth()
{
    return VeSqlUtil::adjustedNow().date().daysInMonth();
}

QList<double> ticks(const Scale &scale)
{
    QList<double> out;
    for (int i = 0; i < scale.tickCount; ++i)
        out.append(i * scale.tickStep);
    return out;
}

// The extra step makes room for the buckets after the last tick: a week's ticks end at 6, the axis
// at 7. Without ticks the result is the step alone.
double upperBound(const Scale &scale)
{
    const QList<double> t = ticks(scale);
    return (t.isEmpty() ? 0.0 : t.last()) + scale.tickStep;
}

QString label(int range, uint startTime, double x)
{
    // Cuts the position down to its bucket number, counted in the range's own unit of hours, days,
    // weeks or months from startTime.
    const int n = int(x);
    switch (range) {
    case 0:
        // Needs no start time, which is why DayScaleDraw can pass 0.
        return QStringLiteral("%1:00").arg(n);
    case 1:
        return localTime(startTime + 3600 * n).toString(QStringLiteral("MM-dd HH:00"));
    case 2:
    case 3:
        return utcDate(startTime).addDays(n).toString(QStringLiteral("yy-MM-dd"));
    case 4:
        return isoWeek(utcDate(startTime).addDays(7 * n), QStringLiteral(":"));
    case 5:
    case 6:
        return utcDate(startTime).addMonths(n).toString(QStringLiteral("yy-MM"));
    default:
        return QString();
    }
}

// Names two neighbouring units and cuts off the rest without rounding: 90000 seconds give 1 day 1
// hour, 3700 give 1 hour 1 minute, and 59 give 0 minutes 59 seconds.
QString duration(int s, const ZoomerInfo &info)
{
    const int r = s % 2592000;
    if (r >= 86400)
        return QString::number(r / 86400) + info.dayText + QLatin1Char(' ') +
               QString::number((s % 86400) / 3600) + info.hourText;
    if (s % 86400 >= 3600)
        return QString::number((s % 86400) / 3600) + info.hourText + QLatin1Char(' ') +
               QString::number((s % 3600) / 60) + info.minuteText;
    return QString::number((s % 3600) / 60) + info.minuteText + QLatin1Char(' ') +
           QString::number(s % 60) + info.secondText;
}

QString title(const ZoomerInfo &info, int i)
{
    const uint start = info.startTime;
    switch (info.range) {
    case 0: {
        const QString day = localTime(start).toString(QStringLiteral("yy-M-d"));
        // Pads the hour to two digits: bar 9 reads 09:00, bar 10 reads 10:00. The day holds only
        // digits and dashes, so the second arg() cannot hit a marker inside it.
        return (i > 9 ? QStringLiteral("%1 %2:00") : QStringLiteral("%1 0%2:00")).arg(day).arg(i);
    }
    case 1:
        return localTime(start + 3600 * i).toString(QStringLiteral("yy-M-d HH:00"));
    case 2:
        return utcDate(start).addDays(i).toString(QStringLiteral("yy-M-d dddd"));
    case 3:
        return utcDate(start).addDays(i).toString(QStringLiteral("M-d dddd"));
    case 4:
        // The words travel as the separator, because isoWeek() only joins two numbers.
        return isoWeek(utcDate(start).addDays(7 * i),
                       QLatin1Char(':') + info.yearText + QLatin1Char(' ') + info.theText) +
               info.weekText;
    case 5:
    case 6: {
        const QDate d = utcDate(start).addMonths(i);
        return d.toString(QStringLiteral("yyyy")) + info.yearText + QLatin1Char(' ') +
               d.toString(QStringLiteral("M")) + info.monthText;
    }
    default:
        return QString();
    }
}

QString trackerText(const ZoomerInfo &info, double x)
{
    // Position 3.7 belongs to bar 3, as bar i covers the span from i to i + 1.
    const int i = int(x);
    const QString head = title(info, i) + QLatin1Char('\n');
    if (info.setting == 1)
        return head + countLine(info.learnText, info.newValues, i) + QLatin1Char('\n') +
               countLine(info.reviewText, info.reviewValues, i) + QLatin1Char('\n') +
               countLine(info.finishedText, info.finishedValues, i);
    QString time = info.timeText;
    // rawTime holds seconds, as duration() expects. Past the bars only the caption is shown.
    if (i >= 0 && i < info.rawTime.size())
        time += duration(int(info.rawTime.at(i)), info);
    return head + time;
}

void fillTexts(ZoomerInfo &info)
{
    // The translations are filed under the context "UxQwtPlot"; with another context the lookup
    // would return the English text.
    auto tr = [](const char *text) { return QCoreApplication::translate("UxQwtPlot", text); };
    info.timeText = tr("Time:");
    info.learnText = tr("Learn value:");
    info.reviewText = tr("Review value:");
    info.finishedText = tr("Finished Value:");
    info.theText = tr("The");
    info.yearText = tr("Year");
    info.monthText = tr("Month");
    info.weekText = tr("Week");
    info.dayText = tr("Day");
    info.hourText = tr("Hour");
    info.minuteText = tr("Minute");
    info.secondText = tr("Second");
}

} // namespace TrendAxis
