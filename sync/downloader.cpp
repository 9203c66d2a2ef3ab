/*
 * Turns requests for pictures and voices into URLs and local paths, hands them to the session
 * controller and reports each answer by signal. `m_inFlight`, keyed by URL, ties an answer to its
 * request and also limits how many pictures start. Pictures that find no room wait in `m_waiting`,
 * and each answer that is matched schedules the next one. Voices skip that queue, and a failed one
 * may go out a second time through the speech service.
 */
#include "downloader.h"

#include "apppref.h"
#include "mediarelay.h"
#include "picturerules.h"
#include "veclock.h"
#include "vekrecords.h"
#include "vesessioncontroller.h"
#include "vesqlutil.h"

#include <QDateTime>
#include <QTimer>

namespace {
// Owned here: `release()` deletes it, and a later `instance()` call makes a new one.
Downloader *theDownloader = nullptr;
}

Downloader *Downloader::instance()
{
    if (!theDownloader)
        theDownloader = new Downloader;
    return theDownloader;
}

void Downloader::release()
{
    delete theDownloader;
    theDownloader = nullptr;
}

Downloader::Downloader()
{
    // Widgets that do not link the network code hear the answers there.
    connect(this, &Downloader::downLoadFininshed, MediaRelay::instance(),
            &MediaRelay::reportDownload);
    VeSessionController *session = VeSessionController::instance();
    connect(session, &VeSessionController::downloadFileSucceed, this, &Downloader::downLoadSucess);
    connect(session, &VeSessionController::downloadFileFailed, this, &Downloader::downLoadFailed);
    DownloaderInterface::setInstance(this);
}

Downloader::~Downloader()
{
    // Clears the interface only if it still points here, so a downloader installed by someone else
    // stays in place.
    if (DownloaderInterface::instance() == this)
        DownloaderInterface::setInstance(nullptr);
}

// The path brings its own leading slash, so those at the end of the domain go: "host//" and
// "/books/a.jpg" give "host/books/a.jpg".
QString Downloader::withDomain(const QString &domain, const QString &path)
{
    QString base = domain;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

// The book does not enter the address. Without load balancing or an image domain the bare path is
// returned, and it serves as the in-flight key just the same.
QString Downloader::subImgUrlForKrecord(const QString &, const QString &krecordId, int n)
{
    // The server files pictures by the day the krecord was made, in UTC.
    const auto created = static_cast<uint>(VeSqlUtil::timestamp(krecordId));
    const QString day =
        QDateTime::fromSecsSinceEpoch(qint64(created), Qt::UTC).toString(QStringLiteral("yyMMdd"));
    const QString path = QStringLiteral("/books/krs/%1/%2_%3.jpg").arg(day, krecordId).arg(n);
    AppPref *pref = AppPref::instance();
    if (pref->supportLoadBalance()) {
        const QString domain = pref->imageServerDomain();
        if (!domain.isEmpty())
            return withDomain(domain, path);
    }
    return path;
}

QString Downloader::subImgLocalPathForKrecord(const QString &bookId, const QString &krecordId,
                                              int n)
{
    return PictureRules::writePath(bookId, krecordId, n, PictureRules::Picture);
}

QString Downloader::voicePath(const VeKrecord &krecord)
{
    // The kbase id becomes a folder name.
    if (!PictureRules::isObjectId(krecord.kbid))
        return QString();
    return VeKrecords::voiceFileUrl(krecord, false);
}

// A true result means the request took no download slot, so the queue gets its turn now. Otherwise
// the answer to the running download moves the queue on.
void Downloader::downLoadImageFileForKrecord(const QString &bookId, const QString &krecordId, int n)
{
    if (requestPicture(DownloadInfo{bookId, krecordId, n, 0}))
        downLoadNextFile();
}

// The order matters: ids are checked before a path is built from them, and a stored picture is
// looked for before the limit can make the request wait.
bool Downloader::requestPicture(const DownloadInfo &info)
{
    // Ids become parts of a path: anything but object ids is answered at once.
    if (!PictureRules::acceptIds(info.bookId, info.krecordId) || info.index < 0) {
        emit downLoadFininshed(info.krecordId, info.index, false);
        return true;
    }
    // A stored picture, in any book folder, is reported at once, whatever is
    // in flight.
    const QString local = subImgLocalPathForKrecord(info.bookId, info.krecordId, info.index);
    if (!PictureRules::readPath(info.bookId, info.krecordId, info.index, PictureRules::Picture)
             .isEmpty()) {
        emit downLoadFininshed(info.krecordId, info.index, true);
        return true;
    }
    // Voices count here as well, although they start without this check, so a running voice holds
    // pictures back.
    if (m_inFlight.size() >= kLimit) {
        queuePicture(info);
        return false;
    }
    handOver(subImgUrlForKrecord(info.bookId, info.krecordId, info.index), local, info.krecordId,
             info.index);
    return false;
}

// Entries are matched by krecord and number, not by book. With A, B, C waiting, a second request
// for C gives C, A, B, and the new entry replaces the old one.
void Downloader::queuePicture(const DownloadInfo &info)
{
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].krecordId == info.krecordId && m_waiting[i].index == info.index) {
            // Asked again: it is wanted now.
            m_waiting.remove(i);
            m_waiting.prepend(info);
            return;
        }
    }
    m_waiting.append(info);
}

void Downloader::handOver(const QString &url, const QString &localPath, const QString &krecordId,
                          int index)
{
    // Recorded before the session is called, so that even an immediate answer finds its entry. The
    // book id is left empty because answers need only the krecord and the number.
    m_inFlight.insert(url,
                      DownloadInfo{QString(), krecordId, index, VeClock::currentMSecsSinceEpoch()});
    VeSessionController::instance()->downloadFile(url, localPath);
}

void Downloader::downLoadImageFilesForKrecord(const QString &krecordId)
{
    if (!PictureRules::isObjectId(krecordId))
        return;
    const VeKrecord krecord = VeKrecords::instance()->krecordByMongoId(krecordId);
    // The id comparison rejects a lookup that came back with some other or a default krecord.
    if (krecord.qtype != 1 || krecord._id != krecordId)
        return;
    for (int n : PictureRules::numbers(krecord.notes1))
        downLoadImageFileForKrecord(krecord.bkid, krecordId, n);
}

void Downloader::downLoadAudioFileForKrecord(const QString &krecordId, bool useSpeechService)
{
    VeKrecord krecord;
    if (PictureRules::isObjectId(krecordId))
        krecord = VeKrecords::instance()->krecordByMongoId(krecordId);
    // An unknown krecord or one without a voice leaves the path empty, then the URL, and the
    // request is answered with false below.
    const QString path = krecord._id == krecordId ? voicePath(krecord) : QString();
    AppPref *pref = AppPref::instance();
    QString url;
    if (!path.isEmpty()) {
        if (useSpeechService)
            url = VeKrecords::voiceFileUrl(krecord, true);
        else if (pref->supportLoadBalance() && !pref->voiceServerDomain(path).isEmpty())
            url = withDomain(pref->voiceServerDomain(path), path);
        else
            url = path;
    }
    if (url.isEmpty()) {
        emit downLoadFininshed(krecordId, -1, false);
        return;
    }

    auto it = m_inFlight.find(url);
    if (it != m_inFlight.end()) {
        // A repeat after 4 seconds is dropped, as the answer under way serves both. After 12
        // seconds the entry is replaced and the file asked for again.
        if (VeClock::currentMSecsSinceEpoch() - it->startTime <= kVoiceRetryMs)
            return;
        // Its answer is late: ask again, and take that answer for this request.
        m_inFlight.erase(it);
    }
    // Stored files are looked for only on the normal route; a speech request goes out regardless.
    if (!useSpeechService && !AppPref::filePath(pref->voiceDirForRead(), path).isEmpty()) {
        emit downLoadFininshed(krecordId, -1, true);
        return;
    }
    // Marked before the handover, so that a failure is recognised as the speech service's own and
    // not sent there again. Both routes save to the same local path.
    if (useSpeechService)
        m_speechUrls.insert(url);
    handOver(url, pref->voiceDirForWrite() + path, krecordId, -1);
}

// Drops only pictures not yet handed over; downloads in flight keep their entries and are still
// reported.
void Downloader::clearWaiting()
{
    m_waiting.clear();
}

// A URL not in flight here, or already answered, gives false and the caller ignores it. The speech
// mark is removed along with the entry, so it cannot affect a later request.
bool Downloader::takeInFlight(const QString &url, DownloadInfo *info, bool *speech)
{
    auto it = m_inFlight.find(url);
    if (it == m_inFlight.end())
        return false;
    *info = *it;
    m_inFlight.erase(it);
    *speech = m_speechUrls.remove(url);
    return true;
}

void Downloader::downLoadSucess(const QString &url)
{
    DownloadInfo info;
    bool speech = false;
    if (!takeInFlight(url, &info, &speech))
        return;
    emit downLoadFininshed(info.krecordId, info.index, true);
    // Started from the event loop, so the next download does not begin inside the handler of the
    // session's signal.
    QTimer::singleShot(0, this, &Downloader::downLoadNextFile);
}

// The entry leaves the flight list before the speech request is made. A picture, or a voice that
// already came from the speech service, is reported as failed.
void Downloader::downLoadFailed(const QString &url)
{
    DownloadInfo info;
    bool speech = false;
    if (!takeInFlight(url, &info, &speech))
        return;
    // A voice the server lacks is asked of the speech service, once.
    if (info.index == -1 && !speech)
        downLoadAudioFileForKrecord(info.krecordId, true);
    else
        emit downLoadFininshed(info.krecordId, info.index, false);
    QTimer::singleShot(0, this, &Downloader::downLoadNextFile);
}

// The room check must come before each take: without it `requestPicture` would put the entry back
// in the queue and the loop would not end.
void Downloader::downLoadNextFile()
{
    // Stored pictures are reported one after the other until one has to be
    // fetched.
    while (!m_waiting.isEmpty() && m_inFlight.size() < kLimit)
        requestPicture(m_waiting.takeFirst());
}
