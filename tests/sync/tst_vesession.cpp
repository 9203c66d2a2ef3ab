// The HTTP exchange against the stand-in sync server and a scripted server:
// what goes on the wire, form values, resuming, statuses and redirections,
// progress, a busy session and HTTP authentication.

#include "syncfixture.h"
#include "userpassworddialog.h"
#include "veformbody.h"
#include "vekrecords.h"
#include "vescriptedhttpserver.h"
#include "vesession.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Repeats the letters a to w, 23 in all, so a piece stored at the wrong offset shows up unless the
// shift is a multiple of 23. Byte 999 is 'k', since 999 % 23 is 10.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 23);
    return data;
}

// A file that can't be opened reads as empty, so a caller that must tell the two apart has to
// check for existence as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits for the one result of a request; false when none came.
struct Result
{
    // The spies count from here on, so a Result has to be made before the request is sent and, on
    // a reused session, made anew for the next request.
    explicit Result(VeSession *session)
        : succeed(session, &VeSession::getSucceed), failed(session, &VeSession::getFailed)
    {
    }
    // Runs the event loop in steps of 25 ms, at most 400 of them, so about ten seconds. A second
    // signal that arrives in the same step makes it false too.
    bool wait()
    {
        for (int i = 0; i < 400 && succeed.count() + failed.count() == 0; ++i)
            QTest::qWait(25);
        return succeed.count() + failed.count() == 1;
    }
    // Gives -1 while no success has been signalled, which can't be mistaken for an HTTP status.
    int status() const { return succeed.isEmpty() ? -1 : succeed.first().at(0).toInt(); }
    QSignalSpy succeed;
    QSignalSpy failed;
};

} // namespace

// Most tests make their own VeSession and attach a Result, then send and wait, and finally compare
// the signals with what a server logged. The two servers, AppPref and the temporary folder are
// shared by the whole run, and cleanup puts back the settings and faults that tests change. The
// scripted handler is not reset there, so a test that talks to m_scripted installs its own first.
class TestVeSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Has to stay the first test: Qt Test runs the slots in the order of declaration, and the file
    // names it expects hold numbers that count sessions from the start of the process.
    void sessionFilesAreNumbered();
    void wireForm_data();
    void wireForm();
    void formValues_data();
    void formValues();
    void resume_data();
    void resume();
    void statuses_data();
    void statuses();
    void redirectRules_data();
    void redirectRules();
    void progressArithmetic_data();
    void progressArithmetic();
    void progressIsEmittedOnChange();
    void busySessionRefusesAndFinishesTheFirst();
    void authentication();

private:
    VeScriptedReply rangedFile(const VeScriptedRequest &request, const QString &mode) const;

    // Made in initTestCase rather than with the test object, so that SyncFixture::setUpWorld has
    // run before the server is constructed.
    std::unique_ptr<VeSyncServer> m_server;
    VeScriptedHttpServer m_scripted;
    // With 2000 bytes, a download that resumes at byte 999 still has 1001 to fetch, so old and new
    // parts are both long enough to compare.
    QByteArray m_file = pattern(2000);
};

// If a check fails in here, Qt Test skips all the tests, so they may take running servers for
// granted.
void TestVeSession::initTestCase()
{
    SyncFixture::setUpWorld();
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    QVERIFY(m_scripted.listen());
    // Requests with a relative path such as sync/userInfo go to this address; tests for the
    // scripted server pass full addresses instead.
    AppPref::instance()->setServerDomain(m_server->baseUrl());
}

// Runs after each data row as well as after each plain test, and also when one has failed
// half-way.
void TestVeSession::cleanup()
{
    m_server->clearFaults();
    m_server->clearRequests();
    m_scripted.clearRequests();
    // Lets go of a reply still held back by holdAfter if the test ended before its own release.
    m_scripted.release();
    // wireForm changes the sync mode and the speech service address; both would alter the headers
    // that later tests send.
    AppPref::instance()->setSyncMode(true);
    AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()), QString());
}

void TestVeSession::sessionFilesAreNumbered()
{
    // The first two sessions of the process.
    VeSession first;
    VeSession second;
    Result one(&first);
    Result two(&second);
    // The answer itself doesn't matter here, because wait() takes a success or a failure alike and
    // just the file names are compared.
    QVERIFY(first.getData(QStringLiteral("no/such/thing")));
    QVERIFY(second.getData(QStringLiteral("no/such/thing")));
    QVERIFY(one.wait());
    QVERIFY(two.wait());
    const QString temp = AppPref::instance()->appTempDir();
    QCOMPARE(first.dataFileName(), temp + QStringLiteral("/session_1.dat"));
    QCOMPARE(second.dataFileName(), temp + QStringLiteral("/session_2.dat"));
}

void TestVeSession::wireForm_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("building");
    QTest::addColumn<bool>("initMark");
    QTest::addColumn<bool>("speech");
    QTest::addColumn<bool>("redirect");

    QTest::newRow("get") << false << "sync/userInfo" << false << false << false << false;
    // With building on, this request carries the init mark, while the md5, zip and dat downloads
    // below go without it under the same setting.
    QTest::newRow("get building") << false << "sync/userInfo" << true << true << false << false;
    QTest::newRow("md5 building") << false << "download/sync/book_list.md5" << true << false
                                  << false << false;
    QTest::newRow("zip building") << false << "download/sync/book_list.zip" << true << false
                                  << false << false;
    QTest::newRow("dat building") << false << "download/sync/x.dat" << true << false << false
                                  << false;
    QTest::newRow("post") << true << "sync/login" << false << false << false << false;
    QTest::newRow("post building") << true << "sync/login" << true << true << false << false;
    QTest::newRow("speech service") << false << "translate_tts?tl=en&q=a" << false << false << true
                                    << false;
    // The first request has the speech agent, but the one that follows the redirection has to go
    // back to the ordinary agent.
    QTest::newRow("speech redirected") << false << "translate_tts?tl=en&q=a" << false << false
                                       << true << true;
}

void TestVeSession::wireForm()
{
    QFETCH(bool, post);
    QFETCH(QString, path);
    QFETCH(bool, building);
    QFETCH(bool, initMark);
    QFETCH(bool, speech);
    QFETCH(bool, redirect);

    AppPref *pref = AppPref::instance();
    // Building is the opposite of the sync mode, hence the negation.
    pref->setSyncMode(!building);
    // Set for all rows, also those without speech, so that they show the agent depends on the
    // address requested and not on the setting being there.
    pref->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()),
                   m_server->baseUrl() + QStringLiteral("translate_tts"));
    // The server logs and matches paths without the query: translate_tts?tl=en&q=a becomes
    // translate_tts.
    const QString serverPath = path.section(QLatin1Char('?'), 0, 0);
    if (redirect)
        m_server->setRedirect(serverPath, QStringLiteral("sync/captcha/refresh/1"));

    VeSession session;
    session.ignoreRedirection(!redirect);
    Result result(&session);
    // The speech service is recognised by its full address, so those rows can't use a relative
    // path as the others do.
    const QString url = speech ? m_server->baseUrl() + path : path;
    QVERIFY(post ? session.postData(path, "a=1") : session.getData(url));
    QVERIFY(result.wait());

    const QList<VeSyncRequest> log = m_server->requests();
    // A followed redirection appears in the log as a request of its own.
    QCOMPARE(log.size(), redirect ? 2 : 1);
    const VeSyncRequest &sent = log.first();
    QCOMPARE(sent.path, serverPath);
    QCOMPARE(sent.initMode, initMark);
    const QByteArray agent = "ve.velmora/2.0(osx;other)";
    QCOMPARE(sent.header("User-Agent"), speech ? VeSession::speechServiceAgent() : agent);
    for (const VeSyncRequest &r : log) {
        // Looking up the header by name would not reveal a second one, so the raw list is counted,
        // without regard to case. This holds for the redirected request too.
        int agents = 0;
        for (const auto &h : r.headers)
            agents += h.first.compare("user-agent", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QCOMPARE(agents, 1);
    }
    if (redirect)
        QCOMPARE(log.last().header("User-Agent"), agent);
    if (post) {
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // A post asks for the whole reply; the empty value stands for a Range header that wasn't
        // sent.
        QCOMPARE(sent.header("Range"), QByteArray());
    }
}

void TestVeSession::formValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    // A space must become %20, not the plus sign that form encoding also allows; a real plus is
    // escaped in the next row.
    QTest::newRow("space") << " " << QByteArray("k=%20&next=1");
    QTest::newRow("plus") << "+" << QByteArray("k=%2B&next=1");
    // Unescaped, this value would end at "a" and add a second field named next; escaped, it stays
    // one value and the real next=1 follows.
    QTest::newRow("ampersand") << "a&next=2" << QByteArray("k=a%26next%3D2&next=1");
    QTest::newRow("equals") << "=" << QByteArray("k=%3D&next=1");
    // The percent sign is itself escaped to %25, which gives %2541. Sent as it stands, the server
    // would decode it to "A".
    QTest::newRow("percent") << "%41" << QByteArray("k=%2541&next=1");
    QTest::newRow("bracket") << "[x]" << QByteArray("k=%5Bx%5D&next=1");
    QTest::newRow("at") << "a@b.c" << QByteArray("k=a%40b.c&next=1");
    // Characters outside ASCII are escaped byte by byte from their UTF-8 form: two bytes here,
    // three in the next row.
    QTest::newRow("accent") << QString::fromUtf8("é") << QByteArray("k=%C3%A9&next=1");
    QTest::newRow("cjk") << QString::fromUtf8("中") << QByteArray("k=%E4%B8%AD&next=1");
    QTest::newRow("unreserved") << "a-b.c_d~e" << QByteArray("k=a-b.c_d~e&next=1");
}

// Checks the value in three places: the body as built, the bytes on the wire, and the fields the
// server decodes. The first two being equal shows that postData doesn't encode the body again.
void TestVeSession::formValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    const QByteArray body =
        VeFormBody().add(QStringLiteral("k"), value).add(QStringLiteral("next"), 1).toByteArray();
    QCOMPARE(body, bytes);

    VeSession session;
    Result result(&session);
    QVERIFY(session.postData(QStringLiteral("sync/echo"), body));
    QVERIFY(result.wait());
    const VeSyncRequest sent = m_server->requests().value(0);
    QCOMPARE(sent.body, bytes);
    // A value that broke out of its field would raise this count or change the value of next.
    QCOMPARE(sent.fields.size(), 2);
    QCOMPARE(sent.field(QStringLiteral("k")), value);
    QCOMPARE(sent.field(QStringLiteral("next")), QStringLiteral("1"));
}

// Plays a file server whose handling of Range depends on the mode. A request without Range gets
// the whole file in each mode, which is what makes the second try of "elsewhere" succeed; "honour"
// has no branch of its own and takes the normal way through.
VeScriptedReply TestVeSession::rangedFile(const VeScriptedRequest &request,
                                          const QString &mode) const
{
    VeScriptedReply reply;
    const QByteArray range = request.header("Range");
    // For "bytes=999-" the dash is at index 9, so three characters from index 6 are read and from
    // is 999. The value -1 means that no range was asked for.
    qint64 from = range.startsWith("bytes=") ? range.mid(6, range.indexOf('-') - 6).toLongLong() : -1;
    if (mode == QLatin1String("416") && from >= 0) {
        reply.status = 416;
        return reply;
    }
    // Answers with a 206 that starts at byte 0 although a later byte was asked for, and says so in
    // Content-Range.
    if (mode == QLatin1String("elsewhere") && from >= 0)
        from = 0;
    if (mode == QLatin1String("ignore") || from < 0) {
        reply.body = m_file;
    } else {
        reply.status = 206;
        reply.body = m_file.mid(int(from));
        // The end of the range is inclusive: from byte 999 the header reads "bytes 999-1999/2000"
        // for a body of 1001 bytes.
        reply.headers.append({"Content-Range", QByteArray("bytes ") + QByteArray::number(from) + '-' +
                                                   QByteArray::number(m_file.size() - 1) + '/' +
                                                   QByteArray::number(m_file.size())});
    }
    // The headers still describe the full body, but the connection ends after 100 bytes of it.
    if (mode == QLatin1String("drop"))
        reply.dropAfter = 100;
    return reply;
}

void TestVeSession::resume_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("onDisk");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<QByteArray>("content");

    // The old file is 1000 bytes of 'x', a letter pattern() never produces, so leftovers are easy
    // to tell. The request starts at byte 999, one before the end, so the last old byte is fetched
    // again: 999 old bytes plus 1001 new ones make 2000.
    const QByteArray x999(999, 'x');
    QTest::newRow("continues") << "honour" << true << 1000 << false << QByteArray("bytes=999-")
                               << true << true << x999 + m_file.mid(999);
    QTest::newRow("restart") << "honour" << true << 1000 << true << QByteArray() << true << true
                             << m_file;
    // A 200 holds the whole file, so it has to replace the old bytes rather than be appended to
    // them.
    QTest::newRow("200 to a range") << "ignore" << true << 1000 << false
                                    << QByteArray("bytes=999-") << true << true << m_file;
    // Bytes from another position can't be joined to the old ones. The file stays but is emptied,
    // so that the next try begins at zero.
    QTest::newRow("206 elsewhere") << "elsewhere" << true << 1000 << false
                                   << QByteArray("bytes=999-") << false << true << QByteArray();
    // A file with a name of the caller's keeps the 100 bytes that arrived, whereas the session's
    // default file in the next row is removed.
    QTest::newRow("dropped named") << "drop" << true << 0 << true << QByteArray() << false << true
                                   << m_file.left(100);
    QTest::newRow("dropped default") << "drop" << false << 0 << true << QByteArray() << false
                                     << false << QByteArray();
    // After a 416 the old file is of no use for another resume, so it is expected to be gone.
    QTest::newRow("416") << "416" << true << 1000 << false << QByteArray("bytes=999-") << false
                         << false << QByteArray();
}

void TestVeSession::resume()
{
    QFETCH(QString, mode);
    QFETCH(bool, named);
    QFETCH(int, onDisk);
    QFETCH(bool, restart);
    QFETCH(QByteArray, range);
    QFETCH(bool, succeeds);
    QFETCH(bool, fileKept);
    QFETCH(QByteArray, content);

    m_scripted.setHandler([this, mode](const VeScriptedRequest &r) { return rangedFile(r, mode); });
    // The row's tag goes into the name, so each row has a file of its own: "206 elsewhere" gives
    // resume_206_elsewhere.zip.
    const QString name = QStringLiteral("resume_%1.zip").arg(QTest::currentDataTag()).replace(' ', '_');
    const QString path = AppPref::instance()->appTempDir() + QLatin1Char('/') + name;
    // A leftover file would make the session ask for a range that the row doesn't expect.
    QFile::remove(path);
    if (onDisk > 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(onDisk, 'x'));
    }

    VeSession session;
    Result result(&session);
    const QString url = m_scripted.baseUrl() + QStringLiteral("file.zip");
    // Without a name the session writes to its own numbered file, so the one prepared above plays
    // no part.
    QVERIFY(named ? session.getData(url, name, restart) : session.getData(url));
    QVERIFY(result.wait());
    QCOMPARE(m_scripted.requests().value(0).header("Range"), range);
    QCOMPARE(result.succeed.count(), succeeds ? 1 : 0);
    QCOMPARE(QFile::exists(session.dataFileName()), fileKept);
    // The content is compared just for kept files, because readFile gives an empty array for a
    // missing file as well.
    if (fileKept)
        QCOMPARE(readFile(session.dataFileName()), content);

    if (mode == QLatin1String("elsewhere")) {
        // The next try starts from the first byte.
        Result again(&session);
        QVERIFY(session.getData(url, name, false));
        // This needs the new Result: the earlier one already holds the failure, so its wait()
        // would return at once.
        QVERIFY(again.wait());
        // Restart is false here, yet no range is asked for, since the failed try left an empty
        // file.
        QCOMPARE(m_scripted.requests().value(1).header("Range"), QByteArray());
        QCOMPARE(again.status(), 200);
        QCOMPARE(readFile(session.dataFileName()), m_file);
    }
}

void TestVeSession::statuses_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<int>("status"); // -1: getFailed
    QTest::addColumn<int>("requests");

    QTest::newRow("200") << "" << false << 200 << 1;
    QTest::newRow("206") << "scripted 206" << false << 206 << 1;
    // A 404 counts as an answer and comes through getSucceed with its status, but the 500 in the
    // next row is a failure.
    QTest::newRow("404") << "404" << false << 404 << 1;
    QTest::newRow("500") << "500" << false << -1 << 1;
    QTest::newRow("dropped") << "drop" << false << -1 << 1;
    QTest::newRow("stalled") << "stall" << false << -1 << 1;
    QTest::newRow("302 ignored") << "302" << false << 302 << 1;
    QTest::newRow("302 followed") << "302" << true << 200 << 2;
    // Six requests are the first one and five redirections followed; after that the session gives
    // up.
    QTest::newRow("redirect loop") << "loop" << true << -1 << 6;
    QTest::newRow("301") << "scripted 301" << true << 200 << 2;
    QTest::newRow("307") << "scripted 307" << true << 200 << 2;
    // The one request shows that the ftp address is refused before anything is sent to it.
    QTest::newRow("other scheme") << "scripted ftp" << true << -1 << 1;
}

void TestVeSession::statuses()
{
    QFETCH(QString, fault);
    QFETCH(bool, follow);
    QFETCH(int, status);
    QFETCH(int, requests);

    const QString path = QStringLiteral("sync/captcha/refresh/1");
    QString url = path;
    const bool scripted = fault.startsWith(QLatin1String("scripted"));
    if (scripted) {
        // The word after "scripted" selects the reply: a status number, or "ftp" for a redirection
        // to another scheme.
        const QString kind = fault.section(QLatin1Char(' '), 1);
        m_scripted.setHandler([this, kind](const VeScriptedRequest &r) {
            VeScriptedReply reply;
            // Redirections end here, and the body "landed" proves later that the target was really
            // fetched.
            if (r.target == "/target") {
                reply.body = "landed";
            } else if (kind == QLatin1String("206")) {
                reply.status = 206;
                reply.body = "part";
                reply.headers.append({QByteArray("Content-Range"), QByteArray("bytes 0-3/10")});
            } else {
                reply.status = kind == QLatin1String("ftp") ? 302 : kind.toInt();
                // "/target" has no host, so following it also checks that a Location is resolved
                // against the address of the request.
                reply.headers.append({"Location", kind == QLatin1String("ftp")
                                                      ? QByteArray("ftp://127.0.0.1/target")
                                                      : QByteArray("/target")});
            }
            return reply;
        });
        url = m_scripted.baseUrl() + QStringLiteral("start");
    } else if (fault == QLatin1String("404")) {
        url = QStringLiteral("no/such/file");
    } else if (fault == QLatin1String("500")) {
        m_server->setStatusFault(path, 500);
    } else if (fault == QLatin1String("drop")) {
        m_server->setDropConnection(path);
    } else if (fault == QLatin1String("stall")) {
        m_server->setStallBody(path, 2);
    } else if (fault == QLatin1String("302")) {
        url = QStringLiteral("sync/moved");
        m_server->setRedirect(url, path);
    } else if (fault == QLatin1String("loop")) {
        url = QStringLiteral("loop/a");
        // Points the path at itself, so a session without a limit would never finish.
        m_server->setRedirect(url, url);
    }

    VeSession session;
    session.ignoreRedirection(!follow);
    // The stalled reply never completes, so this timeout must end the exchange, and well within
    // the ten seconds that Result waits.
    if (fault == QLatin1String("stall"))
        session.setInactivityTimeout(300);
    Result result(&session);
    QVERIFY(session.getData(url));
    QVERIFY(result.wait());
    if (status < 0) {
        QCOMPARE(result.failed.first().at(0).toInt(), -1);
        QVERIFY(session.sessionData().isEmpty());
    } else {
        QCOMPARE(result.status(), status);
    }
    // The session has to reach this state after a failure just as after a success.
    QCOMPARE(session.status(), int(VeSession::Ended));
    // The status is passed on but the body of the error page is not, so a caller can't take it for
    // data.
    if (status == 404)
        QVERIFY(session.sessionData().isEmpty());
    if (status == 200 && scripted)
        QCOMPARE(session.sessionData(), QByteArray("landed"));
    if (status == 302)
        QVERIFY(session.sessionData().isEmpty());
    // Each row talks to one of the two servers, and the requests are counted at that one.
    const int sent = scripted ? m_scripted.requests().size() : m_server->requests().size();
    QCOMPARE(sent, requests);
}

// Going from http up to https is allowed, but not from https down to http; addresses that are
// neither are refused from the start. The addresses are merely compared, so these hosts needn't
// exist.
void TestVeSession::redirectRules_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("http to http") << "http://a/x" << "http://b/y" << true;
    QTest::newRow("http to https") << "http://a/x" << "https://a/y" << true;
    QTest::newRow("https to https") << "https://a/x" << "https://b/y" << true;
    QTest::newRow("https to http") << "https://a/x" << "http://a/y" << false;
    QTest::newRow("ftp") << "http://a/x" << "ftp://a/y" << false;
    QTest::newRow("file") << "http://a/x" << "file:///etc/passwd" << false;
}

void TestVeSession::redirectRules()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    QCOMPARE(VeSession::isAllowedRedirect(QUrl(from), QUrl(to)), allowed);
}

void TestVeSession::progressArithmetic_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("percent");
    // The bytes already on disk count on both sides: (501 + 999) of (1001 + 999) is 1500 of 2000,
    // so 75 percent.
    QTest::newRow("resumed") << qint64(501) << qint64(1001) << qint64(999) << 75;
    QTest::newRow("unknown total") << qint64(10) << qint64(-1) << qint64(0) << -1;
    // The unknown total has to be noticed before the offset is added: -1 + 999 would pass for a
    // total of 998 and give more than 100 percent.
    QTest::newRow("unknown total resumed") << qint64(10) << qint64(-1) << qint64(999) << -1;
    // A total of zero has no percentage, and dividing by it must be avoided.
    QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0) << -1;
    QTest::newRow("half") << qint64(50) << qint64(100) << qint64(0) << 50;
}

void TestVeSession::progressArithmetic()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, offset);
    QFETCH(int, percent);
    QCOMPARE(VeSession::progressPercent(received, total, offset), percent);
}

void TestVeSession::progressIsEmittedOnChange()
{
    m_scripted.setHandler([](const VeScriptedRequest &) {
        VeScriptedReply reply;
        // Large enough that progress can be reported at several values on the way.
        reply.body = pattern(300000);
        return reply;
    });
    VeSession session;
    QSignalSpy progress(&session, &VeSession::progress);
    Result result(&session);
    QVERIFY(session.getData(m_scripted.baseUrl() + QStringLiteral("big")));
    QVERIFY(result.wait());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), 100);
    // Neighbouring signals are compared, since the same percentage twice in a row would mean a
    // signal without a change.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i).at(0).toInt() != progress.at(i - 1).at(0).toInt());
}

void TestVeSession::busySessionRefusesAndFinishesTheFirst()
{
    m_scripted.setHandler([](const VeScriptedRequest &) {
        VeScriptedReply reply;
        reply.body = "first reply";
        // The server sends "first" and then waits for release(), which keeps the exchange open as
        // long as the test needs it.
        reply.holdAfter = 5;
        return reply;
    });
    VeSession session;
    Result result(&session);
    QVERIFY(session.getData(m_scripted.baseUrl() + QStringLiteral("slow")));
    // Waits until the request has arrived, so that the refusals below fall in the middle of a
    // running exchange.
    QTRY_COMPARE(m_scripted.requests().size(), 1);
    QVERIFY(!session.getData(m_scripted.baseUrl() + QStringLiteral("other")));
    QVERIFY(!session.postData(QStringLiteral("sync/login"), "a=1"));
    // The refused calls, a get and a post, mustn't disturb the state of the exchange under way.
    QCOMPARE(session.status(), int(VeSession::Getting));
    m_scripted.release();
    QVERIFY(result.wait());
    QCOMPARE(result.status(), 200);
    QCOMPARE(session.sessionData(), QByteArray("first reply"));
    // The refused address is on this same server, so a request for it would be counted here.
    QCOMPARE(m_scripted.requests().size(), 1);
}

void TestVeSession::authentication()
{
    const QString path = QStringLiteral("sync/captcha/refresh/1");
    m_server->setBasicAuth(path, QStringLiteral("ann"), QStringLiteral("s3cret"));
    // Has the same path, user and password as the first server and differs in its port alone,
    // which is enough to make it another origin.
    VeSyncServer other;
    QVERIFY(other.start());
    other.setBasicAuth(path, QStringLiteral("ann"), QStringLiteral("s3cret"));

    // The real prompt, filled in (or cancelled) once it is up.
    int prompts = 0;
    // Captured by reference and read when the dialog is up, so setting it later changes how the
    // next prompt is answered.
    bool cancel = false;
    QString promptedHost;
    // The prompt blocks its caller until it is closed, so the answer has to come from a timer
    // started beforehand. Every 10 ms it looks for the modal dialog, and once it has found one it
    // stops and deletes itself.
    auto answer = [&] {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, &cancel] {
            auto *dialog = qobject_cast<UserPasswordDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            // The widgets are found by their object names, so renaming them in the dialog breaks
            // this test.
            auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("userNameLineEdit"));
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"));
            QTest::keyClicks(user, QStringLiteral("ann"));
            QTest::keyClicks(password, QStringLiteral("s3cret"));
            QTest::mouseClick(box->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        timer->start();
    };
    auto connectPrompt = [&](VeSession &session) {
        // The slot fills in the references passed with the signal, so it must run before the
        // emission returns; hence the direct connection.
        connect(
            &session, &VeSession::authenticationRequired, &session,
            [&](QString &user, QString &password) {
                ++prompts;
                promptedHost = session.authenticationHost();
                // Must come before prompt(), which doesn't return until the dialog has been
                // answered.
                answer();
                UserPasswordDialog::prompt(session.authenticationHost(),
                                           session.authenticationRealm(), user, password);
            },
            Qt::DirectConnection);
    };

    VeSession session;
    connectPrompt(session);
    Result first(&session);
    QVERIFY(session.getData(path));
    QVERIFY(first.wait());
    QCOMPARE(first.status(), 200);
    // One prompt covers the refused request and its repetition with the user and password.
    QCOMPARE(prompts, 1);
    QCOMPARE(promptedHost, QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
    const QString origin = VeSession::origin(QUrl(m_server->baseUrl()));
    // The user name and the password are stored separately, but both under the origin, which is
    // what allows the next session to answer without asking.
    QCOMPARE(AppPref::instance()->value(VeSession::authUserKey(origin)).toString(),
             QStringLiteral("ann"));
    QCOMPARE(AppPref::instance()->httpsPassword(origin), QStringLiteral("s3cret"));

    // The same origin again: answered from what was stored, no prompt.
    VeSession again;
    connectPrompt(again);
    Result second(&again);
    QVERIFY(again.getData(path));
    QVERIFY(second.wait());
    QCOMPARE(second.status(), 200);
    QCOMPARE(prompts, 1);

    // Another origin never gets them; cancelling the prompt is a failure.
    cancel = true;
    VeSession elsewhere;
    connectPrompt(elsewhere);
    Result third(&elsewhere);
    QVERIFY(elsewhere.getData(other.baseUrl() + path));
    QVERIFY(third.wait());
    // A cancelled prompt ends the exchange through getFailed, although the name and password had
    // been typed in.
    QCOMPARE(third.failed.count(), 1);
    QCOMPARE(prompts, 2);
    QVERIFY(!other.requests().isEmpty());
    // Checks all requests, including those before the prompt: what was stored for the first origin
    // must not be tried on this one.
    for (const VeSyncRequest &r : other.requests())
        QCOMPARE(r.header("Authorization"), QByteArray());
    other.stop();
}

VE_TEST_MAIN(TestVeSession)
#include "tst_vesession.moc"
