// The session controller against the stand-in sync server and its demo
// account (and a scripted server for replies the stand-in never gives): the
// start-up decision, online and offline login, the clock offset, refusals,
// visitor mode, logout, sign-up, check codes, the download queue, and that
// no secret reaches the log.

#include "syncfixture.h"
#include "veclock.h"
#include "velog.h"
#include "vescriptedhttpserver.h"
#include "vesession.h"
#include "vesessioncontroller.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>

namespace {

// Reads the edition once and keeps the account for later calls. If the edition holds no accounts,
// value(0) gives an empty one.
VeSyncAccount demo()
{
    static const VeSyncAccount account = [] {
        VeSyncEdition edition;
        edition.load(VeSyncServer::sampleEditionDir());
        return edition.accounts().value(0);
    }();
    return account;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The password has spaces and the characters & = +, which have a meaning in a form body, so it
// arrives intact only if it is escaped. initTestCase adds this account to the server.
VeSyncAccount other()
{
    VeSyncAccount a;
    a.email = QStringLiteral("other@velmora.test");
    a.password = QStringLiteral("other & = + password");
    a.username = QStringLiteral("Other learner");
    return a;
}

// Gives -1 when the query fails, so that a broken database can't be taken for one without rows. It
// reads the database that is open at the moment, so the caller has to switch to the right user
// first.
int memsOf(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT count(*) FROM mems WHERE uid = ?"));
    query.addBindValue(uid);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// The controller is a single instance that lives through all the tests, as do AppPref and the two
// servers. init therefore stops the controller and puts back the server address and the login
// settings before each test or row. Tests start an action on the controller, wait for its signal,
// and then compare its state with AppPref and the servers' logs. The stored user and password are
// not reset by init, so tests that change them put them back themselves.
class TestVeSessionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlineRoad();
    void startDecision_data();
    void startDecision();
    void timeDifference_data();
    void timeDifference();
    void refusedLoginAndCheckCode();
    void loginReplies_data();
    void loginReplies();
    void offline_data();
    void offline();
    void userInfoFailureKeepsTheUser_data();
    void userInfoFailureKeepsTheUser();
    void visitorMode();
    void logoutInEachState();
    void loginRefusedWhileInFlight();
    void signUpReplies_data();
    void signUpReplies();
    void signUpOnTheServer();
    void checkCode();
    void checkCodeFromAnotherOrigin();
    void authenticationThroughThePrompt();
    void downloadsRunInTurn();
    void downloadFailures_data();
    void downloadFailures();
    void loginDuringDownload();
    void logHoldsNoSecret();

private:
    // Many tests begin with this, not to check the login but to have a user, a password and a user
    // database stored on the machine.
    bool loginOnline(const VeSyncAccount &account = demo());
    void useServer(const QString &base) { AppPref::instance()->setServerDomain(base); }

    // Fetched while the test object is being constructed, so the controller exists before
    // initTestCase sets up the world.
    VeSessionController *c = VeSessionController::instance();
    std::unique_ptr<VeSyncServer> m_server;
    VeScriptedHttpServer m_scripted;
    QString m_demoId;
    QString m_otherId;
};

void TestVeSessionController::initTestCase()
{
    SyncFixture::setUpWorld();
    // The offline, user info and log tests search the captured log, so the level has to let those
    // messages through.
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    SyncFixture::LogCapture::install();
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The new user's id is returned, and an empty one means that adding failed, with the reason in
    // error.
    m_otherId = m_server->addUser(other().email, other().password, other().username, &error);
    QVERIFY2(!m_otherId.isEmpty(), qPrintable(error));
    m_demoId = m_server->userIdByEmail(demo().email);
    QVERIFY(AppPref::isValidUserId(m_demoId));
    QVERIFY(m_scripted.listen());
}

// Also runs before each data row, so rows can't inherit a fault or a scripted server from the one
// before.
void TestVeSessionController::init()
{
    c->stop();
    // Gives the controller time to come to rest before requests are cleared, so that late ones
    // don't end up in the next test's count.
    QTRY_VERIFY(c->downloadQueue().isEmpty() || c->currentAction() == 0);
    useServer(m_server->baseUrl());
    m_server->clearFaults();
    m_server->setCheckCodeRequired(false);
    m_server->clearRequests();
    m_scripted.clearRequests();
    AppPref *pref = AppPref::instance();
    pref->setValue(QStringLiteral("logout"), 0);
    pref->setAutoLogin(true);
}

void TestVeSessionController::cleanup()
{
    // Replies still held back would otherwise stay open when a test ends early, as in
    // loginRefusedWhileInFlight, which never frees its own.
    m_scripted.release();
    m_server->releaseStalls();
    // Undoes the time fixed by timeDifference, even if a check there failed before its end.
    VeClock::setFixedTime(QDateTime());
    c->stop();
}

// False if the controller refuses at once, if no success comes within ten seconds, or if the state
// isn't 2. The state matters because an offline login, state 3, sends loginSucceed too.
bool TestVeSessionController::loginOnline(const VeSyncAccount &account)
{
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    if (!c->login(account.email, account.password, QString()))
        return false;
    return succeed.wait(10000) && c->loginState() == 2;
}

void TestVeSessionController::onlineRoad()
{
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    QSignalSpy failed(c, &VeSessionController::loginFailed);
    QVERIFY(c->login(demo().email, demo().password, QString()));
    // The state is 1 as soon as login() returns and becomes 2 when loginSucceed arrives.
    QCOMPARE(c->loginState(), 1);
    QVERIFY(succeed.wait(10000));
    QCOMPARE(succeed.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(c->loginState(), 2);
    QCOMPARE(c->currentAction(), 0);
    AppPref *pref = AppPref::instance();
    QCOMPARE(pref->userId(), m_demoId);
    QCOMPARE(pref->userPassword(), demo().password);
    QCOMPARE(pref->userEmail(), demo().email);

    const QList<VeSyncRequest> log = m_server->requests();
    // A login takes two exchanges, the login form and then the user info, and success is signalled
    // once after both.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("sync/login"));
    QCOMPARE(log.at(0).field(QStringLiteral("LoginForm[email]")), demo().email);
    QCOMPARE(log.at(0).field(QStringLiteral("LoginForm[password]")), demo().password);
    QCOMPARE(log.at(0).field(QStringLiteral("LoginForm[appVersion]")), QStringLiteral("2.0"));
    QVERIFY(log.at(0).hasField(QStringLiteral("yt0")));
    // With an empty check code the field is left out altogether instead of being sent empty.
    QVERIFY(!log.at(0).hasField(QStringLiteral("LoginForm[verifycode]")));
    QCOMPARE(log.at(1).path, QStringLiteral("sync/userInfo"));
    QCOMPARE(log.at(1).field(QStringLiteral("appId")), QStringLiteral("12"));
    QVERIFY(log.at(1).hasField(QStringLiteral("userpref")));
}

void TestVeSessionController::startDecision_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<int>("logout");
    QTest::addColumn<bool>("force");
    // Silent means that a login is sent with the stored data; manual means that needManualLogin is
    // signalled.
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("manual");

    QTest::newRow("auto login") << true << true << true << 0 << false << true << false;
    QTest::newRow("logged out") << true << true << true << 1 << false << false << true;
    // The one row with both: the signal is sent although the forced start goes on to log in.
    QTest::newRow("logged out, forced") << true << true << true << 1 << true << true << true;
    QTest::newRow("auto login off") << true << true << false << 0 << false << false << true;
    // Forcing overrides the switched-off automatic login, and here no manual login is asked for.
    QTest::newRow("auto login off, forced") << true << true << false << 0 << true << true << false;
    QTest::newRow("no password") << true << false << true << 0 << false << false << true;
    // Forcing can't make up for a missing password, so the user has to be asked.
    QTest::newRow("no password, forced") << true << false << true << 0 << true << false << true;
    QTest::newRow("no e-mail") << false << true << true << 0 << false << false << true;
}

void TestVeSessionController::startDecision()
{
    QFETCH(bool, email);
    QFETCH(bool, password);
    QFETCH(bool, autoLogin);
    QFETCH(int, logout);
    QFETCH(bool, force);
    QFETCH(bool, silent);
    QFETCH(bool, manual);

    // Stores the id, e-mail and password of the demo user, from which the row then takes away what
    // it needs to be missing.
    QVERIFY(loginOnline());
    c->stop();
    AppPref *pref = AppPref::instance();
    if (!password)
        pref->setUserPassword(QString());
    if (!email)
        pref->setUserId(m_otherId); // a user this machine has no record of
    pref->setAutoLogin(autoLogin);
    pref->setValue(QStringLiteral("logout"), logout);
    m_server->clearRequests();

    QSignalSpy needManual(c, &VeSessionController::needManualLogin);
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    c->start(force);
    // Checked without waiting, so start() has to send this signal before it returns.
    QCOMPARE(needManual.count(), manual ? 1 : 0);
    if (silent)
        QVERIFY(succeed.wait(10000));
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).size(), silent ? 1 : 0);
    QCOMPARE(c->loginState(), silent ? 2 : 0);
    // init doesn't restore the stored user, so a row that removed something has to put it back for
    // the next tests.
    pref->setUserId(m_demoId);
    pref->setUserPassword(demo().password);
}

void TestVeSessionController::timeDifference_data()
{
    QTest::addColumn<qint64>("serverTime");
    QTest::addColumn<int>("expected");
    // The request leaves at 800 and the reply is read at 804. The server's 900 is compared with
    // the middle, 802, which gives 98.
    QTest::newRow("measured") << qint64(900) << 98;
    // Without a server time nothing can be measured, and the 7 set beforehand must survive.
    QTest::newRow("no server time") << qint64(0) << 7;
}

void TestVeSessionController::timeDifference()
{
    QFETCH(qint64, serverTime);
    QFETCH(int, expected);
    const QString id = m_demoId;
    // The first exchange leaves the clock at 800. The second moves it before replying, so the
    // controller sees four seconds pass without the test having to wait.
    m_scripted.setHandler([serverTime, id](const VeScriptedRequest &r) {
        VeScriptedReply reply;
        reply.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        if (r.target.startsWith("/sync/login")) {
            reply.body = json({{"rtv", true}});
        } else {
            // The reply is read four seconds after the request was sent.
            VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(804, Qt::UTC));
            QJsonObject o{{"user", QJsonObject{{"_id", QJsonObject{{"$id", id}}},
                                               {"email", demo().email},
                                               {"username", demo().username}}}};
            if (serverTime)
                o.insert("serverTime", serverTime);
            reply.body = json(o);
        }
        return reply;
    });
    useServer(m_scripted.baseUrl());
    // An unusual start value, so that a kept difference can be told from one reset to zero.
    AppPref::instance()->setTimeDiff(7);
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(800, Qt::UTC));
    QVERIFY(loginOnline());
    QCOMPARE(AppPref::instance()->timeDiff(), expected);
    AppPref::instance()->setTimeDiff(0);
}

void TestVeSessionController::refusedLoginAndCheckCode()
{
    QSignalSpy failed(c, &VeSessionController::loginFailed);
    // login() returns true because the request was sent; the refusal by the server arrives later
    // as a signal.
    QVERIFY(c->login(demo().email, QStringLiteral("not the password"), QString()));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Incorrect e-mail or password."));
    QCOMPARE(c->loginState(), 0);
    QCOMPARE(c->errorCode(), 0);

    // The password is right this time, so the refusal and code 2 come from the missing check code
    // alone.
    m_server->setCheckCodeRequired(true);
    QVERIFY(c->login(demo().email, demo().password, QString()));
    QVERIFY(failed.wait(10000));
    QCOMPARE(c->errorCode(), 2);
    QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Please enter the check code."));

    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    // The expected code belongs to the picture fetched last, so getCheckCode() has to be finished
    // before this login.
    QVERIFY(c->login(demo().email, demo().password, m_server->lastCheckCode()));
    QVERIFY(succeed.wait(10000));
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).last().field(
                 QStringLiteral("LoginForm[verifycode]")),
             m_server->lastCheckCode());
}

void TestVeSessionController::loginReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    // The e-mail text comes first although the reply names it last, and of the check code texts
    // just the first is used: "c", then "a", without "b". Code 2 comes from verifyCodeRequired.
    QTest::newRow("check code and e-mail")
        << QByteArray("{\"rtv\":false,\"verifyCodeRequired\":true,"
                      "\"error\":{\"verifycode\":[\"a\",\"b\"],\"email\":[\"c\"]}}")
        << "c\r\na" << 2;
    QTest::newRow("no message") << QByteArray("{\"rtv\":false}") << "Network Error" << 0;
    // A reply that can't be parsed is treated like one without a message, so the page's text never
    // reaches the user.
    QTest::newRow("not json") << QByteArray("<html>maintenance</html>") << "Network Error" << 0;
}

void TestVeSessionController::loginReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, code);
    m_scripted.setHandler([body](const VeScriptedRequest &) {
        VeScriptedReply reply;
        reply.body = body;
        return reply;
    });
    useServer(m_scripted.baseUrl());
    QSignalSpy failed(c, &VeSessionController::loginFailed);
    QVERIFY(c->login(demo().email, demo().password, QString()));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), message);
    QCOMPARE(c->errorCode(), code);
    QCOMPARE(c->loginState(), 0);
    // After a refused login the user info must not be requested.
    QCOMPARE(m_scripted.requests().size(), 1);
}

void TestVeSessionController::offline_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The silent row logs in through start(), which takes the stored data, so its e-mail and
    // password columns aren't passed on.
    QTest::newRow("silent, matching") << demo().email << demo().password << true << true << 3 << 0
                                      << "";
    QTest::newRow("matching") << demo().email << demo().password << true << false << 3 << 0 << "";
    // With a stored password to compare, a wrong one can be named as such, code 10. Where nothing
    // can be compared, as in the two rows below, the result is the network error, code 3.
    QTest::newRow("other password") << demo().email << "guess" << true << false << 0 << 10
                                    << "Wrong Password";
    QTest::newRow("unknown e-mail") << "nobody@velmora.test" << demo().password << true << false
                                    << 0 << 3 << "Network Error";
    QTest::newRow("no stored password") << demo().email << demo().password << false << false << 0
                                        << 3 << "Network Error";
}

void TestVeSessionController::offline()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, stored);
    QFETCH(bool, silent);
    QFETCH(int, state);
    QFETCH(int, code);
    QFETCH(QString, message);

    // An offline login is checked against what an earlier online login stored, so one has to come
    // first.
    QVERIFY(loginOnline());
    c->stop();
    AppPref *pref = AppPref::instance();
    if (!stored)
        pref->setUserPassword(QString());
    // Nothing listens there.
    useServer(QStringLiteral("http://127.0.0.1:1/"));
    SyncFixture::LogCapture::clear();

    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    QSignalSpy failed(c, &VeSessionController::loginFailed);
    if (silent)
        c->start(false);
    else
        QVERIFY(c->login(email, password, QString()));
    // Waits for a sum of exactly one, so a login that signalled both success and failure would not
    // pass.
    QTRY_COMPARE_WITH_TIMEOUT(succeed.count() + failed.count(), 1, 10000);
    QCOMPARE(c->loginState(), state);
    QCOMPARE(c->errorCode(), code);
    QCOMPARE(succeed.count(), state == 3 ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(failed.first().at(0).toString(), message);
    QCOMPARE(pref->userId(), m_demoId);
    // A silent start that falls back to offline is not a failed login and must not be logged as
    // one.
    if (silent)
        QVERIFY(!SyncFixture::LogCapture::all().contains(QLatin1String("Login Failed")));
    if (state == 3) {
        // Offline there is nobody to tell: logging out is local.
        QSignalSpy loggedOut(c, &VeSessionController::logoutSucceed);
        c->logout();
        QCOMPARE(c->loginState(), 0);
        QCOMPARE(c->currentAction(), 0);
        // No signal is expected because nothing was sent; the state has changed by the time
        // logout() returns.
        QCOMPARE(loggedOut.count(), 0);
    }
    pref->setUserPassword(demo().password);
}

void TestVeSessionController::userInfoFailureKeepsTheUser_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("not json") << "not json" << "Get Invalid User Infomation";
    QTest::newRow("no user") << "{\"user\":{},\"serverTime\":5}" << "Get Invalid User Infomation";
    // The id becomes part of the name of the user's database file, so one that contains a path has
    // to be refused.
    QTest::newRow("bad id") << "{\"user\":{\"_id\":{\"$id\":\"../x\"}}}"
                            << "Get Invalid User Infomation";
    QTest::newRow("expired") << "{\"error\":-1}" << "Get Invalid User Infomation";
    // This reply is a keyword that the test replaces with valid JSON. The message is compared by
    // its beginning, so the rest may vary.
    QTest::newRow("database not writable") << "unwritable" << "File";
}

void TestVeSessionController::userInfoFailureKeepsTheUser()
{
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QVERIFY(loginOnline());
    c->stop();
    // A well-formed id that the server doesn't know, so the failure comes from the database file
    // and not from the check of the id.
    const QString broken = QStringLiteral("5c0000000000000000000009");
    if (reply == QLatin1String("unwritable")) {
        // A folder where the new user's database file would be.
        QVERIFY(QDir().mkpath(VeDatabase::instance()->userDatabaseName(broken)));
        reply = QStringLiteral("{\"user\":{\"_id\":{\"$id\":\"%1\"},\"email\":\"b@velmora.test\"}}")
                    .arg(broken);
    }
    m_scripted.setHandler([reply](const VeScriptedRequest &r) {
        VeScriptedReply answer;
        // The login itself is accepted in every row; it is the second exchange that fails.
        answer.body = r.target.startsWith("/sync/login") ? QByteArray("{\"rtv\":true}")
                                                          : reply.toUtf8();
        return answer;
    });
    useServer(m_scripted.baseUrl());
    SyncFixture::LogCapture::clear();
    QSignalSpy failed(c, &VeSessionController::loginFailed);
    QVERIFY(c->login(QStringLiteral("b@velmora.test"), QStringLiteral("new password"), QString()));
    QVERIFY(failed.wait(10000));
    QVERIFY(failed.first().at(0).toString().startsWith(message));
    QCOMPARE(c->errorCode(), 9);
    QCOMPARE(c->loginState(), 0);
    AppPref *pref = AppPref::instance();
    // The earlier user stays current with the old password, and nothing is stored for the new one:
    // the switch either succeeds as a whole or doesn't happen.
    QCOMPARE(pref->userId(), m_demoId);
    QCOMPARE(pref->userPassword(), demo().password);
    QCOMPARE(pref->userPassword(broken), QString());
    // The log gives the length of the reply in bytes, so "not json" appears as 8. The spelling has
    // to match the logged text exactly.
    QVERIFY(SyncFixture::LogCapture::all().contains(
        QStringLiteral("get usesr info:%1").arg(reply.toUtf8().size())));
}

void TestVeSessionController::visitorMode()
{
    AppPref *pref = AppPref::instance();
    const QString visitor = AppPref::visitorId();
    // Makes the visitor's database the open one, so that the row is inserted there.
    pref->setUserId(visitor);
    QVERIFY(QSqlQuery(VeDatabase::database())
                .exec(QStringLiteral("INSERT INTO mems (uid, krid, level, sync) VALUES ('%1', "
                                     "'k1', 3, 1)")
                          .arg(visitor)));
    // Proves that the row was written; otherwise the zero expected later would mean nothing.
    QCOMPARE(memsOf(visitor), 1);
    pref->setUserId(m_demoId);

    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    c->enterVisitorMode();
    // No server is involved, so the signal has been sent by the time enterVisitorMode() returns.
    QCOMPARE(succeed.count(), 1);
    QCOMPARE(c->loginState(), 2);
    QVERIFY(VeSessionController::isVisitorMode());
    // Entering the mode removes what an earlier visitor left behind.
    QCOMPARE(memsOf(visitor), 0);
    c->logout();
    // A visitor has no login to end, so logout() changes nothing and sends nothing.
    QCOMPARE(c->loginState(), 2);
    QVERIFY(m_server->requests().isEmpty());

    // A login is taken in the visitor mode, whatever the state.
    QSignalSpy online(c, &VeSessionController::loginSucceed);
    // The state is 2, in which an ordinary user's login is refused, as logoutInEachState shows;
    // the visitor is the exception.
    QVERIFY(c->login(demo().email, demo().password, QString()));
    QVERIFY(online.wait(10000));
    QVERIFY(!VeSessionController::isVisitorMode());
}

void TestVeSessionController::logoutInEachState()
{
    QSignalSpy loggedOut(c, &VeSessionController::logoutSucceed);

    // Online: the server is told, the state stays until it answers.
    QVERIFY(loginOnline());
    m_server->clearRequests();
    c->logout();
    QCOMPARE(c->loginState(), 2);
    // While the logout is still on its way the state remains 2, so a new login is turned down.
    QVERIFY(!c->login(demo().email, demo().password, QString()));
    QVERIFY(loggedOut.wait(10000));
    QCOMPARE(c->loginState(), 0);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path, QStringLiteral("site/logout"));

    // Logged out, offline and logging in: nothing is sent.
    m_server->clearRequests();
    c->logout();
    QCOMPARE(c->loginState(), 0);
    // Holds back the login reply, so that the logout falls into state 1.
    m_server->setStallBody(QStringLiteral("sync/login"));
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    QVERIFY(c->login(demo().email, demo().password, QString()));
    // Waits until the login has reached the server; an earlier logout might stop it before it was
    // sent.
    QTRY_COMPARE(m_server->requests().size(), 1);
    c->logout();
    QCOMPARE(c->loginState(), 0);
    QCOMPARE(c->currentAction(), 0);
    m_server->releaseStalls();
    m_server->clearFaults();
    // Gives the released reply time to arrive, so that an abandoned login which still took effect
    // would be noticed.
    QTest::qWait(100);
    QCOMPARE(succeed.count(), 0);
    // The one request is the login itself; neither the user info nor a logout followed it.
    QCOMPARE(m_server->requests().size(), 1);
    // The single signal is from the online logout above, so the two local ones added none.
    QCOMPARE(loggedOut.count(), 1);
}

void TestVeSessionController::loginRefusedWhileInFlight()
{
    // Keeps the first login open, since otherwise it might be over before the second is tried.
    m_server->setStallBody(QStringLiteral("sync/login"));
    QVERIFY(c->login(demo().email, demo().password, QString()));
    QVERIFY(!c->login(demo().email, demo().password, QString()));
    // The second call's request would raise this to two. cleanup frees the reply afterwards.
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(c->loginState(), 1);
}

void TestVeSessionController::signUpReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("accepted") << QByteArray("{\"rtv\":true}") << true << 0 << "";
    // The e-mail texts go first, whatever the order in the reply, and the code follows them: 5
    // here, although alone the user name gives 4.
    QTest::newRow("e-mail before user name")
        << QByteArray("{\"rtv\":false,\"error\":{\"username\":[\"u\"],\"email\":[\"e1\",\"e2\"]}}")
        << false << 5 << "e1\r\ne2\r\nu";
    QTest::newRow("password") << QByteArray("{\"rtv\":false,\"error\":{\"password\":[\"p\"]}}")
                              << false << 6 << "p";
    QTest::newRow("user name") << QByteArray("{\"rtv\":false,\"error\":{\"username\":[\"u\"]}}")
                               << false << 4 << "u";
    // Unlike the login, which shows the first text alone, sign-up joins them all with line breaks.
    QTest::newRow("every check code text")
        << QByteArray("{\"rtv\":false,\"error\":{\"verifycode\":[\"v1\",\"v2\"]}}") << false << 7
        << "v1\r\nv2";
    // An unknown key still has its text shown but sets no code of its own; code 8 is for replies
    // that give no text at all.
    QTest::newRow("other key") << QByteArray("{\"rtv\":false,\"error\":{\"nick\":[\"n\"]}}")
                               << false << 0 << "n";
    QTest::newRow("no message") << QByteArray("{\"rtv\":false}") << false << 8 << "Network Error";
    QTest::newRow("not json") << QByteArray("oops") << false << 8 << "Network Error";
}

void TestVeSessionController::signUpReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(int, code);
    QFETCH(QString, message);
    m_scripted.setHandler([body](const VeScriptedRequest &) {
        VeScriptedReply reply;
        reply.body = body;
        return reply;
    });
    useServer(m_scripted.baseUrl());
    QSignalSpy succeed(c, &VeSessionController::regSucceed);
    QSignalSpy failed(c, &VeSessionController::regFailed);
    QVERIFY(c->regUser(QStringLiteral("new@velmora.test"), QStringLiteral("New"),
                       QStringLiteral("pass&word=1"), QStringLiteral("1234")));
    // Success and failure are counted together, so exactly one of them may arrive.
    QTRY_COMPARE_WITH_TIMEOUT(succeed.count() + failed.count(), 1, 10000);
    QCOMPARE(succeed.count(), accepted ? 1 : 0);
    if (!accepted) {
        QCOMPARE(failed.first().at(0).toString(), message);
        QCOMPARE(c->errorCode(), code);
    }
    QCOMPARE(c->currentAction(), 0);
}

void TestVeSessionController::signUpOnTheServer()
{
    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    QSignalSpy succeed(c, &VeSessionController::regSucceed);
    // The server compares the code with the picture it handed out last, so the picture is fetched
    // first even though nobody looks at it.
    QVERIFY(c->regUser(QStringLiteral("fresh@velmora.test"), QStringLiteral("Fresh"),
                       QStringLiteral("a&b=c+d 1"), m_server->lastCheckCode()));
    QVERIFY(succeed.wait(10000));
    const VeSyncRequest sent = m_server->requests(QStringLiteral("sync/reg")).first();
    QCOMPARE(sent.field(QStringLiteral("RegForm[password]")), QStringLiteral("a&b=c+d 1"));
    QCOMPARE(sent.field(QStringLiteral("RegForm[password_confirm]")), QStringLiteral("a&b=c+d 1"));
    // An unescaped & in the password would have started a field named b.
    QVERIFY(!sent.hasField(QStringLiteral("b")));
    QVERIFY(!m_server->userIdByEmail(QStringLiteral("fresh@velmora.test")).isEmpty());
}

void TestVeSessionController::checkCode()
{
    // Removes the picture of an earlier test, so that the one loaded below must be new.
    QFile::remove(c->checkCodeImagePath());
    QCOMPARE(c->checkCodeImagePath(), AppPref::instance()->appTempDir() + QStringLiteral("/captcha.png"));
    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    QVERIFY(!QImage(c->checkCodeImagePath()).isNull());
    // The first request asks for a new picture and gets its address in the reply, and the second
    // fetches the picture.
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(m_server->requests().last().path.startsWith(QLatin1String("sync/captcha/image/")));
}

void TestVeSessionController::checkCodeFromAnotherOrigin()
{
    // The picture's address points to m_server while the controller is set to the scripted one.
    // Both run on this machine but on different ports, so they are different origins.
    const QString elsewhere = m_server->baseUrl() + QStringLiteral("sync/captcha/image/x.png");
    m_scripted.setHandler([elsewhere](const VeScriptedRequest &) {
        VeScriptedReply reply;
        reply.body = json({{"url", elsewhere}});
        return reply;
    });
    useServer(m_scripted.baseUrl());
    QSignalSpy failed(c, &VeSessionController::getCheckCodeFailed);
    QVERIFY(c->getCheckCode());
    QVERIFY(failed.wait(10000));
    // The failure has to come before the foreign address is contacted, not from its answer.
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(m_scripted.requests().size(), 1);
}

void TestVeSessionController::authenticationThroughThePrompt()
{
    const QString path = QStringLiteral("sync/captcha/refresh/1");
    m_server->setBasicAuth(path, QStringLiteral("ann"), QStringLiteral("gate"));
    QStringList asked;
    // Stands in for the dialog and notes the host and realm it is asked about, so an extra prompt
    // would make the list longer.
    c->setCredentialsPrompt([&asked](const QString &host, const QString &realm, QString &user,
                                     QString &password) {
        asked << host + QLatin1Char('|') + realm;
        user = QStringLiteral("ann");
        password = QStringLiteral("gate");
        return true;
    });
    QSignalSpy failed(c, &VeSessionController::getCheckCodeFailed);
    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    QCOMPARE(asked, QStringList{QStringLiteral("127.0.0.1:%1|velmora").arg(m_server->port())});

    // Declined: the exchange fails.
    m_server->setBasicAuth(path, QStringLiteral("bob"), QStringLiteral("other"));
    c->setCredentialsPrompt([](const QString &, const QString &, QString &, QString &) {
        return false;
    });
    QVERIFY(c->getCheckCode());
    QVERIFY(failed.wait(10000));
    // The controller outlives this test, so its prompt is taken out again.
    c->setCredentialsPrompt(nullptr);
}

void TestVeSessionController::downloadsRunInTurn()
{
    const QString temp = AppPref::instance()->appTempDir();
    const QString first = QStringLiteral("download/sync/book_list_12.md5");
    const QString second = QStringLiteral("download/sync/apps_12.md5");
    QSignalSpy done(c, &VeSessionController::downloadFileSucceed);
    QSignalSpy failed(c, &VeSessionController::downloadFileFailed);
    QVERIFY(c->downloadFile(first, temp + QStringLiteral("/dl/a.md5")));
    QVERIFY(c->downloadFile(second, temp + QStringLiteral("/dl/b.md5")));
    QCOMPARE(c->currentAction(), 7);
    // The download in progress stays in the queue until it is done, so both are counted.
    QCOMPARE(c->downloadQueue().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(done.at(0).at(0).toString(), first);
    QCOMPARE(done.at(1).at(0).toString(), second);
    // An MD5 sum written in hexadecimal has 32 characters.
    QCOMPARE(QFile(temp + QStringLiteral("/dl/a.md5")).size(), qint64(32));
    QCOMPARE(QFile(temp + QStringLiteral("/dl/b.md5")).size(), qint64(32));
    // No partial file may be left beside the finished one.
    QVERIFY(!QFile::exists(temp + QStringLiteral("/dl/a.md5.part")));
    QCOMPARE(c->currentAction(), 0);
}

void TestVeSessionController::downloadFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("404") << "404";
    QTest::newRow("500") << "500";
    QTest::newRow("302") << "302";
    QTest::newRow("dropped") << "drop";
}

// Queues a download that fails and one that works, to check that the failure is reported with its
// own path and doesn't stop the queue.
void TestVeSessionController::downloadFailures()
{
    QFETCH(QString, fault);
    const QString temp = AppPref::instance()->appTempDir();
    QString first = QStringLiteral("download/sync/book_list_12.md5");
    const QString second = QStringLiteral("download/sync/apps_12.md5");
    if (fault == QLatin1String("404"))
        first = QStringLiteral("download/sync/missing.md5");
    else if (fault == QLatin1String("500"))
        m_server->setStatusFault(first, 500);
    else if (fault == QLatin1String("302"))
        m_server->setRedirect(first, second);
    else
        m_server->setDropConnection(first);
    const QString local = temp + QStringLiteral("/dl/failed_%1.md5").arg(fault);
    QSignalSpy done(c, &VeSessionController::downloadFileSucceed);
    QSignalSpy failed(c, &VeSessionController::downloadFileFailed);
    c->downloadFile(first, local);
    c->downloadFile(second, temp + QStringLiteral("/dl/second.md5"));
    QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 2, 10000);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), first);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toString(), second);
    QVERIFY(!QFile::exists(local));
    // Neither a finished nor a partial file may remain, also for the dropped connection, which can
    // leave some bytes behind.
    QVERIFY(!QFile::exists(local + QStringLiteral(".part")));
}

void TestVeSessionController::loginDuringDownload()
{
    const QString path = QStringLiteral("download/sync/book_list_12.md5");
    m_server->setStallBody(path, 4);
    const QString local = AppPref::instance()->appTempDir() + QStringLiteral("/dl/again.md5");
    QSignalSpy done(c, &VeSessionController::downloadFileSucceed);
    QSignalSpy failed(c, &VeSessionController::downloadFileFailed);
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    c->downloadFile(path, local);
    // The download must be under way at the server before the login interrupts it.
    QTRY_COMPARE(m_server->requests(path).size(), 1);
    // Takes the stall away for later requests, so that the repeated download can finish while the
    // first reply is still held.
    m_server->clearFaults();
    QVERIFY(c->login(demo().email, demo().password, QString()));
    QCOMPARE(c->currentAction(), 1);
    // The interrupted download goes back to waiting and isn't lost; it is started again after the
    // login.
    QCOMPARE(c->downloadQueue().size(), 1);
    QVERIFY(succeed.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    // Frees the abandoned first reply and leaves it time to arrive, to show that it isn't reported
    // as a second result.
    m_server->releaseStalls();
    QTest::qWait(100);
    QCOMPARE(done.count(), 1);
    QCOMPARE(failed.count(), 0);
    // One request was interrupted and one completed, so the path appears twice in the log.
    QCOMPARE(m_server->requests(path).size(), 2);
    QCOMPARE(QFile(local).size(), qint64(32));
}

void TestVeSessionController::logHoldsNoSecret()
{
    SyncFixture::LogCapture::clear();
    // Uses the account whose password changes when escaped, so that its plain and its escaped form
    // can be searched for separately.
    QVERIFY(loginOnline(other()));
    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    const QString log = SyncFixture::LogCapture::all();
    // Has to hold first: if nothing had been captured, the checks below would pass without showing
    // anything.
    QVERIFY2(log.contains(QLatin1String("Login Succeed(")), qPrintable(log));
    QVERIFY(!log.contains(other().password));
    // The form body carries the password in this shape, so logging the body would show up here and
    // not in the check above.
    QVERIFY(!log.contains(QString::fromUtf8(QUrl::toPercentEncoding(other().password))));
    QVERIFY(!log.contains(QLatin1String("VSID")));
    QVERIFY(!log.contains(other().username));
}

VE_TEST_MAIN(TestVeSessionController)
#include "tst_vesessioncontroller.moc"
