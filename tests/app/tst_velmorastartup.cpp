// The program's two ends. A second copy of the built program hands its
// arguments to the first and exits 0. The shut-down routine, run while the
// counter, sync and save threads are busy, ends them in order: a page handed
// over just before is in the database file afterwards, and no thread or
// database connection is left behind.

#include "../sync/syncfixture.h"
#include "vetestmain.h"

#include "mainwindow.h"
#include "qtlocalpeer.h"
#include "vedatasynccontroller.h"
#include "velmorastartup.h"
#include "vemem.h"
#include "vememsave.h"
#include "veremindercontroller.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString kBin = QStringLiteral(VELMORA_OUTPUT_DIR);

MEMORIZE_ITEM answered(const QString &kbid)
{
    MEMORIZE_ITEM item;
    item.newLevel = 2;
    item.prevLevel = 1;
    item.seconds = 3;
    item.kbid = kbid;
    item.learnTime = 1700000000u;
    return item;
}

int rowsInFile(const QString &file, const QString &uid)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT count(*) FROM mems WHERE uid=? AND krid LIKE 'z%'"));
            query.addBindValue(uid);
            if (query.exec() && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return count;
}

} // namespace

class TestVelmoraStartup : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyHandsOverItsArguments();
    // Ends the process's singletons: the last case.
    void shutDownWithBusyThreads();
};

void TestVelmoraStartup::secondCopyHandsOverItsArguments()
{
    VeTestWorld *world = VeTestWorld::instance();
    const QString folder = world->newFolder(QStringLiteral("program"));
    const QString program =
        VeTestWorld::copyProgram(kBin + QStringLiteral("/velmora"), folder, QStringLiteral("velmora"));
    QVERIFY(QFile::copy(kBin + QStringLiteral("/settings.txt"), folder + QStringLiteral("/settings.txt")));
    // The copies meet through a socket and lock file in their temporary folder.
    const QString temp = world->newFolder(QStringLiteral("tmp"));
    const QString home = world->newFolder(QStringLiteral("home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));

    // This process stands for the first copy: it listens where the program
    // looks for one, under the edition's product key.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toLocal8Bit());
    QtLocalPeer first(nullptr, QStringLiteral("velmora-for-mac"));
    QVERIFY(!first.isClient());
    QSignalSpy received(&first, &QtLocalPeer::messageReceived);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(received.first().first().toString(), QStringLiteral("velmora-for-mac---") + program);

    // The real program as the first copy: a second one exits 0 at once and
    // the first runs on.
    qputenv("TMPDIR", oldTemp);
    const QString otherTemp = world->newFolder(QStringLiteral("tmp2"));
    env.insert(QStringLiteral("TMPDIR"), otherTemp);
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted(10000));
    // Up once it listens on the socket beside its lock file.
    const QString socket = otherTemp + QLatin1Char('/') + QtLocalPeer::socketNameFor(first.applicationId());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(program, QStringList());
    QVERIFY(again.waitForFinished(30000));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
}

void TestVelmoraStartup::shutDownWithBusyThreads()
{
    std::unique_ptr<VeSyncServer> server;
    QVERIFY(SyncFixture::startServerAndLogIn(server));
    const QString uid = AppPref::instance()->userId();
    const QString file = VeDatabase::instance()->fileName();
    SyncFixture::LogCapture::clear();

    auto *window = new MainWindow;
    window->show(true);
    // The sync thread waits on a reply that does not come.
    server->setStallBody(QString());
    VeDataSyncController *sync = VeDataSyncController::instance();
    QVERIFY(sync->syncBookAndMems());
    QTRY_VERIFY_WITH_TIMEOUT(!server->requests().isEmpty(), 10000);
    // The counter thread counts everything once more.
    VeReminderController::instance()->wakeOne(1 | 2 | 4 | 8);
    // A page of 100 results handed over just before the end.
    std::vector<VeKrecord> page;
    const QString kbid = QStringLiteral("kb0000000000000000000009");
    for (int i = 0; i < 100; ++i) {
        VeKrecord k;
        k.id = i + 1;
        k._id = QStringLiteral("z%1").arg(i, 23, 10, QLatin1Char('0'));
        k.ref_id = k._id;
        k.bkid = QStringLiteral("bk0000000000000000000009");
        k.kbid = kbid;
        page.push_back(k);
    }
    VeMem::instance()->saveMems(page, std::vector<MEMORIZE_ITEM>(page.size(), answered(kbid)));

    VelmoraStartup::shutDown(window);
    server->releaseStalls();
    QVERIFY(!sync->isRunning());
    QVERIFY(!VeReminderController::instance()->isRunning());
    QCOMPARE(rowsInFile(file, uid), 100);
    const QString log = SyncFixture::LogCapture::all();
    QVERIFY2(!log.contains(QLatin1String("Destroyed while thread")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("still in use")), qPrintable(log));
}

VE_TEST_MAIN(TestVelmoraStartup)
#include "tst_velmorastartup.moc"
