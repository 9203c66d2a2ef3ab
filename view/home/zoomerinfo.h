#pragma once

#include <QString>
#include <QVector>

// What the trend chart's tracker needs to word the bar under the pointer:
// copies of the chart's range, series (time in seconds) and the texts.
struct ZoomerInfo
{
    int setting = 0;
    int range = 0;
    uint startTime = 0;
    QVector<double> rawTime;
    QVector<double> newValues;
    QVector<double> reviewValues;
    QVector<double> finishedValues;
    QString timeText;
    QString learnText;
    QString reviewText;
    QString finishedText;
    QString theText;
    QString yearText;
    QString monthText;
    QString weekText;
    QString dayText;
    QString hourText;
    QString minuteText;
    QString secondText;
};
