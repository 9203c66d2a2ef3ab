/*
 * Stores accounts, sessions, check codes and synced rows in an SQLite database, with user records
 * and rows kept as compact JSON text. Nearly every method prepares one Statement, binds its values
 * in order and reads the result, and a failed read looks the same as "not found". Synced rows
 * carry a revision number; a client that knows its last revision gets the newer rows from
 * rowsSince(). open() has to succeed first. There is no locking here beyond SQLite's own, so
 * callers that need several calls to act as one use begin() and commit().
 */
#include "vesyncstate.h"

#include "veclock.h"
#include "vejson.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

namespace {

// Used for new hashes only. Each stored hash names its own count, so changing this leaves existing
// passwords valid.
const int kHashIterations = 20000;

// One prepared statement with bound text and integer values.
class Statement
{
public:
    // If the SQL can't be prepared, the statement stays null; binding then does nothing and step()
    // and run() return false, so callers need no check of their own.
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_stmt != nullptr; }
    Statement &bind(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // Parameters are numbered from 1, so the index is raised before use and bind calls must
        // follow the order of the question marks. SQLITE_TRANSIENT makes SQLite take a copy, since
        // utf8 is gone when this method returns.
        if (m_stmt)
            sqlite3_bind_text(m_stmt, ++m_index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(qint64 value)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    // True only when a row is ready to read. The end of the result and an error both give false.
    bool step()
    {
        if (!m_stmt)
            return false;
        const int rc = sqlite3_step(m_stmt);
        m_done = rc != SQLITE_ROW;
        return rc == SQLITE_ROW;
    }
    // For statements whose rows don't matter. True means it ran without error, not that a row was
    // changed.
    bool run()
    {
        if (!m_stmt)
            return false;
        const int rc = sqlite3_step(m_stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    QString text(int column) const
    {
        // The pointer belongs to SQLite and lasts only until the next step, so the text is copied
        // out. The length is asked for after the text, so that it counts the bytes of the UTF-8
        // form. SQL NULL becomes a null string.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_index = 0;
    bool m_done = false;
};

QJsonObject toObject(const QString &json)
{
    return VeJson::parse(json.toUtf8()).object();
}

QString toText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString normalEmail(const QString &email)
{
    return email.trimmed().toLower();
}

} // namespace

VeSyncState::VeSyncState() = default;

VeSyncState::~VeSyncState()
{
    close();
}

// Opens or creates the database and brings its tables up to date. It may be called again, as any
// open database is closed first; on failure none stays open.
bool VeSyncState::open(const QString &path, QString *error)
{
    close();
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open state file %1: %2")
                         .arg(path, QString::fromUtf8(sqlite3_errmsg(m_db)));
        // SQLite usually hands back a handle even when opening fails. It holds the error text and
        // still has to be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_path = path;
    // Password hashes and session tokens: readable by the owner only.
    if (path != QLatin1String(":memory:"))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    // Set before the first statement, which may already need the lock.
    sqlite3_busy_timeout(m_db, 5000);
    // The chain stops at the first failure, and its order matters: an older captchas table is left
    // as it is by CREATE TABLE, so the created column has to be added before the index that uses
    // it. Codes already there get the time 0 and go at the next purge. A database in memory can't
    // use WAL, but SQLite reports that without an error.
    const bool ok =
        exec("PRAGMA journal_mode=WAL") &&
        exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER)") &&
        exec("CREATE TABLE IF NOT EXISTS users (uid TEXT PRIMARY KEY, email TEXT UNIQUE, "
             "pwhash TEXT, record TEXT, failures INTEGER DEFAULT 0)") &&
        exec("CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, uid TEXT, "
             "expires INTEGER)") &&
        exec("CREATE INDEX IF NOT EXISTS sessions_uid ON sessions (uid)") &&
        exec("CREATE INDEX IF NOT EXISTS sessions_expires ON sessions (expires)") &&
        exec("CREATE TABLE IF NOT EXISTS captchas (token TEXT PRIMARY KEY, code TEXT, "
             "created INTEGER DEFAULT 0)") &&
        // State files written before check codes carried their time.
        (hasColumn("captchas", "created") ||
         exec("ALTER TABLE captchas ADD COLUMN created INTEGER DEFAULT 0")) &&
        exec("CREATE INDEX IF NOT EXISTS captchas_created ON captchas (created)") &&
        exec("CREATE TABLE IF NOT EXISTS rows (kind TEXT, uid TEXT, key TEXT, data TEXT, "
             "rev INTEGER, PRIMARY KEY (kind, uid, key))") &&
        exec("CREATE INDEX IF NOT EXISTS rows_rev ON rows (kind, uid, rev)");
    if (!ok) {
        if (error)
            *error = QStringLiteral("cannot prepare state file %1").arg(path);
        close();
    }
    return ok;
}

// May be called repeatedly. SQLite refuses to close while statements are open; the Statement
// objects here are locals, finalized when their method returns.
void VeSyncState::close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool VeSyncState::exec(const char *sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool VeSyncState::hasColumn(const char *table, const char *column)
{
    Statement s(m_db, "SELECT 1 FROM pragma_table_info(?) WHERE name=?");
    s.bind(QString::fromLatin1(table)).bind(QString::fromLatin1(column));
    return s.step();
}

// Takes the write lock right away, so values read inside the transaction, such as the revision,
// can't be changed by another connection before the commit. SQLite doesn't nest transactions: a
// second begin() returns false.
bool VeSyncState::begin()
{
    return exec("BEGIN IMMEDIATE");
}

bool VeSyncState::commit()
{
    return exec("COMMIT");
}

void VeSyncState::rollback()
{
    exec("ROLLBACK");
}

quint32 VeSyncState::currentRevision()
{
    Statement s(m_db, "SELECT value FROM meta WHERE key='revision'");
    return s.step() ? quint32(s.integer(0)) : 0;
}

// Revisions follow the clock but always grow, even for several calls in one second or a clock set
// back. With 1700000005 stored and the clock at 1700000000 the result is 1700000006; with the
// clock at 1700000100 it is 1700000100. Reading and writing are two statements, so a transaction
// is needed if another connection may write too.
quint32 VeSyncState::nextRevision()
{
    const quint32 now = quint32(VeClock::currentSecsSinceEpoch());
    const quint32 next = qMax(now, currentRevision() + 1);
    Statement s(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('revision', ?)");
    s.bind(qint64(next)).run();
    return next;
}

// The table's constraints refuse a uid or address that is already taken; the insert then fails and
// SQLite's message goes to error.
bool VeSyncState::addUser(const QString &uid, const QString &email, const QString &password,
                          const QJsonObject &record, QString *error)
{
    Statement s(m_db, "INSERT INTO users (uid, email, pwhash, record) VALUES (?, ?, ?, ?)");
    s.bind(uid).bind(normalEmail(email)).bind(hashPassword(password)).bind(toText(record));
    if (!s.run()) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool VeSyncState::hasEmail(const QString &email)
{
    return !userIdByEmail(email).isEmpty();
}

QString VeSyncState::userIdByEmail(const QString &email)
{
    Statement s(m_db, "SELECT uid FROM users WHERE email=?");
    s.bind(normalEmail(email));
    return s.step() ? s.text(0) : QString();
}

// Returns the user id if the password fits, otherwise an empty string, which doesn't tell an
// unknown address from a wrong password.
QString VeSyncState::checkPassword(const QString &email, const QString &password)
{
    Statement s(m_db, "SELECT uid, pwhash FROM users WHERE email=?");
    s.bind(normalEmail(email));
    if (!s.step()) {
        // Spend the same time on an unknown address as on a wrong password.
        verifyPassword(password, hashPassword(QString()));
        return QString();
    }
    return verifyPassword(password, s.text(1)) ? s.text(0) : QString();
}

QJsonObject VeSyncState::userRecord(const QString &uid)
{
    Statement s(m_db, "SELECT record FROM users WHERE uid=?");
    s.bind(uid);
    return s.step() ? toObject(s.text(0)) : QJsonObject();
}

// An unknown uid changes nothing and still returns true.
bool VeSyncState::setUserRecord(const QString &uid, const QJsonObject &record)
{
    Statement s(m_db, "UPDATE users SET record=? WHERE uid=?");
    return s.bind(toText(record)).bind(uid).run();
}

int VeSyncState::failedLogins(const QString &email)
{
    Statement s(m_db, "SELECT value FROM meta WHERE key=?");
    s.bind(QStringLiteral("failures:") + normalEmail(email));
    return s.step() ? int(s.integer(0)) : 0;
}

void VeSyncState::setFailedLogins(const QString &email, int count)
{
    Statement s(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    s.bind(QStringLiteral("failures:") + normalEmail(email)).bind(qint64(count)).run();
}

QString VeSyncState::createSession(const QString &uid, qint64 expiresAt)
{
    const QString token = randomToken();
    Statement s(m_db, "INSERT INTO sessions (token, uid, expires) VALUES (?, ?, ?)");
    s.bind(token).bind(uid).bind(expiresAt).run();
    return token;
}

// A session ends at its expiry second: one with expires equal to now is refused already, the same
// limit purgeExpired() uses. The row itself is left for the purge.
QString VeSyncState::sessionUser(const QString &token, qint64 now)
{
    if (token.isEmpty())
        return QString();
    Statement s(m_db, "SELECT uid, expires FROM sessions WHERE token=?");
    s.bind(token);
    if (!s.step() || s.integer(1) <= now)
        return QString();
    return s.text(0);
}

void VeSyncState::dropSession(const QString &token)
{
    Statement s(m_db, "DELETE FROM sessions WHERE token=?");
    s.bind(token).run();
}

void VeSyncState::dropSessionsOf(const QString &uid)
{
    Statement s(m_db, "DELETE FROM sessions WHERE uid=?");
    s.bind(uid).run();
}

// The rows stay and still count in sessionCount() until the next purge, but sessionUser() refuses
// them from now on.
void VeSyncState::expireAllSessions()
{
    exec("UPDATE sessions SET expires=0");
}

int VeSyncState::sessionCount()
{
    Statement s(m_db, "SELECT COUNT(*) FROM sessions");
    return s.step() ? int(s.integer(0)) : 0;
}

// A token has one code at a time: a new one replaces the old and starts its age afresh.
void VeSyncState::setCaptcha(const QString &token, const QString &code, qint64 now)
{
    Statement s(m_db, "INSERT OR REPLACE INTO captchas (token, code, created) VALUES (?, ?, ?)");
    s.bind(token).bind(code).bind(now).run();
}

int VeSyncState::captchaCount()
{
    Statement s(m_db, "SELECT COUNT(*) FROM captchas");
    return s.step() ? int(s.integer(0)) : 0;
}

// Removes sessions that have ended and codes that are kCaptchaSeconds old or more, then cuts the
// codes left down to kCaptchaCap. Counting comes after the age purge, so live codes are given up
// only if there are still too many: three over the cap means the three oldest go, with rowid
// deciding between equal times.
void VeSyncState::purgeExpired(qint64 now)
{
    Statement sessions(m_db, "DELETE FROM sessions WHERE expires<=?");
    sessions.bind(now).run();
    Statement old(m_db, "DELETE FROM captchas WHERE created<=?");
    old.bind(now - kCaptchaSeconds).run();
    const int surplus = captchaCount() - kCaptchaCap;
    if (surplus > 0) {
        Statement oldest(m_db, "DELETE FROM captchas WHERE rowid IN "
                               "(SELECT rowid FROM captchas ORDER BY created, rowid LIMIT ?)");
        oldest.bind(qint64(surplus)).run();
    }
}

// Looks at neither age nor use: a code stays valid until purgeExpired() or dropCaptcha() removes
// it.
QString VeSyncState::captcha(const QString &token)
{
    Statement s(m_db, "SELECT code FROM captchas WHERE token=?");
    s.bind(token);
    return s.step() ? s.text(0) : QString();
}

void VeSyncState::dropCaptcha(const QString &token)
{
    Statement s(m_db, "DELETE FROM captchas WHERE token=?");
    s.bind(token).run();
}

QJsonObject VeSyncState::row(const QString &kind, const QString &uid, const QString &key)
{
    Statement s(m_db, "SELECT data FROM rows WHERE kind=? AND uid=? AND key=?");
    s.bind(kind).bind(uid).bind(key);
    return s.step() ? toObject(s.text(0)) : QJsonObject();
}

// Replaces the whole row under the same kind, user and key. The new revision makes rowsSince()
// hand it out again to clients that had the old one.
bool VeSyncState::putRow(const QString &kind, const QString &uid, const QString &key,
                         const QJsonObject &row, quint32 revision)
{
    Statement s(m_db,
                "INSERT OR REPLACE INTO rows (kind, uid, key, data, rev) VALUES (?, ?, ?, ?, ?)");
    return s.bind(kind).bind(uid).bind(key).bind(toText(row)).bind(qint64(revision)).run();
}

// Leaves no trace for rowsSince(), which reports only rows that exist. True also when there was no
// such row.
bool VeSyncState::deleteRow(const QString &kind, const QString &uid, const QString &key)
{
    Statement s(m_db, "DELETE FROM rows WHERE kind=? AND uid=? AND key=?");
    return s.bind(kind).bind(uid).bind(key).run();
}

// The given revision itself is excluded. With rows at 5, 7 and 7, asking from 5 gives both sevens,
// ordered by key, and asking from 7 gives none.
QList<QJsonObject> VeSyncState::rowsSince(const QString &kind, const QString &uid, quint32 revision)
{
    QList<QJsonObject> result;
    Statement s(m_db, "SELECT data FROM rows WHERE kind=? AND uid=? AND rev>? ORDER BY rev, key");
    s.bind(kind).bind(uid).bind(qint64(revision));
    while (s.step())
        result.append(toObject(s.text(0)));
    return result;
}

QList<QJsonObject> VeSyncState::rows(const QString &kind, const QString &uid)
{
    // nextRevision() never gives out 0, so rows stored under its numbers are all above this start.
    return rowsSince(kind, uid, 0);
}

int VeSyncState::rowCount(const QString &kind, const QString &uid)
{
    Statement s(m_db, "SELECT COUNT(*) FROM rows WHERE kind=? AND uid=?");
    s.bind(kind).bind(uid);
    return s.step() ? int(s.integer(0)) : 0;
}

// Draws from the system's random source, since tokens must not be guessable. Each byte becomes two
// hex digits, so 16 bytes give 32 characters.
QString VeSyncState::randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator *rng = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(rng->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Gives four parts joined by '$': the scheme name, the iteration count, 32 hex digits of salt and
// 64 of key. The salt is new on each call, so one password hashes differently every time and can
// only be checked through verifyPassword().
QString VeSyncState::hashPassword(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    for (int i = 0; i < salt.size(); ++i)
        salt[i] = char(QRandomGenerator::system()->bounded(256));
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, kHashIterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

// Derives the key again with the salt, count and length found in the stored text and compares the
// two. Text that doesn't have the expected form is a mismatch.
bool VeSyncState::verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // A count that isn't a number reads as 0, and a key without hex digits comes out empty. An
    // empty key has to be refused here, because the comparison below would find no difference and
    // accept any password.
    if (iterations <= 0 || expected.isEmpty())
        return false;
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, expected.size());
    // Compare every byte so that the time does not tell how much matched.
    unsigned char diff = key.size() == expected.size() ? 0 : 1;
    for (int i = 0; i < qMin(key.size(), expected.size()); ++i)
        diff |= (unsigned char)(key[i] ^ expected[i]);
    return diff == 0;
}
