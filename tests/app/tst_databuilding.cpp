// The data-building mode end to end: the real program, copied into a
// temporary program folder whose server list names an in-process stand-in,
// builds the sample edition; the exit status and what is left when a step
// fails or no build can start.

#include "apppref.h"
#include "vedatabase.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"
#include "vetestworld.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Runs the built program as a child process against a server living in the test process, then
// judges the build from outside: exit status, standard output, the SQLite file, the folder tree
// and the server's request log. Server and program folder are made once and shared, while init()
// clears faults and requests and hands each case a fresh output folder. A case first sets its
// fault or stall on the server, then starts the program, then reads what is left. The last case
// runs the install script instead and opens its result through VeDatabase in this process.
const QString kBin = QStringLiteral(VELMORA_OUTPUT_DIR);

// A status below zero means there is no exit code: -1 when the program did not start or did not
// finish in time, -2 when it crashed. Neither can be taken for the 0, 1 or 2 that the cases
// expect.
struct Result
{
    int status = -1;
    QString output;
};

// Gives the first column of the first row as a number. A file that won't open, a missing table and
// a result without rows all give -1, so a count of 0 is told apart from a query that failed.
int scalar(const QString &dbPath, const QString &sql)
{
    int value = -1;
    {
        // The inner block ends the lives of the connection object and the query before
        // removeDatabase() runs. Qt warns that the connection is still in use if either outlives
        // that call.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

// Paths are relative to the root and sorted, so results don't depend on the order of the file
// system. A folder that does not exist gives an empty list, which lets the failure cases use it as
// "nothing was written".
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestDataBuilding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buildsTheEdition();
    void failures_data();
    void failures();
    void secondCopyBuildsNothing();
    void noBookNeedsKrecords();
    void installedTemplateOpensForTheDemoUser();

private:
    Result build(const QStringList &arguments, int timeoutMs = 60000);
    QStringList args() const;

    // Lives through all cases, because its address is written into the program's server list just
    // once.
    std::unique_ptr<VeSyncServer> m_server;
    QString m_program;
    QString m_out;
};

void TestDataBuilding::initTestCase()
{
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    const QString folder = VeTestWorld::instance()->newFolder(QStringLiteral("program"));
    // m_program is the copied executable; the files that follow are put beside it.
    m_program = VeTestWorld::copyProgram(kBin + QStringLiteral("/velmora"), folder,
                                         QStringLiteral("velmora"));
    for (const char *file : {"createdb.sql", "settings.txt", "servers.txt"})
        QVERIFY(QFile::copy(kBin + QLatin1Char('/') + QLatin1String(file),
                            folder + QLatin1Char('/') + QLatin1String(file)));
    // A link, because QFile::copy() copies single files and not a folder tree.
    QVERIFY(QFile::link(kBin + QStringLiteral("/skin"), folder + QStringLiteral("/skin")));
    QFile list(folder + QStringLiteral("/servers_local.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("[General]\nlocal=" + m_server->baseUrl().toUtf8() + "\n");
}

// Without this a 500 set by one row of failures() would still hit the next row, and checks on the
// whole request log would see requests of earlier cases.
void TestDataBuilding::init()
{
    m_server->clearFaults();
    m_server->clearRequests();
    m_out = VeTestWorld::instance()->newFolder(QStringLiteral("out"));
}

// The order counts, since cases replace single entries by index: 0 the client id, 1 the app key, 2
// the server address, 3 the output folder. The 12 comes back in request paths such as
// sync/baseData/appId/12.
QStringList TestDataBuilding::args() const
{
    return {QStringLiteral("12"), QStringLiteral("velmora"), m_server->baseUrl(), m_out};
}

// waitForFinished() blocks without running this thread's event loop, so the server has to answer
// the child without help from that loop.
Result TestDataBuilding::build(const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(m_program, arguments);
    Result r;
    // After a timeout the child is killed and waited for again, so that it has ended before the
    // QProcess object goes. The result then keeps status -1 and no output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit, hence the separate value for a crash.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// The counts belong together: of the 9 books 8 have on_server 0 and 1 has on_server 1, and 8 books
// have krecords. The same 8 comes back in the krecord MD5 files and in the progress lines for
// single books.
void TestDataBuilding::buildsTheEdition()
{
    const Result r = build(args());
    QCOMPARE(r.status, 0);
    const QString root = m_out + QStringLiteral("/velmora");
    const QString db = root + QStringLiteral("/ve_local.vdb");
    QCOMPARE(scalar(db, "SELECT count(*) FROM books"), 9);
    QCOMPARE(scalar(db, "SELECT count(DISTINCT bkid) FROM krecords"), 8);
    QCOMPARE(scalar(db, "SELECT count(*) FROM books WHERE on_server = 0"), 8);
    QCOMPARE(scalar(db, "SELECT count(*) FROM books WHERE on_server = 1"), 1);
    QCOMPARE(scalar(db, "SELECT count(*) FROM velmora WHERE ve_id = 12"), 1);
    QVERIFY(scalar(db, "SELECT count(*) FROM kbases") > 0);
    QVERIFY(scalar(db, "SELECT count(*) FROM authors") > 0);
    QCOMPARE(scalar(db, "SELECT count(*) FROM bookapps"), 9);
    QVERIFY(scalar(db, "SELECT count(*) FROM bookapp_books") > 0);
    QVERIFY(scalar(db, "SELECT count(*) FROM bookapp_folders_bookapps") > 0);

    const QStringList books = filesBelow(root + QStringLiteral("/books"));
    QVERIFY(!books.isEmpty());
    for (const QString &f : books)
        QVERIFY2(QRegularExpression("^[0-9a-f]{24}/[0-9a-f]{24}_[0-9]+\\.jpg$").match(f).hasMatch(),
                 qPrintable(f));
    const QStringList apps = filesBelow(root + QStringLiteral("/apps"));
    QCOMPARE(apps.size(), 9);
    for (const QString &f : apps)
        QVERIFY2(f.startsWith(QLatin1String("artwork_book_")), qPrintable(f));
    const QStringList md5 = filesBelow(root + QStringLiteral("/md5"));
    for (const char *name : {"velmora_book_list.md5", "velmora_update_book_list.md5",
                             "velmora_apps.md5", "velmora_img_apps.md5"})
        QVERIFY2(md5.contains(QLatin1String(name)), name);
    // The brackets are escaped because the file name holds them literally, as in "_(0-0).md5".
    QCOMPARE(
        md5.filter(QRegularExpression("^velmora_krecord_[0-9a-f]{24}_\\(0-0\\)\\.md5$")).size(), 8);

    // Requests to the server carry the data-building mark, file downloads not.
    const QList<VeSyncRequest> log = m_server->requests();
    QVERIFY(!log.isEmpty());
    for (const VeSyncRequest &req : log) {
        // The two flags must differ: a request for an .md5 or .zip file has to be unmarked, and
        // one such as sync/baseData/appId/12 has to be marked.
        const bool file =
            req.path.endsWith(QLatin1String(".md5")) || req.path.endsWith(QLatin1String(".zip"));
        QVERIFY2(req.initMode != file, req.target.constData());
    }

    const QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Comparing the whole list also checks the order and that no percentage is printed twice.
    QCOMPARE(lines.filter(QRegularExpression("^build: ")),
             (QStringList{"build: 10%", "build: 20%", "build: 40%", "build: 100%"}));
    QVERIFY(lines.filter(QRegularExpression("^  book [0-9a-f]{24}: 100%$")).size() == 8);
}

// Status 1 stands for a build that ran with a failed step and still left its database, status 2
// for one that did not begin. A fault text that failures() does not know by name is taken as a
// server path.
void TestDataBuilding::failures_data()
{
    QTest::addColumn<QString>("fault"); // the path answering 500, or an argument case
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("built");
    QTest::newRow("base data fails") << "sync/baseData/appId/12" << 1 << true;
    QTest::newRow("a book beyond its retries") << "first book" << 1 << true;
    QTest::newRow("unknown server") << "server" << 2 << false;
    QTest::newRow("client id not a number") << "client" << 2 << false;
    QTest::newRow("unsafe app key") << "key" << 2 << false;
}

void TestDataBuilding::failures()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(bool, built);
    QStringList a = args();
    QString failingBook;
    if (fault == "server") {
        a[2] = QStringLiteral("http://127.0.0.1:1/");
    } else if (fault == "client") {
        // Starts with digits on purpose: a parser that stops at the first letter would read 12 and
        // go on.
        a[0] = QStringLiteral("12x");
    } else if (fault == "key") {
        // Joined to the output folder, this key would lead out of it.
        a[1] = QStringLiteral("../velmora");
    } else if (fault == "first book") {
        failingBook = m_server->edition().bookIds().first();
        const QString folder = VeSyncEdition::bookFolder(failingBook);
        m_server->setStatusFault(folder + QStringLiteral("krecord_%1.md5").arg(failingBook), 500);
    } else {
        m_server->setStatusFault(fault, 500);
    }
    const Result r = build(a);
    QCOMPARE(r.status, status);
    const QString db = m_out + QStringLiteral("/velmora/ve_local.vdb");
    // A refused start must leave no file and must not have asked the server for anything.
    if (!built) {
        QVERIFY(filesBelow(m_out).isEmpty());
        QVERIFY(m_server->requests().isEmpty());
        return;
    }
    QCOMPARE(scalar(db, "SELECT count(*) FROM books"), 9);
    QCOMPARE(scalar(db, "SELECT count(*) FROM bookapps"), 9);
    const int withKrecords = scalar(db, "SELECT count(DISTINCT bkid) FROM krecords");
    // The failed base data request costs no book its krecords, so 8 remain; a failing book loses
    // only its own, which leaves 7.
    QCOMPARE(withKrecords, failingBook.isEmpty() ? 8 : 7);
    // The progress reaches 100% despite the failed step, so only the exit status tells the two
    // apart.
    QVERIFY(r.output.contains(QLatin1String("build: 100%")));
}

void TestDataBuilding::secondCopyBuildsNothing()
{
    // The first copy waits on its first request.
    m_server->setStallBody(QStringLiteral("sync/baseData/appId/12"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    first.setProcessEnvironment(env);
    first.start(m_program, args());
    // Starting the second copy before this request has arrived would leave it open which of the
    // two came first.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 15000);
    const QString other = VeTestWorld::instance()->newFolder(QStringLiteral("other"));
    QStringList a = args();
    // With an output folder of its own, the second copy is refused because another one runs, not
    // because their files would collide.
    a[3] = other;
    const Result r = build(a);
    QCOMPARE(r.status, 2);
    QVERIFY(filesBelow(other).isEmpty());
    // Killed before the stall is released, so the first copy can't go on building once its reply
    // comes.
    first.kill();
    first.waitForFinished();
    m_server->releaseStalls();
}

void TestDataBuilding::noBookNeedsKrecords()
{
    // A catalogue without books: nothing for the krecord step.
    QByteArray empty;
    {
        const QString path = VeTestWorld::instance()->tempDir() + QStringLiteral("/empty.zip");
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An archive without entries: the end record alone.
        file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        file.close();
        // Closing first writes out the buffered bytes; the 4 + 18 = 22 bytes are then read back.
        QVERIFY(file.open(QIODevice::ReadOnly));
        empty = file.readAll();
    }
    // Both lists lose their MD5 file and get the empty archive, because either of them could still
    // bring in books.
    for (const char *list : {"book_list_12", "update_book_list_12"}) {
        m_server->setStatusFault(QStringLiteral("download/sync/%1.md5").arg(QLatin1String(list)),
                                 404);
        m_server->setReplyOverride(QStringLiteral("download/sync/%1.zip").arg(QLatin1String(list)),
                                   200, "application/zip", empty);
    }
    const Result r = build(args());
    QCOMPARE(r.status, 0);
    const QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The same four lines as in a full build: the krecord step goes from 40% to 100% with nothing
    // to do, and the status is 0.
    QCOMPARE(lines.filter(QRegularExpression("^build: ")),
             (QStringList{"build: 10%", "build: 20%", "build: 40%", "build: 100%"}));
    QVERIFY(lines.filter(QRegularExpression("^  book ")).isEmpty());
}

void TestDataBuilding::installedTemplateOpensForTheDemoUser()
{
    // The build and install step of make run, into the copied program folder.
    const QString bin = QFileInfo(m_program).absolutePath();
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral(VELMORA_SOURCE_DIR_TESTS "/scripts/build-edition"),
                 {bin, QStringLiteral("local"), m_server->baseUrl(),
                  QStringLiteral(VELMORA_SOURCE_DIR_TESTS "/resources/editions/sample"),
                  m_out + QStringLiteral("/build")});
    // Also false when the script could not be started at all.
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);
    QVERIFY(QFile::exists(bin + QStringLiteral("/ve_local.vdb")));

    // The normal program's way in: the demo user's file from the template.
    AppPref *pref = AppPref::instance();
    pref->setFolderOverride(bin, bin);
    pref->setAppKey(QStringLiteral("velmora"));
    pref->setClientId(12);
    pref->setServerName(QStringLiteral("local"));
    // Asked of the server because the id is part of the MD5 file name checked at the end.
    const QString uid = m_server->userIdByEmail(QStringLiteral("demo@velmora.test"));
    QVERIFY(!uid.isEmpty());
    pref->setUserId(uid);
    VeDatabase *db = VeDatabase::instance();
    // Questions get a No and warnings are dropped, so neither can hold up the run.
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
    db->setWarningHandler([](const QString &, const QString &) {});
    QVERIFY(db->open());
    QSqlQuery query(VeDatabase::database());
    // The same 9 and 8 as in buildsTheEdition(), now read from the user's database.
    QVERIFY(query.exec("SELECT count(*), (SELECT count(DISTINCT bkid) FROM krecords) FROM books"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 9);
    QCOMPARE(query.value(1).toInt(), 8);
    // The shipped MD5 set went into the user's names.
    QVERIFY(QFile::exists(pref->md5DirForWrite() +
                          QStringLiteral("/velmora_%1_book_list.md5").arg(uid)));
    db->close();
}

VE_TEST_MAIN(TestDataBuilding)
#include "tst_databuilding.moc"
