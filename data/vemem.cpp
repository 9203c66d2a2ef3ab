/*
 * Applies study results to the `mems` table, one savepoint per result. save() reads the stored
 * row, leaves out results that are stale or came too early, works out difficulty, level and next
 * review time, and writes the row, then the statistics and the sub-krecords. mark() builds an
 * artificial result and sends it down the same path. A PageScope on the current thread changes how
 * this runs: it supplies cached lookups and may collect the statistics, which reach the database
 * only if flushStatistics() is called before the scope ends.
 */
#include "vemem.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "velog.h"
#include "vememsave.h"
#include "vememstat.h"
#include "vequerycache.h"
#include "vesavepoint.h"
#include "vesqlutil.h"
#include "vesubkrecord.h"
#include "veusedbook.h"

#include "verandom.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

void warnStatement(const char *label, const QSqlQuery &query, bool semicolon)
{
    VeSqlUtil::noteSqlError(query.lastError());
    if (semicolon)
        qWarning().noquote() << label << '"' + query.lastQuery() + '"' << ";"
                             << query.lastError().text();
    else
        qWarning().noquote() << label << '"' + query.lastQuery() + '"' << query.lastError().text();
}

uint nowSecs()
{
    return uint(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
}

struct MemRow
{
    int id = 0;
    int df = 0;
    int level = 0;
    uint ts = 0;
    uint nrt = 0;
    QString krid1;
    QString krid2;
    QString krid3;
};

// Innermost scope of this thread, null when there is none. Being thread-local, a page on the save
// thread has no effect on calls made from the GUI thread.
thread_local VeMem::PageScope *t_page = nullptr;

} // namespace

// Scopes nest: each remembers the one it replaces, so they must end in reverse order and on the
// thread that created them. The user is fixed here, so a change of the current user during the
// page does not redirect its results.
VeMem::PageScope::PageScope(bool deferStatistics, const QString &uid, bool recovery)
    : m_deferStatistics(deferStatistics), m_recovery(recovery),
      m_uid(uid.isEmpty() ? AppPref::instance()->userId() : uid), m_previous(t_page)
{
    t_page = this;
}

// Both lists are emptied even when a write fails, so a second call cannot retry; the caller has to
// roll back and save the page again. After the first nonzero result the remaining kbases are
// skipped.
int VeMem::PageScope::flushStatistics()
{
    int result = 0;
    if (!m_statistics.empty())
        result = VeMemStat::instance()->saveMemstats(m_statistics, m_uid);
    m_statistics.clear();
    for (const QString &kbid : qAsConst(m_learnedKbases)) {
        if (result == 0 && VeMemStat::instance()->learn(m_uid, kbid) < 0)
            result = -2;
    }
    m_learnedKbases.clear();
    return result;
}

// Statistics not flushed by now are discarded with the scope.
VeMem::PageScope::~PageScope()
{
    t_page = m_previous;
}

QString VeMem::currentUserId()
{
    return t_page ? t_page->m_uid : AppPref::instance()->userId();
}

int VeMem::reviewPattern()
{
    if (!t_page)
        return VeKbases::currentReviewPattern();
    // A separate flag records the read, because 0 may not be told apart from the initial value.
    // isDictBook() does the same, so that an empty set of dictionary books is not queried again
    // for each result.
    if (!t_page->m_reviewPatternRead) {
        t_page->m_reviewPattern = VeKbases::currentReviewPattern();
        t_page->m_reviewPatternRead = true;
    }
    return t_page->m_reviewPattern;
}

bool VeMem::isDictBook(const QString &bkid)
{
    if (!t_page)
        return VeBooks::instance()->isDict(bkid);
    if (!t_page->m_dictBooksRead) {
        t_page->m_dictBooks = VeBooks::instance()->dictBookIds();
        t_page->m_dictBooksRead = true;
    }
    return t_page->m_dictBooks.count(bkid) != 0;
}

VeMem::VeMem() = default;
VeMem::~VeMem() = default;

VeMem *VeMem::instance()
{
    static VeMem mem;
    return &mem;
}

void VeMem::saveMems(const std::vector<VeKrecord> &krecords,
                     const std::vector<MEMORIZE_ITEM> &items)
{
    VeMemSave::instance()->start(krecords, items);
}

int VeMem::spreadPercent()
{
    // One generator for the whole process, seeded once: seeding it again
    // before every draw would give only a thousand possible spreads.
    return VeRandom::bounded(0, 40) - 20;
}

// Failures are handled first and ignore ts; the other results count from ts by the scheme of the
// kbase. Both paths spread the time by a random percentage, so that items learned together do not
// all fall due together.
uint VeMem::nextReviewTime(const QString &kbid, int level, uint ts, int failCount, bool repassEnded)
{
    if (failCount != 0) {
        // A failed item is scheduled from now, not from its last answer.
        const qint64 now = qint64(nowSecs());
        // Due at once, without a spread.
        if (repassEnded || level == 0)
            return uint(now);
        const int s = spreadPercent();
        // 864 is one percent of a day and 72 one percent of two hours. Above level 6 the delay is
        // therefore 69120 to 102816 seconds, otherwise 5760 to 8568.
        if (level > 6)
            return uint(now + 86400 + 864 * s);
        return uint(now + 7200 + 72 * s);
    }
    // Also catches the negative values -1 and -2 that a result can carry as its new level.
    if (level < 0 || level > 14)
        return kNeverDue;
    // Levels 1 to 14 have a scheme step; the user's pattern picks the scheme.
    const qint64 interval =
        level >= 1 ? VeKbases::instance()->reviewScheme(kbid, level, reviewPattern()) : 0;
    // Level 0 has interval 0 and is due at ts itself.
    if (interval <= 0)
        return uint(qint64(ts) + interval);
    // With an interval of 86400 and s = -7 the shift is -6048, so the row is due 80352 seconds
    // after ts. The 64-bit interval keeps the product from overflowing.
    const int s = spreadPercent();
    // C++ division truncates toward zero, as the spread rule wants.
    return uint(qint64(ts) + interval + (interval * s) / 100);
}

int VeMem::save(const VeKrecord &krecord, const MEMORIZE_ITEM &item)
{
    QSqlDatabase db = VeDatabase::database();
    const QString uid = currentUserId();
    // A krecord without a loaded memory krid is looked up by its ref_id, the value the insert
    // below stores as krid.
    const QString key = krecord.mem.krid.isEmpty() ? krecord.ref_id : krecord.mem.krid;

    bool found = false;
    MemRow row;
    {
        QSqlQuery lookup = VeQueryCache::prepare(
            db, QStringLiteral("SELECT id, df, level, ts, nrt, krid1, krid2, krid3 "
                               "FROM mems WHERE uid=? AND krid=?"));
        lookup.addBindValue(uid);
        lookup.addBindValue(key);
        if (!lookup.exec()) {
            warnStatement("VeMem::save lookup", lookup, false);
            return SaveLookupFailed;
        }
        if (lookup.next()) {
            found = true;
            row.id = lookup.value(0).toInt();
            row.df = lookup.value(1).toInt();
            row.level = lookup.value(2).toInt();
            row.ts = lookup.value(3).toUInt();
            row.nrt = lookup.value(4).toUInt();
            row.krid1 = lookup.value(5).toString();
            row.krid2 = lookup.value(6).toString();
            row.krid3 = lookup.value(7).toString();
        }
        // Ends the SELECT before the savepoint and the writes start on the same connection.
        lookup.finish();
    }

    if (found) {
        // A stale result, or a right answer given before the item was due.
        if (item.learnTime < row.ts || (t_page && t_page->m_recovery && item.learnTime <= row.ts))
            return SaveUpdated;
        // With nrt 2000, a right answer at 1500 is left out, while a failed one goes on. A
        // reshowTime of -1, as set by mark(), passes this test. Both skips return before the
        // statistics, so a skipped result is not counted.
        if (item.failCount == 0 && item.reshowTime != -1 && item.learnTime < row.nrt)
            return SaveUpdated;
    }

    // Everything one study result writes (its memory row, its statistics
    // rows and its sub-krecords) is kept or dropped as a whole.
    VeSavepoint savepoint(db);
    if (!savepoint.isOpen())
        return SaveWriteFailed;

    int result = SaveUpdated;
    QSqlQuery write;
    if (found) {
        // One to three failures add 1, four add 2. A right answer takes 5 to 3, 3 to 2 and 2 to 1;
        // the case of 2 is separate because 2 / 2 + 1 would stay at 2 for good. Values of 0 and 1
        // are kept.
        int df = row.df;
        if (item.failCount > 0)
            df += (item.failCount + 2) / 3;
        else if (df > 1)
            df = df == 2 ? 1 : df / 2 + 1;
        // A failed item is scheduled by the level it had before: one falling from 9 to 1 still
        // gets the delay of about a day, not two hours.
        const int scheduleLevel = item.failCount == 0 ? item.newLevel : row.level;
        const uint nrt = nextReviewTime(krecord.kbid, scheduleLevel, item.learnTime, item.failCount,
                                        item.repassCount == -1);
        // -2 means the level is left as stored; a new row, which has none, gets 0.
        const int level = item.newLevel == -2 ? row.level : item.newLevel;
        const bool rotate = !isDictBook(krecord.bkid);
        QString sql = QStringLiteral("UPDATE mems SET ts=?, level=?, df=?, nrt=?, sync=0");
        if (rotate)
            sql += QLatin1String(", krid1=?, krid2=?, krid3=?");
        sql += QLatin1String(" WHERE id=?");
        write = VeQueryCache::prepare(db, sql);
        write.addBindValue(item.learnTime);
        write.addBindValue(level);
        write.addBindValue(df);
        write.addBindValue(nrt);
        // Binding is by position: these three belong after nrt and before id, as in the statement
        // text.
        if (rotate) {
            // The last three krecords studied for this memory, newest first.
            const QString &x = krecord._id;
            QString krid1 = row.krid1, krid2 = row.krid2, krid3 = row.krid3;
            // From A, B, C: studying D gives D, A, B; studying B gives B, A, C; studying C gives
            // C, A, B; studying A changes nothing.
            if (krid1.isEmpty()) {
                krid1 = x;
            } else if (x == krid2) {
                krid2 = krid1;
                krid1 = x;
            } else if (x != krid1) {
                krid3 = krid2;
                krid2 = krid1;
                krid1 = x;
            }
            write.addBindValue(krid1);
            write.addBindValue(krid2);
            write.addBindValue(krid3);
        }
        write.addBindValue(row.id);
    } else {
        // A first answer that failed counts as level 0, which makes the new row due at once.
        const int scheduleLevel = item.failCount > 0 ? 0 : item.newLevel;
        const uint nrt = nextReviewTime(krecord.kbid, scheduleLevel, item.learnTime, item.failCount,
                                        item.repassCount == -1);
        write = VeQueryCache::prepare(
            db,
            QStringLiteral(
                "INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, memo, krid1, "
                "krid2, krid3, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', ?, '', '', ?, "
                "0)"));
        write.addBindValue(VeSqlUtil::lastId(QStringLiteral("mems")));
        write.addBindValue(VeSqlUtil::newMongoId());
        write.addBindValue(item.learnTime);
        write.addBindValue(uid);
        write.addBindValue(krecord.ref_id);
        write.addBindValue(krecord.kbid);
        write.addBindValue(item.newLevel == -2 ? 0 : item.newLevel);
        // krid0 and krid1 both start as this krecord. Later updates here rotate krid1 to krid3 and
        // leave krid0 alone.
        write.addBindValue(krecord._id);
        write.addBindValue(krecord._id);
        write.addBindValue(nrt);
        result = SaveInserted;
    }
    if (!write.exec()) {
        warnStatement("VeMem::learn", write, false);
        return SaveWriteFailed; // the savepoint rolls back
    }
    // Null unless the scope defers; the statistics are then written right here, inside the
    // savepoint.
    PageScope *page = t_page && t_page->m_deferStatistics ? t_page : nullptr;
    if (!page && VeMemStat::instance()->saveMemstats({item}, uid) < 0)
        return SaveWriteFailed;
    // A result dropped earlier may have left its kbases here. They must go before
    // updateMemOfSubKrecord() adds those of this result.
    if (page)
        page->m_resultKbases.clear();
    if (updateMemOfSubKrecord(krecord, item.newLevel, item.learnTime) < 0)
        return SaveWriteFailed;
    // The page's lists are touched only after the release, so a result that was rolled back leaves
    // nothing in them.
    if (!savepoint.release())
        return SaveWriteFailed;
    if (page) {
        // Kept: its statistics count with the page's.
        page->m_statistics.push_back(item);
        for (const QString &kbid : qAsConst(page->m_resultKbases)) {
            if (!page->m_learnedKbases.contains(kbid))
                page->m_learnedKbases << kbid;
        }
    }
    return result;
}

int VeMem::mark(const VeKrecord &krecord, int level, int previousLevel)
{
    MEMORIZE_ITEM item;
    item.reshowTime = -1;
    item.failCount = 0;
    item.repassCount = 0;
    item.seconds = 0;
    item.prevLevel = previousLevel;
    item.newLevel = level;
    item.kbid = krecord.kbid;
    // Even a level set by hand is left out by save() if the row carries a later ts than this.
    item.learnTime = nowSecs();

    // Outside a transaction: take the write lock before the row is read, so
    // that a page being saved on another connection meanwhile is waited for
    // and not overwritten with what was read before it.
    VeDatabase *database = VeDatabase::instance();
    const bool own = database->transaction();
    const int result = save(krecord, item);
    // A failed save() gets here too: its savepoint has undone its writes, and the commit ends the
    // transaction. When the transaction was not started here, ending it is left to its owner.
    if (own && !database->commit())
        return SaveWriteFailed;
    return result;
}

int VeMem::updateMemOfSubKrecord(const VeKrecord &krecord, int level, uint ts)
{
    // Neither value is a level that a sub-krecord could be raised to.
    if (level == -1 || level == -2)
        return 0;
    const std::vector<QString> ids = VeSubKrecord::subKrecords(krecord._id);
    if (ids.empty())
        return 0;
    QSqlDatabase db = VeDatabase::database();
    const QString uid = currentUserId();
    QStringList kbaseIds;
    for (const QString &k : ids) {
        int rowId = 0;
        int rowLevel = 0;
        QString rowKbid;
        {
            QSqlQuery lookup = VeQueryCache::prepare(
                db, QStringLiteral("SELECT id, level, kbid FROM mems WHERE uid=? AND krid=?"));
            lookup.addBindValue(uid);
            lookup.addBindValue(k);
            if (!lookup.exec()) {
                warnStatement("VeMem::updateMemOfSubKrecord", lookup, true);
                return SaveLookupFailed;
            }
            if (lookup.next()) {
                rowId = lookup.value(0).toInt();
                rowLevel = lookup.value(1).toInt();
                rowKbid = lookup.value(2).toString();
            }
            lookup.finish();
        }
        QSqlQuery write;
        // 0 stands for no row found, so this relies on stored ids being positive.
        if (rowId > 0) {
            // A sub-krecord is only ever raised.
            if (rowLevel >= level)
                continue;
            write = VeQueryCache::prepare(
                db, QStringLiteral("UPDATE mems SET ts=?, level=?, nrt=?, sync=0 WHERE id=?"));
            write.addBindValue(ts);
            write.addBindValue(level);
            // The failure count is 0 even if the parent's result had failures, so the time runs
            // from ts by the scheme of the row's own kbase.
            write.addBindValue(nextReviewTime(rowKbid, level, ts, 0, false));
            write.addBindValue(rowId);
        } else {
            const VeKrecord sub = VeKrecords::instance()->krecordByMongoId(k);
            if (!sub.isValid()) {
                // Not in the krecords table (yet): a row for it would carry
                // no kbase and list a kbase that does not exist.
                veVerboseLog(QStringLiteral("VeMem::updateMemOfSubKrecord: no krecord ") + k);
                continue;
            }
            write = VeQueryCache::prepare(
                db, QStringLiteral("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, "
                                   "df, memo, krid1, "
                                   "krid2, krid3, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, "
                                   "'', ?, 0, 0, ?, 0)"));
            write.addBindValue(VeSqlUtil::lastId(QStringLiteral("mems")));
            write.addBindValue(VeSqlUtil::newMongoId());
            write.addBindValue(ts);
            write.addBindValue(uid);
            write.addBindValue(k);
            write.addBindValue(sub.kbid);
            write.addBindValue(level);
            write.addBindValue(k);
            write.addBindValue(k);
            write.addBindValue(nextReviewTime(sub.kbid, level, ts, 0, false));
            // Only inserted rows report their kbase; raising an existing row adds none.
            if (!kbaseIds.contains(sub.kbid))
                kbaseIds << sub.kbid;
        }
        if (!write.exec()) {
            warnStatement("VeMem::updateMemOfSubKrecord", write, true);
            return SaveWriteFailed;
        }
    }
    // save() moves these to the learned kbases after its savepoint is released.
    if (t_page && t_page->m_deferStatistics) {
        // Written with the page's statistics, once the result is kept.
        t_page->m_resultKbases << kbaseIds;
        return 0;
    }
    // When called from save(), a failure here also drops the rows written above, through its
    // savepoint.
    for (const QString &kbid : qAsConst(kbaseIds)) {
        if (VeMemStat::instance()->learn(uid, kbid) < 0)
            return SaveWriteFailed;
    }
    return 0;
}

// A failure does not stop the loop: the remaining books are still recorded, and the cache is
// cleared for the failed one as well. The user comes from the preferences, not from an active
// PageScope.
int VeMem::bookLearned(const QStringList &bookIds)
{
    if (bookIds.isEmpty())
        return 0;
    const QString uid = AppPref::instance()->userId();
    int result = 0;
    for (const QString &bkid : bookIds) {
        if (VeUsedBook::updateBookLearned(uid, bkid, 0) < 0)
            result = -2;
        VeKrecords::instance()->clearCache(bkid);
    }
    return result;
}
