#pragma once

#include "vedatasyncbase.h"

#include <QList>
#include <QStringList>

class VeKrecordDownload;

// Type 4: downloads the krecords of the books that need them with two
// workers. Books wait in a queue; a worker that ends a book takes the next
// one itself, and the job ends once the queue is empty and both workers are
// idle. A failed request starts its book again a bounded number of times,
// after a growing delay; then the book is given up and the next one taken.
class VeKrecordSync : public VeDataSyncBase
{
    Q_OBJECT
public:
    explicit VeKrecordSync(int jobType = SYNC_KRECORDS, QObject *parent = nullptr);
    ~VeKrecordSync() override;

    void cancelSync() override;
    void restart() override;
    void doSync() override;
    bool downloadKrecords(const QString &bookId) override;

    VeKrecordDownload *getIdleKrecordDownload() const;
    bool startDownload(VeKrecordDownload *worker = nullptr);
    VeKrecordDownload *worker(int index) const { return m_workers.value(index); }
    QStringList queue() const { return m_queue; }

    // A failed book is started again at most this many times, the first
    // after the base delay, each later one after twice the last.
    static constexpr int kRetries = 3;
    static void setRetryBaseDelay(int ms);

signals:
    void krecordDownloadSyncStarted(QString bookId);
    void krecordDownloadSyncFinished(QString bookId);
    void krecordDownloadSyncFailed(QString bookId);
    void krecordDownloadSyncCanceled(QString bookId);
    void krecordDonwloadProgress(QString bookId, int percent);

public slots:
    void onSyncStarted(int index);
    void onSyncFinished(int index);
    void onSyncFailed(int index);

private:
    void takeNextOrEnd(VeKrecordDownload *worker);

    QList<VeKrecordDownload *> m_workers;
    QStringList m_queue;
    int m_retries[2] = {0, 0};
};
