#include "vepref.h"

#include "ve.h"
#include "vesecuredir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QSysInfo>
#include <QTextCodec>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const char kGroup[] = "Settings/";
// The store object has no lock of its own; logging reads settings from worker threads.
QMutex &storeMutex()
{
    static QMutex m(QMutex::Recursive);
    return m;
}
} // namespace

const char *VePref::builtInServiceUrl()
{
    // The local online-service stand-in; the bootstrap key "update_url" overrides it.
    return "http://127.0.0.1:8571/ols";
}

VePref::VePref(QObject *parent) : QObject(parent)
{
    readBootstrap();
}

VePref::~VePref()
{
    if (m_store) {
        QMutexLocker lock(&storeMutex());
        writeStore();
        delete m_store;
        m_store = nullptr;
    }
}

QString VePref::programFileDir()
{
    return QCoreApplication::applicationDirPath();
}

void VePref::readBootstrap()
{
    m_serviceUrl = QString::fromLatin1(builtInServiceUrl());
    m_appName.clear();
    m_appCode.clear();
    m_appVersion.clear();
    m_appKey.clear();

    const QString dir = programFileDir();
    QString prefix = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QString file;
    for (;;) {
        const int cut = prefix.lastIndexOf(QLatin1Char('_'));
        if (cut <= 0)
            break;
        prefix = prefix.left(cut);
        const QString candidate = dir + QStringLiteral("/settings_") + prefix + QStringLiteral(".txt");
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty())
        file = dir + QStringLiteral("/settings.txt");
    m_bootstrapFile = file;

    QSettings ini(file, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    const QString key = ini.value(QStringLiteral("app_key")).toString();
    if (!key.isEmpty())
        m_appKey = key;
    createPref(m_appKey);

    const QString suffix = QStringLiteral("-for-mac");
    m_serviceProductKey = m_appKey.endsWith(suffix) ? m_appKey : m_appKey + suffix;

    bool ok = false;
    const int cid = ini.value(QStringLiteral("client_id")).toString().trimmed().toInt(&ok);
    m_clientId = ok ? cid : 0;
    const QString name = ini.value(QStringLiteral("app_name")).toString();
    if (!name.isEmpty()) {
        m_appName = name;
        QCoreApplication::setApplicationName(name);
    }
    const QString url = ini.value(QStringLiteral("update_url")).toString();
    if (!url.isEmpty())
        m_serviceUrl = url;
    const QString version = ini.value(QStringLiteral("app_version")).toString();
    if (!version.isEmpty())
        m_appVersion = version;
}

QString VePref::organizationName()
{
    QString org = QCoreApplication::organizationName();
    if (org.isEmpty())
        org = QCoreApplication::organizationDomain();
    if (org.isEmpty())
        org = QStringLiteral("Ostrafen");
    return org;
}

void VePref::createPref(const QString &applicationName)
{
    QMutexLocker lock(&storeMutex());
    if (m_store)
        return;
    const QString org = organizationName();
    const QString app = applicationName.isEmpty() ? appName() : applicationName;
    m_store = new QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app);
    m_store->installEventFilter(this);
}

QVariant VePref::value(const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker lock(&storeMutex());
    if (!m_store)
        return defaultValue;
    return m_store->value(QLatin1String(kGroup) + key, defaultValue);
}

bool VePref::setValue(const QString &key, const QVariant &value, bool sync)
{
    QMutexLocker lock(&storeMutex());
    if (!m_store)
        return false;
    m_store->setValue(QLatin1String(kGroup) + key, value);
    if (!sync)
        return true;
    return writeStore();
}

bool VePref::sync()
{
    QMutexLocker lock(&storeMutex());
    if (!m_store)
        return false;
    return writeStore();
}

bool VePref::writeStore()
{
    const QString file = m_store->fileName();
    // The old file is kept under a second name while the new one is
    // written (a hard link costs no room on a full disk).
    const QString kept = file + QStringLiteral(".prev");
    QFile::remove(kept);
    const bool existed = QFileInfo::exists(file);
    bool haveKept = false;
    if (existed) {
#ifdef Q_OS_UNIX
        haveKept = ::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0;
#endif
        if (!haveKept)
            haveKept = QFile::copy(file, kept);
    }
    m_store->sync();
    // Judged by the file itself: a short write is no error to the store,
    // and an error it met once stays in its status.
    if (isWhole(file)) {
        QFile::remove(kept);
        return m_store->status() == QSettings::NoError;
    }
    qWarning("the settings file %s could not be written; the old one is kept", qPrintable(file));
    if (haveKept) {
        QFile::remove(file);
        QFile::rename(kept, file);
    } else if (!existed) {
        QFile::remove(file);
    }
    // What the store holds in memory is what the file holds again.
    m_store->sync();
    return false;
}

bool VePref::isWhole(const QString &file)
{
    // The keys of this file alone, without the system-wide ones.
    m_store->setFallbacksEnabled(false);
    const QStringList keys = m_store->allKeys();
    m_store->setFallbacksEnabled(true);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return keys.isEmpty();
    const QByteArray bytes = in.readAll();
    in.close();
    // Each key is one line, under the lines "[group]", and every line ends
    // with a line break: a file cut short ends in the middle of a line or
    // lacks the lines after the cut. (The file is read as bytes: a second
    // settings object on it would answer from the store's own cache.)
    if (keys.isEmpty())
        return true;
    if (!bytes.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('['))
            ++lines;
    }
    // More lines than keys: another program wrote meanwhile, whole.
    return lines >= keys.size();
}

bool VePref::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_store && event->type() == QEvent::UpdateRequest) {
        QMutexLocker lock(&storeMutex());
        writeStore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString VePref::storeFileName() const
{
    QMutexLocker lock(&storeMutex());
    return m_store ? m_store->fileName() : QString();
}

bool VePref::hasKey(const QString &key) const
{
    QMutexLocker lock(&storeMutex());
    return m_store && m_store->contains(QLatin1String(kGroup) + key);
}

void VePref::removeGroupValue(const QString &group)
{
    QMutexLocker lock(&storeMutex());
    if (m_store)
        m_store->remove(QLatin1String(kGroup) + group);
}

bool VePref::removeDir(const QString &path)
{
    return VeSecureDir::removeTree(path);
}

QString VePref::appDir()
{
    if (!m_appDir.isEmpty())
        return m_appDir;
    const QString dir = programFileDir();
    static const char *const candidates[] = {"/skin", "/../dist/skin", "/../../skin", "/../../../skin"};
    for (const char *c : candidates) {
        const QFileInfo info(dir + QLatin1String(c));
        if (info.isDir()) {
            m_appDir = QDir::cleanPath(info.absolutePath());
            return m_appDir;
        }
    }
    m_appDir = dir;
    return m_appDir;
}

QString VePref::appDataDir()
{
    const QString dist = programFileDir() + QStringLiteral("/clients.dist/");
    if (QFileInfo(dist).isDir())
        return dist + m_appKey;
    return programFileDir();
}

QString VePref::cleanTempName(const QString &name, const QString &fallback)
{
    QString cleaned = name;
    static const QString bad = QStringLiteral("/\\,*?\"'|{}#");
    for (QChar &c : cleaned) {
        if (bad.contains(c))
            c = QLatin1Char('_');
    }
    // A name that would address the temporary folder itself, its parent or a
    // hidden entry is not a folder of ours.
    if (cleaned.isEmpty() || cleaned.startsWith(QLatin1Char('.')))
        return fallback;
    return cleaned;
}

QString VePref::appTempDir()
{
    QString fallback = cleanTempName(appCode(), QString());
    if (fallback.isEmpty())
        fallback = QStringLiteral("velmora");
    const QString name = cleanTempName(appName(), fallback);
    const QString path = QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') + name;
    VeSecureDir::ensurePrivateDir(path);
    return path;
}

QString VePref::skinTempDir()
{
    const QString path = appTempDir() + QStringLiteral("/skin");
    VeSecureDir::ensurePrivateDir(path);
    return path;
}

QString VePref::skinDir()
{
    return Ve::priorPath(QStringLiteral("/skin"));
}

QString VePref::currentTranslateFilePath()
{
    return Ve::priorPath(QStringLiteral("/lang"));
}

QString VePref::appCode()
{
    if (m_appCode.isEmpty()) {
        QString code = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (code.endsWith(QLatin1String("_dbg")))
            code.chop(4);
        m_appCode = code;
    }
    return m_appCode;
}

QString VePref::appName()
{
    if (m_appName.isEmpty())
        m_appName = appCode();
    return m_appName;
}

QString VePref::product_key() const
{
    return m_appKey.isEmpty() ? QString() : m_appKey + QStringLiteral("_mac");
}

QString VePref::deviceInfo() const
{
    // The server knows the operating system only in these forms; every system
    // this build runs on is reported as "other".
    return QStringLiteral("osx;other");
}

QString VePref::deviceName() const
{
    return QStringLiteral("mac");
}
