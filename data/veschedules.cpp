/*
 * Keeps the current user's study schedules in the "schedules" table and reads them back. Each
 * statement filters on or writes AppPref's user id, so other users' rows are left alone. update()
 * swaps the whole set inside one savepoint, with removeLocal() for the delete and
 * VeSqlUtil::insertRows() for the insert. Reading goes through scheduleList(), which skips rows
 * whose count and time are both zero.
 */
#include "veschedules.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vesavepoint.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

} // namespace

VeSchedules *VeSchedules::instance()
{
    static VeSchedules schedules;
    return &schedules;
}

bool VeSchedules::removeLocal()
{
    const QString sql = QStringLiteral("DELETE FROM schedules WHERE uid = ?");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(AppPref::instance()->userId());
    if (!query.exec()) {
        qWarning() << "VeSchedules::removeLocal failed, " << sql << query.lastError().text();
        return false;
    }
    return true;
}

int VeSchedules::update(const QVariant &list)
{
    const QString uid = AppPref::instance()->userId();
    QVariantList rows;
    for (const QVariant &element : list.toList()) {
        QVariantMap row = element.toMap();
        // Replaces any uid the element brought along, so that a later removeLocal() for this user
        // finds the row.
        row.insert(QStringLiteral("uid"), uid);
        rows.append(row);
    }

    // Delete and insert are one unit: a savepoint works both inside the
    // caller's transaction and on its own, and rolling back to it keeps the
    // old schedules when any statement fails.
    VeSavepoint unit;
    if (!unit.isOpen())
        return -2;
    if (!removeLocal())
        return -2;
    // An empty list is valid and leaves the user without schedules. On failure the early return
    // lets the destructor of unit bring the deleted rows back.
    if (!rows.isEmpty() && VeSqlUtil::insertRows(QStringLiteral("schedules"), rows) != 0)
        return -2;
    return unit.release() ? 0 : -2;
}

std::vector<VeSchedule> VeSchedules::scheduleList()
{
    std::vector<VeSchedule> list;
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT kbid, bkid, count, time FROM schedules"
                                 " WHERE uid = ? AND (count > 0 OR time > 0) ORDER BY id"));
    query.addBindValue(AppPref::instance()->userId());
    if (!query.exec())
        return list;
    while (query.next()) {
        VeSchedule schedule;
        schedule.kbid = query.value(0).toString();
        schedule.bkid = query.value(1).toString();
        schedule.count = query.value(2).toInt();
        schedule.time = query.value(3).toDouble();
        list.push_back(schedule);
    }
    return list;
}

VeSchedule VeSchedules::scheduleByKbase(const QString &kbid)
{
    for (const VeSchedule &schedule : scheduleList()) {
        if (schedule.kbid == kbid)
            return schedule;
    }
    // No match gives a schedule with an empty kbid and zero count and time.
    return VeSchedule();
}
