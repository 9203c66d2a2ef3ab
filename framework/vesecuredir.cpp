/*
 * Creates and removes folders by path, judging each path by lstat() or isSymLink() so that a link
 * is not mistaken for the folder it points to. ensurePrivateDir() accepts a folder only if
 * checkOwnDir() does, whether it was found or just made. removeTree() first has isBelow() confine
 * the path to the temporary folder, then empties it from the innermost folders outwards.
 */
#include "vesecuredir.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace VeSecureDir {

bool isBelow(const QString &path, const QString &base)
{
    const QString p = QDir::cleanPath(QDir(path).absolutePath());
    QString b = QDir::cleanPath(QDir(base).absolutePath());
    // The closing slash keeps "/tmpfiles/a" from counting as below "/tmp"; a base of "/" already
    // has it.
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    return p.startsWith(b) && p.size() > b.size();
}

static bool checkOwnDir(const QByteArray &native)
{
    struct stat st;
    // stat() would follow a link and describe its target, so the link test below would never
    // match.
    if (lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == geteuid();
}

bool ensurePrivateDir(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QByteArray native = QFile::encodeName(clean);
    struct stat st;
    if (lstat(native.constData(), &st) == 0) {
        if (!checkOwnDir(native)) {
            qWarning() << "refusing temporary folder that is a link or not ours:" << clean;
            return false;
        }
        // Any right for group or others counts: 0755 & 0077 leaves 0055, so the mode is set to
        // 0700.
        if ((st.st_mode & 0077) != 0)
            chmod(native.constData(), 0700);
        return true;
    }
    const QString parent = QFileInfo(clean).path();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return false;
    // EEXIST means something appeared at this path after the lstat() above; checkOwnDir() then
    // decides whether it is acceptable.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return checkOwnDir(native);
}

static bool removeInside(const QString &path)
{
    QDir dir(path);
    // QDir::System is needed to list broken links as well.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString p = entry.absoluteFilePath();
        if (entry.isSymLink() || !entry.isDir()) {
            // unlink removes a link itself, never what it points to
            ::unlink(QFile::encodeName(p).constData());
        } else {
            removeInside(p);
            ::rmdir(QFile::encodeName(p).constData());
        }
    }
    // rmdir() removes only an empty folder, so anything left inside makes the result false.
    return ::rmdir(QFile::encodeName(path).constData()) == 0;
}

bool removeTree(const QString &path)
{
    if (path.isEmpty() || !isBelow(path, QDir::tempPath())) {
        qWarning() << "refusing to remove a folder outside the temporary folder:" << path;
        return false;
    }
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QFileInfo info(clean);
    // This test must precede isDir(), which follows links and would send a linked folder into
    // removeInside().
    if (info.isSymLink())
        return ::unlink(QFile::encodeName(clean).constData()) == 0;
    if (!info.isDir())
        return false;
    return removeInside(clean);
}

} // namespace VeSecureDir
