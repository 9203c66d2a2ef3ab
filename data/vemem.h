#pragma once

#include "memorize_item.h"
#include "task_item.h"
#include "vekrecord.h"
#include "verankcountinfo.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

// The memory records of the table `mems`: one row per user and piece of
// knowledge with its level, difficulty and next review time, and the review
// rule that turns one study result into a new row state.
//
// Every call runs its statements on the calling thread's connection: the save
// thread writes a page inside its transaction, a level set by hand is written
// on the GUI thread.
class VeMem : public QObject
{
    Q_OBJECT
public:
    // Results of save() and mark().
    enum SaveResult {
        SaveUpdated = 0,       // row updated, or left alone by the skip rule
        SaveInserted = 1,      // a new row was inserted
        SaveWriteFailed = -2,  // a write failed; nothing of the result stays
        SaveLookupFailed = -3, // the row could not be looked up; nothing written
    };

    // Next review time of a row that is never due.
    static constexpr uint kNeverDue = 2147483647u;

    static VeMem *instance();

    // While one lives on a thread, what every result of a study page reads
    // alike (the user, the review pattern, the dictionary books) is read once
    // for the page instead of once per result. The save thread keeps one for
    // the length of the page's transaction, which holds those rows still.
    //
    // With `deferStatistics`, the statistics of the results are summed and
    // written by flushStatistics() at the end of the page: ten writes for
    // the page instead of ten for each result. Only results that were kept
    // are counted; when the writes fail the caller rolls the page back and
    // writes it again without deferring, so that every result is kept or
    // dropped with its statistics.
    class PageScope
    {
    public:
        // uid: the user whose page it is (the current user when empty).
        // With `recovery`, the page is one written down at an earlier close
        // and may have been applied already before the file recording it
        // could be deleted: a result no newer than its memory row is then
        // left out, so that applying the page twice changes nothing.
        explicit PageScope(bool deferStatistics = false, const QString &uid = QString(),
                           bool recovery = false);
        ~PageScope();
        PageScope(const PageScope &) = delete;
        PageScope &operator=(const PageScope &) = delete;

        // Writes the deferred statistics; 0, or negative when a write failed.
        int flushStatistics();

    private:
        friend class VeMem;
        bool m_deferStatistics;
        bool m_recovery;
        std::vector<MEMORIZE_ITEM> m_statistics;
        // Kbases that gained memory rows through sub-krecords: those of the
        // result being written, and those of the results kept.
        QStringList m_resultKbases;
        QStringList m_learnedKbases;
        QString m_uid;
        int m_reviewPattern = 0;
        bool m_reviewPatternRead = false;
        std::set<QString> m_dictBooks;
        bool m_dictBooksRead = false;
        PageScope *m_previous = nullptr;
    };

    // Hands a study page to the save thread and returns at once; the i-th
    // result belongs to the i-th krecord.
    void saveMems(const std::vector<VeKrecord> &krecords, const std::vector<MEMORIZE_ITEM> &items);

    // Applies one study result to the krecord's memory row, its statistics and
    // its sub-krecords. All of it is written, or nothing (see SaveResult).
    int save(const VeKrecord &krecord, const MEMORIZE_ITEM &item);

    // Sets a level by hand, written at once even before the row is due.
    int mark(const VeKrecord &krecord, int level, int previousLevel);

    // The next review time of a row of kbase kbid that reached `level` at `ts`.
    uint nextReviewTime(const QString &kbid, int level, uint ts, int failCount, bool repassEnded);

    // Raises the memory rows of the krecord's sub-krecords to `level`; 0, or
    // negative when a statement failed (the caller then drops the whole result).
    int updateMemOfSubKrecord(const VeKrecord &krecord, int level, uint ts);

    // Books that gained new memory rows: recorded as recently studied by the
    // current user, their cached counts dropped. 0, or negative on a failure.
    int bookLearned(const QStringList &bookIds);

    // ---- counts, ranks and tasks (vememcounts.cpp); they only read ----

    // The due condition for a statement that names its `mems` table `Mem`.
    QString reviewLevelConditions();
    // Rows of the user above level 0.
    int learnedCount(const QString &uid);
    // The current user's due rows of one book (bkid not empty) or one kbase.
    int reviewCount(const QString &bkid, const QString &kbid);
    int difficultyLevelCountOfKbase(const QString &uid, const QString &kbid, int threshold);
    int difficultyLevelCountOfBook(const QString &uid, const QString &bkid, int threshold);
    // Level to number of rows, every level other than 0 that occurs.
    std::map<int, int> kbaseLevelCount(const QString &uid, const QString &kbid);
    std::map<int, int> bookLevelCount(const QString &uid, const QString &bkid);
    RANK_COUNT_MAP kbaseRankCount(const QString &uid, const QString &kbid);
    RANK_COUNT_MAP bookRankCount(const QString &uid, const QString &bkid, const QString &kbid);
    // Kbase id to name of the kbases the current user has studied.
    QMap<QString, QString> kbaseStuding();
    // What is left of today's study, per kbase, for the current user.
    TASKMAP tasks();
    // 1 something is due; 2 a task is left; -1 studied before; 0 nothing.
    int hasTask();

    // ---- memory-record sync (vememsync.cpp) ----

    // Upload JSON of the user's rows not confirmed by the server (empty when
    // none). The rows it carries are remembered for the calling thread, so
    // that the reply replaces exactly those.
    QByteArray dataForSync(const QString &uid);
    // Whether the user has a row dataForSync would carry, without building
    // the upload.
    bool hasUnsynced(const QString &uid);
    // Applies the "mem" section of a server reply, all or nothing: the number
    // of rows written, or negative when the section was refused or a write
    // failed (nothing of it stays written then).
    int update(const QString &text, bool firstSync);
    void removeLocalMems(const QString &uid);
    bool hasSynced(const QString &uid);
    // column is "mem_ts" or "ext_info_ts".
    uint lastSyncTime(const QString &uid, const QString &column);
    bool setLastSyncTime(const QString &uid, uint time, const QString &column);
    // Drops the cached krecord counts of every book.
    void reset();

private:
    VeMem();
    ~VeMem() override;

    // The spread of a review time in percent, -20 to 19.
    static int spreadPercent();

    // The page's values when a PageScope is active, else read at once.
    static QString currentUserId();
    static int reviewPattern();
    static bool isDictBook(const QString &bkid);
};
