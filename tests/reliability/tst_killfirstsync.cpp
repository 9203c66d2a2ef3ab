// The real program, logging in by itself with a stored login, killed with
// SIGKILL at seeded random moments of the first sync of a large account (an
// edition from the generator, tens of thousands of memory rows on the
// stand-in). After every kill the user's file passes integrity_check, the
// reply is there whole with "mem_ts" moved or absent with it unchanged, the
// rows studied offline before the first start are as they were, and the kept
// memory counts equal the counted rows. A clean run afterwards brings the
// file to the server's rows.
#include "apppref.h"
#include "keptcountsoracle.h"
#include "veclock.h"
#include "vedatabase.h"
#include "veeditiongenerator.h"
#include "vefixturedb.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"
#include "vetestworld.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>

namespace {

const QString kBin = QStringLiteral(VELMORA_OUTPUT_DIR);
const int kServerRows = 20000;
const int kOfflineRows = 5;
const char kMemSync[] = "sync/dynamicData";

// What a fresh program would find in the user's file.
struct FileState
{
    QString error;
    uint memTs = 0;
    int serverRowsPresent = 0;
    int doubled = 0;
    QByteArray offline;
    QMap<QString, QString> rows; // krid -> level, df, ts, nrt
};

QString rowText(const QVariant &level, const QVariant &df, const QVariant &ts, const QVariant &nrt)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(level.toInt())
        .arg(df.toInt())
        .arg(ts.toLongLong())
        .arg(nrt.toLongLong());
}

FileState readFile(const QString &path, const QString &uid, const QSet<QString> &serverKrids,
                   const QStringList &offlineKrids)
{
    FileState s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (!db.open()) {
            s.error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
                q.value(0).toString() != QLatin1String("ok"))
                s.error = QStringLiteral("integrity_check: ") + q.value(0).toString();
            q.prepare(QStringLiteral("SELECT mem_ts FROM last_sync WHERE uid=?"));
            q.addBindValue(uid);
            s.memTs = q.exec() && q.next() ? q.value(0).toUInt() : 0;
            q.prepare(QStringLiteral("SELECT krid, level, df, ts, nrt FROM mems WHERE uid=?"));
            q.addBindValue(uid);
            q.exec();
            while (q.next()) {
                const QString krid = q.value(0).toString();
                if (s.rows.contains(krid))
                    ++s.doubled;
                s.rows.insert(krid, rowText(q.value(1), q.value(2), q.value(3), q.value(4)));
                if (serverKrids.contains(krid))
                    ++s.serverRowsPresent;
            }
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (const QString &krid : offlineKrids)
                hash.addData((krid + QLatin1Char('=') + s.rows.value(krid) + QLatin1Char(';')).toUtf8());
            s.offline = hash.result();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return s;
}

// The sync time of the memory rows in the file, 0 when there is none yet.
uint memTs(const QString &path, const QString &uid)
{
    uint ts = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poll"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT mem_ts FROM last_sync WHERE uid=?"));
            q.addBindValue(uid);
            if (q.exec() && q.next())
                ts = q.value(0).toUInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("poll"));
    return ts;
}

void removeFileSet(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

class TestKillFirstSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedDuringTheFirstSync();
    void cleanRunMatchesTheServer();

private:
    // Starts the program on the world; true once the memory sync was asked.
    bool start(QProcess &program);
    bool waitForRequest(const char *path, int after, int timeoutMs);
    // Waits until the file holds a memory sync time; how long it took.
    qint64 waitForMemTs(int timeoutMs);
    void restorePristine();
    QString keptCountDifferences();

    std::unique_ptr<VeSyncServer> m_server;
    QString m_program;
    QString m_home;
    QString m_userFile;
    QString m_pristine;
    QString m_settings;
    QString m_pristineSettings;
    QString m_uid;
    QSet<QString> m_serverKrids;
    QStringList m_offlineKrids;
    QByteArray m_offline;
    qint64 m_applyUs = 0;
};

void TestKillFirstSync::initTestCase()
{
    VeTestWorld *world = VeTestWorld::instance();
    // The edition: one kbase of two books, the account's memory rows on the
    // first krecords, some krecords left for the offline rows.
    const QString edition = world->newFolder(QStringLiteral("edition"));
    VeEditionGenerator::Size size;
    size.kbases = 1;
    size.booksPerKbase = 2;
    size.krecordsPerBook = kServerRows / 2 + 50;
    size.users = 1;
    size.memsPerUser = kServerRows;
    QString error;
    QVERIFY2(VeEditionGenerator::write(edition, size, &error), qPrintable(error));
    QFile json(edition + QStringLiteral("/edition.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject account =
        QJsonDocument::fromJson(json.readAll()).object().value("accounts").toArray().first().toObject();

    VeSyncServer::Options options;
    options.editionDir = edition;
    options.keepBodies = false;
    m_server.reset(new VeSyncServer(options));
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_uid = m_server->userIdByEmail(account.value("email").toString());
    QVERIFY(AppPref::isValidUserId(m_uid));
    const QList<QJsonObject> serverRows = m_server->rows(QStringLiteral("mem"), m_uid);
    QCOMPARE(serverRows.size(), kServerRows);
    for (const QJsonObject &row : serverRows)
        m_serverKrids.insert(row.value("krid").toString());

    // The program folder, which is also its data folder.
    const QString folder = world->newFolder(QStringLiteral("program"));
    m_program = VeTestWorld::copyProgram(kBin + QStringLiteral("/velmora"), folder,
                                         QStringLiteral("velmora"));
    for (const char *file : {"createdb.sql", "servers.txt"})
        QVERIFY(QFile::copy(kBin + QLatin1Char('/') + QLatin1String(file),
                            folder + QLatin1Char('/') + QLatin1String(file)));
    QVERIFY(QFile::link(kBin + QStringLiteral("/skin"), folder + QStringLiteral("/skin")));
    {
        // The bootstrap settings without an update service.
        QFile in(kBin + QStringLiteral("/settings.txt"));
        QFile out(folder + QStringLiteral("/settings.txt"));
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        for (const QByteArray &line : in.readAll().split('\n')) {
            if (!line.startsWith("update_url="))
                out.write(line + '\n');
        }
    }

    // The stored login: the user, the server and the password in the
    // settings, the account in the user's file.
    m_home = world->newFolder(QStringLiteral("home"));
    m_settings = m_home + QStringLiteral("/.config/Ostrafen/velmora.conf");
    {
        QSettings settings(m_settings, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/update_enable"), false);
        settings.setValue(QStringLiteral("Settings/server_name"), QStringLiteral("local"));
        settings.setValue(QStringLiteral("Settings/server_domain"), m_server->baseUrl());
        settings.setValue(QStringLiteral("Settings/current_user_id"), m_uid);
        settings.setValue(QStringLiteral("Settings/password_") + m_uid,
                          AppPref::encodePassword(account.value("password").toString(),
                                                  AppPref::defaultPasswordKey()));
    }
    m_pristineSettings = world->tempDir() + QStringLiteral("/pristine.conf");
    QVERIFY(QFile::copy(m_settings, m_pristineSettings));

    // The user's file before the first start, with rows studied offline on
    // krecords the server has no rows for.
    m_userFile = folder + QStringLiteral("/velmora_%1_local.vdb").arg(m_uid);
    QVERIFY(veBuildFixtureDatabase(m_userFile));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(m_userFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO users (_id, username, email, grpid) VALUES (?, ?, ?, 2)"));
        q.addBindValue(m_uid);
        q.addBindValue(account.value("username").toString());
        q.addBindValue(account.value("email").toString());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        const VeSyncEdition &e = m_server->edition();
        const QJsonArray last = e.krecordsOfBook(e.bookIds().last());
        const uint now = uint(QDateTime::currentSecsSinceEpoch());
        for (int i = 0; i < kOfflineRows; ++i) {
            const QJsonObject k = last.at(last.size() - 1 - i).toObject();
            const QString krid = k.value("ref_id").toString();
            QVERIFY(!m_serverKrids.contains(krid));
            m_offlineKrids << krid;
            q.prepare(QStringLiteral("INSERT INTO mems (_id, uid, krid, kbid, level, df, ts, nrt, "
                                     "sync) VALUES ('', ?, ?, ?, ?, 1, ?, ?, 0)"));
            for (const QVariant &v : QVariantList{m_uid, krid, k.value("kbid").toString(), 2 + i,
                                                  now - 600 + i, now - 60 + 3600 * i})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    m_offlineKrids.sort();
    m_pristine = world->tempDir() + QStringLiteral("/pristine.vdb");
    QVERIFY(QFile::copy(m_userFile, m_pristine));
    m_offline = readFile(m_userFile, m_uid, m_serverKrids, m_offlineKrids).offline;

    // The kept counts are compared as the program of this process reads them.
    AppPref::instance()->setUserId(m_uid);
    VeClock::setFixedTime(QDateTime::currentDateTimeUtc());

    // One first sync to its end tells how long the reply takes to arrive and
    // be applied in this build: from the memory sync's request to the sync
    // time in the file.
    QProcess program;
    QVERIFY(start(program));
    m_applyUs = waitForMemTs(120000);
    QVERIFY(m_applyUs > 0);
    program.kill();
    program.waitForFinished();
    const FileState s = readFile(m_userFile, m_uid, m_serverKrids, m_offlineKrids);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.serverRowsPresent, kServerRows);
    QVERIFY(s.memTs != 0);
    qInfo("a first sync of %d rows: %lld ms from the request to the sync time", kServerRows,
          m_applyUs / 1000);
    restorePristine();
}

bool TestKillFirstSync::start(QProcess &program)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("TMPDIR"), VeTestWorld::instance()->tempDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QFileInfo(m_program).absolutePath());
    program.setStandardOutputFile(VeTestWorld::instance()->tempDir() + QStringLiteral("/velmora.out"),
                                  QIODevice::Append);
    program.setProcessChannelMode(QProcess::MergedChannels);
    const int mark = m_server->requests().size();
    program.start(m_program, QStringList());
    return program.waitForStarted(10000) && waitForRequest(kMemSync, mark, 60000);
}

// Waits for a request of path logged after the first `after` entries.
bool TestKillFirstSync::waitForRequest(const char *path, int after, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QList<VeSyncRequest> log = m_server->requests();
        for (int i = after; i < log.size(); ++i) {
            if (log.at(i).path == QLatin1String(path))
                return true;
        }
        QThread::usleep(500);
    }
    qWarning("no request %s came", path);
    return false;
}

qint64 TestKillFirstSync::waitForMemTs(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (memTs(m_userFile, m_uid) != 0)
            return qMax<qint64>(1, timer.nsecsElapsed() / 1000);
        QThread::msleep(5);
    }
    qWarning("the file never held a sync time");
    return 0;
}

void TestKillFirstSync::restorePristine()
{
    removeFileSet(m_userFile);
    QVERIFY(QFile::copy(m_pristine, m_userFile));
    QFile::setPermissions(m_userFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(QFileInfo(m_userFile).absolutePath() + QStringLiteral("/cache")).removeRecursively();
    QFile::remove(m_settings);
    QVERIFY(QFile::copy(m_pristineSettings, m_settings));
}

QString TestKillFirstSync::keptCountDifferences()
{
    if (!VeDatabase::instance()->openFile(m_userFile))
        return QStringLiteral("the file did not open");
    const QString differences = veKeptCountDifferences();
    VeDatabase::instance()->close();
    return differences;
}

void TestKillFirstSync::killedDuringTheFirstSync()
{
    const int kills = 20;
    QRandomGenerator random(33);
    int whole = 0, absent = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess program;
        QVERIFY(start(program));
        // The request is logged once its reply is made: the kill comes while
        // the reply is read or applied, or just after.
        QThread::usleep(random.bounded(quint32(qMax<qint64>(1000, m_applyUs * 5 / 4))));
        program.kill();
        QVERIFY(program.waitForFinished(20000));

        const FileState s = readFile(m_userFile, m_uid, m_serverKrids, m_offlineKrids);
        const QString at = QStringLiteral("after kill %1: ").arg(kill);
        QVERIFY2(s.error.isEmpty(), qPrintable(at + s.error));
        QVERIFY2(s.offline == m_offline, qPrintable(at + "offline rows changed"));
        QCOMPARE(s.doubled, 0);
        if (s.serverRowsPresent == kServerRows && s.memTs != 0) {
            ++whole;
        } else {
            QVERIFY2(s.serverRowsPresent == 0 && s.memTs == 0,
                     qPrintable(at + QStringLiteral("%1 of %2 rows, mem_ts %3")
                                         .arg(s.serverRowsPresent)
                                         .arg(kServerRows)
                                         .arg(s.memTs)));
            ++absent;
        }
        const QString counts = keptCountDifferences();
        QVERIFY2(counts.isEmpty(), qPrintable(at + counts + " differ"));
        // A whole reply ends the first sync: the next kill comes in a first
        // sync again.
        if (s.memTs != 0)
            restorePristine();
    }
    qInfo("first sync of %d rows: %d kills, the reply whole %d, absent %d (killed before "
          "its commit)",
          kServerRows, kills, whole, absent);
    QVERIFY(absent > 0);
}

void TestKillFirstSync::cleanRunMatchesTheServer()
{
    QProcess program;
    QVERIFY(start(program));
    QVERIFY(waitForMemTs(120000) > 0);
    program.terminate();
    QVERIFY(program.waitForFinished(20000));

    const FileState s = readFile(m_userFile, m_uid, m_serverKrids, m_offlineKrids);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QVERIFY(s.memTs != 0);
    QCOMPARE(s.offline, m_offline);
    QMap<QString, QString> server;
    for (const QJsonObject &row : m_server->rows(QStringLiteral("mem"), m_uid))
        server.insert(row.value("krid").toString(),
                      rowText(row.value("level").toVariant(), row.value("df").toVariant(),
                              row.value("ts").toVariant(), row.value("nrt").toVariant()));
    QCOMPARE(server.size(), kServerRows + kOfflineRows);
    QCOMPARE(s.rows.size(), server.size());
    QVERIFY(s.rows == server);
    QCOMPARE(keptCountDifferences(), QString());
}

VE_TEST_MAIN(TestKillFirstSync)
#include "tst_killfirstsync.moc"
