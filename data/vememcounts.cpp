// VeMem's read-only questions about the memory rows: due rows, rank counts,
// difficult krecords and what is left of today's tasks.

#include "vemem.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekeptcounts.h"
#include "vememstat.h"
#include "veschedules.h"
#include "vesqlutil.h"

#include "veclock.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The maps travel to the GUI thread inside QVariants of queued signals.
[[maybe_unused]] const int kRankCountMapType = qRegisterMetaType<RANK_COUNT_MAP>("RANK_COUNT_MAP");
[[maybe_unused]] const int kTaskMapType = qRegisterMetaType<TASKMAP>("TASKMAP");

// A level at or above this one is never due.
constexpr int kTopLevel = 15;
// Difficulty above which a krecord counts under the rank "Emphasis".
constexpr int kDifficultThreshold = 3;

QString currentUser()
{
    return AppPref::instance()->userId();
}

// Prepares and runs one read statement with its values bound.
bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// One count(*) statement with its values bound; 0 when it fails.
int countOf(const QString &sql, const QVariantList &values, const char *label = nullptr)
{
    QSqlQuery query(VeDatabase::database());
    const bool ok = runBound(query, sql, values);
    if (!ok) {
        if (label)
            qWarning().noquote() << label << '"' + sql + '"' << query.lastError().text();
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

std::map<int, int> levelCounts(const QString &sql, const QVariantList &values, const char *label)
{
    std::map<int, int> counts;
    QSqlQuery query(VeDatabase::database());
    const bool ok = runBound(query, sql, values);
    if (!ok) {
        qWarning().noquote() << label << query.lastError().text();
        return counts;
    }
    while (query.next())
        counts[query.value(0).toInt()] = query.value(1).toInt();
    return counts;
}

// Rows of (level, count, difficult count): the counts of every level other
// than 0 go to levels, the difficult counts of all levels are summed.
bool levelAndDifficultCounts(const QString &sql, const QVariantList &values,
                             std::map<int, int> &levels, int &difficult)
{
    QSqlQuery query(VeDatabase::database());
    const bool ok = runBound(query, sql, values);
    if (!ok) {
        qWarning().noquote() << '"' + sql + '"' << query.lastError().text();
        return false;
    }
    while (query.next()) {
        const int level = query.value(0).toInt();
        if (level != 0)
            levels[level] = query.value(1).toInt();
        difficult += query.value(2).toInt();
    }
    return true;
}

// Starts a rank map with every rank of the kbase at 0 and adds the level
// counts to their ranks; returns the sum over all levels.
int fillRanks(RANK_COUNT_MAP &map, const QString &kbid, const std::map<int, int> &levels)
{
    VeKbases *kbases = VeKbases::instance();
    const QMap<int, QString> names = kbases->rankNames(kbid);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        VeRankCountInfo info;
        info.name = it.value();
        map.insert(it.key(), info);
    }
    int studied = 0;
    for (const auto &entry : levels) {
        const int rank = entry.first < 1 ? entry.first : kbases->rankFromLevel(kbid, entry.first);
        map[rank].count += entry.second;
        studied += entry.second;
    }
    return studied;
}

} // namespace

QString VeMem::reviewLevelConditions()
{
    const qint64 now = VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch();
    return QStringLiteral("Mem.level >= 0 and Mem.level < %1 and Mem.nrt <= %2")
        .arg(kTopLevel)
        .arg(now);
}

int VeMem::learnedCount(const QString &uid)
{
    return countOf(QStringLiteral("SELECT ifnull(sum(rows), 0) FROM memcount_kbase_levels WHERE "
                                  "uid=? AND level > 0"),
                   {uid});
}

int VeMem::reviewCount(const QString &bkid, const QString &kbid)
{
    // The rows of levels 0 to 14 kept by the hour of their next review time,
    // with now's hour counted up to now; one per krecord of the book that
    // shares the memory row.
    const QString user = currentUser();
    const qint64 now = VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch();
    if (!bkid.isEmpty()) {
        return countOf(QStringLiteral("SELECT ") + VeKeptCounts::bookDueCount(),
                       VeKeptCounts::dueValues(user, bkid, now), "VeMem::reviewCount ");
    }
    return countOf(QStringLiteral("SELECT ") + VeKeptCounts::kbaseDueCount(),
                   VeKeptCounts::dueValues(user, kbid, now), "VeMem::reviewCount ");
}

int VeMem::difficultyLevelCountOfKbase(const QString &uid, const QString &kbid, int threshold)
{
    if (threshold == kDifficultThreshold) {
        return countOf(QStringLiteral("SELECT ifnull(sum(difficult), 0) FROM "
                                      "memcount_kbase_levels WHERE uid=? AND kbid=?"),
                       {uid, kbid}, "VeMem::difficultyLevelCountOfKbase ");
    }
    return countOf(QStringLiteral("SELECT count(*) FROM mems WHERE uid=? AND kbid=? AND df > ?"),
                   {uid, kbid, threshold}, "VeMem::difficultyLevelCountOfKbase ");
}

int VeMem::difficultyLevelCountOfBook(const QString &uid, const QString &bkid, int threshold)
{
    if (threshold == kDifficultThreshold) {
        return countOf(QStringLiteral("SELECT ifnull(sum(difficult), 0) FROM "
                                      "memcount_book_levels WHERE uid=? AND bkid=?"),
                       {uid, bkid}, "VeMem::difficultyLevelCountOfBook ");
    }
    // A krecord counts once when the user's row of its memory key is
    // difficult; (uid, krid) is unique, so this is the join with the
    // distinct difficult keys, read through the book's krecords only.
    return countOf(QStringLiteral("SELECT count(*) FROM krecords AS Krecord WHERE "
                                  "Krecord.bkid = ? AND EXISTS (SELECT 1 FROM mems AS Mem "
                                  "WHERE Mem.uid = ? AND Mem.krid = Krecord.ref_id AND "
                                  "Mem.df > ?)"),
                   {bkid, uid, threshold}, "VeMem::difficultyLevelCountOfBook ");
}

std::map<int, int> VeMem::kbaseLevelCount(const QString &uid, const QString &kbid)
{
    return levelCounts(QStringLiteral("SELECT level, rows FROM memcount_kbase_levels WHERE uid = ? "
                                      "AND kbid = ? AND level != 0 AND rows > 0"),
                       {uid, kbid}, "VeMem::kbaseLevelCount");
}

std::map<int, int> VeMem::bookLevelCount(const QString &uid, const QString &bkid)
{
    return levelCounts(QStringLiteral("SELECT level, rows FROM memcount_book_levels WHERE uid = ? "
                                      "AND bkid = ? AND level != 0 AND rows > 0"),
                       {uid, bkid}, "VeMem::bookLevelCount");
}

RANK_COUNT_MAP VeMem::kbaseRankCount(const QString &uid, const QString &kbid)
{
    // The level counts and the difficult count: the same numbers as
    // kbaseLevelCount and difficultyLevelCountOfKbase(uid, kbid, 3).
    std::map<int, int> levels;
    int difficult = 0;
    const bool ok = levelAndDifficultCounts(
        QStringLiteral("SELECT level, rows, difficult FROM memcount_kbase_levels WHERE uid = ? "
                       "AND kbid = ? AND rows > 0"),
        {uid, kbid}, levels, difficult);
    RANK_COUNT_MAP map;
    if (!ok)
        qWarning("VeMem::kbaseLevelCount");
    fillRanks(map, kbid, levels);
    map[-2].count = difficult;
    return map;
}

RANK_COUNT_MAP VeMem::bookRankCount(const QString &uid, const QString &bkid, const QString &kbid)
{
    // Per level the distinct memory rows (as bookLevelCount), and the
    // krecords whose row is difficult (as difficultyLevelCountOfBook(uid,
    // bkid, 3)).
    std::map<int, int> levels;
    int difficult = 0;
    const bool ok = levelAndDifficultCounts(
        QStringLiteral("SELECT level, rows, difficult FROM memcount_book_levels WHERE uid = ? "
                       "AND bkid = ? AND rows > 0"),
        {uid, bkid}, levels, difficult);
    if (!ok)
        qWarning("VeMem::bookLevelCount");
    RANK_COUNT_MAP map;
    const int studied = fillRanks(map, kbid, levels);
    const int unstudied = VeBooks::instance()->bookById(bkid).itemCount() - studied;
    map[0].count = qMax(0, unstudied);
    map[-2].count = difficult;
    return map;
}

QMap<QString, QString> VeMem::kbaseStuding()
{
    QMap<QString, QString> studied;
    const QString user = currentUser();
    if (user.isEmpty())
        return studied;
    VeKbases *kbases = VeKbases::instance();
    for (const QString &kbid : VeMemStat::instance()->kbaseIds(user)) {
        if (kbases->supportKbase(kbid))
            studied.insert(kbid, kbases->kbaseById(kbid).name);
    }
    return studied;
}

TASKMAP VeMem::tasks()
{
    TASKMAP map;
    const QString user = currentUser();
    const uint now = uint(VeClock::currentSecsSinceEpoch());
    for (const VeSchedule &schedule : VeSchedules::instance()->scheduleList()) {
        if (!VeKbases::instance()->supportKbase(schedule.kbid))
            continue;
        const MEMSTAT_ITEM today = VeMemStat::instance()->periodKbaseStudyAttributes(
            user, VeMemStat::STAT_PERIOD_DAILY, now, schedule.kbid);
        TASK_ITEM task;
        task.secondsLeft = qMax(0, int(schedule.time * 3600) - today.time);
        task.newLeft = qMax(0, schedule.count - today.newCount);
        if (task.newLeft > 0 || task.secondsLeft > 0)
            map.insert(schedule.kbid, task);
    }
    const QMap<QString, QString> studied = kbaseStuding();
    for (auto it = studied.cbegin(); it != studied.cend(); ++it) {
        const int due = reviewCount(QString(), it.key());
        if (due != 0)
            map[it.key()].reviews = due;
    }
    return map;
}

int VeMem::hasTask()
{
    // Whether any kbase keeps a due row: one look per kbase at its hours
    // before now's, and one at the rows of now's hour.
    const QString user = currentUser();
    QSqlQuery query(VeDatabase::database());
    if (runBound(query, QStringLiteral("SELECT ") + VeKeptCounts::anyDue(),
                 VeKeptCounts::anyDueValues(user, VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch())) &&
        query.next() && query.value(0).toBool())
        return 1;
    if (!tasks().isEmpty())
        return 2;
    if (!VeMemStat::instance()->kbaseIds(currentUser()).empty())
        return -1;
    return 0;
}
