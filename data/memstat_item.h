#pragma once

#include <QtGlobal>

// One increment of the study statistics, or one row's values.
struct MEMSTAT_ITEM
{
    qint32 time = 0;     // study seconds
    qint32 newCount = 0; // krecords learned for the first time (column `new`)
    qint32 rvw = 0;      // reviews
    qint32 fin = 0;      // krecords that reached the finished rank
    qint32 score = 0;
};
