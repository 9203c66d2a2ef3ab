/*
 * Fetches one book's krecords as a state machine. Each doSync() call takes the reply belonging to
 * m_state, treats it and sends the next request. The full path is 1 (archive MD5), 2 (archive), 5
 * (attachments), 3 (update MD5), 4 (update archive), 6 (update attachments), with steps skipped
 * where nothing is needed; 7 is the form post used without an MD5. A book ends in startNext(),
 * giveUp() or the cancel branch of doSync(), which all empty m_info and so make the worker idle.
 */
#include "vekrecorddownload.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "veformbody.h"
#include "vekrecords.h"
#include "velog.h"
#include "vesession.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

VeKrecordDownload::VeKrecordDownload(int index, QObject *parent)
    : VeDataSync(SYNC_KRECORD_DOWNLOAD, parent), m_index(index)
{
    // Queued, because a step emits this while holding m_lock; the slot runs later from the event
    // loop.
    connect(this, &VeKrecordDownload::getUrlFromBreakPoint, this,
            &VeKrecordDownload::onGetUrlFromBreakPoint, Qt::QueuedConnection);
    connect(m_session, &VeSession::progress, this, &VeKrecordDownload::onProgress);
}

bool VeKrecordDownload::isSafeBookId(const QString &bookId)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{24}$"));
    return form.match(bookId).hasMatch();
}

QString VeKrecordDownload::getSyncPath(const QString &bookId)
{
    bool ok = false;
    // Example: the digits 0012d7 are 4823, a becomes 4000 and the folder is 4001_5001. right(6)
    // returns a shorter id whole, which could still convert, so the size is tested too; such ids
    // fall into 1_1001.
    qint64 n = bookId.right(6).toLongLong(&ok, 16);
    if (!ok || bookId.size() < 6)
        n = 0;
    const qint64 a = n - n % 1000;
    return QStringLiteral("download/sync/%1_%2/").arg(a + 1).arg(a + 1001);
}

QString VeKrecordDownload::downloadBookId() const
{
    // Not the step's lock: the GUI thread asks while a book is imported.
    QMutexLocker lock(&m_heldLock);
    return m_heldBook;
}

void VeKrecordDownload::setInfo(const SyncKrecordInfo &info)
{
    // The caller holds m_lock, which guards m_info; the copies have their own lock, taken second.
    // An empty info makes the worker idle.
    m_info = info;
    QMutexLocker lock(&m_heldLock);
    m_heldBook = info.bookId;
    m_heldAttach = info.needAttachment;
}

void VeKrecordDownload::restart()
{
    // The book stays in m_info, so the next doSync() begins it again at state 0.
    VeDataSync::restart();
    m_info.begIndex = 0;
    m_info.received = false;
    m_info.cancelled = false;
    m_cancelRequested.store(false);
    m_state.store(0);
}

bool VeKrecordDownload::downloadKrecords(const QString &bookId)
{
    if (bookId.isEmpty())
        return false;
    const VeBook book = VeBooks::instance()->bookById(bookId);
    if (book._id != bookId)
        return false;
    QMutexLocker lock(&m_lock);
    // A worker accepts a new book when idle, or its own book again, which is how a retry starts
    // over; another book is refused.
    if (!m_info.bookId.isEmpty() && m_info.bookId != bookId)
        return false;
    restart();
    if (m_info.bookId.isEmpty()) {
        SyncKrecordInfo info;
        info.bookId = bookId;
        info.itemCount = book.item_count;
        info.needAttachment = book.needDownloadAttachment();
        setInfo(info);
    }
    VeBooks::instance()->krecordSyncStartDownload(bookId);
    return true;
}

// The session is cancelled without waiting for m_lock, then the lock waits for a running step. It
// is released before syncDataReceived, since a doSync() called from there takes the same
// non-recursive lock. For a book in hand the flag stays set until restart().
bool VeKrecordDownload::cancelDownload()
{
    // Set before the lock: an import running under it stops between documents.
    m_cancelRequested.store(true);
    m_session->cancel();
    QMutexLocker lock(&m_lock);
    if (m_info.bookId.isEmpty()) {
        m_cancelRequested.store(false);
        return false;
    }
    VeDataSync::cancelSync();
    VeBooks::instance()->krecordSyncCanceled(m_info.bookId);
    m_info.cancelled = true;
    // The partial archive stays for a resumed fetch; nothing of it is unpacked.
    lock.unlock();
    // The end of the next step drops the book.
    emit syncDataReceived(m_index);
    return true;
}

void VeKrecordDownload::abandonBook()
{
    QMutexLocker lock(&m_lock);
    if (!m_info.bookId.isEmpty())
        giveUp(QStringLiteral("no answer after its retries"));
}

void VeKrecordDownload::onGetUrlFromBreakPoint(QString url, QString fileName, bool restart)
{
    // A cancel may have come between the step and this queued call. A request that cannot be
    // started is handled like a failed one.
    if (cancelRequested())
        return;
    if (!m_session->getDataFromBreakPoint(url, fileName, restart))
        onGetDataFailed(-1, m_session);
}

void VeKrecordDownload::onSessionGetDataFailed(int)
{
    // The failed reply must not be read as the answer of the next step.
    m_session->resetStatus();
    // The book stays in hand, which VeKrecordSync takes as a reason to try again.
    emit syncFailed(m_index);
}

void VeKrecordDownload::onProgress(int p)
{
    QString book;
    bool attach = false;
    {
        // Copied under the short lock and emitted after it, so progress neither waits for an
        // import nor calls receivers with a lock held.
        QMutexLocker lock(&m_heldLock);
        book = m_heldBook;
        attach = m_heldAttach;
    }
    if (book.isEmpty())
        return;
    const int value = progressValue(m_state.load(), p, attach);
    if (value < 0)
        return;
    emit krecordDonwloadProgress(book, value);
}

int VeKrecordDownload::progressValue(int state, int p, bool needAttachment)
{
    // With attachments the krecords fill the first half, the attachments the second.
    const int d = needAttachment ? 2 : 1;
    // For p = 50, state 2 gives 45 without attachments and 22 with them (45 / 2 in integers);
    // state 5 gives 22 + 50 = 72 with them. State 7 is a single request and passes p through.
    switch (state) {
    case 2:
        return (p * 9 / 10) / d;
    case 4:
        return (p / 10 + 90) / d;
    case 5:
        return (p * 9 / 10) / d + 50;
    case 6:
        return (p / 10 + 90) / d + 50;
    case 7:
        return p;
    default:
        return -1;
    }
}

bool VeKrecordDownload::takeReply()
{
    if (cancelRequested() || m_session->status() != VeSession::Ended)
        return false;
    // A reply is consumed once: left at Ended, it would be read again as the answer to the next
    // request.
    m_session->resetStatus();
    return true;
}

void VeKrecordDownload::doSync()
{
    QMutexLocker lock(&m_lock);
    if (m_info.bookId.isEmpty())
        return;
    const int state = m_state.load();
    if (state == 0) {
        if (!cancelRequested()) {
            if (m_info.begIndex == 0) {
                emit syncStarted(m_index);
                emit krecordDownloadSyncStarted(m_info.bookId);
            }
            getInitKrecordsMd5();
        }
    } else if (takeReply()) {
        switch (state) {
        case 1:
            treatInitKrecordsMd5();
            break;
        case 2:
            treatInitKrecords();
            break;
        case 3:
            treatUpdateKrecordsMd5();
            break;
        case 4:
            treatUpdateKrecords();
            break;
        case 5:
            treatInitAttach();
            break;
        case 6:
            treatUpdateAttach();
            break;
        case 7:
            if (treatKrecordsRecv(m_session))
                startNext();
            break;
        default:
            break;
        }
    }
    // Checked after the step, so a cancel that arrives during an import is settled in the same
    // call; a book that already finished or was given up is skipped.
    if (cancelRequested() && !m_info.bookId.isEmpty()) {
        const QString book = m_info.bookId;
        setInfo(SyncKrecordInfo());
        m_state.store(0);
        emit krecordDownloadSyncCanceled(book);
        emit syncFinished(m_index);
    }
}

QString VeKrecordDownload::md5Name() const
{
    // Names the file with the MD5 of the archive last imported; the range is part of the name,
    // (0-0) with both numbers at their defaults.
    return QStringLiteral("krecord_%1_(%2-%3).md5")
        .arg(m_info.bookId)
        .arg(m_info.begIndex)
        .arg(m_info.limit);
}

QString VeKrecordDownload::tempMd5Name() const
{
    // Holds the MD5 of the archive whose fetch was last begun, to tell whether a partial file
    // still matches.
    return QStringLiteral("temp_") + md5Name();
}

QString VeKrecordDownload::updateMd5Name() const
{
    return QStringLiteral("update_krecord_%1.md5").arg(m_info.bookId);
}

void VeKrecordDownload::getInitKrecordsMd5()
{
    if (!isSafeBookId(m_info.bookId)) {
        giveUp(QStringLiteral("book id is no object id"));
        return;
    }
    veGeneralLog(tr("getting krecords file md5 ..."));
    // Set before the request, so its reply is read as this step; the other get methods keep the
    // same order.
    m_state.store(1);
    emit getUrl(
        url(QStringLiteral("%1krecord_%2.md5").arg(getSyncPath(m_info.bookId), m_info.bookId)),
        m_session);
}

void VeKrecordDownload::treatInitKrecordsMd5()
{
    const QByteArray reply = m_session->sessionData();
    setMd5(reply);
    // A body that is not 32 bytes long counts as no MD5 file.
    if (reply.size() != 32) {
        getKrecordsAdded();
        return;
    }
    if (reply == getMd5FromFile(md5Name())) {
        getUpdateKrecordsMd5();
        return;
    }
    const QByteArray temp = getMd5FromFile(tempMd5Name());
    // Restart is true only for a stored 32-byte MD5 that differs: the partial file then belongs to
    // another archive. Stored A and reply A resume, stored A and reply B start over, and nothing
    // stored also passes false.
    getInitKrecords(!(temp.size() != 32 || temp == reply));
    saveMd5ToFile(tempMd5Name(), reply);
}

void VeKrecordDownload::getInitKrecords(bool restart)
{
    veGeneralLog(tr("getting krecords file ..."));
    m_state.store(2);
    emit getUrlFromBreakPoint(
        url(QStringLiteral("%1krecord_%2.zip").arg(getSyncPath(m_info.bookId), m_info.bookId)),
        QStringLiteral("krecord_%1.zip").arg(m_info.bookId), restart);
}

void VeKrecordDownload::treatInitKrecords()
{
    if (!treatKrecordsRecv(m_session))
        return;
    m_info.krecordFile = m_session->dataFileName();
    // Saved after the import: written earlier, it would make a failed archive look imported and be
    // skipped next time.
    saveMd5ToFile(md5Name(), md5());
    if (m_info.needAttachment)
        getInitAttach();
    else
        getUpdateKrecordsMd5();
}

void VeKrecordDownload::getInitAttach()
{
    veGeneralLog(tr("getting attachment file ..."));
    // The attachments have no MD5 of their own.
    setArchiveMd5(QByteArray());
    const QFileInfo partial(AppPref::instance()->appTempDir() +
                            QStringLiteral("/krecord_%1_attach.zip").arg(m_info.bookId));
    // Read before the request, which may itself create the file. An empty file counts as none.
    m_attachResumed = partial.exists() && partial.size() > 0;
    m_state.store(5);
    emit getUrlFromBreakPoint(url(QStringLiteral("%1krecord_%2_attach.zip")
                                      .arg(getSyncPath(m_info.bookId), m_info.bookId)),
                              QStringLiteral("krecord_%1_attach.zip").arg(m_info.bookId), false);
}

void VeKrecordDownload::treatInitAttach()
{
    QVariantList ignored;
    if (!getJsonData(ignored, m_session)) {
        // Nothing of it can be used again.
        QFile::remove(m_session->dataFileName());
        if (m_attachResumed) {
            // Its first part may belong to another version: fetched whole.
            m_attachResumed = false;
            emit syncFailed(m_index);
            return;
        }
        giveUp(QStringLiteral("attachments unreadable"));
        return;
    }
    m_info.attachFile = m_session->dataFileName();
    getUpdateKrecordsMd5();
}

void VeKrecordDownload::getUpdateKrecordsMd5()
{
    veGeneralLog(tr("getting update krecords file md5 ..."));
    m_state.store(3);
    emit getUrl(url(QStringLiteral("%1update_krecord_%2.md5")
                        .arg(getSyncPath(m_info.bookId), m_info.bookId)),
                m_session);
}

void VeKrecordDownload::treatUpdateKrecordsMd5()
{
    const QByteArray reply = m_session->sessionData();
    setMd5(reply);
    // Without an update MD5, or with the one already imported, there is nothing more to fetch and
    // the book is finished.
    if (reply.size() != 32 || reply == getMd5FromFile(updateMd5Name())) {
        m_info.received = true;
        startNext();
        return;
    }
    getUpdateKrecords();
}

void VeKrecordDownload::getUpdateKrecords()
{
    veGeneralLog(tr("getting update krecords file ..."));
    m_state.store(4);
    // A plain getUrl: no partial file is continued, and startNext() gets no file name to remove.
    emit getUrl(url(QStringLiteral("%1update_krecord_%2.zip")
                        .arg(getSyncPath(m_info.bookId), m_info.bookId)),
                m_session);
}

void VeKrecordDownload::treatUpdateKrecords()
{
    if (!treatKrecordsRecv(m_session))
        return;
    saveMd5ToFile(updateMd5Name(), md5());
    if (m_info.needAttachment)
        getUpdateAttach();
    else
        startNext();
}

void VeKrecordDownload::getUpdateAttach()
{
    veGeneralLog(tr("getting update attach file ..."));
    setArchiveMd5(QByteArray());
    m_state.store(6);
    emit getUrl(url(QStringLiteral("%1update_krecord_%2_attach.zip")
                        .arg(getSyncPath(m_info.bookId), m_info.bookId)),
                m_session);
}

void VeKrecordDownload::treatUpdateAttach()
{
    QVariantList ignored;
    if (!getJsonData(ignored, m_session)) {
        giveUp(QStringLiteral("update attachments unreadable"));
        return;
    }
    startNext();
}

void VeKrecordDownload::getKrecordsAdded()
{
    m_state.store(7);
    // The values go in unencoded: the id passed isSafeBookId() in state 0 and the others are
    // numbers.
    const QByteArray body = QStringLiteral("data[BookId]=%1&data[begIndex]=%2&data[limit]=%3")
                                .arg(m_info.bookId)
                                .arg(m_info.begIndex)
                                .arg(m_info.limit)
                                .toUtf8();
    emit postUrl(QStringLiteral("sync/krecord_added/appId:%1").arg(clientId()), body, m_session);
}

// Returns true when at least one document was imported and none failed. An empty list therefore
// counts as unreadable and gives the book up. Each document has its own transaction, so those
// committed before a failure stay.
bool VeKrecordDownload::treatKrecordsRecv(VeSession *session)
{
    QVariantList documents;
    bool written = false;
    bool importFailed = false;
    if (getJsonData(documents, session)) {
        for (const QVariant &document : qAsConst(documents)) {
            if (cancelRequested())
                break;
            VeDatabase *db = VeDatabase::instance();
            db->transaction();
            // One unit: a failed import keeps nothing of the document.
            if (VeKrecords::instance()->update(document, m_info.bookId) < 0) {
                db->rollback();
                importFailed = true;
                break;
            }
            m_info.received = true;
            db->commit();
            written = true;
        }
        if (written && !importFailed)
            return true;
    } else if (error() == ERROR_NETWORK) {
        // Damaged on the way (its MD5 did not match): the file is gone and the
        // book is fetched again from its first step.
        session->resetStatus();
        // m_info keeps the book: this failure asks for a retry, while giveUp() ends the book.
        emit syncFailed(m_index);
        return false;
    }
    session->resetStatus();
    if (!cancelRequested())
        giveUp(importFailed ? QStringLiteral("import failed") : QStringLiteral("unreadable"));
    return false;
}

void VeKrecordDownload::giveUp(const QString &reason)
{
    const QString book = m_info.bookId;
    const QString name = VeBooks::instance()->bookById(book).name;
    VeBooks::instance()->krecordSyncCanceled(book);
    emit krecordDownloadSyncCanceled(book);
    emit krecordDownloadSyncFailed(book);
    veErrorLog(QStringLiteral("%1(%2):").arg(name, book) + tr("download krecord error."));
    qWarning("krecord download of %s given up: %s", qPrintable(book), qPrintable(reason));
    // Emptied before syncFailed: VeKrecordSync tells a book given up from one to retry by the
    // empty id.
    setInfo(SyncKrecordInfo());
    m_state.store(0);
    setError(ERROR_PARSE);
    emit syncFailed(m_index);
}

// Ends the book in hand; the next one is handed over by VeKrecordSync when syncFinished reaches
// it. The MD5 files stay for the next comparison, while the archives are removed before setInfo()
// forgets their names.
void VeKrecordDownload::startNext()
{
    const QString book = m_info.bookId;
    VeBooks::instance()->krecordSyncFinished(book);
    emit krecordDonwloadProgress(book, 100);
    emit krecordDownloadSyncFinished(book);
    VeKrecords::instance()->reset();
    if (!m_info.krecordFile.isEmpty())
        QFile::remove(m_info.krecordFile);
    if (!m_info.attachFile.isEmpty())
        QFile::remove(m_info.attachFile);
    setInfo(SyncKrecordInfo());
    m_state.store(0);
    emit syncFinished(m_index);
}
