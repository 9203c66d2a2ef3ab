#pragma once

#include "imagetrimmerinterface.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

// Makes the small copies (60 pixels high) of krecord pictures on a thread of
// its own. Each job names a picture and the file to write; pictures 60
// pixels high or less are copied unchanged. The end of every job is announced
// with imageCropFinished on the trimmer's thread, whether or not anything was
// written. The thread ends by itself after about a second without jobs; a job
// queued later starts it again.
//
// The one instance installs itself as the picture widgets' thumbnail maker;
// its results also reach them, queued, through MediaRelay. Pictures are read
// by PictureRules' loading rule.
class ImageTrimmer : public QThread, public ImageTrimmerInterface
{
    Q_OBJECT
public:
    struct material
    {
        QString source;
        QString destination;
        QString id;
        int index = 0;
    };

    static constexpr int kHeight = 60;
    static constexpr int kIdleTurns = 100;
    static constexpr int kTurnMs = 10;
    // A picture announcing more pixels than this is not decoded.
    static constexpr qint64 kMaxPixels = 50LL * 1000 * 1000;

    static ImageTrimmer *instance();

    // Queues a job; any thread may call it. The thread is started when it is
    // neither running nor ending, unless quit() was asked since the last start().
    void FeesIn(const QString &source, const QString &destination, const QString &id,
                int index) override;
    void start() override;
    bool isRunning() const override { return QThread::isRunning(); }
    // Asks the thread to end at its next turn; callers then wait() while it runs.
    void quit();

    int pendingJobs() const;

    // One job, on the calling thread.
    static void trim(const material &job);

signals:
    void imageCropFinished(QString source, QString destination, QString id, int index);

protected:
    void run() override;

private:
    ImageTrimmer();
    ~ImageTrimmer() override;

    // Starts the thread once the previous run, if any, has returned.
    void launch();

    mutable QMutex m_mutex;
    QVector<material> m_queue;
    // Whether a run is going on or about to start; guarded by the mutex, so
    // a job queued while the thread decides to end is never left behind.
    bool m_active = false;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_idle{0};
};
