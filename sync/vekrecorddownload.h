#pragma once

#include "vedatasync.h"

#include <QMutex>

#include <atomic>

// The book a krecord worker has in hand.
struct SyncKrecordInfo
{
    QString bookId; // empty: the worker is idle
    int begIndex = 0;
    int limit = 0;
    int unusedNumber = 0;
    QString unusedText;
    bool received = false;
    bool cancelled = false;
    int itemCount = 0;
    bool needAttachment = false;
    QString krecordFile;
    QString attachFile;
};

// Type 5: one worker of the krecord job. It fetches the krecords of one book
// at a time: the book's MD5-guarded krecord archive (resumed where a partial
// file was left), its attachments, then an MD5-guarded archive of later
// updates with their attachments; without an MD5 file on the server it asks
// for the book's krecords with a form post instead. Its signals carry its
// worker index instead of the type.
class VeKrecordDownload : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeKrecordDownload(int index, QObject *parent = nullptr);

    void restart() override;
    void doSync() override;
    void onSessionGetDataFailed(int code) override;

    bool downloadKrecords(const QString &bookId) override;
    bool cancelDownload();
    QString downloadBookId() const;
    // Gives the book in hand up (its retries are spent).
    void abandonBook();
    int index() const { return m_index; }
    int state() const { return m_state.load(); }

    // The server folder of a book: from the last six hexadecimal digits of
    // its id, in blocks of a thousand.
    static QString getSyncPath(const QString &bookId);
    // The percentage reported for a book while a step's reply arrives at p
    // percent; -1 for steps that report nothing.
    static int progressValue(int state, int p, bool needAttachment);
    // Whether an id may name folders and files (an object id).
    static bool isSafeBookId(const QString &bookId);

signals:
    void krecordDownloadSyncStarted(QString bookId);
    void krecordDownloadSyncFinished(QString bookId);
    void krecordDownloadSyncFailed(QString bookId);
    void krecordDownloadSyncCanceled(QString bookId);
    void krecordDonwloadProgress(QString bookId, int percent);
    void getUrlFromBreakPoint(QString url, QString fileName, bool restart);

public slots:
    void onGetUrlFromBreakPoint(QString url, QString fileName, bool restart);
    void onProgress(int percent);

private:
    void getInitKrecordsMd5();
    void treatInitKrecordsMd5();
    void getInitKrecords(bool restart);
    void treatInitKrecords();
    void getInitAttach();
    void treatInitAttach();
    void getUpdateKrecordsMd5();
    void treatUpdateKrecordsMd5();
    void getUpdateKrecords();
    void treatUpdateKrecords();
    void getUpdateAttach();
    void treatUpdateAttach();
    void getKrecordsAdded();
    bool treatKrecordsRecv(VeSession *session);
    void startNext();
    // The book cannot be fetched: it is dropped with the failed signals.
    void giveUp(const QString &reason);
    bool takeReply();
    bool cancelRequested() const { return m_cancelRequested.load() || isCancelled(); }

    QString md5Name() const;
    QString tempMd5Name() const;
    QString updateMd5Name() const;

    const int m_index;
    std::atomic<int> m_state{0};
    SyncKrecordInfo m_info;
    // Held by a step for its whole run, and by downloadKrecords and cancelDownload.
    mutable QMutex m_lock;
    // The book in hand as the GUI thread reads it.
    void setInfo(const SyncKrecordInfo &info);
    mutable QMutex m_heldLock;
    QString m_heldBook;
    bool m_heldAttach = false;
    std::atomic<bool> m_cancelRequested{false};
    // The attachment request continued a file left by an earlier one.
    bool m_attachResumed = false;
};
