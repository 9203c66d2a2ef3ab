#pragma once

// The media tests' world: the sync tests' settings world with the sample
// edition's kbases and krecords imported into the local database, the
// stand-in server as the sync server, and helpers to find a vocabulary krecord
// (with a voice) and a picture krecord.

#include "syncfixture.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "vesyncedition.h"
#include "vesyncserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace MediaFixture {

inline const VeSyncEdition &edition()
{
    static const VeSyncEdition e = [] {
        VeSyncEdition ed;
        ed.load(VeSyncServer::sampleEditionDir());
        return ed;
    }();
    return e;
}

// Signs a local user in and imports every kbase and the krecords of every
// book of the sample edition into that user's database.
inline void importEdition()
{
    AppPref::instance()->setUserId(QStringLiteral("e00000000000000000000001"));
    QVERIFY(VeDatabase::database().isOpen());
    QCOMPARE(VeKbases::instance()->updateRows(edition().kbases().toVariantList()), 0);
    for (const QString &book : edition().bookIds()) {
        const QJsonArray list = edition().krecordsOfBook(book);
        QCOMPARE(VeKrecords::instance()->update(list.toVariantList(), book), 0);
        // A kbase counts once a live book names it.
        QSqlQuery insert(VeDatabase::database());
        insert.prepare(
            QStringLiteral("insert into books (_id, kbid, item_count) values (?, ?, ?)"));
        insert.addBindValue(book);
        insert.addBindValue(list.first().toObject().value(QStringLiteral("kbid")).toString());
        insert.addBindValue(list.size());
        QVERIFY(insert.exec());
    }
    VeKbases::instance()->reset();
    QVERIFY(!VeKbases::instance()->kbaseIdByLangCode(QStringLiteral("en"), 1).isEmpty());
}

// The krecords of the edition whose question type is (or is not) 1.
inline QList<QJsonObject> krecords(bool pictures)
{
    QList<QJsonObject> list;
    for (const QString &book : edition().bookIds()) {
        for (const QJsonValue &v : edition().krecordsOfBook(book)) {
            const QJsonObject k = v.toObject();
            const bool picture = k.value(QStringLiteral("qtype")).toInt() == 1;
            if (picture == pictures && (pictures || k.value(QStringLiteral("audio")).toBool()))
                list << k;
        }
    }
    return list;
}

inline QString id(const QJsonObject &k)
{
    return k.value(QStringLiteral("_id")).toString();
}

inline QString bookOf(const QJsonObject &k)
{
    return k.value(QStringLiteral("bkid")).toString();
}

// Empties the folders the media code writes to.
inline void clearMedia()
{
    AppPref *pref = AppPref::instance();
    QDir(pref->voiceDirForWrite() + QStringLiteral("/books")).removeRecursively();
    for (const QString &folder : pref->bookDirForRead())
        QDir(folder).removeRecursively();
    QDir(pref->dataDir() + QStringLiteral("/books")).removeRecursively();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short silent WAV file (8 kHz, 8 bit, mono).
inline QByteArray silentWav(int milliseconds = 200)
{
    const quint32 samples = quint32(8 * milliseconds);
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + samples);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    wav.append("data");
    u32(samples);
    wav.append(QByteArray(int(samples), char(0x80)));
    return wav;
}

} // namespace MediaFixture
