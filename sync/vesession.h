#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

class QAuthenticator;
class QNetworkReply;
class QTimer;

// One HTTP exchange at a time with the sync server (or a file server it names).
// The body of a reply is written to a data file in the program's temporary
// folder as it arrives: a fresh "/session_N.dat" per request, or a named file
// that a later request resumes with a Range header. Every request ends with
// exactly one getSucceed or getFailed, unless it is cancelled.
//
// Only 2xx replies are data; 404 is the empty answer; every other status is a
// failure. Redirections are followed when asked (at most five, http and https
// only, never from https to http). HTTP authentication uses the credentials
// stored for the origin that asks, else asks a directly connected receiver.
class VeSession : public QObject
{
    Q_OBJECT
public:
    enum Status { Idle = 0, Getting = 1, Posting = 2, Ended = 3 };

    explicit VeSession(QObject *parent = nullptr);
    ~VeSession() override;

    bool getData(const QString &url);
    bool getData(const QString &url, const QString &fileName, bool restart);
    bool getDataFromBreakPoint(const QString &url, const QString &fileName, bool restart);
    // Posts a form body as it is given (see VeFormBody) to a server path.
    bool postData(const QString &path, const QByteArray &body);
    bool cancel();

    int status() const { return m_status; }
    void resetStatus() { m_status = Idle; }
    QByteArray sessionData() const;
    QString dataFileName() const { return m_fileName; }
    QString contentType() const { return m_contentType; }
    void ignoreRedirection(bool ignore) { m_ignoreRedirection = ignore; }

    // While authenticationRequired is being emitted: who asks.
    QString authenticationHost() const { return m_authHost; }
    QString authenticationRealm() const { return m_authRealm; }

    // How long a reply may send nothing before it is aborted.
    void setInactivityTimeout(int ms);
    static constexpr int kDefaultInactivityTimeout = 70000;
    static constexpr int kMaxRedirects = 5;

    // "scheme://host:port" of a URL (the port always written out).
    static QString origin(const QUrl &url);
    static bool isAllowedRedirect(const QUrl &from, const QUrl &to);
    static int progressPercent(qint64 received, qint64 total, qint64 offset);
    static QByteArray speechServiceAgent();
    // The setting holding the user name stored for an origin.
    static QString authUserKey(const QString &origin);

signals:
    void getSucceed(int status, VeSession *session);
    void getFailed(int code, VeSession *session);
    void progress(int percent);
    // Connect directly: the receiver fills in both texts before it returns.
    void authenticationRequired(QString &user, QString &password);

private slots:
    void onTimerOut();
    void onReplyError();
    void onReplyFinished();
    void onDownloadProgress(qint64 received, qint64 total);
    void downloadReadyRead();
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    bool prepareDataFile(const QString &fileName, bool restart);
    void openDataFile();
    QString fullUrl(const QString &url) const;
    QNetworkRequest newRequest(const QUrl &url, bool speechAgent) const;
    void startReply(QNetworkReply *reply);
    QNetworkReply *takeReply();
    bool isOwnReply() const;
    bool checkBodyStart(QNetworkReply *reply);
    void followRedirection(const QUrl &target);
    void fail(bool removeFile);
    // Writes a piece of the body to the data file; false when it did not go
    // in whole. failWrite() ends the reply then, and takes the file away.
    bool writeBody(const QByteArray &data);
    void failWrite();
    void storeCredentials();
    void clearCredentials();

    // Replies belong to the manager, which may go first at exit.
    QPointer<QNetworkReply> m_reply;
    int m_status = Idle;
    QString m_serverDomain;
    QString m_userAgent;
    QString m_contentType;
    QFile m_file;
    QString m_fileName;
    qint64 m_resumeOffset = 0;
    qint64 m_rangeAsked = -1;
    bool m_resumeMode = false;
    bool m_bodyChecked = false;
    bool m_bodyRefused = false;
    int m_number = 0;
    bool m_ignoreRedirection = true;
    int m_redirects = 0;
    QUrl m_requestUrl;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_lastData;
    int m_timeout = kDefaultInactivityTimeout;
    int m_lastProgress = 0;

    QString m_authUser;
    QString m_authPassword;
    QString m_authOrigin;
    QString m_authHost;
    QString m_authRealm;
    int m_authAttempts = 0;
    bool m_authPrompted = false;
};
