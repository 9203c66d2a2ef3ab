#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>

class VeSession;

// The frame of every sync job. A job's steps (doSync) run on the sync thread;
// its requests cross to the GUI thread through getUrl/postUrl, where the
// session runs them, and the session's answer wakes the next step through
// syncDataReceived or ends the job through syncFailed. The frame also knows
// where MD5 copies, book files and app pictures go, and unpacks the server's
// zip archives, routing each entry by its name.
class VeDataSyncBase : public QObject
{
    Q_OBJECT
public:
    enum SYNC_TYPE {
        SYNC_NONE = 0,
        SYNC_BASE_DATA = 1,
        SYNC_BOOKS = 2,
        SYNC_APPS = 3,
        SYNC_KRECORDS = 4,
        SYNC_KRECORD_DOWNLOAD = 5,
        SYNC_MEMS = 7,
        SYNC_USER_INFO = 8,
        SYNC_USER_EXTEND_INFO = 9
    };

    // Why the last step failed.
    enum { ERROR_REDIRECT = -98, ERROR_PARSE = -99, ERROR_NETWORK = -100 };

    explicit VeDataSyncBase(SYNC_TYPE type, QObject *parent = nullptr);
    ~VeDataSyncBase() override;

    SYNC_TYPE type() const { return m_type; }
    int error() const { return m_error; }
    bool isCancelled() const { return m_cancelled; }

    virtual void cancelSync();
    virtual void restart();
    virtual void doSync();
    virtual void onSessionGetDataFailed(int code);
    // Whether the last run changed what its listeners show (a book-list run
    // that parsed no archive changed nothing); true unless a job knows better.
    virtual bool changedData() const { return true; }
    // Jobs that download the krecords of books queue one here; false when
    // nothing was queued.
    virtual bool downloadKrecords(const QString &bookId);
    // Whether a run since the last call reported an error it got over (an
    // archive that did not parse, a book given up); clears the flag.
    bool takeErrors() { return m_reportedErrors.exchange(false); }

    // The arguments the data-building mode reads (the program's by default).
    static void setArguments(const QStringList &arguments);
    static QStringList arguments();

signals:
    void getUrl(QString url, VeSession *session);
    void postUrl(QString path, QByteArray body, VeSession *session);
    void syncStarted(int type);
    void syncDataReceived(int type);
    void syncFailed(int type);
    void syncFinished(int type);

public slots:
    void onGetUrl(QString url, VeSession *session);
    void onPostUrl(QString path, QByteArray body, VeSession *session);
    void onGetDataSucceed(int status, VeSession *session);
    void onGetDataFailed(int code, VeSession *session);

public:
    void doParseError();
    QByteArray postDataHearder() const;
    int clientId() const;
    QString bookDirForWrite() const;
    QString appImgDirForWrite() const;
    QString md5DirForWrite() const;
    QByteArray getMd5FromFile(const QString &name) const;
    bool saveMd5ToFile(const QString &name, const QByteArray &bytes) const;
    bool getJsonData(QVariantList &list, VeSession *session);
    bool unzipFile(const QString &path, QList<QByteArray> &entries, bool keepData = true);
    bool stopParser(VeSession *session);

    // The MD5 the next archive must have (the server's text of its MD5 file);
    // empty: the archive is not checked.
    void setArchiveMd5(const QByteArray &md5) { m_archiveMd5 = md5; }
    QByteArray archiveMd5() const { return m_archiveMd5; }

    // Whether an entry name may be unpacked below a folder.
    static bool isSafeEntryName(const QString &name, const QString &folder);
    static bool isZipContentType(const QString &contentType);
    static bool isDataEntry(const QString &name);

protected:
    void setError(int error) { m_error = error; }
    void reportError() { m_reportedErrors.store(true); }

private:
    QString outputDir(const char *leaf) const;
    QString md5FilePath(const QString &name, bool forWrite) const;
    bool archiveMatches(const QString &path) const;
    bool readArchive(VeSession *session, QVariantList *list, bool keepData);

    const SYNC_TYPE m_type;
    int m_error = 0;
    bool m_cancelled = false;
    QByteArray m_archiveMd5;
    std::atomic<bool> m_reportedErrors{false};
};
