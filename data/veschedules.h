#pragma once

#include "veschedule.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

// The current user's schedules in "schedules". They come from the server
// only and replace the stored ones as a whole.
class VeSchedules : public QObject
{
    Q_OBJECT
public:
    static VeSchedules *instance();

    // Replaces the current user's schedules by the server's list, all or
    // nothing: 0 written, -2 when a statement failed (the old rows stay).
    int update(const QVariant &list);
    // Deletes the current user's rows; false when the statement fails.
    bool removeLocal();
    // Schedules whose count or time is positive, in local id order.
    std::vector<VeSchedule> scheduleList();
    VeSchedule scheduleByKbase(const QString &kbid);

private:
    VeSchedules() = default;
};
