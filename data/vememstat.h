#pragma once

#include "choice_time_trend.h"
#include "memorize_item.h"
#include "memstat_item.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The user's study statistics: study time, score and the numbers of new,
// reviewed and finished krecords, summed per period, once per user and once
// per user and kbase (ten tables). Each row also carries the part of its totals
// that the server has not confirmed yet (the offset columns).
class VeMemStat
{
public:
    enum STAT_PERIOD {
        STAT_PERIOD_ALL = 0,
        STAT_PERIOD_HOURLY = 1,
        STAT_PERIOD_DAILY = 2,
        STAT_PERIOD_WEEKLY = 3,
        STAT_PERIOD_MONTHLY = 4,
    };

    static VeMemStat *instance();

    // "allmemstats" ... "monthlykbasememstats"; empty for an unknown period.
    static QString tablePrefix(STAT_PERIOD period, bool perKbase);
    // The ten table names.
    static QStringList tableNames();

    // The start of the period that holds ts (UTC seconds). Days, weeks and
    // months follow the local calendar; their start is the local date taken as
    // 00:00 UTC.
    static uint createdTimeFromTs(STAT_PERIOD period, uint ts);

    // Adds the increments of study results to the ten tables; 0, or negative
    // when a statement failed.
    int saveMemstats(const std::vector<MEMORIZE_ITEM> &items, const QString &uid);

    // Adds one increment to one row, creating it when needed; an empty kbid
    // means the per-user table. 0, or negative when a statement failed.
    int updateStatRecord(const QString &uid, STAT_PERIOD period, uint ts0, const QString &kbid,
                         const MEMSTAT_ITEM &item);

    // Makes sure the user has an all-time row for the kbase; 0 or negative.
    int learn(const QString &uid, const QString &kbid);

    // Upload JSON of the user's rows of one table not yet confirmed by the
    // server; empty when there is none.
    QByteArray dataForSync(const QString &uid, STAT_PERIOD period, bool perKbase);

    // Applies one statistics section of a server reply to one table, whole or
    // not at all. On a first sync (firstSync) the number of rows written,
    // otherwise 0; negative when the section was refused (malformed: a name
    // given twice, a value count that does not fit, an integer column holding
    // something else, a missing key column) or a row failed.
    int update(STAT_PERIOD period, bool perKbase, const QString &text, bool firstSync);

    // Deletes the user's rows of one of the ten tables that the server has not
    // confirmed.
    void removeLocalMemStats(const QString &table, const QString &uid);

    // ---- read side (vememstatqueries.cpp); now is the local clock ----

    int score(const QString &uid);
    int totalStudyTime(const QString &uid);
    uint userPeriodStudyTime(const QString &uid, STAT_PERIOD period, uint ts);
    int todayStudyTime(const QString &uid);
    MEMSTAT_ITEM periodKbaseStudyAttributes(const QString &uid, STAT_PERIOD period, uint ts,
                                            const QString &kbid);
    // Kbases with an all-time row of the user, without empty ids or repeats.
    std::vector<QString> kbaseIds(const QString &uid);
    // Krecords in the ranks "Finished" and "Known" over the studied kbases.
    int finishedCount(const QString &uid);
    // (degree 35 to 40, mean daily study seconds over the last seven days).
    QPair<double, uint> hardDegree(const QString &uid);
    // Fills the four series (passed empty) with at most count buckets of the
    // range; returns the range's start (UTC seconds).
    int getStudyInfoByTime(const QString &uid, const QString &kbid, int count,
                           CHOICE_TIME_TREND trend, QVector<double> &newSeries,
                           QVector<double> &reviewSeries, QVector<double> &finishSeries,
                           QVector<double> &timeSeries);

private:
    VeMemStat() = default;
};
