#pragma once

#include "memorize_item.h"
#include "vekrecord.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <vector>

// Writes a finished study page on a thread of its own, in one transaction on
// the thread's own database connection, so the study sheet stays responsive.
// Callers observe the end through isRunning() and wait(); wait() without a
// limit lets the program finish a page before it closes the database.
class VeMemSave : public QThread
{
    Q_OBJECT
public:
    static VeMemSave *instance();

    // Takes over a page (the results answered at least once) and starts the
    // thread; returns at once. A page still being written finishes first.
    void start(const std::vector<VeKrecord> &krecords, const std::vector<MEMORIZE_ITEM> &items);

    // After the thread ended: the books that gained new memory rows in the
    // last page, each once, and whether that page failed to commit (it was
    // tried twice and then reported).
    QStringList learnedBooks() const;
    bool lastSaveFailed() const;

protected:
    void run() override;

private:
    VeMemSave();
    ~VeMemSave() override;

    // Statistics are summed for the page and written once, unless
    // statisticsPerResult (the way back when the sums cannot be written).
    bool savePage(QStringList &books, bool statisticsPerResult = false);

    std::vector<VeKrecord> m_krecords;
    std::vector<MEMORIZE_ITEM> m_items;

    mutable QMutex m_resultMutex;
    QStringList m_learnedBooks;
    bool m_failed = false;
};
