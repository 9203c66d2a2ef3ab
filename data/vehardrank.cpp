/*
 * Keeps the star sizes from the table in memory and walks them upwards to place a score. The list
 * is filled when init() runs or when a question finds it empty, and update() empties it before
 * writing the rows. The mutex covers the list alone; the score is fetched before the lock is
 * taken.
 */
#include "vehardrank.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vememstat.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Score points of one unit of the rank table.
constexpr int kUnitScore = 7200;
constexpr int kStarsPerRank = 5;

} // namespace

VeHardrank *VeHardrank::instance()
{
    static VeHardrank rank;
    return &rank;
}

void VeHardrank::init()
{
    QMutexLocker lock(&m_mutex);
    initLocked();
}

void VeHardrank::initLocked()
{
    m_hours.clear();
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, hours FROM hardranks ORDER BY ord"))) {
        qWarning() << "VeHardrank::init" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const uint id = query.value(0).toUInt();
        const int hours = query.value(1).toInt();
        // Ids must run 1, 2, 3 in ord order, because hardrank() takes index i for rank i + 1. With
        // ids 1, 2, 4 the last row is skipped and two ranks remain.
        if (id != uint(m_hours.size()) + 1) {
            qWarning("hardranks data error!");
            continue;
        }
        // A star of no size cannot be counted; the rank and the ones after it
        // are left out (their numbering now has a gap).
        if (hours <= 0) {
            qWarning("hardranks data error! rank %u has %d hours", id, hours);
            continue;
        }
        m_hours.push_back(hours);
    }
}

int VeHardrank::hardrank(int &stars)
{
    stars = 0;
    const int score = VeMemStat::instance()->score(AppPref::instance()->userId());
    if (score <= 0)
        return 1;
    const int units = score / kUnitScore;
    QMutexLocker lock(&m_mutex);
    if (m_hours.empty())
        initLocked();
    if (m_hours.empty())
        return 1;
    qint64 bound = 0;
    // Each rank spans five stars of its own size. With sizes 1 and 2 the ranks end at 5 and 15
    // units: 9 units give rank 2 and (9 - 5) / 2 = 2 stars, while exactly 5 units are still rank 1
    // with 5 stars.
    for (size_t i = 0; i < m_hours.size(); ++i) {
        const qint64 top = bound + qint64(kStarsPerRank) * m_hours[i];
        if (units <= top) {
            stars = int((units - bound) / m_hours[i]);
            return int(i) + 1;
        }
        bound = top;
    }
    // A score beyond the last rank stays at that rank with full stars.
    stars = kStarsPerRank;
    return int(m_hours.size());
}

int VeHardrank::update(const QVariant &records)
{
    {
        QMutexLocker lock(&m_mutex);
        m_hours.clear();
    }
    return VeSqlUtil::updateRows(QStringLiteral("hardranks"), records);
}
