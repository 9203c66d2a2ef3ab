/*
 * Turns picture lists into numbers and sizes, and pairs of ids into file paths, and reads the
 * files with a fallback over the image formats. readPath() and writePath() both build on
 * relativePath(), which tests the ids before any text is put together; an empty string passes
 * through them as the sign of refusal. loadImage() accepts that empty string and answers with a
 * null image.
 */
#include "picturerules.h"

#include "apppref.h"

#include <QDebug>
#include <QImageReader>
#include <QMutex>
#include <QSet>

namespace PictureRules {

QVector<Entry> parseList(const QString &text)
{
    QVector<Entry> entries;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        Entry e;
        const int open = part.indexOf(QLatin1Char('('));
        // Traced for "3(640x480)": open is 1 and close is 9, so the number comes from "3" and the
        // size from the 7 characters "640x480".
        e.number = (open < 0 ? part : part.left(open)).toInt();
        const int close = part.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open) {
            const QStringList size =
                part.mid(open + 1, close - open - 1).split(QLatin1Char('x'), Qt::SkipEmptyParts);
            if (size.size() == 2) {
                e.width = size.at(0).toInt();
                e.height = size.at(1).toInt();
                e.hasSize = true;
            }
        }
        entries.append(e);
    }
    return entries;
}

QVector<int> numbers(const QString &text)
{
    QVector<int> out;
    for (const Entry &e : parseList(text))
        out.append(e.number);
    return out;
}

bool isObjectId(const QString &id)
{
    // The length test keeps a trailing line break out, which the pattern's
    // end anchor would let through.
    return id.size() == 24 && AppPref::isValidUserId(id);
}

bool acceptIds(const QString &bookId, const QString &objectId)
{
    if (isObjectId(bookId) && isObjectId(objectId))
        return true;
    // Mutex and set are shared by callers on any thread; the set stops growing at 1000 pairs, and
    // after that no further pair is logged.
    static QMutex mutex;
    static QSet<QString> logged;
    // The zero character keeps pairs apart: "ab" with "c" and "a" with "bc" give different keys.
    const QString key = bookId + QChar(0) + objectId;
    QMutexLocker lock(&mutex);
    if (logged.size() < 1000 && !logged.contains(key)) {
        logged.insert(key);
        qWarning() << "pictures: refused ids" << bookId << objectId;
    }
    return false;
}

QString relativePath(const QString &bookId, const QString &objectId, int number, int kind)
{
    if (kind != Thumbnail && kind != Picture)
        return QString();
    if (!acceptIds(bookId, objectId))
        return QString();
    return QStringLiteral("/%1%2/%3_%4.jpg")
        .arg(bookId)
        .arg(kind == Thumbnail ? QStringLiteral("/micro_s") : QString())
        .arg(objectId)
        .arg(number);
}

QString readPath(const QString &bookId, const QString &objectId, int number, int kind)
{
    const QString relative = relativePath(bookId, objectId, number, kind);
    if (relative.isEmpty())
        return QString();
    return AppPref::filePath(AppPref::instance()->bookDirForRead(), relative);
}

QString writePath(const QString &bookId, const QString &objectId, int number, int kind)
{
    const QString relative = relativePath(bookId, objectId, number, kind);
    if (relative.isEmpty())
        return QString();
    return AppPref::instance()->bookDirForWrite() + relative;
}

QImage loadImage(const QString &path)
{
    QImage image;
    if (path.isEmpty())
        return image;
    if (image.load(path))
        return image;
    // Reached for a missing file too, which then fails once per format before the null image comes
    // back.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        if (image.load(path, format.constData()))
            return image;
    }
    return QImage();
}

QPixmap loadPixmap(const QString &path)
{
    const QImage image = loadImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace PictureRules
