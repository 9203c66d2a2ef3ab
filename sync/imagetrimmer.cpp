/*
 * Makes thumbnails on a worker thread that runs only while there is work, plus a short idle time.
 * `FeesIn` queues a job and launches the thread if none is active; `run` takes jobs in order,
 * trims each and signals its end. `m_active`, changed only under `m_mutex`, settles whether a new
 * run is needed, so a job cannot slip in unnoticed while a run is ending.
 */
#include "imagetrimmer.h"

#include "mediarelay.h"
#include "picturerules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

bool oversized(const QSize &size)
{
    // Multiplied in 64 bits: 50000 by 50000 is 2.5 billion, more than an int holds. An unknown
    // size counts as not oversized.
    return size.isValid() && qint64(size.width()) * size.height() > ImageTrimmer::kMaxPixels;
}

// Whether the header of the picture announces more pixels than a thumbnail
// is worth decoding, for the format the loading rule would read it with.
bool tooLarge(const QString &path)
{
    QImageReader guessed(path);
    if (guessed.canRead())
        return oversized(guessed.size());
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        QImageReader reader(path, format);
        // Makes the reader try just the named format instead of guessing from the content again.
        reader.setDecideFormatFromContent(false);
        if (reader.canRead())
            return oversized(reader.size());
    }
    return false;
}

} // namespace

ImageTrimmer *ImageTrimmer::instance()
{
    static ImageTrimmer trimmer;
    return &trimmer;
}

ImageTrimmer::ImageTrimmer()
{
    // Direct, so `reportCrop` runs on the worker thread that emits the signal.
    connect(this, &ImageTrimmer::imageCropFinished, MediaRelay::instance(), &MediaRelay::reportCrop,
            Qt::DirectConnection);
    ImageTrimmerInterface::setInstance(this);
}

ImageTrimmer::~ImageTrimmer()
{
    if (ImageTrimmerInterface::instance() == this)
        ImageTrimmerInterface::setInstance(nullptr);
    // A QThread must not be destroyed while running. The job in hand is finished first; queued
    // ones are not started.
    quit();
    wait();
}

void ImageTrimmer::FeesIn(const QString &source, const QString &destination, const QString &id,
                          int index)
{
    m_idle = 0;
    bool startNow = false;
    {
        QMutexLocker lock(&m_mutex);
        m_queue.append(material{source, destination, id, index});
        // Decided under the same lock as the append: either the active run will see the job, or
        // that run has already cleared `m_active` and a new one starts. After `quit()` jobs only
        // gather until `start()`.
        if (!m_active && !m_quit) {
            m_active = true;
            startNow = true;
        }
    }
    if (startNow)
        launch();
}

void ImageTrimmer::start()
{
    m_idle = 0;
    m_quit = false;
    bool startNow = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_active) {
            m_active = true;
            startNow = true;
        }
    }
    if (startNow)
        launch();
}

// `m_active` turns false shortly before `run` returns, and QThread ignores a start while still
// running, so without the wait the new job could be left lying. A thread cannot wait for itself,
// hence the check.
void ImageTrimmer::launch()
{
    // The previous run has decided to end: let it return first.
    if (QThread::currentThread() != this)
        wait();
    QThread::start(QThread::InheritPriority);
}

void ImageTrimmer::quit()
{
    m_quit = true;
}

int ImageTrimmer::pendingJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void ImageTrimmer::run()
{
    for (;;) {
        material job;
        bool hasJob = false;
        {
            QMutexLocker lock(&m_mutex);
            if (m_quit) {
                m_active = false;
                return;
            }
            if (m_queue.isEmpty()) {
                if (m_idle >= kIdleTurns) {
                    m_active = false;
                    return;
                }
            } else {
                job = m_queue.takeFirst();
                hasJob = true;
            }
        }
        if (!hasJob) {
            // Sleeps without the lock, so `FeesIn` can add a job meanwhile.
            QThread::msleep(kTurnMs);
            ++m_idle;
            continue;
        }
        trim(job);
        // Emitted even when `trim` wrote nothing, so it means the job is over, not that a
        // thumbnail exists.
        emit imageCropFinished(job.source, job.destination, job.id, job.index);
    }
}

void ImageTrimmer::trim(const material &job)
{
    // Neither the copy nor QSaveFile creates missing folders.
    QDir().mkpath(QFileInfo(job.destination).absolutePath());
    // The picture comes from the server: one announcing a giant size is
    // not decoded whole.
    if (tooLarge(job.source))
        return;
    const QImage image = PictureRules::loadImage(job.source);
    if (image.isNull())
        return;
    if (image.height() <= kHeight) {
        QFile::copy(job.source, job.destination);
        return;
    }
    // Written whole or not at all: a reader never sees half a thumbnail.
    QSaveFile out(job.destination);
    // Saving to a device offers no file name to take the format from, so the suffix supplies it.
    // If saving fails, the missing commit discards the partial file.
    const QByteArray format = QFileInfo(job.destination).suffix().toLatin1();
    if (out.open(QIODevice::WriteOnly) &&
        image.scaledToHeight(kHeight, Qt::SmoothTransformation).save(&out, format.constData()))
        out.commit();
}
