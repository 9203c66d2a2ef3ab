#pragma once

// Shared set-up of the trend tests: the memory fixture database, a fixed
// clock and statistics rows of the fixture kbase made the way study makes them.

#include "homefixture.h"
#include "veclock.h"
#include "vememstat.h"

#include <QDateTime>

namespace TrendFixture {

using namespace HomeFixture;

inline uint utc(const QString &iso)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
    dt.setTimeSpec(Qt::UTC);
    return uint(dt.toSecsSinceEpoch());
}

inline void setNow(const QString &iso)
{
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(utc(iso), Qt::UTC));
}

// One increment of the kbase's row of the period that holds ts.
inline void addStat(VeMemStat::STAT_PERIOD period, uint ts, int seconds, int learned, int reviewed,
                    int finished, const QString &kbid = kKbase)
{
    MEMSTAT_ITEM item;
    item.time = seconds;
    item.newCount = learned;
    item.rvw = reviewed;
    item.fin = finished;
    QCOMPARE(VeMemStat::instance()->updateStatRecord(
                 kUser, period, VeMemStat::createdTimeFromTs(period, ts), kbid, item),
             0);
}

inline void setUserName(const QString &name)
{
    exec("DELETE FROM users WHERE _id = ?", {kUser});
    exec("INSERT INTO users (_id, username) VALUES (?, ?)", {kUser, name});
}

} // namespace TrendFixture
