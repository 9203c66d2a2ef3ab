/*
 * Adds study results to a user's statistics rows and creates or deletes such rows. saveMemstats
 * sums a batch of results by period start and kbase, then hands each sum to updateStatRecord,
 * which tries an UPDATE and falls back to an INSERT. Both take their SQL from statements built
 * once per table, so the order of the bound values must follow the order of the marks there.
 * createdTimeFromTs gives the ts0 that identifies a row within its period, and the read side looks
 * rows up through the same function. An increment goes to the totals and to the offsets alike and
 * sets sync=0, which puts the row into the next upload.
 */
#include "vememstat.h"

#include "vedatabase.h"
#include "vekbases.h"
#include "vequerycache.h"
#include "vesqlutil.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <time.h>
#include <utility>
#include <vector>

namespace {

// Indexed by the value of STAT_PERIOD, so the order here must stay that of the enum.
const char *const kPrefixes[] = {"all", "hourly", "daily", "weekly", "monthly"};
// Bounds the range checks as well as the loops over all periods; it has to match the length of
// kPrefixes.
constexpr int kPeriodCount = 5;

// Reads the error and the text from the query itself, so it must run before that query is prepared
// or executed again.
void warnStatement(const char *label, const QSqlQuery &query)
{
    VeSqlUtil::noteSqlError(query.lastError());
    qWarning().noquote() << label << '"' + query.lastQuery() + '"' << ";"
                         << query.lastError().text();
}

// Gives the ts of the all-time rows and the ts0 of a row made by learn. The ts0 of rows made from
// study results comes from their learnTime instead.
uint nowSecs()
{
    return uint(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
}

} // namespace

VeMemStat *VeMemStat::instance()
{
    // Constructed on the first call; the language makes that initialisation thread-safe, but not
    // the calls made on the object afterwards.
    static VeMemStat stat;
    return &stat;
}

QString VeMemStat::tablePrefix(STAT_PERIOD period, bool perKbase)
{
    // Guards the array access below. Callers take the empty name as the sign of an unknown period
    // and do no SQL.
    if (int(period) < 0 || int(period) >= kPeriodCount)
        return QString();
    return QLatin1String(kPrefixes[period]) +
           (perKbase ? QLatin1String("kbasememstats") : QLatin1String("memstats"));
}

QStringList VeMemStat::tableNames()
{
    // The per-user table comes before the per-kbase one in each period, the same order in which
    // statStatements lays out its list.
    QStringList names;
    for (int p = 0; p < kPeriodCount; ++p) {
        names << tablePrefix(STAT_PERIOD(p), false) << tablePrefix(STAT_PERIOD(p), true);
    }
    return names;
}

uint VeMemStat::createdTimeFromTs(STAT_PERIOD period, uint ts)
{
    // Hours are cut in UTC, without the zone: 1700000000 % 3600 is 800, so the start is
    // 1699999200.
    if (period == STAT_PERIOD_HOURLY)
        return ts - ts % 3600;
    // The all-time period has no start of its own, so ts comes back unchanged, as it does for an
    // unknown period.
    if (period != STAT_PERIOD_DAILY && period != STAT_PERIOD_WEEKLY &&
        period != STAT_PERIOD_MONTHLY)
        return ts;
    // localtime_r reads the zone once, where QDateTime looks at the zone file
    // again for every conversion (three per saved result and period).
    const time_t seconds = time_t(ts);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return ts;
    // struct tm counts years from 1900 and months from 0, QDate from year 0 and month 1.
    QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // dayOfWeek() is 1 for Monday, so a Wednesday (3) moves back two days and a Monday stays where
    // it is.
    if (period == STAT_PERIOD_WEEKLY)
        date = date.addDays(1 - date.dayOfWeek());
    else if (period == STAT_PERIOD_MONTHLY)
        date = QDate(date.year(), date.month(), 1);
    // In a zone eight hours ahead of UTC, 1700000000 is 15 November 2023, 06:13 local time. The
    // daily start is then 1700006400, the 15th at 00:00 UTC, which lies after ts itself. These
    // starts therefore encode a date and must not be compared with real times without a zone
    // correction.
    return uint(QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
}

int VeMemStat::saveMemstats(const std::vector<MEMORIZE_ITEM> &items, const QString &uid)
{
    // What an item's kbase says is the same in every period: looked up once.
    struct KbaseTerms
    {
        int finished;
        int newWeight;
        int reviewWeight;
        int finishWeight;
    };
    // Runs parallel to items: terms[i] belongs to items[i].
    std::vector<KbaseTerms> terms;
    terms.reserve(items.size());
    for (const MEMORIZE_ITEM &item : items) {
        const VeKbase kbase = VeKbases::instance()->kbaseById(item.kbid);
        // The first value of level range 4 is the threshold from which the loop below counts a
        // krecord as finished.
        terms.push_back({VeKbases::instance()->levelRange(item.kbid, 4).first, kbase.new_weight,
                         kbase.review_weight, kbase.finish_weight});
    }
    int result = 0;
    // Each period is summed and written before the next one begins. When a later one fails, the
    // rows already written are not undone here.
    for (int p = 0; p < kPeriodCount; ++p) {
        const STAT_PERIOD period = STAT_PERIOD(p);
        std::map<std::pair<uint, QString>, MEMSTAT_ITEM> sums;
        for (size_t i = 0; i < items.size(); ++i) {
            const MEMORIZE_ITEM &item = items[i];
            const KbaseTerms &kbase = terms[i];
            // The all-time row has one key per kbase whatever the time: one
            // sum for it, started at the earliest result.
            const uint start = createdTimeFromTs(period, item.learnTime);
            auto found = sums.end();
            if (period == STAT_PERIOD_ALL) {
                // The map is ordered by start first, so an entry known only by its kbase has to be
                // searched for one by one.
                found = std::find_if(sums.begin(), sums.end(), [&](const auto &entry) {
                    return entry.first.second == item.kbid;
                });
                if (found != sums.end() && start < found->first.first) {
                    // A map key cannot be changed in place: the sum is copied out before erase()
                    // invalidates it, then stored under the earlier start. Results at 500 and then
                    // 300 of one kbase end up as one sum keyed 300.
                    const MEMSTAT_ITEM kept = found->second;
                    sums.erase(found);
                    found = sums.emplace(std::make_pair(start, item.kbid), kept).first;
                }
            }
            if (found == sums.end())
                found = sums.emplace(std::make_pair(start, item.kbid), MEMSTAT_ITEM()).first;
            MEMSTAT_ITEM &sum = found->second;
            const int finished = kbase.finished;
            // With finished at 10, a change from level 0 to 3 counts as new and 0 to 12 as
            // finished only. A change from 4 to 6 is a review, and 8 to 11 is both a review and a
            // finish. A fall to level 0 counts as none of them, but its seconds are still added.
            if (item.prevLevel == 0 && item.newLevel > 0) {
                if (item.newLevel < finished)
                    ++sum.newCount;
                else
                    ++sum.fin;
            } else {
                if (item.prevLevel != 0 && item.newLevel >= 1 && item.newLevel <= 15)
                    ++sum.rvw;
                if (item.newLevel >= finished && item.prevLevel < finished)
                    ++sum.fin;
            }
            sum.time += item.seconds;
            // Worked out afresh from the whole sum on each pass, not added to. This holds because
            // one sum covers one kbase, so the weights are the same for all its results. With 60
            // seconds and two new krecords of weight 5 the score is 70.
            sum.score = sum.time + sum.newCount * kbase.newWeight + sum.rvw * kbase.reviewWeight +
                        sum.fin * kbase.finishWeight;
        }
        // Entries come in order of start, so when the user's all-time row is created here it gets
        // the earliest start of the batch.
        for (const auto &entry : sums) {
            const uint start = entry.first.first;
            const QString &kbid = entry.first.second;
            if (!kbid.isEmpty() && updateStatRecord(uid, period, start, kbid, entry.second) < 0)
                result = -2;
            // The per-user row collects the sums of the kbases one after another: 40 and 20
            // seconds in the same hour give two kbase rows and one user row of 60. A result
            // without a kbase id reaches only this table.
            if (updateStatRecord(uid, period, start, QString(), entry.second) < 0)
                result = -2;
            // The caller drops the whole result on a failure: stop writing.
            if (result < 0)
                return result;
        }
    }
    return result;
}

namespace {

// The two statements of one table, made once.
struct StatStatements
{
    QString update;
    QString insert;
};

// The period must be in range, as the list is indexed without a check; updateStatRecord tests it
// first.
const StatStatements &statStatements(VeMemStat::STAT_PERIOD period, bool perKbase)
{
    static const auto all = [] {
        std::vector<StatStatements> list;
        for (int p = 0; p < kPeriodCount; ++p) {
            for (bool kbase : {false, true}) {
                const QString table = VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD(p), kbase);
                const bool allTime = p == VeMemStat::STAT_PERIOD_ALL;
                // The row is the first one with the key: the update names it by
                // its id, so a duplicated key is never counted twice.
                QString key = QStringLiteral("uid=?");
                if (kbase)
                    key += QLatin1String(" AND kbid=?");
                if (!allTime)
                    key += QLatin1String(" AND ts0=?");
                StatStatements sql;
                // Marks in order: the ten increments, ts for the all-time tables, uid, kbid, ts0.
                // ts0 is never set, so a row keeps the start it was created with. Without a
                // matching row the inner SELECT yields NULL and nothing is updated.
                sql.update =
                    QStringLiteral(
                        "UPDATE %1 SET time=time+?, score=score+?, new=new+?, rvw=rvw+?, "
                        "fin=fin+?, offset_time=offset_time+?, offset_score=offset_score+?, "
                        "offset_new=offset_new+?, offset_rvw=offset_rvw+?, "
                        "offset_fin=offset_fin+?, %2sync=0 "
                        "WHERE id=(SELECT id FROM %1 WHERE %3 LIMIT 1)")
                        .arg(table, allTime ? QStringLiteral("ts=?, ") : QString(), key);
                // The offsets of a new row equal its totals, since none of it has been uploaded.
                // kbid and ts come last, after the ten counters.
                sql.insert =
                    QStringLiteral(
                        "INSERT INTO %1 (id, _id, uid, ts0, time, score, new, rvw, fin, "
                        "offset_time, offset_score, offset_new, offset_rvw, offset_fin, sync%2%3) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0%4%5)")
                        .arg(table, kbase ? QStringLiteral(", kbid") : QString(),
                             allTime ? QStringLiteral(", ts") : QString(),
                             kbase ? QStringLiteral(", ?") : QString(),
                             allTime ? QStringLiteral(", ?") : QString());
                list.push_back(sql);
            }
        }
        return list;
    }();
    // Two entries per period, per-user first: weekly per kbase is 3 * 2 + 1 = 7.
    return all[size_t(period) * 2 + (perKbase ? 1 : 0)];
}

// Fills ten consecutive marks, so it must be called exactly where a statement has them: first in
// the UPDATE, after ts0 in the INSERT.
void bindIncrement(QSqlQuery &query, const MEMSTAT_ITEM &item)
{
    // Once for the totals, once for the part not yet confirmed by the server.
    for (int twice = 0; twice < 2; ++twice) {
        query.addBindValue(item.time);
        query.addBindValue(item.score);
        query.addBindValue(item.newCount);
        query.addBindValue(item.rvw);
        query.addBindValue(item.fin);
    }
}

} // namespace

int VeMemStat::updateStatRecord(const QString &uid, STAT_PERIOD period, uint ts0,
                                const QString &kbid, const MEMSTAT_ITEM &item)
{
    if (int(period) < 0 || int(period) >= kPeriodCount)
        return -2;
    const bool perKbase = !kbid.isEmpty();
    const bool allTime = period == STAT_PERIOD_ALL;
    const StatStatements &sql = statStatements(period, perKbase);
    QSqlDatabase db = VeDatabase::database();

    QSqlQuery update = VeQueryCache::prepare(db, sql.update);
    bindIncrement(update, item);
    if (allTime)
        update.addBindValue(nowSecs());
    update.addBindValue(uid);
    if (perKbase)
        update.addBindValue(kbid);
    if (!allTime)
        update.addBindValue(ts0);
    if (!update.exec()) {
        warnStatement("VeMemStat::updateStatRecord", update);
        return -2;
    }
    // No affected row means that the key does not exist yet.
    if (update.numRowsAffected() > 0)
        return 0;

    // The first result of its period for this user (and kbase).
    QSqlQuery insert = VeQueryCache::prepare(db, sql.insert);
    // id is used only locally, while _id is among the columns dataForSync uploads.
    insert.addBindValue(VeSqlUtil::lastId(tablePrefix(period, perKbase)));
    insert.addBindValue(VeSqlUtil::newMongoId());
    insert.addBindValue(uid);
    insert.addBindValue(ts0);
    bindIncrement(insert, item);
    if (perKbase)
        insert.addBindValue(kbid);
    if (allTime)
        insert.addBindValue(nowSecs());
    if (!insert.exec()) {
        warnStatement("VeMemStat::updateStatRecord", insert);
        return -2;
    }
    return 0;
}

// The row starts with zero counters and sync=0, so it is uploaded, and kbaseIds lists the kbase
// before anything has been studied. Later results find it by uid and kbid alone and add to it.
int VeMemStat::learn(const QString &uid, const QString &kbid)
{
    QSqlDatabase db = VeDatabase::database();
    {
        QSqlQuery lookup = VeQueryCache::prepare(
            db, QStringLiteral("SELECT id FROM allkbasememstats WHERE uid=? AND kbid=?"));
        lookup.addBindValue(uid);
        lookup.addBindValue(kbid);
        if (!lookup.exec()) {
            warnStatement("VeMemStat::learn", lookup);
            return -3;
        }
        const bool found = lookup.next();
        // The answer is kept in found first, because finish() gives up the row. It also ends the
        // read before the INSERT below runs.
        lookup.finish();
        if (found)
            return 0;
    }
    const uint now = nowSecs();
    QSqlQuery insert = VeQueryCache::prepare(
        db, QStringLiteral(
                "INSERT INTO allkbasememstats (id, _id, uid, kbid, time, score, new, rvw, fin, "
                "offset_time, offset_score, offset_new, offset_rvw, offset_fin, ts0, ts, sync) "
                "VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, 0)"));
    insert.addBindValue(VeSqlUtil::lastId(QStringLiteral("allkbasememstats")));
    insert.addBindValue(VeSqlUtil::newMongoId());
    insert.addBindValue(uid);
    insert.addBindValue(kbid);
    insert.addBindValue(now);
    insert.addBindValue(now);
    if (!insert.exec()) {
        warnStatement("VeMemStat::learn", insert);
        return -2;
    }
    return 0;
}

void VeMemStat::removeLocalMemStats(const QString &table, const QString &uid)
{
    // The table name reaches the statement text: only the ten statistics
    // tables are accepted.
    if (!tableNames().contains(table)) {
        qWarning().noquote() << "VeMemStat::removeLocalMemStats: not a statistics table" << table;
        return;
    }
    QSqlQuery query(VeDatabase::database());
    // Whole rows go, including totals the server confirmed earlier: updateStatRecord sets sync=0
    // on a confirmed row as soon as it adds to it.
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE uid=? AND sync=0").arg(table));
    query.addBindValue(uid);
    if (!query.exec())
        warnStatement("VeMemStat::removeLocalMemStats", query);
}
