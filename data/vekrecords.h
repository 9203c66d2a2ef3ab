#pragma once

#include "vekrecord.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <set>
#include <vector>

class QSqlQuery;

// The table class of `krecords`: the study, exam and evaluation queries, a
// book's krecords and their counts, the server import, voice addresses and the
// pool of multiple-choice distractors.
//
// Functions that load krecords append to the vector they are given and never
// clear it; they return the number appended.
class VeKrecords : public QObject
{
    Q_OBJECT

public:
    // Learn modes of the study queries.
    enum LearnMode { LearnNew = 0, LearnReview = 1, LearnNewOrReview = 2 };

    static VeKrecords *instance();

    // The fixed select lists every krecord query uses: twelve krecord columns,
    // optionally followed by "," and the ten memory columns.
    static QString krecordColumns();
    static QString memColumns();

    // Row readers; the query is positioned on a result row.
    static void getKrecordRowData(QSqlQuery &query, VeKrecord &krecord, int columnCount);
    static void getMemRowData(QSqlQuery &query, VeMemItem &mem, int first);

    // Study queries.
    int getKrecordsByLearnMode(const QString &bkid, const QString &kbid,
                               std::vector<VeKrecord> &vec, int offset, int count, int mode,
                               bool nonDecoration);
    int getKrecordsOfUnLearned(const QString &bkid, const QString &kbid,
                               std::vector<VeKrecord> &vec, int offset, int count,
                               bool nonDecoration);
    int getKrecordsOfReview(const QString &bkid, const QString &kbid, std::vector<VeKrecord> &vec,
                            int offset, int count, bool nonDecoration);
    int getKrecords(const QString &bkid, std::vector<VeKrecord> &vec, int offset, int count,
                    bool withMem, bool nonDecoration);
    // One page of a book's krecords in (ord, id) order, each with the
    // signed-in user's memory row: the `count` rows that follow the row
    // (afterOrd, afterId), or the first `count` rows with `fromStart`. A page
    // costs the same wherever it lies in the book, and rows of equal ord are
    // neither skipped nor repeated across pages.
    int getKrecordsPage(const QString &bkid, std::vector<VeKrecord> &vec, bool fromStart,
                        int afterOrd, int afterId, int count);
    // The statement behind getKrecordsPage (bound: uid, bkid[, ord, id]).
    static QString krecordsPageStatement(bool fromStart, int count);
    int getKrecordOfgetKrecordsOfSiblings(const QString &bkid, std::vector<VeKrecord> &vec,
                                          int limit, int ord, bool before, bool nonDecoration);

    // Samples: the evaluation's random krecords of a book, and the exam's
    // level-filtered sample with the user's memory rows (returns the number of
    // ids tried).
    int getKrecordsOfRandedOrder(const QString &bkid, std::vector<VeKrecord> &vec, int count,
                                 bool nonDecoration);
    int getKrecordsByLevelKbase(const QString &bkid, const QString &kbid, int scope, int count,
                                std::vector<VeKrecord> &vec);

    // Single krecords, without memory rows; the default record when there is
    // not exactly one match.
    VeKrecord krecordById(int id);
    VeKrecord krecordByMongoId(const QString &_id);
    int krecordIdsFromBook(const QString &bkid, QVector<int> &ids);

    // Counts; the per-book results are cached until clearCache / reset.
    int krecordsCount(const QString &bkid, bool nonDecoration);
    int krecordsCountOfUnLearned(const QString &bkid, const QString &kbid);
    int krecordsCountOfReview(const QString &bkid, const QString &kbid);
    int krecordsCountByLearnMode(const QString &bkid, const QString &kbid, int mode);
    void clearCache(const QString &bkid);
    void reset();

    // Building blocks.
    static QString levelConditions(int mode);
    static int reviewOrder(QString &clause);
    static int krecordsBySql(std::vector<VeKrecord> &vec, const QString &statement);
    static int krecordsCountBySql(const QString &statement);

    // Server import of one book's krecords, with their "subs" links. Runs as
    // one unit: 0 when every krecord was written; on any failure nothing of
    // this call stays and the result is negative.
    int update(const QVariant &list, const QString &bkid);

    // Voice files and the text-to-speech address.
    static QString voiceFileUrl(const QString &kbid, const QString &voiceName);
    static QString normalizeVoiceFile(const VeKrecord &krecord);
    static QString voiceFileUrl(const VeKrecord &krecord, bool tts);
    // Settings key of the text-to-speech service's base address; empty (the
    // default) keeps every text on this machine.
    static const char *ttsServiceKey();

    // Multiple-choice distractors: tops the pool up towards 20 krecords.
    int prepareChoiceItems(const QString &bkid, const QString &kbid,
                           const std::vector<int> &excludedIds, std::vector<VeKrecord> &pool);
    // Up to `count` krecords of the book taken in random windows of at most
    // five consecutive rows; `exclusion` is empty or the fragment that
    // prepareChoiceItems makes (" and Krecord.id not in(1,2)"); anything else
    // is refused. Pass a QString: a string literal would pick the bool
    // overload above.
    int getKrecordsOfRandedOrder(const QString &bkid, std::vector<VeKrecord> &vec, int count,
                                 const QString &exclusion);

signals:
    void krecordChanged(const QString &bookId);

private:
    explicit VeKrecords(QObject *parent = nullptr);
    ~VeKrecords() override;

    int dueWithoutBook(const QString &kbid, std::vector<VeKrecord> &vec, int offset, int count);
    int cachedCount(QMap<QString, int> &cache, const QString &bkid, const QString &kbid, int mode);

    QMutex m_mutex;
    QMap<QPair<QString, bool>, int> totalCounts;
    std::set<QString> changedBooks;
    QMap<QString, int> reviewCounts;
    QMap<QString, int> unlearnedCounts;
};
