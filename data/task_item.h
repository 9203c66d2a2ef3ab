#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

// What is left of today's study of one kbase.
struct TASK_ITEM
{
    qint32 newLeft = 0;     // new krecords still to learn today, never below 0
    qint32 secondsLeft = 0; // study seconds still to spend today, never below 0
    qint32 reviews = 0;     // rows of the kbase due now
};

// Kbase id to its task. Travels between threads inside a QVariant under the
// type name "TASKMAP".
typedef QMap<QString, TASK_ITEM> TASKMAP;

Q_DECLARE_METATYPE(TASKMAP)
