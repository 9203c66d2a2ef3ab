#pragma once

#include <QString>

// A user's daily study plan for one kbase.
struct VeSchedule
{
    QString kbid;
    QString bkid;    // the book the plan names
    int count = 0;   // new items per day
    double time = 0; // study hours per day
};
