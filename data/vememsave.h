#pragma once

#include "memorize_item.h"
#include "vekrecord.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <climits>

#include <deque>
#include <vector>

// Writes a finished study page on a thread of its own, in one transaction on
// the thread's own database connection, so the study sheet stays responsive.
// The thread lives on between pages and keeps its connection, whose schema
// and page cache then serve the next page too; it closes the connection when
// the database file changes, and ends with the application.
// Callers observe a page's end through isRunning() and wait(); wait() without
// a limit lets the program finish a page before it closes the database.
//
// A page is never dropped. A result that cannot be written because of its
// own data is left out alone; when the database itself fails (it cannot be
// written, is full, busy past the timeout), the whole page is rolled back,
// reported (lastSaveFailed(), the error log) and kept: it is written before
// the next page, and at shutdown() or when the file changes it goes to a
// recovery file beside its database, which the next opening of that file
// applies once (applyRecoveryFile).
class VeMemSave : public QObject
{
    Q_OBJECT
public:
    static VeMemSave *instance();

    // Takes over a page (the results answered at least once) and starts
    // writing it, after the pages still kept; returns at once. A page still
    // being written finishes first.
    void start(const std::vector<VeKrecord> &krecords, const std::vector<MEMORIZE_ITEM> &items);

    // Waits until the page handed over last is written, at most `time`
    // milliseconds; true when no page is being written.
    bool wait(unsigned long time = ULONG_MAX);
    bool isRunning() const;
    // Tries the pages still kept once more, writes those that still fail to
    // their recovery files, then ends the writing thread; the program calls
    // it before it releases the database.
    void shutdown();

    // After the page ended: the books that gained new memory rows in the
    // pages written, each once, and whether the last page handed over could
    // not be written (it is kept).
    QStringList learnedBooks() const;
    bool lastSaveFailed() const;
    // Pages kept because they could not be written yet.
    int pendingPages() const;

    // The recovery file of a database file.
    static QString recoveryFileName(const QString &databaseFile);
    // Applies the recovery file of the database now open on the calling
    // thread's connection, in one transaction, and deletes it; the database
    // calls it when it opens a file. Returns the number of results applied,
    // 0 without a file, negative when it could not be applied (the file is
    // then kept for the next opening).
    static int applyRecoveryFile(const QString &databaseFile);

signals:
    // Emitted on the writing thread as it begins writing the pages handed
    // over (the kept ones first) and after it ended.
    void started();
    void finished();

private:
    // One page as handed over, with the database file and user it belongs to.
    struct Page
    {
        QString file;
        QString uid;
        std::vector<VeKrecord> krecords;
        std::vector<MEMORIZE_ITEM> items;
    };

    VeMemSave();
    ~VeMemSave() override;

    // The writing thread's loop, and its work for the pages kept.
    void work();
    void savePendingPages();
    // Statistics are summed for the page and written once, unless
    // statisticsPerResult (the way back when the sums cannot be written).
    static bool savePage(const Page &page, QStringList &books, bool recovery = false,
                         bool statisticsPerResult = false);
    // Writes the kept pages of other files than `current` (all of them when
    // empty) to their recovery files; the caller holds no page in flight.
    void writeRecoveryFiles(const QString &current);
    static bool appendToRecoveryFile(const QString &databaseFile, const std::vector<Page> &pages);
    // Ends the writing thread (the application is closing).
    void stop();
    static void onApplicationEnds();
    // Has the writing thread close its connection, and waits for it.
    void dropConnection();

    // Guards the state below; m_changed wakes the writing thread, m_idle
    // those waiting for it. The pages are read by the writing thread only
    // while it is busy, and changed by others only while it is not.
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QWaitCondition m_idle;
    QThread *m_thread = nullptr;
    bool m_busy = false;
    bool m_quit = false;
    bool m_drop = false;

    std::deque<Page> m_pages;
    QStringList m_learnedBooks;
    bool m_failed = false;
};
