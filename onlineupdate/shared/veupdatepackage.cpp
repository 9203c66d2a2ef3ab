/*
 * Checks downloaded update packages, keeps their record in the settings and opens packages and
 * links through the desktop. storeDownload() writes version, path, digest and size;
 * verifiedStoredPackage() reads the last three back and tests location, size text, file size and
 * digest in that order, so the costly hashing comes last. The remaining functions format and parse
 * a window size and restrict a web view.
 */
#include "veupdatepackage.h"

#include "ve.h"
#include "vepref.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QWebSettings>
#include <QWebView>

namespace VeUpdatePackage {

// Feeds the open file to the hash as a stream, so a large package is not held in memory at once.
// An open or read error gives an empty string, which cannot equal a digest that passed isSha256().
QString fileDigest(const QString &path, int algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash{QCryptographicHash::Algorithm(algorithm)};
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool isSha256(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

bool parseSize(const QString &text, qint64 *size)
{
    // At most 18 digits are accepted: the largest such number is below the qint64 limit of about
    // 9.2e18, so the conversion cannot overflow. Signs and empty text fail the match, and *size is
    // then left untouched.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,18}$"));
    if (!form.match(text).hasMatch())
        return false;
    *size = text.toLongLong();
    return true;
}

bool verifyFile(const QString &path, const QString &sha256, qint64 size)
{
    if (!isSha256(sha256) || size < 0)
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != size)
        return false;
    return fileDigest(path, QCryptographicHash::Sha256) == sha256;
}

bool isInsideDownloadFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(Ve::appDataPath()).canonicalFilePath();
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    // Canonical paths have links and ".." resolved. The added slash stops a sibling from matching:
    // /data/app2/x does not start with /data/app/. A folder that does not exist gives an empty
    // path, whose prefix would be just "/", hence the test before it.
    return !folder.isEmpty() && info.canonicalFilePath().startsWith(folder + QLatin1Char('/'));
}

void storeDownload(VePref *pref, const QString &version, const QString &path,
                   const QString &sha256, qint64 size)
{
    pref->setValue(QStringLiteral("update_version"), version, false);
    pref->setValue(QStringLiteral("update_localpath"), path, false);
    pref->setValue(QStringLiteral("update_sha256"), sha256, false);
    pref->setValue(QStringLiteral("update_size"), size < 0 ? QString() : QString::number(size),
                   false);
    // The other program reads them from disk.
    pref->sync();
}

// Empty values make verifiedStoredPackage() return an empty path, and the size -1 is stored as
// empty text.
void clearDownload(VePref *pref)
{
    storeDownload(pref, QString(), QString(), QString(), -1);
}

QString verifiedStoredPackage(VePref *pref)
{
    if (!pref)
        return QString();
    const QString path = pref->value(QStringLiteral("update_localpath")).toString();
    qint64 size = -1;
    if (!isInsideDownloadFolder(path) ||
        !parseSize(pref->value(QStringLiteral("update_size")).toString(), &size) ||
        !verifyFile(path, pref->value(QStringLiteral("update_sha256")).toString(), size))
        return QString();
    return path;
}

bool handOff(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString formatWindowSize(int width, int height)
{
    return QStringLiteral("%1,%2").arg(width).arg(height);
}

// width and height must hold the current size on entry, because they are compared first: with 800
// and 600, the text "800,600" returns false and "1024,768" replaces both.
bool parseWindowSize(const QString &text, int *width, int *height)
{
    if (text.isEmpty() || text == formatWindowSize(*width, *height))
        return false;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    *width = parts.at(0).toInt();
    *height = parts.at(1).toInt();
    return true;
}

void hardenWebView(QWebView *view)
{
    QWebSettings *s = view->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebSettings::LocalStorageEnabled, false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
}

bool openExternalLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace VeUpdatePackage
