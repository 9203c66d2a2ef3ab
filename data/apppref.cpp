/*
 * Keeps the program's preferences: server, signed-in user, current book, folders and stored
 * passwords. The constructor loads the persisted values once. After that, getters copy the shared
 * fields under m_mutex, while setters change them under the same lock and release it before they
 * save a setting or emit a signal. Folder methods build on dataDir(), programDir() and the server
 * name, so an override or a renamed server shows in the next path asked for. Passwords go through
 * readSecret() and writeSecret(), which try the system secret store first and fall back to an
 * enciphered setting.
 */
#include "apppref.h"

#include "caracrypt.h"
#include "veclock.h"
#include "vedatabase.h"
#include "verandom.h"
#include "vesqlutil.h"
#include "veusercurrentbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

#ifdef VELMORA_HAVE_KEYCHAIN
#include <qt5keychain/keychain.h>
#endif

namespace {

const char kDefaultServerDomain[] = "http://127.0.0.1:8619/";
const char kDefaultServerName[] = "velmora-quenza";
const char kPasswordKey[] = "mild-fern-zebu";
// Longest password kept, in Latin-1 bytes. Buffers are one byte larger for the terminating zero,
// and the stored hex form is at most 2 * 1023 = 2046 digits.
constexpr int kPasswordBytes = 1023;
constexpr int kSecretStoreBoundMs = 1500;

// Atomic because it is switched and read without m_mutex.
std::atomic<bool> g_secretStoreEnabled{true};

// Each user has a separate setting for the current book: user "u1" gives "current_book_idu1".
QString bookKey(const QString &userId)
{
    return QStringLiteral("current_book_id%1").arg(userId);
}

// Reads entries 1 to 5 of a numbered setting. Gaps are skipped rather than ending the list, so
// entries 1 and 3 alone give a list of two.
QStringList readList(QSettings &ini, const char *pattern)
{
    QStringList list;
    for (int i = 1; i <= 5; ++i) {
        const QString value = ini.value(QString::fromLatin1(pattern).arg(i)).toString();
        if (!value.isEmpty())
            list << value;
    }
    return list;
}

// Sum of the UTF-16 codes of the key, used to choose a server. The same key gives the same sum in
// every run, so a file keeps its server as long as the list is unchanged.
int keySum(const QString &key)
{
    int sum = 0;
    for (const QChar c : key)
        sum += c.unicode();
    return sum;
}

#ifdef VELMORA_HAVE_KEYCHAIN
// The service name carries the application key, so programs with different keys do not see each
// other's entries. It calls instance(), so it must not be reached from the constructor, where the
// static object is still being built.
QString secretService()
{
    const QString key = AppPref::instance()->appKey();
    return key.isEmpty() ? QStringLiteral("velmora") : QStringLiteral("velmora-") + key;
}

// Runs one secret-store job and waits for it at most a short while: a store
// that does not answer in time (no session, a locked prompt) is treated as
// absent. The job deletes itself whenever it finishes.
struct JobResult
{
    bool finished = false;
    // Starts as an error, so a job that never finished cannot be taken for a successful one.
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

JobResult runJob(QKeychain::Job *job)
{
    // Shared with the finished handler, because a job that outlasts the wait still writes its
    // result after this function has returned.
    auto result = std::make_shared<JobResult>();
    QEventLoop loop;
    // Becomes null when the loop is destroyed, so a late job does not call quit() on a dead loop.
    QPointer<QEventLoop> loopGuard(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [result, loopGuard](QKeychain::Job *j) {
        result->finished = true;
        result->error = j->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            result->text = read->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    // The loop is the timer's context object: once the loop is gone, the timer no longer fires
    // into it.
    QTimer::singleShot(kSecretStoreBoundMs, &loop, &QEventLoop::quit);
    job->start();
    // A quit() before exec() would have no effect, so a job that finished inside start() must skip
    // the loop or it would wait out the full time. User input is held back meanwhile, but timers
    // and other events still run, so callers must not hold m_mutex here.
    if (!result->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}
#endif

} // namespace

AppPref::AppPref()
{
    m_serverDomain =
        value(QStringLiteral("server_domain"), QString::fromLatin1(kDefaultServerDomain))
            .toString();
    m_serverName =
        value(QStringLiteral("server_name"), QString::fromLatin1(kDefaultServerName)).toString();
    // The name goes into folder and file names; a stored one that could
    // leave the data folder is replaced, as setServerName would refuse it.
    if (!isSafeName(m_serverName)) {
        qWarning("refused stored server name %s", qPrintable(m_serverName));
        // Only the value in memory is replaced; the stored setting stays as it is, so the check
        // runs again at the next start.
        m_serverName = QString::fromLatin1(kDefaultServerName);
    }
    m_timeDiff = 0;
    m_normalSyncMode = true;
    m_userId = value(QStringLiteral("current_user_id")).toString();
    // The book setting is named after the user, so the user id has to be loaded first.
    if (!m_userId.isEmpty())
        m_currentBookId = value(bookKey(m_userId)).toString();
    readServerLists();
}

AppPref::~AppPref() = default;

// Created on the first call, and the same object is returned from then on. Callers do not own the
// pointer.
AppPref *AppPref::instance()
{
    static AppPref pref;
    return &pref;
}

QString AppPref::visitorId()
{
    static const QString id = QStringLiteral("9b7e15f0a3c8d26e51f4b0a7");
    return id;
}

QString AppPref::serversFile() const
{
    QString dir;
    {
        QMutexLocker lock(&m_mutex);
        dir = m_programDirOverride;
    }
    // Runs after the lock is released. The cast is there because appDir() is not const.
    if (dir.isEmpty())
        dir = const_cast<AppPref *>(this)->appDir();
    return dir + QStringLiteral("/servers.txt");
}

// Parses the file before taking the lock, then replaces the three lists together, so readers never
// see a mix of old and new lists. A missing file leaves them empty, and the server getters then
// return an empty string.
void AppPref::readServerLists()
{
    QSettings ini(serversFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("loadbalance"));
    const QStringList statics = readList(ini, "static_servers_%1");
    const QStringList voices = readList(ini, "voice_servers_%1");
    const QStringList images = readList(ini, "image_servers_%1");
    QMutexLocker lock(&m_mutex);
    m_staticServers = statics;
    m_voiceServers = voices;
    m_imageServers = images;
}

void AppPref::setSyncMode(bool normal)
{
    QMutexLocker lock(&m_mutex);
    m_normalSyncMode = normal;
}

bool AppPref::isNormalSyncMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_normalSyncMode;
}

QString AppPref::serverDomain() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverDomain;
}

void AppPref::setServerDomain(const QString &domain)
{
    {
        QMutexLocker lock(&m_mutex);
        m_serverDomain = domain;
    }
    // Saved and announced with the mutex free, so a slot that calls serverDomain() at once does
    // not meet a lock still held here.
    setValue(QStringLiteral("server_domain"), domain);
    emit serverDomainChanged();
}

QString AppPref::serverName() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverName;
}

// A refused name leaves both the field and the stored setting unchanged. An accepted one changes
// the folder names made by dirName() from the next call on.
void AppPref::setServerName(const QString &name)
{
    // The name becomes part of file and folder names: refuse anything that
    // could leave the data folder.
    if (!isSafeName(name)) {
        qWarning("refused server name %s", qPrintable(name));
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_serverName = name;
    }
    setValue(QStringLiteral("server_name"), name);
}

QString AppPref::userId() const
{
    QMutexLocker lock(&m_mutex);
    return m_userId;
}

// Switches user and loads that user's last book. The setting login_user_changed records whether
// this was a change: "a" to "b" is one, "a" to "a" is not, and the visitor id always is.
void AppPref::setUserId(QString id)
{
    bool changed;
    {
        QMutexLocker lock(&m_mutex);
        // Entering the visitor account again counts as a change: its earlier
        // local answers are dropped on every entry.
        changed = id != m_userId || id == visitorId();
    }
    setValue(QStringLiteral("login_user_changed"), changed);
    setValue(QStringLiteral("current_user_id"), id);
    const QString book = value(bookKey(id)).toString();
    {
        // User and book are replaced under one lock, so the signals below go out when both already
        // belong to the new user.
        QMutexLocker lock(&m_mutex);
        m_userId = id;
        m_currentBookId = book;
    }
    if (changed) {
        emit currentUserChanged();
        emit currentBookChanged();
    }
}

QString AppPref::currentBookId() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentBookId;
}

// The user id is copied under the same lock that sets the book, so the book is saved for the user
// who was current at that moment, even if another thread switches users right after.
void AppPref::setCurrentBookId(const QString &bookId)
{
    QString user;
    {
        QMutexLocker lock(&m_mutex);
        m_currentBookId = bookId;
        user = m_userId;
    }
    setValue(bookKey(user), bookId);
    VeUserCurrentBook::instance()->setCurrentBook(user, bookId);
    emit currentBookChanged();
}

QString AppPref::currentKbaseId() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentKbaseId;
}

// Held in memory only: it is not saved and no signal is sent.
void AppPref::setCurrentKbaseId(const QString &kbaseId)
{
    QMutexLocker lock(&m_mutex);
    m_currentKbaseId = kbaseId;
}

int AppPref::timeDiff() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeDiff;
}

void AppPref::setTimeDiff(int seconds)
{
    QMutexLocker lock(&m_mutex);
    m_timeDiff = seconds;
}

QString AppPref::imageServerDomain() const
{
    QMutexLocker lock(&m_mutex);
    if (m_imageServers.isEmpty())
        return QString();
    // Spreads picture downloads over the mirrors; the program's one random
    // source is enough and tests can seed it.
    const int pick = VeRandom::bounded(m_imageServers.size());
    return m_imageServers.at(pick);
}

QString AppPref::voiceServerDomain(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    if (m_voiceServers.isEmpty())
        return QString();
    // Example: "ab" sums to 97 + 98 = 195, so with two servers 195 % 2 = 1 picks the second. The
    // empty check above also prevents a division by zero.
    return m_voiceServers.at(keySum(key) % m_voiceServers.size());
}

QString AppPref::staticServerDomain(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    if (m_staticServers.isEmpty())
        return QString();
    return m_staticServers.at(keySum(key) % m_staticServers.size());
}

// Reads the file on each call, so an edit takes effect without readServerLists(). Only the exact
// text "true" counts; a missing entry, "True" or "1" gives false.
bool AppPref::supportLoadBalance()
{
    QSettings ini(serversFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("loadbalance"));
    return ini.value(serverName() + QStringLiteral("-loadbalance")).toString() ==
           QLatin1String("true");
}

// Returns the first existing regular file, so the order of the folders is their priority. Nothing
// is put between folder and name: the folders built here have no trailing slash, so fileName must
// start with one.
QString AppPref::filePath(const QStringList &folders, const QString &fileName)
{
    for (const QString &folder : folders) {
        const QString path = folder + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString AppPref::dataDir()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_dataDirOverride.isEmpty())
            return m_dataDirOverride;
    }
    return appDataDir();
}

QString AppPref::programDir() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_programDirOverride.isEmpty())
            return m_programDirOverride;
    }
    return programFileDir();
}

// An empty string removes the override for that folder. The server lists are read again because
// servers.txt is looked up in the program folder, and this happens outside the lock because
// serversFile() takes m_mutex itself.
void AppPref::setFolderOverride(const QString &dataDir, const QString &programDir)
{
    {
        QMutexLocker lock(&m_mutex);
        m_dataDirOverride = dataDir;
        m_programDirOverride = programDir;
    }
    readServerLists();
}

// Starts with a slash so that it can be appended directly to a folder: server "s1" and word "md5"
// give "/s1_md5". The server name keeps the files of different servers apart.
QString AppPref::dirName(const char *word) const
{
    return QStringLiteral("/") + serverName() + QStringLiteral("_") + QString::fromLatin1(word);
}

// The data folder comes first and so has priority. Comparing cleaned paths keeps one folder from
// being listed twice when only the spelling differs, such as "/a/b/" and "/a/b".
QStringList AppPref::databaseDir()
{
    QStringList dirs{dataDir()};
    const QString program = programDir();
    if (QDir::cleanPath(program) != QDir::cleanPath(dirs.first()))
        dirs << program;
    return dirs;
}

// The cache, where voiceDirForWrite() points, comes first, so a newly written file wins over one
// of the same name in the data folder. Pictures and books follow the same order.
QStringList AppPref::voiceDirForRead()
{
    const QString data = dataDir();
    return {data + QStringLiteral("/cache"), data};
}

QString AppPref::voiceDirForWrite()
{
    return dataDir() + QStringLiteral("/cache");
}

QString AppPref::initMd5DirForRead()
{
    return programDir() + dirName("md5");
}

QString AppPref::md5DirForWrite()
{
    return dataDir() + QStringLiteral("/cache") + dirName("md5");
}

QStringList AppPref::appImgDirForRead()
{
    const QString data = dataDir();
    return {data + QStringLiteral("/cache") + dirName("apps"), data + dirName("apps")};
}

QString AppPref::appImgDirForWrite()
{
    return dataDir() + QStringLiteral("/cache") + dirName("apps");
}

QStringList AppPref::bookDirForRead()
{
    const QString data = dataDir();
    return {data + QStringLiteral("/cache") + dirName("books"), data + dirName("books")};
}

QString AppPref::bookDirForWrite()
{
    return dataDir() + QStringLiteral("/cache") + dirName("books");
}

// Levels 0 to 4 have a colour; any other index, negative ones included, is transparent.
QColor AppPref::levelColor(int index)
{
    switch (index) {
    case 0:
        return QColor(0, 128, 0);
    case 1:
        return QColor(128, 192, 0);
    case 2:
        return QColor(192, 192, 0);
    case 3:
        return QColor(0, 0, 192);
    case 4:
        return QColor(192, 0, 0);
    default:
        return QColor(Qt::transparent);
    }
}

// Reads one column of a user's row; an empty id, a missing row and a failed query all give an
// empty string. A column name cannot be a bound value, so it is put into the SQL text and must be
// a constant from this code, while the id is bound.
static QString userColumn(const QString &userId, const char *column)
{
    if (userId.isEmpty())
        return QString();
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT %1 FROM users WHERE _id=?").arg(QLatin1String(column)));
    query.addBindValue(userId);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return QString();
}

QString AppPref::userEmail() const
{
    return userColumn(userId(), "email");
}

QString AppPref::userName() const
{
    return userColumn(userId(), "username");
}

void AppPref::setAutoLogin(bool autoLogin)
{
    setValue(QStringLiteral("auto_login"), autoLogin);
}

bool AppPref::autoLogin() const
{
    // True when the setting was never stored.
    return value(QStringLiteral("auto_login"), true).toBool();
}

QString AppPref::websiteName() const
{
    return tr("velmora website");
}

// ---- stored passwords ----

void AppPref::setSecretStoreEnabled(bool enabled)
{
    g_secretStoreEnabled.store(enabled);
}

// Without keychain support built in this is false, whatever setSecretStoreEnabled() was given.
bool AppPref::secretStoreEnabled()
{
#ifdef VELMORA_HAVE_KEYCHAIN
    return g_secretStoreEnabled.load();
#else
    return false;
#endif
}

const char *AppPref::defaultPasswordKey()
{
    return kPasswordKey;
}

// The setting pswd_key takes precedence over the built-in key. Passwords already enciphered in the
// settings can only be read back with the key they were written with.
QByteArray AppPref::passwordKey() const
{
    QByteArray key = value(QStringLiteral("pswd_key")).toString().toLatin1();
    if (key.isEmpty())
        key = kPasswordKey;
    return key;
}

QString AppPref::encodePassword(const QString &password, const QByteArray &key)
{
    QByteArray bytes = password.toLatin1().left(kPasswordBytes);
    std::vector<char> buffer(kPasswordBytes + 1, 0);
    memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    CARACrypt crypt;
    crypt.TransformString(key.constData(), buffer.data());
    // The length comes from the cut password, not from a terminator in the buffer, so a zero byte
    // in the enciphered text does not shorten the result.
    return QString::fromLatin1(bin2HexString(buffer.data(), bytes.size()));
}

QString AppPref::decodePassword(const QString &stored, const QByteArray &key)
{
    std::vector<char> buffer(kPasswordBytes + 1, 0);
    // Keeps the loop inside the buffer: 2046 digits fill bytes 0 to 1022, and byte 1023 stays zero
    // to end the string.
    if (stored.isEmpty() || stored.size() > 2 * kPasswordBytes)
        return QString();
    int out = 0;
    for (int i = 0; i < stored.size(); i += 2) {
        const QString pair = stored.mid(i, 2);
        bool ok = false;
        const uint byte = pair.toUInt(&ok, 16);
        // A pair that is not hexadecimal becomes a zero byte instead of being dropped, so the
        // bytes after it keep their positions. "4a6f" gives the two bytes 0x4a and 0x6f.
        buffer[size_t(out++)] = ok ? char(byte) : char(0);
    }
    CARACrypt crypt;
    crypt.TransformString(key.constData(), buffer.data());
    return QString::fromLatin1(buffer.data());
}

// Leaves read and write access to the owner alone. It does nothing when the settings have no file
// or the file does not exist yet, so it is called after the value is written.
void AppPref::restrictStoreFile()
{
    const QString file = storeFileName();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString AppPref::readSecret(const QString &settingKey)
{
#ifdef VELMORA_HAVE_KEYCHAIN
    if (secretStoreEnabled()) {
        auto *job = new QKeychain::ReadPasswordJob(secretService());
        job->setKey(settingKey);
        const JobResult result = runJob(job);
        if (result.finished && result.error == QKeychain::NoError)
            return result.text;
    }
#endif
    // Reached when the store is off, too slow, or reports any error, a missing entry included.
    // Passwords saved in the settings while the store was unavailable therefore stay readable.
    return decodePassword(value(settingKey).toString(), passwordKey());
}

void AppPref::writeSecret(const QString &settingKey, const QString &password)
{
#ifdef VELMORA_HAVE_KEYCHAIN
    if (secretStoreEnabled()) {
        // Kept to the same length limit as the enciphered form.
        const QString kept = QString::fromLatin1(password.toLatin1().left(kPasswordBytes));
        auto *job = new QKeychain::WritePasswordJob(secretService());
        job->setKey(settingKey);
        job->setTextData(kept);
        const JobResult result = runJob(job);
        if (result.finished && result.error == QKeychain::NoError) {
            // The secret store holds it now: leave no copy in the settings.
            removeGroupValue(settingKey);
            return;
        }
    }
#endif
    // The store did not confirm the password in time, or is not in use, so it is kept enciphered
    // in the settings.
    setValue(settingKey, encodePassword(password, passwordKey()), true);
    restrictStoreFile();
}

QString AppPref::httpsPassword(const QString &origin)
{
    if (origin.isEmpty())
        return QString();
    return readSecret(authSettingKey(origin, "auth_password"));
}

// userId() returns a copy and releases the lock, so the wait for the secret store runs with the
// mutex free.
QString AppPref::userPassword()
{
    return userPassword(userId());
}

void AppPref::setHttpsPassword(const QString &origin, const QString &password)
{
    if (origin.isEmpty())
        return;
    writeSecret(authSettingKey(origin, "auth_password"), password);
}

// Does nothing when nobody is signed in, as there would be no user to name the entry after.
void AppPref::setUserPassword(const QString &password)
{
    const QString user = userId();
    if (user.isEmpty())
        return;
    writeSecret(QStringLiteral("password_%1").arg(user), password);
}

bool AppPref::isValidUserId(const QString &id)
{
    return VeSqlUtil::isObjectId(id);
}

// Accepts letters, digits, dot, underscore and hyphen. "a.b-1" passes; an empty name, "a/b" and
// "a..b" do not.
bool AppPref::isSafeName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return form.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QString AppPref::userPassword(const QString &uid)
{
    if (uid.isEmpty())
        return QString();
    return readSecret(QStringLiteral("password_%1").arg(uid));
}

QString AppPref::authSettingKey(const QString &origin, const char *suffix)
{
    // The settings store splits keys at "/", so the origin is kept encoded as
    // one name.
    return QString::fromLatin1(QUrl::toPercentEncoding(origin)) + QLatin1Char(':') +
           QLatin1String(suffix);
}

QString AppPref::defaultServerDomain()
{
    return QLatin1String(kDefaultServerDomain);
}

QString AppPref::defaultServerName()
{
    return QLatin1String(kDefaultServerName);
}
