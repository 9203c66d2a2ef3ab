#pragma once

#include "memorize_item.h"
#include "vekrecord.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <climits>

#include <vector>

// Writes a finished study page on a thread of its own, in one transaction on
// the thread's own database connection, so the study sheet stays responsive.
// The thread lives on between pages and keeps its connection, whose schema
// and page cache then serve the next page too; it closes the connection when
// the database file changes, and ends with the application.
// Callers observe a page's end through isRunning() and wait(); wait() without
// a limit lets the program finish a page before it closes the database.
class VeMemSave : public QObject
{
    Q_OBJECT
public:
    static VeMemSave *instance();

    // Takes over a page (the results answered at least once) and starts
    // writing it; returns at once. A page still being written finishes first.
    void start(const std::vector<VeKrecord> &krecords, const std::vector<MEMORIZE_ITEM> &items);

    // Waits until the page handed over last is written, at most `time`
    // milliseconds; true when no page is being written.
    bool wait(unsigned long time = ULONG_MAX);
    bool isRunning() const;
    // Writes the page still pending, then ends the writing thread; the
    // program calls it before it releases the database.
    void shutdown();

    // After the page ended: the books that gained new memory rows in the
    // last page, each once, and whether that page failed to commit (it was
    // tried twice and then reported).
    QStringList learnedBooks() const;
    bool lastSaveFailed() const;

signals:
    // Emitted on the writing thread as a page begins and after it ended.
    void started();
    void finished();

private:
    VeMemSave();
    ~VeMemSave() override;

    // The writing thread's loop, and its work for one page.
    void work();
    void savePendingPage();
    // Statistics are summed for the page and written once, unless
    // statisticsPerResult (the way back when the sums cannot be written).
    bool savePage(QStringList &books, bool statisticsPerResult = false);
    // Ends the writing thread (the application is closing).
    void stop();
    static void onApplicationEnds();
    // Has the writing thread close its connection, and waits for it.
    void dropConnection();

    std::vector<VeKrecord> m_krecords;
    std::vector<MEMORIZE_ITEM> m_items;

    // Guards the state below; m_changed wakes the writing thread, m_idle
    // those waiting for it.
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QWaitCondition m_idle;
    QThread *m_thread = nullptr;
    bool m_busy = false;
    bool m_quit = false;
    bool m_drop = false;

    QStringList m_learnedBooks;
    bool m_failed = false;
};
