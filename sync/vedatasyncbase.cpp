#include "vedatasyncbase.h"

#include "apppref.h"
#include "veformbody.h"
#include "vesession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QRegularExpression>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

QMutex g_argumentsMutex;
QStringList g_arguments;
bool g_argumentsSet = false;

constexpr int kPiece = 4096;

bool isLinkEntry(const QuaZipFileInfo64 &info)
{
    // Unix mode bits in the high half of the external attributes.
    const quint32 mode = info.externalAttr >> 16;
    return info.isSymbolicLink() || (mode & 0170000) == 0120000;
}

QString appPictureName(const QString &name)
{
    QString renamed = name;
    renamed.replace(QStringLiteral("bookapp_"), QStringLiteral("artwork_book_"));
    return renamed;
}

bool isAppPicture(const QString &name)
{
    return name.contains(QLatin1String("bookapp_"));
}

// An archive without entries is its end record alone, which the unzip
// library refuses to open.
// Makes the folder, noting each level that did not exist yet (outermost
// first), so that a failed unpacking can take them away again.
bool makeFolder(const QString &path, QStringList &created)
{
    // Every missing folder up to the first one there; QDir::cdUp() stops at
    // a parent that is missing too, so the walk goes by name.
    QStringList missing;
    for (QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QDir(dir).exists();) {
        missing.prepend(dir);
        const QString up = QFileInfo(dir).path();
        if (up == dir)
            break;
        dir = up;
    }
    const bool made = QDir().mkpath(path);
    for (const QString &folder : qAsConst(missing)) {
        if (QFileInfo(folder).isDir())
            created << folder;
    }
    return made;
}

bool isEmptyArchive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != 22)
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith("PK\x05\x06") && bytes.mid(8, 4) == QByteArray(4, '\0');
}

} // namespace

VeDataSyncBase::VeDataSyncBase(SYNC_TYPE type, QObject *parent) : QObject(parent), m_type(type)
{
    qRegisterMetaType<VeSession *>("VeSession*");
    // Steps emit these on the sync thread; the requests run where the job
    // object lives, the GUI thread.
    connect(this, &VeDataSyncBase::getUrl, this, &VeDataSyncBase::onGetUrl, Qt::QueuedConnection);
    connect(this, &VeDataSyncBase::postUrl, this, &VeDataSyncBase::onPostUrl, Qt::QueuedConnection);
}

VeDataSyncBase::~VeDataSyncBase() = default;

void VeDataSyncBase::setArguments(const QStringList &arguments)
{
    QMutexLocker lock(&g_argumentsMutex);
    g_arguments = arguments;
    g_argumentsSet = true;
}

QStringList VeDataSyncBase::arguments()
{
    {
        QMutexLocker lock(&g_argumentsMutex);
        if (g_argumentsSet)
            return g_arguments;
    }
    return QCoreApplication::arguments();
}

void VeDataSyncBase::cancelSync()
{
    m_cancelled = true;
}

void VeDataSyncBase::restart()
{
    m_error = 0;
    m_cancelled = false;
    m_archiveMd5.clear();
}

void VeDataSyncBase::doSync() {}

bool VeDataSyncBase::downloadKrecords(const QString &)
{
    return false;
}

void VeDataSyncBase::onSessionGetDataFailed(int)
{
    emit syncFailed(m_type);
}

void VeDataSyncBase::onGetUrl(QString url, VeSession *session)
{
    if (m_cancelled || !session) {
        qDebug() << "onGetUrl error";
        return;
    }
    // A session that refuses (still busy) would leave the job waiting for
    // ever: it counts as a failed request.
    if (!session->getData(url))
        onGetDataFailed(-1, session);
}

void VeDataSyncBase::onPostUrl(QString path, QByteArray body, VeSession *session)
{
    if (m_cancelled || !session) {
        qDebug() << "onPostUrl error";
        return;
    }
    if (!session->postData(path, body))
        onGetDataFailed(-1, session);
}

void VeDataSyncBase::onGetDataSucceed(int status, VeSession *)
{
    if (m_cancelled)
        return;
    if (status == 302) {
        m_error = ERROR_REDIRECT;
        onSessionGetDataFailed(302);
        return;
    }
    emit syncDataReceived(m_type);
}

void VeDataSyncBase::onGetDataFailed(int code, VeSession *)
{
    if (m_cancelled)
        return;
    m_error = (code == 0 || code == 302) ? ERROR_REDIRECT : ERROR_NETWORK;
    onSessionGetDataFailed(code);
}

void VeDataSyncBase::doParseError()
{
    // A step that found its archive damaged in transit already said so (-100):
    // that is a download to repeat, not a reply that cannot be read.
    if (m_error != ERROR_NETWORK)
        m_error = ERROR_PARSE;
    emit syncFailed(m_type);
}

QByteArray VeDataSyncBase::postDataHearder() const
{
    AppPref *pref = AppPref::instance();
    return VeFormBody()
        .add(QStringLiteral("appId"), qint64(pref->clientId()))
        .add(QStringLiteral("appPlatform"), pref->deviceName())
        .add(QStringLiteral("appVersion"), pref->appVersion())
        .toByteArray();
}

int VeDataSyncBase::clientId() const
{
    if (AppPref::instance()->isNormalSyncMode())
        return AppPref::instance()->clientId();
    return arguments().value(1).toInt();
}

QString VeDataSyncBase::outputDir(const char *leaf) const
{
    const QStringList args = arguments();
    const QString folder =
        args.value(4) + QLatin1Char('/') + args.value(2) + QLatin1Char('/') + QLatin1String(leaf);
    QDir().mkpath(folder);
    return folder;
}

QString VeDataSyncBase::bookDirForWrite() const
{
    if (AppPref::instance()->isNormalSyncMode() || arguments().size() < 5)
        return AppPref::instance()->bookDirForWrite();
    return outputDir("books");
}

QString VeDataSyncBase::appImgDirForWrite() const
{
    if (AppPref::instance()->isNormalSyncMode() || arguments().size() < 5)
        return AppPref::instance()->appImgDirForWrite();
    return outputDir("apps");
}

QString VeDataSyncBase::md5DirForWrite() const
{
    if (AppPref::instance()->isNormalSyncMode() || arguments().size() < 5)
        return AppPref::instance()->md5DirForWrite();
    return outputDir("md5");
}

QString VeDataSyncBase::md5FilePath(const QString &name, bool forWrite) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String(".."))) {
        qWarning("refused MD5 file name %s", qPrintable(name));
        return QString();
    }
    AppPref *pref = AppPref::instance();
    const QString folder = md5DirForWrite();
    // The data-building mode writes the shipped form, without a user.
    if (forWrite && !pref->isNormalSyncMode())
        return QStringLiteral("%1/%2_%3").arg(folder, pref->appKey(), name);
    return QStringLiteral("%1/%2_%3_%4").arg(folder, pref->appKey(), pref->userId(), name);
}

QByteArray VeDataSyncBase::getMd5FromFile(const QString &name) const
{
    const QString path = md5FilePath(name, false);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool VeDataSyncBase::saveMd5ToFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = md5FilePath(name, true);
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

bool VeDataSyncBase::isZipContentType(const QString &contentType)
{
    return contentType.contains(QLatin1String("application/force-download")) ||
           contentType.contains(QLatin1String("application/zip"));
}

bool VeDataSyncBase::isDataEntry(const QString &name)
{
    return name.contains(QLatin1String("krecord_")) ||
           name.contains(QLatin1String("update_krecord")) ||
           name.startsWith(QLatin1String("apps")) || name.contains(QLatin1String("book_list"));
}

bool VeDataSyncBase::isSafeEntryName(const QString &name, const QString &folder)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        drive.match(name).hasMatch())
        return false;
    // A NUL would cut the name the file system sees short of the one checked
    // here; no control character belongs in a server's file name.
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return false;
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return QDir::cleanPath(folder + QLatin1Char('/') + name).startsWith(base);
}

bool VeDataSyncBase::getJsonData(QVariantList &list, VeSession *session)
{
    if (isZipContentType(session->contentType()))
        return readArchive(session, &list, true);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(session->sessionData(), &error);
    list.append(doc.toVariant());
    return error.error == QJsonParseError::NoError;
}

bool VeDataSyncBase::stopParser(VeSession *session)
{
    if (!isZipContentType(session->contentType()))
        return false;
    return readArchive(session, nullptr, false);
}

bool VeDataSyncBase::archiveMatches(const QString &path) const
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{32}$"));
    const QString expected = QString::fromLatin1(m_archiveMd5.trimmed());
    if (!form.match(expected).hasMatch())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

bool VeDataSyncBase::readArchive(VeSession *session, QVariantList *list, bool keepData)
{
    const QString path = session->dataFileName();
    qDebug() << "tempFileName=" << path;
    if (!m_archiveMd5.isEmpty() && !archiveMatches(path)) {
        // Damaged or cut short on the way: fetched again from its first byte.
        qWarning("archive %s does not match its MD5, deleted", qPrintable(path));
        QFile::remove(path);
        m_error = ERROR_NETWORK;
        return false;
    }
    QList<QByteArray> entries;
    if (!unzipFile(path, entries, keepData))
        return false;
    for (const QByteArray &entry : qAsConst(entries)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(entry, &error);
        if (error.error != QJsonParseError::NoError)
            return false;
        if (list)
            list->append(doc.toVariant());
    }
    return true;
}

bool VeDataSyncBase::unzipFile(const QString &path, QList<QByteArray> &entries, bool keepData)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip)) {
        if (isEmptyArchive(path))
            return true;
        qWarning("zip open error: %d", zip.getZipError());
        return false;
    }
    const QString books = bookDirForWrite();
    const QString apps = appImgDirForWrite();

    // Every name is checked before anything is written: an archive that
    // tries to leave its folders is refused whole.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        const bool read = zip.getCurrentFileInfo(&info);
        const QString name = info.name;
        const bool picture = isAppPicture(name) && !isDataEntry(name);
        const QString target = picture ? appPictureName(name) : name;
        if (!read || isLinkEntry(info) || !isSafeEntryName(target, picture ? apps : books)) {
            qWarning("zip archive %s refused: entry \"%s\"", qPrintable(path), qPrintable(name));
            return false;
        }
    }
    if (zip.getZipError() != UNZ_OK) {
        qWarning("zip open error: %d", zip.getZipError());
        return false;
    }

    QList<QByteArray> found;
    // What this archive made: taken away again when it fails half way, so
    // that a failed archive leaves nothing of itself.
    QStringList madeFiles;
    QStringList madeFolders;
    auto fail = [&]() {
        for (const QString &made : qAsConst(madeFiles))
            QFile::remove(made);
        for (int i = madeFolders.size() - 1; i >= 0; --i)
            QDir().rmdir(madeFolders.at(i));
        return false;
    };
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        qDebug() << "unzip file name:" << name;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            continue;
        if (isDataEntry(name)) {
            if (keepData)
                found.append(entry.readAll());
            continue;
        }
        if (name.endsWith(QLatin1Char('/'))) {
            makeFolder(books + QLatin1Char('/') + name, madeFolders);
            continue;
        }
        QString file;
        if (isAppPicture(name)) {
            file = apps + QLatin1Char('/') + appPictureName(name);
            QFile::remove(file);
        } else {
            file = books + QLatin1Char('/') + name;
        }
        // An entry whose file cannot be made (a file where its folder should
        // be) is skipped.
        QFile out(file);
        const bool existed = QFileInfo::exists(file);
        if (!makeFolder(QFileInfo(file).absolutePath(), madeFolders) ||
            !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning("cannot write %s, skipped: %s", qPrintable(file), qPrintable(out.errorString()));
            continue;
        }
        // A file that cannot be written whole (the disk is full) fails the
        // archive, so that it is fetched again, and is not left cut short.
        char piece[kPiece];
        qint64 n;
        bool written = true;
        while (written && (n = entry.read(piece, kPiece)) > 0)
            written = out.write(piece, n) == n;
        entry.close();
        written = written && n == 0 && entry.getZipError() == UNZ_OK && out.flush();
        if (!written) {
            qWarning("cannot write %s: %s", qPrintable(file), qPrintable(out.errorString()));
            // Closed first: QFile::remove() keeps a file whose close failed.
            out.close();
            QFile::remove(file);
            return fail();
        }
        if (!existed)
            madeFiles << file;
    }
    entries += found;
    return true;
}
