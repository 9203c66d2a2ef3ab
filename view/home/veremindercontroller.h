#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <functional>

class QTimer;

// The home page's counters, computed on a worker thread of their own.
// Panels ask with wakeOne(bits): 1 today's tasks, 2 study times and learned
// and finished counts, 4 rank counts of AppPref's current kbase, 8 rank counts
// of the books queued with setBookId. Requests made during a pass are merged
// into one further pass; results come back as signals emitted on the
// controller's own (GUI) thread, in the order the worker found them. The worker
// runs its queries on its own database connection and closes it whenever the
// database file changes.
class VeReminderController : public QThread
{
    Q_OBJECT
public:
    enum Request { TaskInfo = 1, LearnInfo = 2, KbaseRanks = 4, BookRanks = 8 };

    static VeReminderController *instance();
    ~VeReminderController() override;

    // Starts the five-minute task timer and the worker; once.
    void startController();
    // Safe from any thread.
    void wakeOne(int bits);
    // Queues a book for the next bit-8 pass; does not wake the worker.
    void setBookId(const QString &bookId);
    // Stops the timer, lets a running pass finish and ends the worker; the
    // program calls it before it releases the database.
    void shutdown();
    // No pass runs or waits to run.
    bool isIdle();

    // Test seam: called on the worker at the start of each pass with its bits.
    using PassHook = std::function<void(int bits)>;
    void setPassHook(PassHook hook);

signals:
    void taskInfoChanged(const QVariant &tasks);
    void learnInfoChanged(int todaySeconds, int totalSeconds, int learnedCount, int finishedCount);
    void bookRankCounts(const QString &bookId, const QVariant &counts);
    void kbaseRankCounts(const QString &kbaseId, const QVariant &counts);

public slots:
    void timeout();

protected:
    void run() override;

private:
    VeReminderController();

    void updateTaskInfo();
    void updateLearnInfo(const QString &userId);
    void updateBookRankCounts(const QString &bookId, const QString &userId);
    void updateKbaseRankCounts(const QString &userId);
    // The database file changes (called on the changing thread): the idle
    // worker closes its connection, and the caller waits for that.
    void dropConnection();

    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_dropped;
    int m_flags = 0;
    int m_pending = 0;
    QList<QString> m_bookIds;
    bool m_stop = false;
    bool m_drop = false;
    PassHook m_hook;
    QTimer *m_timer = nullptr;
};
