#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

struct sqlite3;

// The stand-in server's own state in one SQLite file: accounts (salted password
// hashes only), sessions, check codes and the per-user rows that clients sync.
// Not thread-safe: the server serialises every request that touches it.
class VeSyncState
{
public:
    VeSyncState();
    ~VeSyncState();
    VeSyncState(const VeSyncState &) = delete;
    VeSyncState &operator=(const VeSyncState &) = delete;

    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool begin();
    bool commit();
    void rollback();

    // A number that only grows: at least the current time in seconds and always
    // one more than the last one handed out. Rows carry the revision of their
    // last change; a client's sync time is the revision it saw last, so a row
    // changed in the same second as a sync is never lost or sent twice.
    quint32 nextRevision();
    quint32 currentRevision();

    // Accounts
    bool addUser(const QString &uid, const QString &email, const QString &password,
                 const QJsonObject &record, QString *error = nullptr);
    bool hasEmail(const QString &email);
    QString userIdByEmail(const QString &email);
    // The user id when the password matches, else empty.
    QString checkPassword(const QString &email, const QString &password);
    QJsonObject userRecord(const QString &uid);
    bool setUserRecord(const QString &uid, const QJsonObject &record);
    int failedLogins(const QString &email);
    void setFailedLogins(const QString &email, int count);

    // Sessions: opaque random tokens carried by a cookie.
    QString createSession(const QString &uid, qint64 expiresAt);
    // The user of a live session; empty when unknown or expired.
    QString sessionUser(const QString &token, qint64 now);
    void dropSession(const QString &token);
    // Ends every session of the user.
    void dropSessionsOf(const QString &uid);
    void expireAllSessions();
    int sessionCount();

    // Check codes, kept by the token of the cookie that fetched them, with the
    // time they were handed out.
    void setCaptcha(const QString &token, const QString &code, qint64 now);
    QString captcha(const QString &token);
    void dropCaptcha(const QString &token);
    int captchaCount();

    // Drops sessions that have expired and check codes older than their
    // lifetime, and the oldest check codes beyond the cap.
    void purgeExpired(qint64 now);
    static const qint64 kCaptchaSeconds = 10 * 60;
    static const int kCaptchaCap = 1000;

    // Per-user rows of one kind (mems, a statistics table, favbooks, ...), keyed
    // by a text the caller makes from the row's identity.
    QJsonObject row(const QString &kind, const QString &uid, const QString &key);
    bool putRow(const QString &kind, const QString &uid, const QString &key, const QJsonObject &row,
                quint32 revision);
    bool deleteRow(const QString &kind, const QString &uid, const QString &key);
    // Rows changed after a revision, oldest change first.
    QList<QJsonObject> rowsSince(const QString &kind, const QString &uid, quint32 revision);
    QList<QJsonObject> rows(const QString &kind, const QString &uid);
    int rowCount(const QString &kind, const QString &uid);

    static QString hashPassword(const QString &password);
    static bool verifyPassword(const QString &password, const QString &stored);
    static QString randomToken(int bytes = 24);

private:
    bool exec(const char *sql);
    bool hasColumn(const char *table, const char *column);
    QString m_path;
    sqlite3 *m_db = nullptr;
};
