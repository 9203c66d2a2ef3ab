// The sync job frame: its request header, error codes, cancelling, MD5
// copies, reading replies as JSON or zip archives, routing archive entries,
// refusing hostile archives and choosing the download address.

#include "syncfixture.h"
#include "vedatasync.h"
#include "vescriptedhttpserver.h"
#include "vesession.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include "zipfixture.h"

#include <memory>

namespace {

using ZipFixture::Entry;
using ZipFixture::makeZip;

// Hidden and system entries are included so that dot files and dangling links show up too. Paths
// are relative and sorted, because the iterator promises no order and the lists are compared as a
// whole.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A job of the frame's usual shape: the MD5 file, then the archive only when
// it changed, applied before the MD5 copy is kept.
class Md5Job : public VeDataSync
{
public:
    explicit Md5Job(const QString &base) : VeDataSync(SYNC_BOOKS), m_base(base)
    {
        // The queued connection lets the code that emitted the signal return before the next step
        // starts a new request on the same session.
        connect(this, &VeDataSyncBase::syncDataReceived, this, [this] { doSync(); },
                Qt::QueuedConnection);
    }
    void restart() override
    {
        // The frame's restart clears the error and the cancelled state. The job's own step has to
        // go back as well, or the next doSync() would read a reply that was never asked for.
        VeDataSync::restart();
        m_step = 0;
    }
    // Each call takes one step, and the arrival of a reply leads to the next call. A changed list
    // passes through steps 0, 1 and 2 with two requests; an unchanged one stops in step 1 after a
    // single request.
    void doSync() override
    {
        switch (m_step) {
        case 0:
            // The step moves on before the request goes out, so whatever the reply triggers
            // already finds the new step.
            m_step = 1;
            emit getUrl(url(m_base + QStringLiteral(".md5")), session());
            break;
        case 1:
            if (session()->sessionData() == getMd5FromFile(md5Name())) {
                m_step = 0;
                emit syncFinished(type());
                break;
            }
            // Has to be set before the archive is read, because getJsonData() checks the
            // downloaded file against it.
            setMd5(session()->sessionData());
            m_step = 2;
            emit getUrl(url(m_base + QStringLiteral(".zip")), session());
            break;
        default: {
            // Going back to 0 before reading means that success and failure alike leave the job
            // ready for a new start.
            m_step = 0;
            rows.clear();
            if (!getJsonData(rows, session())) {
                doParseError();
                break;
            }
            // Saved only after the archive was read. After a failure the old copy stays, so the
            // next run sees a difference and fetches again.
            saveMd5ToFile(md5Name(), md5());
            emit syncFinished(type());
        }
        }
    }
    // Takes the part after the last slash: download/sync/book_list_12 gives book_list_12.md5.
    QString md5Name() const { return m_base.section(QLatin1Char('/'), -1) + QStringLiteral(".md5"); }
    QVariantList rows;

private:
    QString m_base;
    int m_step = 0;
};

// A job that only reads what its session brought.
class ReplyJob : public VeDataSync
{
public:
    ReplyJob() : VeDataSync(SYNC_APPS) {}
};

} // namespace

// Tests of the frame by itself, without the controller. Two small jobs stand in for real ones:
// Md5Job goes through the whole exchange with the sync server, while ReplyJob only receives a
// reply that fetch() has the scripted server send. Archive tests then call getJsonData() or
// unzipFile() and compare the returned data with the files found in the folders that init()
// emptied.
class TestVeDataSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestHeader();
    void errorCodes_data();
    void errorCodes();
    void cancelledJobDropsRequestsAndReplies();
    void md5CopyNames_data();
    void md5CopyNames();
    void md5Road();
    void contentTypes_data();
    void contentTypes();
    void emptyArchive();
    void badSecondEntry();
    void routing_data();
    void routing();
    void hostileArchives_data();
    void hostileArchives();
    void archiveWithWrongMd5();
    void unwritableEntryIsSkipped();
    void downloadAddress_data();
    void downloadAddress();

private:
    // Fetches a reply of that type and body through a job's own session.
    bool fetch(ReplyJob &job, const QByteArray &contentType, const QByteArray &body);

    std::unique_ptr<VeSyncServer> m_server;
    VeScriptedHttpServer m_scripted;
    // Both folders are asked for again in init(), so that each test uses the paths now in force.
    QString m_books;
    QString m_apps;
    // This id becomes part of the stored MD5 names, and md5CopyNames_data() spells it out again.
    // Change both together.
    const QString m_user = QStringLiteral("5a0000000000000000000001");
};

void TestVeDataSync::initTestCase()
{
    // The preferences and folders set below belong to this test world, so it has to exist first.
    SyncFixture::setUpWorld();
    m_server.reset(new VeSyncServer);
    QVERIFY(m_server->start());
    QVERIFY(m_scripted.listen());
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    AppPref::instance()->setUserId(m_user);
    VeDataSyncBase::setArguments({QStringLiteral("velmora")});
}

void TestVeDataSync::init()
{
    m_books = AppPref::instance()->bookDirForWrite();
    m_apps = AppPref::instance()->appImgDirForWrite();
    // Several tests demand an exact list of files or an empty folder, which leftovers from an
    // earlier archive would spoil.
    QDir(m_books).removeRecursively();
    QDir(m_apps).removeRecursively();
    QDir(AppPref::instance()->md5DirForWrite()).removeRecursively();
}

void TestVeDataSync::cleanup()
{
    // md5CopyNames() may leave the data-building mode on, which changes the names of the stored
    // copies.
    AppPref::instance()->setSyncMode(true);
}

// Returns true only if the job reported a received reply within five seconds. What was received
// stays in the job's session, so the same job has to be used for reading it.
bool TestVeDataSync::fetch(ReplyJob &job, const QByteArray &contentType, const QByteArray &body)
{
    // Type and body are captured by value, because the handler outlives this call inside
    // m_scripted.
    m_scripted.setHandler([contentType, body](const VeScriptedRequest &) {
        VeScriptedReply reply;
        reply.headers.append({QByteArray("Content-Type"), contentType});
        reply.body = body;
        return reply;
    });
    QSignalSpy received(&job, &VeDataSyncBase::syncDataReceived);
    // A complete address sends the request to the scripted server, although the preferences name
    // the sync server's domain.
    emit job.getUrl(m_scripted.baseUrl() + QStringLiteral("reply"), job.session());
    return received.wait(5000);
}

void TestVeDataSync::requestHeader()
{
    ReplyJob job;
    QCOMPARE(job.postDataHearder(), QByteArray("appId=12&appPlatform=mac&appVersion=2.0"));
    QCOMPARE(job.clientId(), 12);
}

// The event is a word and a code. Statuses 200 and 404 both count as received, 302 and code 0 give
// -98, a network failure of -1 gives -100, and a reply that can't be parsed gives -99.
void TestVeDataSync::errorCodes_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("failed");
    QTest::newRow("200") << "succeed 200" << 0 << false;
    QTest::newRow("404") << "succeed 404" << 0 << false;
    QTest::newRow("302") << "succeed 302" << -98 << true;
    QTest::newRow("code 0") << "failed 0" << -98 << true;
    QTest::newRow("network") << "failed -1" << -100 << true;
    QTest::newRow("parse") << "parse" << -99 << true;
}

void TestVeDataSync::errorCodes()
{
    QFETCH(QString, event);
    QFETCH(int, error);
    QFETCH(bool, failed);
    ReplyJob job;
    QSignalSpy received(&job, &VeDataSyncBase::syncDataReceived);
    QSignalSpy failures(&job, &VeDataSyncBase::syncFailed);
    // Everything after the first space is the code, so "failed -1" gives -1. "parse" has no second
    // part and gives 0, which its branch does not use.
    const int code = event.section(QLatin1Char(' '), 1).toInt();
    if (event.startsWith(QLatin1String("succeed")))
        job.onGetDataSucceed(code, job.session());
    else if (event.startsWith(QLatin1String("failed")))
        job.onGetDataFailed(code, job.session());
    else
        job.doParseError();
    QCOMPARE(job.error(), error);
    QCOMPARE(failures.count(), failed ? 1 : 0);
    // Each event raises exactly one of the two signals, never both and never none.
    QCOMPARE(received.count(), failed ? 0 : 1);
    if (failed)
        QCOMPARE(failures.first().at(0).toInt(), int(VeDataSyncBase::SYNC_APPS));
    // The error stays until the restart, so a job used again without one would still show its old
    // code.
    job.restart();
    QCOMPARE(job.error(), 0);
}

void TestVeDataSync::cancelledJobDropsRequestsAndReplies()
{
    m_server->clearRequests();
    ReplyJob job;
    QSignalSpy received(&job, &VeDataSyncBase::syncDataReceived);
    SyncFixture::LogCapture::clear();
    SyncFixture::LogCapture::install();
    emit job.getUrl(QStringLiteral("download/sync/book_list_12.md5"), job.session());
    emit job.postUrl(QStringLiteral("sync/dynamicData"), "a=1", job.session());
    // The cancel comes before the event loop runs again. Both requests then have to be dropped
    // with a log line each, and nothing may reach the server.
    job.cancelSync();
    QCoreApplication::processEvents();
    // Replies that come late are handed in directly. On a job that was not cancelled the first
    // would be passed on and the second would set -100.
    job.onGetDataSucceed(200, job.session());
    job.onGetDataFailed(-1, job.session());
    // Puts back Qt's default message handler, so later output is no longer captured.
    qInstallMessageHandler(nullptr);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("onGetUrl error")));
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("onPostUrl error")));
    QCOMPARE(job.session()->status(), int(VeSession::Idle));
    QCOMPARE(received.count(), 0);
    QCOMPARE(job.error(), 0);
    QVERIFY(m_server->requests().isEmpty());

    // A running request is cut off without a word.
    job.restart();
    m_server->setStallBody(QStringLiteral("download/sync/book_list_12.md5"));
    emit job.getUrl(QStringLiteral("download/sync/book_list_12.md5"), job.session());
    // The request has to be under way before the cancel, or this would repeat the case above.
    QTRY_COMPARE(m_server->requests().size(), 1);
    QSignalSpy failures(&job, &VeDataSyncBase::syncFailed);
    job.cancelSync();
    // Let go only after the cancel, so that the rest of the reply, if any still comes, meets a
    // cancelled job.
    m_server->releaseStalls();
    m_server->clearFaults();
    QCoreApplication::processEvents();
    QCOMPARE(received.count() + failures.count(), 0);
    QCOMPARE(job.session()->status(), int(VeSession::Idle));
}

void TestVeDataSync::md5CopyNames_data()
{
    QTest::addColumn<bool>("building");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("normal") << false << "velmora_5a0000000000000000000001_book_list.md5" << true;
    QTest::newRow("data building") << true << "velmora_book_list.md5" << false;
}

void TestVeDataSync::md5CopyNames()
{
    QFETCH(bool, building);
    QFETCH(QString, file);
    QFETCH(bool, readBack);
    // The data-building mode is simply sync mode switched off.
    AppPref::instance()->setSyncMode(!building);
    ReplyJob job;
    QVERIFY(job.saveMd5ToFile(QStringLiteral("book_list.md5"), "0123"));
    QCOMPARE(readFile(job.md5DirForWrite() + QLatin1Char('/') + file), QByteArray("0123"));
    // In data-building mode the copy is stored without the user in its name, and reading does not
    // find it there, so the result is empty although the save succeeded.
    QCOMPARE(job.getMd5FromFile(QStringLiteral("book_list.md5")),
             readBack ? QByteArray("0123") : QByteArray());
    // A name that leads out of the folder is refused and not cleaned up.
    QVERIFY(!job.saveMd5ToFile(QStringLiteral("../book_list.md5"), "0123"));
}

void TestVeDataSync::md5Road()
{
    m_server->clearRequests();
    Md5Job job(QStringLiteral("download/sync/book_list_12"));
    QSignalSpy finished(&job, &VeDataSyncBase::syncFinished);
    QSignalSpy failed(&job, &VeDataSyncBase::syncFailed);
    job.doSync();
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 0);
    // One element for each document in the archive: the single entry is itself a list, so its rows
    // lie one level deeper.
    QCOMPARE(job.rows.size(), 1);
    QVERIFY(job.rows.first().toList().size() > 0);
    QCOMPARE(job.getMd5FromFile(job.md5Name()).size(), 32);
    // One request for the MD5 and one for the archive.
    QCOMPARE(m_server->requests().size(), 2);

    // Unchanged on the server: one small request, no archive.
    m_server->clearRequests();
    // No restart is needed, because the job went back to step 0 when it finished. The copy saved
    // by the first round now equals the server's MD5.
    job.doSync();
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(m_server->requests().first().path.endsWith(QLatin1String(".md5")));
}

void TestVeDataSync::contentTypes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("first");
    // The same archive goes out under two types, with and without a parameter after the type. The
    // two text/html rows differ only in the body, so the body has to decide whether that reply is
    // JSON.
    const QByteArray zip = makeZip({{QStringLiteral("krecord_1.json"), "{\"a\":1}"}});
    QTest::newRow("zip") << QByteArray("application/zip") << zip << true << "1";
    QTest::newRow("force-download")
        << QByteArray("application/force-download; charset=binary") << zip << true << "1";
    QTest::newRow("json page") << QByteArray("text/html") << QByteArray("{\"a\":2}") << true << "2";
    QTest::newRow("html page") << QByteArray("text/html") << QByteArray("<html>zip</html>") << false
                               << "";
}

void TestVeDataSync::contentTypes()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, first);
    ReplyJob job;
    QVERIFY(fetch(job, type, body));
    QVariantList list;
    QCOMPARE(job.getJsonData(list, job.session()), ok);
    // Holds for the failing row too: a page that is no JSON still adds one value, from which "a"
    // reads as empty. Callers must go by the result and not by the size of the list.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().toMap().value(QStringLiteral("a")).toString(), first);
}

void TestVeDataSync::emptyArchive()
{
    // An archive without entries reads as no documents; an empty body is no archive.
    ReplyJob job;
    const QByteArray empty = makeZip({});
    // 22 bytes is the size of a zip's closing record without a comment, the least a valid archive
    // can have.
    QCOMPARE(empty.size(), 22);
    QVERIFY(fetch(job, "application/zip", empty));
    QVariantList list;
    QVERIFY(job.getJsonData(list, job.session()));
    QVERIFY(list.isEmpty());
    ReplyJob other;
    // These two letters begin like an archive, but without the closing record there is nothing to
    // open.
    QVERIFY(fetch(other, "application/zip", "PK"));
    QVERIFY(!other.getJsonData(list, other.session()));
}

void TestVeDataSync::badSecondEntry()
{
    ReplyJob job;
    const QByteArray zip = makeZip({{QStringLiteral("krecord_1.json"), "[1]"},
                                    {QStringLiteral("krecord_2.json"), "[2"},
                                    {QStringLiteral("krecord_3.json"), "[3]"}});
    QVERIFY(fetch(job, "application/zip", zip));
    QVariantList list;
    QVERIFY(!job.getJsonData(list, job.session()));
    // Entries are read in order up to the first bad one. The first stays in the list and the third
    // is never reached, so after a false result the list may be partly filled.
    QCOMPARE(list, QVariantList{QVariant(QVariantList{1})});
}

// Names decide where an entry goes. apps.json is data only at the top level; inside a folder it is
// a file like the others. Pictures go to the apps folder with bookapp_ turned into artwork_book_,
// keeping their subfolder.
void TestVeDataSync::routing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("where"); // "data", or a path below "books/" or "apps/"
    QTest::newRow("apps data") << "apps.json" << "data";
    QTest::newRow("apps in a folder") << "x/apps.json" << "books/x/apps.json";
    QTest::newRow("app picture") << "x/bookapp_3.png" << "apps/x/artwork_book_3.png";
    QTest::newRow("krecords") << "krecord_1.json" << "data";
    QTest::newRow("book list") << "book_list_12.json" << "data";
    QTest::newRow("book file") << "a/b.jpg" << "books/a/b.jpg";
}

void TestVeDataSync::routing()
{
    QFETCH(QString, name);
    QFETCH(QString, where);
    // An older picture is replaced.
    QVERIFY(QDir().mkpath(m_apps + QStringLiteral("/x")));
    QFile old(m_apps + QStringLiteral("/x/artwork_book_3.png"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and longer picture");
    old.close();

    const QByteArray content(9000, 'p'); // more than one piece
    const QString path = VeTestWorld::instance()->writeFile(QStringLiteral("routing.zip"),
                                                            makeZip({{name, content}}));
    ReplyJob job;
    QList<QByteArray> entries;
    QVERIFY(job.unzipFile(path, entries));
    if (where == QLatin1String("data")) {
        QCOMPARE(entries, QList<QByteArray>{content});
        // Only the books folder is checked, because the older picture made above is lying in the
        // other one.
        QVERIFY(filesBelow(m_books).isEmpty());
        return;
    }
    QVERIFY(entries.isEmpty());
    // Cuts off the first word and keeps the slash: "books/x/apps.json" becomes "/x/apps.json"
    // below the books folder.
    const QString file = (where.startsWith(QLatin1String("books/")) ? m_books : m_apps) +
                         where.mid(where.indexOf(QLatin1Char('/')));
    QCOMPARE(readFile(file), content);
}

// Each name points outside the target folder, means different things on different platforms, or is
// no plain file name. "a/../../b" goes down one level and up two, so it ends above its start. The
// name beside the folder matters to a check that compares only how paths begin, and the picture
// has a row because it takes another route.
void TestVeDataSync::hostileArchives_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link");
    QTest::newRow("parent") << "../evil" << false;
    QTest::newRow("absolute") << "/abs" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("drive") << "C:x" << false;
    QTest::newRow("link") << "link" << true;
    QTest::newRow("climbing") << "a/../../b" << false;
    QTest::newRow("beside the folder") << "../books-old/x" << false;
    QTest::newRow("picture climbing") << "../bookapp_1.png" << false;
    QTest::newRow("control character") << "a\x01b.txt" << false;
}

void TestVeDataSync::hostileArchives()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    const QString root = AppPref::instance()->dataDir();
    // Listed for the whole data folder and before the download, so a file beside the books folder
    // or a leftover of the download would show up as well.
    const QStringList before = filesBelow(root);
    // Two harmless entries come before the bad one. Neither the file nor the data may come
    // through, so one bad name refuses the whole archive and not just its own entry.
    const QByteArray zip = makeZip({{QStringLiteral("fine.txt"), "fine"},
                                    {QStringLiteral("krecord_1.json"), "[1]"},
                                    {name, "/etc/passwd", link}});
    ReplyJob job;
    QVERIFY(fetch(job, "application/zip", zip));
    QVariantList list;
    QVERIFY(!job.getJsonData(list, job.session()));
    QVERIFY(list.isEmpty());
    job.doParseError();
    QCOMPARE(job.error(), -99);
    QCOMPARE(filesBelow(root), before);
}

void TestVeDataSync::archiveWithWrongMd5()
{
    const QByteArray zip = makeZip({{QStringLiteral("a/b.txt"), "b"}});
    const QByteArray right = QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex();

    ReplyJob job;
    QVERIFY(fetch(job, "application/zip", zip));
    // The right length with the wrong value, so only the comparison with the archive can refuse
    // it.
    job.setMd5(QByteArray(32, '0'));
    QVariantList list;
    QVERIFY(!job.getJsonData(list, job.session()));
    // The downloaded file is removed when it does not match.
    QVERIFY(!QFile::exists(job.session()->dataFileName()));
    QVERIFY(filesBelow(m_books).isEmpty());
    job.doParseError();
    // After a mismatch doParseError() gives -100, the code of a network failure, and not the usual
    // -99: the archive counts as badly transferred and not as unreadable.
    QCOMPARE(job.error(), -100);

    // Clears the error before the same job is used for a second download.
    job.restart();
    QVERIFY(fetch(job, "application/zip", zip));
    // Upper case and a trailing line break still match, so the comparison ignores both.
    job.setMd5(right.toUpper() + "\n");
    QVERIFY(job.getJsonData(list, job.session()));
    QCOMPARE(filesBelow(m_books), QStringList{QStringLiteral("a/b.txt")});
}

void TestVeDataSync::unwritableEntryIsSkipped()
{
    QVERIFY(QDir().mkpath(m_books));
    // writeFile() takes a path relative to the test world's root, so the books folder is converted
    // first. The plain file "blocked" then keeps a folder of that name from being made.
    VeTestWorld::instance()->writeFile(QDir(VeTestWorld::instance()->root()).relativeFilePath(m_books) +
                                           QStringLiteral("/blocked"),
                                       "a file where a folder should be");
    const QString path = VeTestWorld::instance()->writeFile(
        QStringLiteral("unwritable.zip"),
        makeZip({{QStringLiteral("blocked/x.txt"), "x"}, {QStringLiteral("fine.txt"), "fine"}}));
    ReplyJob job;
    QList<QByteArray> entries;
    // An entry that can't be written does not make the call fail, and the entries after it are
    // still unpacked.
    QVERIFY(job.unzipFile(path, entries));
    QCOMPARE(readFile(m_books + QStringLiteral("/fine.txt")), QByteArray("fine"));
}

// With balancing on, the path is put behind a listed server's address. With balancing off, or with
// no servers listed, it stays relative. Only one server is ever listed, so the expected address
// does not depend on which one is chosen.
void TestVeDataSync::downloadAddress_data()
{
    QTest::addColumn<QString>("servers");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("download/sync/book_list_12.md5");
    QTest::newRow("no balancing") << "[loadbalance]\nvelmora-quenza-loadbalance=false\n"
                                     "static_servers_1=http://s1/\n"
                                  << path;
    QTest::newRow("balancing") << "[loadbalance]\nvelmora-quenza-loadbalance=true\n"
                                  "static_servers_1=http://s1/\n"
                               << "http://s1/" + path;
    QTest::newRow("balancing, no servers") << "[loadbalance]\nvelmora-quenza-loadbalance=true\n"
                                           << path;
}

void TestVeDataSync::downloadAddress()
{
    QFETCH(QString, servers);
    QFETCH(QString, expected);
    AppPref *pref = AppPref::instance();
    QFile file(pref->programDir() + QStringLiteral("/servers.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(servers.toUtf8());
    // Closing writes the text out, which has to happen before the preferences read the file again.
    file.close();
    pref->setFolderOverride(pref->dataDir(), pref->programDir()); // reads the lists again
    ReplyJob job;
    QCOMPARE(job.url(QStringLiteral("download/sync/book_list_12.md5")), expected);
    QFile::remove(file.fileName());
}

VE_TEST_MAIN(TestVeDataSync)
#include "tst_vedatasync.moc"
