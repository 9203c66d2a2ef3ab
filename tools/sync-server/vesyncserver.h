#pragma once

#include "vesyncrequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class VeSyncEdition;

// The stand-in sync server: an HTTP server on one port of the loopback interface,
// serving an edition and keeping accounts and synced rows in an SQLite file.
// Tests run it in-process: start() binds a free port and returns at once, stop()
// ends it; every request is logged, and faults can be switched on per path.
class VeSyncServer
{
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0 picks a free port
        QString editionDir = sampleEditionDir();
        QString statePath; // empty: a state that lives in memory only
        QString logPath;   // empty: no log file
        int keepAliveSeconds = 1;
        // A request must arrive whole (headers and body) within this time.
        int requestDeadlineMs = 10000;
        // Longest wait for the next bytes of a request.
        int readTimeoutMs = 5000;
        // Keep raw bodies and the fields decoded from them in the request log.
        bool keepBodies = true;
    };

    // What one entry of the request log keeps of a body, and of its fields.
    static const int kLoggedBodyCap = 1 << 20;
    // Entries the log keeps; older ones are dropped first.
    static const int kLogEntryCap = 10000;

    // The sample edition, its state in memory, a free port of 127.0.0.1.
    VeSyncServer();
    explicit VeSyncServer(const Options &options);
    ~VeSyncServer();
    VeSyncServer(const VeSyncServer &) = delete;
    VeSyncServer &operator=(const VeSyncServer &) = delete;

    // The sample edition of the source tree (resources/editions/sample).
    static QString sampleEditionDir();

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT/"
    QString baseUrl() const;
    const VeSyncEdition &edition() const;

    // The request log, oldest first. A path is given as the server sees it:
    // no leading slash, no query, no data-building mark ("sync/login").
    QList<VeSyncRequest> requests() const;
    QList<VeSyncRequest> requests(const QString &path) const;
    void clearRequests();
    // Whether later requests keep their bodies and body fields in the log
    // (off in the command-line server: bodies are large and hold passwords).
    void setKeepBodies(bool keep);

    // Faults, each for one path (an empty path means every path).
    void setStatusFault(const QString &path, int status);
    void setDropConnection(const QString &path);
    // Sends the headers and the first bytes, then sends nothing more until
    // releaseStalls() or stop().
    void setStallBody(const QString &path, int bytesFirst = 0);
    void releaseStalls();
    // Answers 302 with the target (a path below the server, or a full URL).
    void setRedirect(const QString &path, const QString &target);
    // Asks for HTTP Basic authentication with these credentials.
    void setBasicAuth(const QString &path, const QString &user, const QString &password);
    // An MD5 file answered one character too long.
    void setWrongMd5(const QString &path);
    // Answers the path with this status, content type and body in place of
    // the route's reply.
    void setReplyOverride(const QString &path, int status, const QByteArray &contentType,
                          const QByteArray &body);
    void clearFault(const QString &path);
    void clearFaults();
    // Every session ends now: user endpoints answer {"error":-1} until a new login.
    void expireSessions();
    // Asks for a check code at every login, not only after repeated failures.
    void setCheckCodeRequired(bool required);
    // The code of the last check-code picture handed out.
    QString lastCheckCode() const;

    // Accounts and synced rows, for tests that set up or inspect the state.
    QString addUser(const QString &email, const QString &password, const QString &username,
                    QString *error = nullptr);
    QString userIdByEmail(const QString &email) const;
    QList<QJsonObject> rows(const QString &kind, const QString &uid) const;
    // Sessions and check codes the state holds, expired ones included until purged.
    int sessionCount() const;
    int checkCodeCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
