/*
 * Writes the given entries to one fixed scratch file through QuaZip, then reads the finished
 * archive back as bytes. A later call replaces that file, and a failed open of the archive or of
 * an entry gives an empty array.
 */
#pragma once

// Zip archives built in a test, as the server would send them.

#include "vetestworld.h"

#include <QFile>
#include <QList>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace ZipFixture {

struct Entry
{
    QString name;
    QByteArray content;
    bool link = false;
};

inline QByteArray makeZip(const QList<Entry> &entries)
{
    const QString path = VeTestWorld::instance()->tempDir() + QStringLiteral("/build.zip");
    QFile::remove(path);
    {
        QuaZip zip(path);
        zip.setFileNameCodec("UTF-8");
        if (!zip.open(QuaZip::mdCreate))
            return QByteArray();
        for (const Entry &e : entries) {
            QuaZipNewInfo info(e.name);
            // 0120777 is the Unix mode of a symbolic link, kept in the upper 16 bits.
            if (e.link)
                info.externalAttr = 0120777u << 16;
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, info))
                return QByteArray();
            file.write(e.content);
            file.close();
        }
        zip.close();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace ZipFixture
