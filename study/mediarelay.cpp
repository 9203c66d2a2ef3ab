/*
 * Turns each report into a signal emitted on the relay's own thread, directly or by posting a
 * lambda to its event loop.
 */
#include "mediarelay.h"

#include <QCoreApplication>
#include <QThread>

MediaRelay::MediaRelay() = default;

MediaRelay *MediaRelay::instance()
{
    // Created once and not deleted; the move matters when a worker thread asks first, as the relay
    // would otherwise belong to that thread.
    static MediaRelay *relay = [] {
        auto *r = new MediaRelay;
        if (QCoreApplication *app = QCoreApplication::instance())
            r->moveToThread(app->thread());
        return r;
    }();
    return relay;
}

void MediaRelay::reportDownload(const QString &krecordId, int index, bool available)
{
    if (QThread::currentThread() == thread()) {
        emit downLoadFininshed(krecordId, index, available);
        return;
    }
    // The captures are copies, since the caller's references may be gone when the event loop runs
    // this.
    QMetaObject::invokeMethod(
        this,
        [this, krecordId, index, available] {
            emit downLoadFininshed(krecordId, index, available);
        },
        Qt::QueuedConnection);
}

void MediaRelay::reportCrop(const QString &oriPath, const QString &productPath, const QString &kid,
                            int index)
{
    QMetaObject::invokeMethod(
        this,
        [this, oriPath, productPath, kid, index] {
            emit imageCropFinished(oriPath, productPath, kid, index);
        },
        Qt::QueuedConnection);
}
