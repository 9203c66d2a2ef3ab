/*
 * Measures study time as the sum of the gaps between presses, with a one-second object timer that
 * reports progress and ends the clock when idle. A nonzero `lastPress` means the clock runs, while
 * `tickId` tracks the object timer separately.
 */
#include "velearntimer.h"

#include "veclock.h"

#include <QTimerEvent>

VeLearnTimer *VeLearnTimer::instance()
{
    static VeLearnTimer timer;
    return &timer;
}

uint VeLearnTimer::now()
{
    return uint(VeClock::currentSecsSinceEpoch());
}

void VeLearnTimer::startTimer()
{
    if (lastPress != 0)
        return;
    lastPress = startTime = now();
    // After `reset()` the old tick may still be alive; it is reused here, or ends itself at its
    // next event if no start follows.
    if (tickId == 0)
        tickId = QObject::startTimer(1000);
}

int VeLearnTimer::pressTimer()
{
    if (lastPress == 0)
        return 0;
    const uint t = now();
    // A clock set back must not count negative time.
    const int d = t > lastPress ? int(t - lastPress) : 0;
    totalSeconds += d;
    lastPress = t;
    emit timeChanged(uint(totalSeconds));
    return d;
}

int VeLearnTimer::stopTimer()
{
    if (tickId == 0)
        return 0;
    killTimer(tickId);
    tickId = 0;
    // The last gap must be booked before `lastPress` is cleared, since `pressTimer()` returns 0 on
    // a stopped clock.
    const int d = pressTimer();
    lastPress = 0;
    return d;
}

void VeLearnTimer::reset()
{
    lastPress = 0;
    startTime = 0;
    totalSeconds = 0;
}

QString VeLearnTimer::formatTime(int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void VeLearnTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != tickId || tickId == 0)
        return;
    if (lastPress == 0) {
        killTimer(tickId);
        tickId = 0;
        return;
    }
    const uint t = now();
    const uint idle = t > lastPress ? t - lastPress : 0;
    emit timeChanged(uint(totalSeconds) + idle);
    // With a last press at second 100, the tick at 130 books those 30 seconds and stops.
    if (idle >= kIdleSeconds) {
        killTimer(tickId);
        tickId = 0;
        pressTimer();
        lastPress = 0;
    }
}
