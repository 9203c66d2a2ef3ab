#pragma once

#include <QDateTime>

// The one clock of the program. Tests set a fixed time; everything else reads
// the system clock through it.
namespace VeClock {

QDateTime currentDateTimeUtc();
QDateTime currentDateTime();
qint64 currentSecsSinceEpoch();
qint64 currentMSecsSinceEpoch();

// A fixed time in place of the system clock (an invalid time clears it).
void setFixedTime(const QDateTime &utc);
void advance(qint64 seconds);
bool isFixed();

} // namespace VeClock
