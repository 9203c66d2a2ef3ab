// A disk that fills up in the middle of a page save, a sync apply, the
// unpacking of an archive, a download or the settings file: nothing is half
// written, the page is kept, the reply, the archive and the download are not
// taken (the sync time stays), the old settings file stays as it was, the
// user is told, and once there is room again the next save and the next
// exchange bring everything in.
#include "../data/memfixture.h"
#include "../sync/zipfixture.h"
#include "fulldiskvfs.h"
#include "reliabilityunits.h"
#include "vemem.h"
#include "vememsave.h"
#include "velog.h"
#include "vememsync.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>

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

// Runs the probe with the arguments in a temporary folder and settings of
// its own below folder; its one line of output.
QList<QByteArray> runProbe(const QStringList &arguments, const QString &folder)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    QDir().mkpath(folder + QStringLiteral("/tmp"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VELMORA_TEST_BIN_DIR "/kill-probe"), arguments);
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    return probe.readAllStandardOutput().trimmed().split(' ');
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    void downloadCutShort()
    {
        // A book's archive of 256 kB, of which 64 kB fit.
        QByteArray body(256 * 1024, Qt::Uninitialized);
        QRandomGenerator random(33);
        random.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
        VeSyncServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString path = QStringLiteral("books/krs/000/krecord_1_attach.zip");
        server.setReplyOverride(path, 200, "application/zip", body);
        const QString folder = VeTestWorld::instance()->newFolder(QStringLiteral("fetch"));
        const QStringList fetch{QStringLiteral("fetch"), server.baseUrl() + path};

        const QList<QByteArray> cut =
            runProbe(fetch + QStringList{QString::number(64 * 1024), QStringLiteral("attach.zip")},
                     folder);
        QCOMPARE(cut.value(0), QByteArray("fetch"));
        QCOMPARE(cut.value(1), QByteArray("0"));
        // Nothing of it is left to be taken for the whole file.
        const QString file = QString::fromLocal8Bit(cut.value(2));
        QVERIFY(file.startsWith(folder));
        QVERIFY(!QFileInfo::exists(file));

        // Fetched again, whole, once there is room.
        const QList<QByteArray> whole =
            runProbe(fetch + QStringList{QStringLiteral("0"), QStringLiteral("attach.zip")}, folder);
        QCOMPARE(whole.value(1), QByteArray("200"));
        QCOMPARE(QString::fromLocal8Bit(whole.value(2)), file);
        QVERIFY(fileBytes(file) == body);
    }

    void settingsFileFull_data()
    {
        // The old file is "[Settings]" and "first=" with 40 characters (58
        // bytes); keys are written in order.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("cut in a line") << "second" << 64 * 1024 << 158;
        // "[Settings]", then "alpha=" and its 100 characters whole, then
        // nothing of "first".
        QTest::newRow("cut after a whole line") << "alpha" << 100 << 11 + 6 + 100 + 1;
    }

    void settingsFileFull()
    {
        QFETCH(QString, key);
        QFETCH(int, size);
        QFETCH(int, limit);
        const QString folder = VeTestWorld::instance()->newFolder(QStringLiteral("settings"));
        const QList<QByteArray> first =
            runProbe({QStringLiteral("settings"), QStringLiteral("0"), QStringLiteral("40"),
                      QStringLiteral("first")},
                     folder);
        QCOMPARE(first.value(1), QByteArray("1"));
        const QString store = QString::fromLocal8Bit(first.value(2));
        QVERIFY(store.startsWith(folder));
        const QByteArray before = fileBytes(store);
        QCOMPARE(before.size(), 58);

        // A value that does not fit: not stored, and the file is the old one.
        const QList<QByteArray> full = runProbe(
            {QStringLiteral("settings"), QString::number(limit), QString::number(size), key},
            folder);
        QCOMPARE(full.value(1), QByteArray("0"));
        QCOMPARE(fileBytes(store), before);
        QCOMPARE(QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(store).fileName()});
        QSettings read(store, QSettings::IniFormat);
        QCOMPARE(read.value(QStringLiteral("Settings/first")).toString(), QString(40, 'v'));
        QVERIFY(!read.contains(QStringLiteral("Settings/") + key));
    }
};

VE_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
