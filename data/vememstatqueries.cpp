// The read side of the study statistics: the home page's numbers, the hard
// degree, the studied kbases and the series of the trend chart.

#include "vememstat.h"

#include "vedatabase.h"
#include "vemem.h"
#include "vesqlutil.h"

#include "veclock.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

uint localNow()
{
    return uint(VeClock::currentSecsSinceEpoch());
}

// The first row of a statement with its values bound; not active when the
// statement failed or found nothing.
QSqlQuery firstRow(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(VeDatabase::database());
    // Has to be set before the statement runs; Qt then need not keep rows that were already
    // passed.
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        // The query is returned standing on its first row, so callers read values at once and need
        // only test isValid().
        if (query.exec() && query.next())
            return query;
    }
    return QSqlQuery();
}

// A failed statement, a missing row and a NULL value all give 0; callers cannot tell them apart.
int intOf(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = firstRow(sql, values);
    return query.isValid() ? query.value(0).toInt() : 0;
}

// Undoes the encoding of createdTimeFromTs: a day, week or month start is a local date at 00:00
// UTC, so reading it in UTC gives that local date back. Reading it in local time could give the
// day before.
QDate utcDate(uint ts)
{
    return QDateTime::fromSecsSinceEpoch(qint64(ts), Qt::UTC).date();
}

// The counterpart of utcDate, giving a value that can be compared with a stored ts0.
uint utcMidnight(const QDate &date)
{
    return uint(QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
}

} // namespace

int VeMemStat::score(const QString &uid)
{
    return intOf(QStringLiteral("SELECT score FROM allmemstats WHERE uid=? LIMIT 1"), {uid});
}

int VeMemStat::totalStudyTime(const QString &uid)
{
    return intOf(QStringLiteral("SELECT time FROM allmemstats WHERE uid=? LIMIT 1"), {uid});
}

// ts may be any moment within the period, as it is turned into the period's start first. For the
// all-time period it stays as it is, so only a row whose ts0 is exactly ts would match.
uint VeMemStat::userPeriodStudyTime(const QString &uid, STAT_PERIOD period, uint ts)
{
    const QString table = tablePrefix(period, false);
    if (table.isEmpty())
        return 0;
    QSqlQuery query =
        firstRow(QStringLiteral("SELECT time FROM %1 WHERE uid=? AND ts0=? LIMIT 1").arg(table),
                 {uid, createdTimeFromTs(period, ts)});
    return query.isValid() ? query.value(0).toUInt() : 0;
}

int VeMemStat::todayStudyTime(const QString &uid)
{
    return int(userPeriodStudyTime(uid, STAT_PERIOD_DAILY, localNow()));
}

MEMSTAT_ITEM VeMemStat::periodKbaseStudyAttributes(const QString &uid, STAT_PERIOD period, uint ts,
                                                   const QString &kbid)
{
    MEMSTAT_ITEM item;
    const QString table = tablePrefix(period, true);
    if (table.isEmpty())
        return item;
    QSqlQuery query = firstRow(QStringLiteral("SELECT time, score, new, rvw, fin FROM %1 "
                                              "WHERE uid=? AND kbid=? AND ts0=? LIMIT 1")
                                   .arg(table),
                               {uid, kbid, createdTimeFromTs(period, ts)});
    // Without a row the item goes back as constructed, the same as for an unknown period.
    if (!query.isValid())
        return item;
    item.time = query.value(0).toInt();
    item.score = query.value(1).toInt();
    item.newCount = query.value(2).toInt();
    item.rvw = query.value(3).toInt();
    item.fin = query.value(4).toInt();
    return item;
}

std::vector<QString> VeMemStat::kbaseIds(const QString &uid)
{
    std::vector<QString> ids;
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT kbid FROM allkbasememstats WHERE uid=? ORDER BY id"));
    query.addBindValue(uid);
    if (!query.exec())
        return ids;
    while (query.next()) {
        const QString kbid = query.value(0).toString();
        // Keeps the first occurrence, so the ids come in the order of their oldest row id.
        if (!kbid.isEmpty() && std::find(ids.begin(), ids.end(), kbid) == ids.end())
            ids.push_back(kbid);
    }
    return ids;
}

int VeMemStat::finishedCount(const QString &uid)
{
    int finished = 0;
    for (const QString &kbid : kbaseIds(uid)) {
        const RANK_COUNT_MAP ranks = VeMem::instance()->kbaseRankCount(uid, kbid);
        // Rank 4 is also the level range whose first value saveMemstats takes as the threshold for
        // a finished krecord.
        finished += ranks.value(4).count + ranks.value(5).count;
    }
    return finished;
}

// The larger of two curves, one for today and one for the weekly mean. With 14400 seconds today
// and 1800 on each of the six days before, the mean is 25200 / 7 = 3600. Then a is 35 + 2 * 2 =
// 39, b is 35 + 1.5 = 36.5, and the result is 39. Without any study it is 35; today's curve
// reaches the cap of 40 at 6.25 hours.
QPair<double, uint> VeMemStat::hardDegree(const QString &uid)
{
    const uint now = localNow();
    const uint today = userPeriodStudyTime(uid, STAT_PERIOD_DAILY, now);
    uint sum = today;
    for (uint k = 1; k < 7; ++k)
        sum += userPeriodStudyTime(uid, STAT_PERIOD_DAILY, now - k * 86400);
    // Always divided by seven, so days without a row count as zero.
    const uint mean = sum / 7;
    const double a = 35 + 2 * std::sqrt(today / 3600.0);
    const double b = 35 + 1.5 * std::sqrt(mean / 3600.0);
    return qMakePair(std::min(std::max(a, b), 40.0), mean);
}

int VeMemStat::getStudyInfoByTime(const QString &uid, const QString &kbid, int count,
                                  CHOICE_TIME_TREND trend, QVector<double> &newSeries,
                                  QVector<double> &reviewSeries, QVector<double> &finishSeries,
                                  QVector<double> &timeSeries)
{
    const uint now = localNow();
    STAT_PERIOD period = STAT_PERIOD_HOURLY;
    uint start = 0;
    uint bucket = 3600;
    bool monthly = false;
    switch (trend) {
    case CHOICE_TIME_TREND_TODAY:
        // Hourly rows are keyed by real UTC hours, but the daily start is the local date at 00:00
        // UTC. Taking off the zone gives the real moment of local midnight: with a zone of 8,
        // 1700006400 becomes 1699977600.
        start = createdTimeFromTs(STAT_PERIOD_DAILY, now) - uint(VeSqlUtil::timeZone() * 3600);
        break;
    case CHOICE_TIME_TREND_48_HOURS:
        // 169200 is 47 hours, which with the current hour makes 48 buckets.
        start = createdTimeFromTs(STAT_PERIOD_HOURLY, now) - 169200;
        break;
    case CHOICE_TIME_TREND_THIS_WEEK:
        period = STAT_PERIOD_DAILY;
        // Daily rows use the same date encoding as this start, so no zone correction is needed
        // here or for the month.
        start = createdTimeFromTs(STAT_PERIOD_WEEKLY, now);
        bucket = 86400;
        break;
    case CHOICE_TIME_TREND_THIS_MONTH:
        period = STAT_PERIOD_DAILY;
        start = createdTimeFromTs(STAT_PERIOD_MONTHLY, now);
        bucket = 86400;
        break;
    case CHOICE_TIME_TREND_HALF_YEAR:
        period = STAT_PERIOD_WEEKLY;
        // 15120000 is 25 weeks, which with the current week makes 26 buckets.
        start = createdTimeFromTs(STAT_PERIOD_WEEKLY, now) - 15120000;
        bucket = 604800;
        break;
    case CHOICE_TIME_TREND_ONE_YEAR:
    case CHOICE_TIME_TREND_TWO_YEARS: {
        period = STAT_PERIOD_MONTHLY;
        monthly = true;
        const QDate month = utcDate(createdTimeFromTs(STAT_PERIOD_MONTHLY, now));
        // Goes 11 or 23 months back, so that the current month completes 12 or 24. It steps by
        // calendar date because months differ in length.
        start = utcMidnight(month.addMonths(trend == CHOICE_TIME_TREND_ONE_YEAR ? -11 : -23));
        break;
    }
    default:
        return 0;
    }

    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    // The ascending order is needed below, where gaps are filled only forwards.
    query.prepare(QStringLiteral("SELECT ts0, time, new, rvw, fin FROM %1 WHERE uid=? AND kbid=? "
                                 "AND ts0 >= ? ORDER BY ts0")
                      .arg(tablePrefix(period, true)));
    query.addBindValue(uid);
    query.addBindValue(kbid);
    query.addBindValue(start);
    // A failed read looks like a range without rows: the start is returned and the series stay as
    // they were passed.
    if (!query.exec())
        return int(start);
    const QDate startMonth = utcDate(start);
    while (timeSeries.size() < count && query.next()) {
        const uint ts0 = query.value(0).toUInt();
        int index;
        if (monthly) {
            const QDate date = utcDate(ts0);
            // With a start of December 2022, a row of February 2023 gets 12 + 2 - 12 = 2.
            index = (date.year() - startMonth.year()) * 12 + date.month() - startMonth.month();
        } else {
            // The query returns no ts0 before start, so the unsigned difference cannot wrap. A row
            // 7200 seconds after start falls into hourly bucket 2.
            index = int((ts0 - start) / bucket);
        }
        // A row beyond the chart (the clock was set back) ends the series
        // rather than growing it past what the caller can draw.
        if (index < 0 || index >= count)
            break;
        // The size of the series is the next free bucket, so this fills the periods without a row
        // with zeros. It relies on one row per bucket. Buckets after the last row are not filled,
        // so the series may be shorter than count.
        while (timeSeries.size() < index) {
            newSeries.append(0);
            reviewSeries.append(0);
            finishSeries.append(0);
            timeSeries.append(0);
        }
        // All four series must grow together, since the loop looks only at the length of
        // timeSeries.
        newSeries.append(query.value(2).toDouble());
        reviewSeries.append(query.value(3).toDouble());
        finishSeries.append(query.value(4).toDouble());
        timeSeries.append(query.value(1).toDouble());
    }
    // For the two hourly trends this is a real moment; for the others it is a local date at 00:00
    // UTC.
    return int(start);
}
