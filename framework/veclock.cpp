/*
 * Supplies the time from the system clock or from a fixed value, with one mutex guarding the
 * switch and the value together.
 */
#include "veclock.h"

#include <QMutex>

namespace {
QMutex s_mutex;
bool s_fixed = false;
qint64 s_fixedMs = 0;
} // namespace

namespace VeClock {

qint64 currentMSecsSinceEpoch()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed ? s_fixedMs : QDateTime::currentMSecsSinceEpoch();
}

qint64 currentSecsSinceEpoch()
{
    return currentMSecsSinceEpoch() / 1000;
}

QDateTime currentDateTimeUtc()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC);
}

QDateTime currentDateTime()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::LocalTime);
}

void setFixedTime(const QDateTime &utc)
{
    QMutexLocker lock(&s_mutex);
    // Validity becomes the switch, so an invalid time returns to the system clock, after which
    // advance has no effect.
    s_fixed = utc.isValid();
    s_fixedMs = s_fixed ? utc.toMSecsSinceEpoch() : 0;
}

void advance(qint64 seconds)
{
    QMutexLocker lock(&s_mutex);
    if (s_fixed)
        s_fixedMs += seconds * 1000;
}

bool isFixed()
{
    QMutexLocker lock(&s_mutex);
    return s_fixed;
}

} // namespace VeClock
