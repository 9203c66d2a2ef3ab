#pragma once

#include "vebook.h"
#include "velearnalgorithm.h"
#include "velearnitemcontroller.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <vector>

// Runs one study: loads the krecords page by page (at most 100) by study
// mode, lets its scheduler order the answers, turns the results into new
// memory levels and hands each finished page to the save thread once.
//
// Study modes: 0 new items, 1 review, 2 new items and review, 3 the whole
// book in book order.
class VeLearnController : public VeLearnItemController
{
    Q_OBJECT
public:
    static VeLearnController *instance();

    void start(int mode, int newCount, int reviewCount, const QString &bookId,
               const QString &kbaseId);
    bool next();
    // Books `seconds` on the current item and hands the answer code to the
    // scheduler (1 right, 0 wrong, -1 skipped, 2 level set by hand).
    void pass(int code, unsigned int seconds);
    bool moveTo(int index);
    // Sets the new level of the current item to the first level of `rank`;
    // the screen then answers with code 2.
    void markAs(int rank);
    void stop();
    void restart();
    QVector<VeKrecord> siblings(int count, bool before) const;
    void setKbaseIds(const std::vector<QString> &ids) { kbaseIds = ids; }
    static void waitMemSaveThread();

    int currentIndex() const { return curIndex; }
    int itemCount() const { return m_itemCount; }
    int pageItemCount() const { return int(page.size()); }
    int passedCount() const;
    int unlearnedCount() const;
    bool itemLearned() const;
    uint lastLearnTime() const;
    int level() const;

    // Read-outs of the run's state.
    const VeLearnAlgorithm &scheduler() const { return algorithm; }
    bool hasMorePages() const { return hasMore != 0; }
    bool hasChanges() const { return changed; }
    int learnedInPagesCount() const { return learnedInPages; }
    int learnedBeforeRestartCount() const { return learnedBeforeRestart; }
    int countBeforeRestartCount() const { return countBeforeRestart; }
    int skippedCount() const { return skipCount; }
    QMap<int, QString> currentRankNames() const { return rankNames; }

signals:
    void kbaseChanged(QString kbaseId);
    void showKrecord(int index, int count);
    void removeKrecord(int index);
    void allLearned();
    void itemCountChanged(int count);
    void dataReset();

public slots:
    void onPassed(uint index, int passed, int noTimes);
    void checkExternalFile();
    void onPageFinishLearn();

private:
    VeLearnController();

    void reset();
    // Loads the page after `rowsBefore` rows of this run into `page`.
    void loadPage();
    int loadMixed();
    int loadReview();
    int loadBook();
    int loadNew();
    void checkKbase(const QString &id);

    int m_itemCount = 0;
    int countBeforeRestart = 0;
    int pageSize = 100;
    int learnedInPages = 0;
    int learnedBeforeRestart = 0;
    int skipCount = 0;
    int mode = 0;
    int newCount = 0;
    VeBook book;
    QMap<int, QString> rankNames;
    QString currentKbaseId;
    VeLearnAlgorithm algorithm;
    std::vector<QString> kbaseIds;
    int hasMore = 1;
    bool saved = false;
    // Rows of the pages already moved past since the last reset: the whole
    // book is paged by rows, so skipped items are neither shown twice nor
    // lost, and only the first page of a mixed study takes new items.
    int rowsBefore = 0;
};
