/*
 * Spreads a queue of book ids over two VeKrecordDownload workers and shows them to the outside as
 * one job. startDownload() only assigns a book; its requests are sent in the doSync() turns that
 * follow. Finished and failed workers report through queued signals, and takeNextOrEnd() then
 * hands the worker its next book, or ends the job once the queue is empty and no worker holds a
 * book. A worker counts as idle while its downloadBookId() is empty.
 */
#include "vekrecordsync.h"

#include "apppref.h"
#include "vebooks.h"
#include "vekrecorddownload.h"

#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> g_retryBaseDelay{1000};

} // namespace

void VeKrecordSync::setRetryBaseDelay(int ms)
{
    g_retryBaseDelay.store(ms);
}

VeKrecordSync::VeKrecordSync(int type, QObject *parent) : VeDataSyncBase(SYNC_TYPE(type), parent)
{
    // i is the worker's index: its signals carry it, and m_retries is indexed by it.
    for (int i = 0; i < 2; ++i) {
        auto *w = new VeKrecordDownload(i, this);
        m_workers.append(w);
        connect(w, &VeKrecordDownload::krecordDownloadSyncStarted, this,
                &VeKrecordSync::krecordDownloadSyncStarted);
        connect(w, &VeKrecordDownload::krecordDownloadSyncFinished, this,
                &VeKrecordSync::krecordDownloadSyncFinished);
        connect(w, &VeKrecordDownload::krecordDownloadSyncFailed, this,
                &VeKrecordSync::krecordDownloadSyncFailed);
        connect(w, &VeKrecordDownload::krecordDownloadSyncCanceled, this,
                &VeKrecordSync::krecordDownloadSyncCanceled);
        connect(w, &VeKrecordDownload::krecordDonwloadProgress, this,
                &VeKrecordSync::krecordDonwloadProgress);
        connect(w, &VeDataSyncBase::syncDataReceived, this,
                [this](int) { emit syncDataReceived(this->type()); });
        // Queued: a worker may report while it holds its own lock.
        connect(w, &VeDataSyncBase::syncStarted, this, &VeKrecordSync::onSyncStarted,
                Qt::QueuedConnection);
        connect(w, &VeDataSyncBase::syncFinished, this, &VeKrecordSync::onSyncFinished,
                Qt::QueuedConnection);
        connect(w, &VeDataSyncBase::syncFailed, this, &VeKrecordSync::onSyncFailed,
                Qt::QueuedConnection);
    }
}

VeKrecordSync::~VeKrecordSync() = default;

void VeKrecordSync::cancelSync()
{
    // This can wait: cancelDownload() takes the lock a running step holds, and an import stops
    // between two documents.
    for (VeKrecordDownload *w : qAsConst(m_workers))
        w->cancelDownload();
    VeDataSyncBase::cancelSync();
}

void VeKrecordSync::restart()
{
    for (VeKrecordDownload *w : qAsConst(m_workers))
        w->restart();
    VeDataSyncBase::restart();
}

void VeKrecordSync::doSync()
{
    // A worker without a book, or still waiting for its reply, does no step.
    for (VeKrecordDownload *w : qAsConst(m_workers))
        w->doSync();
}

bool VeKrecordSync::downloadKrecords(const QString &bookId)
{
    if (!bookId.isEmpty()) {
        m_queue.append(bookId);
    } else {
        const std::vector<QString> ids = VeBooks::instance()->needSyncBookIds(
            VeBooks::kSyncNewer, !AppPref::instance()->isNormalSyncMode());
        if (ids.empty())
            return false;
        for (const QString &id : ids)
            m_queue.append(id);
    }
    // Hands out at most one book; the others wait in the queue.
    startDownload(nullptr);
    // Ids that name no book were dropped: then nothing waits for the job.
    if (!m_queue.isEmpty())
        return true;
    for (VeKrecordDownload *w : qAsConst(m_workers)) {
        if (!w->downloadBookId().isEmpty())
            return true;
    }
    return false;
}

VeKrecordDownload *VeKrecordSync::getIdleKrecordDownload() const
{
    for (VeKrecordDownload *w : m_workers) {
        if (w->downloadBookId().isEmpty())
            return w;
    }
    return nullptr;
}

bool VeKrecordSync::startDownload(VeKrecordDownload *worker)
{
    // The loop goes on only past refused ids: with bad, A, B queued, bad is dropped and reported,
    // A is assigned and B waits. A busy worker leaves the queue untouched.
    while (!m_queue.isEmpty()) {
        VeKrecordDownload *w = worker ? worker : getIdleKrecordDownload();
        if (!w || !w->downloadBookId().isEmpty())
            return false;
        const QString id = m_queue.first();
        if (!VeKrecordDownload::isSafeBookId(id) || !w->downloadKrecords(id)) {
            // Neither an object id nor a known book: nothing can be fetched.
            if (!VeKrecordDownload::isSafeBookId(id))
                qWarning("krecord download: book id %s refused", qPrintable(id));
            else
                qWarning("krecord download: no book %s", qPrintable(id));
            m_queue.removeFirst();
            reportError();
            continue;
        }
        m_queue.removeFirst();
        m_retries[w->index()] = 0;
        emit syncDataReceived(type());
        return true;
    }
    return false;
}

void VeKrecordSync::takeNextOrEnd(VeKrecordDownload *worker)
{
    if (isCancelled() || startDownload(worker))
        return;
    // If another worker still has a book, its own ending will come through here and can end the
    // job.
    for (VeKrecordDownload *w : qAsConst(m_workers)) {
        if (!w->downloadBookId().isEmpty())
            return;
    }
    if (m_queue.isEmpty())
        emit syncFinished(type());
}

void VeKrecordSync::onSyncStarted(int)
{
    // Sent for each start of a book, retries included, not once for the job.
    emit syncStarted(type());
}

void VeKrecordSync::onSyncFinished(int index)
{
    VeKrecordDownload *w = worker(index);
    // The signal is queued, so the worker may have been given another book meanwhile.
    if (w && w->downloadBookId().isEmpty())
        takeNextOrEnd(w);
}

void VeKrecordSync::onSyncFailed(int index)
{
    VeKrecordDownload *w = worker(index);
    if (!w)
        return;
    const QString book = w->downloadBookId();
    if (book.isEmpty()) {
        // The worker gave its book up.
        reportError();
        takeNextOrEnd(w);
        return;
    }
    if (m_retries[index] >= kRetries) {
        reportError();
        // giveUp() sends syncFailed again, now with an empty book id, and that call moves the
        // queue on.
        w->abandonBook();
        return;
    }
    // Doubles with each retry: a base of 1000 gives 1000 ms, then 2000 ms.
    const int delay = g_retryBaseDelay.load() << m_retries[index];
    ++m_retries[index];
    QTimer::singleShot(delay, this, [this, w, book] {
        // During the delay the job may have been cancelled, or the worker may have moved to
        // another book.
        if (isCancelled() || w->downloadBookId() != book)
            return;
        const int tries = m_retries[w->index()];
        if (w->downloadKrecords(book)) {
            m_retries[w->index()] = tries;
            emit syncDataReceived(type());
        }
    });
}
