// A disk that fills up in the middle of a page save, a sync apply or the
// unpacking of an archive: nothing is half written, the page is kept, the
// reply and the archive are not taken (the sync time stays), the user is
// told, and once there is room again the next save and the next exchange
// bring everything in.
#include "../data/memfixture.h"
#include "../sync/zipfixture.h"
#include "fulldiskvfs.h"
#include "reliabilityunits.h"
#include "vemem.h"
#include "vememsave.h"
#include "velog.h"
#include "vememsync.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QDirIterator>
#include <QProcess>

using namespace MemFixture;
using namespace ReliabilityUnits;

namespace {

// What the log sheet shows, as it is told.
QMutex g_logMutex;
QStringList g_log;

QString takeLog()
{
    QMutexLocker lock(&g_logMutex);
    const QString all = g_log.join(QLatin1Char('\n'));
    g_log.clear();
    return all;
}

QByteArray tablesHash()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *table : {"mems", "allmemstats", "dailymemstats", "last_sync", "usedbooks"}) {
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '\x1f');
            hash.addData("\n", 1);
        }
    }
    return hash.result();
}

int rowsLike(const QString &pattern)
{
    return scalar("SELECT count(*) FROM mems WHERE krid LIKE ?", {pattern}).toInt();
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(FullDiskVfs::install());
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/full.vdb"));
        AppPref::instance()->setValue(QStringLiteral("show_log"), true);
        VeLog::instance()->setLogLevel(VeLog::VELOG_ERROR);
        connect(
            VeLog::instance(), &VeLog::newLog, this,
            [](const QString &line) {
                QMutexLocker lock(&g_logMutex);
                g_log << line;
            },
            Qt::DirectConnection);
    }

    void init()
    {
        FullDiskVfs::setWritesLeft(-1);
        clearMemories();
        exec("DELETE FROM last_sync");
        exec("INSERT INTO last_sync (uid, mem_ts) VALUES (?, 1700000000)", {kUser});
        takeLog();
    }

    void cleanup() { FullDiskVfs::setWritesLeft(-1); }

    void pageSave_data()
    {
        QTest::addColumn<int>("writes");
        QTest::newRow("full at once") << 0;
        QTest::newRow("full after one write") << 1;
        QTest::newRow("full after three writes") << 3;
    }

    void pageSave()
    {
        QFETCH(int, writes);
        const Page first = page(1, 40, 1700000100u);
        const QByteArray before = tablesHash();
        FullDiskVfs::setWritesLeft(writes);
        VeMem::instance()->saveMems(first.krecords, first.items);
        QVERIFY(VeMemSave::instance()->wait());
        FullDiskVfs::setWritesLeft(-1);
        QVERIFY(VeMemSave::instance()->lastSaveFailed());
        QCOMPARE(VeMemSave::instance()->pendingPages(), 1);
        const QString log = takeLog();
        QVERIFY2(log.contains(QLatin1String("Saving 40 study results failed; they are kept.")),
                 qPrintable(log));
        QCOMPARE(tablesHash(), before);
        QCOMPARE(scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));

        // Room again: the kept page goes in before the next one.
        const Page second = page(2, 10, 1700000200u);
        VeMem::instance()->saveMems(second.krecords, second.items);
        QVERIFY(VeMemSave::instance()->wait());
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
        QCOMPARE(VeMemSave::instance()->pendingPages(), 0);
        QCOMPARE(rowsLike("p1-%"), 40);
        QCOMPARE(rowsLike("p2-%"), 10);
        QCOMPARE(scalar("SELECT sum(new) FROM allmemstats WHERE uid=?", {kUser}).toInt(), 50);
    }

    void syncApply_data()
    {
        QTest::addColumn<int>("writes");
        QTest::newRow("full at once") << 0;
        QTest::newRow("full after two writes") << 2;
        QTest::newRow("full after eight writes") << 8;
    }

    void syncApply()
    {
        QFETCH(int, writes);
        VeMemSync job;
        const QByteArray text = reply(3, 500);
        const QByteArray before = tablesHash();
        FullDiskVfs::setWritesLeft(writes);
        QCOMPARE(job.applyReply(text, kUser), 0);
        FullDiskVfs::setWritesLeft(-1);
        QCOMPARE(tablesHash(), before);
        QCOMPARE(VeMem::instance()->lastSyncTime(kUser, QStringLiteral("mem_ts")), 1700000000u);
        QCOMPARE(scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));

        // The same reply, once there is room, is applied whole.
        QCOMPARE(job.applyReply(text, kUser), 1);
        QCOMPARE(rowsLike("r3-%"), 500);
        QCOMPARE(VeMem::instance()->lastSyncTime(kUser, QStringLiteral("mem_ts")),
                 kReplyTimeBase + 3);
    }

    void archiveEntries_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("unpacked");
        QTest::newRow("room for every file") << 1 << true;
        QTest::newRow("full in the second file") << 0 << false;
    }

    void archiveEntries()
    {
        // File writes fail in a child process whose files may not grow
        // past a limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that write
        // fails instead of killing it).
        QFETCH(int, limit);
        QFETCH(bool, unpacked);
        const QByteArray small(16 * 1024, 's');
        const QByteArray large(48 * 1024, 'l');
        const QMap<QString, QByteArray> files{{QStringLiteral("a.png"), small},
                                              {QStringLiteral("b.png"), large},
                                              {QStringLiteral("artwork_book_9.png"), small}};
        const QByteArray zip = ZipFixture::makeZip(
            {{QStringLiteral("krecord_1.json"), QByteArray("[]")},
             {QStringLiteral("pics/a.png"), small},
             {QStringLiteral("pics/b.png"), large},
             {QStringLiteral("bookapp_9.png"), small}});
        const QString archive = VeTestWorld::instance()->writeFile(QStringLiteral("full.zip"), zip);
        const QString folder =
            VeTestWorld::instance()->newFolder(QStringLiteral("unzip-%1").arg(limit));
        QProcess probe;
        probe.start(QStringLiteral(VELMORA_TEST_BIN_DIR "/kill-probe"),
                    {QStringLiteral("unzip"), archive,
                     QString::number(limit ? 16 * 1024 * 1024 : 32 * 1024), folder});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput().trimmed(),
                 unpacked ? QByteArray("unzip 1") : QByteArray("unzip 0"));
        // Nothing is left cut short: a failed archive takes back all it wrote.
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), files.value(it.fileName()));
            found << it.fileName();
        }
        found.sort();
        QCOMPARE(found, unpacked ? files.keys() : QStringList());
    }
};

VE_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
