// The stand-in sync server's accounts, sessions, sync exchanges, request log and
// program, through real HTTP on 127.0.0.1.

#include "syncserverclient.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>

#include "veclock.h"

namespace {

QString sampleEdition()
{
    return VeSyncServer::sampleEditionDir();
}

// The demo account as the edition names it.
VeSyncAccount demoAccount()
{
    // The edition is read once, on the first call, and the account is kept for the rest of the
    // run. With no account in the edition, value(0) gives a default one.
    static const VeSyncAccount account = [] {
        VeSyncEdition edition;
        edition.load(sampleEdition());
        return edition.accounts().value(0);
    }();
    return account;
}

QString demoEmail()
{
    return demoAccount().email;
}

QString demoPassword()
{
    return demoAccount().password;
}

QJsonObject object(const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object, and lookups in it give their
    // defaults. That is why tests expecting false read the value with toBool(true): a broken reply
    // then fails.
    return QJsonDocument::fromJson(body).object();
}

QByteArray loginBody(const QString &email, const QString &password, const QString &code = {})
{
    QList<QPair<QString, QString>> f{
        {"LoginForm[appKey]", "velmora"},  {"LoginForm[appPlatform]", "mac"},
        {"LoginForm[appVersion]", "1.0"},  {"LoginForm[email]", email},
        {"LoginForm[password]", password}, {"yt0", ""}};
    // Without a code the field is left out altogether, as opposed to being sent empty.
    if (!code.isEmpty())
        f.append({"LoginForm[verifycode]", code});
    return SyncClient::form(f);
}

// Splits a sync text reply into its named sections.
QMap<QString, QString> sections(const QByteArray &body)
{
    // Record 0 holds the section names and record i belongs to name i - 1. For example,
    // "mem,sync_ts&|rows&|170" gives mem = "rows" and sync_ts = "170". If the counts differ, the
    // surplus names or records are dropped.
    const QStringList records = QString::fromUtf8(body).split(QStringLiteral("&|"));
    const QStringList names = records.value(0).split(QLatin1Char(','));
    QMap<QString, QString> result;
    for (int i = 1; i < records.size() && i <= names.size(); ++i)
        result.insert(names[i - 1], records[i]);
    return result;
}

QStringList rowsOf(const QString &section)
{
    // The first line holds the column names, so "h\nr1\nr2" gives r1 and r2, and a header alone
    // gives no rows. An absent section is fine too: splitting an empty string still yields one
    // empty line to remove.
    QStringList lines = section.split(QLatin1Char('\n'));
    lines.removeFirst();
    return lines;
}

} // namespace

// Each test gets a new server and client from init, so accounts, sessions, failed logins and
// synced rows do not carry over from one test to the next. Tests that need other options, a state
// file or the real program start a further server themselves.
class TestSyncServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unknownPathsAre404WithEmptyBody_data();
    void unknownPathsAre404WithEmptyBody();
    void loginSetsCookieAndUserInfoAnswers();
    void userEndpointsNeedASession_data();
    void userEndpointsNeedASession();
    void expiredSessionAndLogout();
    void refusedLoginAndCheckCode();
    void checkCodeSwitch();
    void registration_data();
    void registration();
    void registrationSucceedsAndLogsIn();
    void passwordsAreStoredHashed();
    void dynamicDataRoundTrip();
    void firstSyncEscapesMemo();
    void statisticsOffsetsAddUp();
    void userInfoTakesNewerPreferences();
    void userExtendInfoRoundTrip();
    void requestLogKeepsWhatWasSent();
    void requestLogIsBounded();
    void largeFormUploadIsMerged();
    void slowClientsDoNotHoldUpOthers();
    void requestMustArriveWithinDeadline();
    void newLoginEndsOlderSessions();
    void expiredSessionsAndCheckCodesArePurged();
    void programPrintsUrlAndStopsOnSignal();

private:
    // Logs m_client in; the session cookie stays in its jar and goes along with the requests that
    // follow.
    bool login(const QString &email = demoEmail(), const QString &password = demoPassword());
    // Builds the form of one sync exchange. lastSync is the sync_ts of the exchange before, or 0
    // for a first sync.
    QByteArray syncBody(quint32 lastSync, const QJsonArray &mems,
                        const QJsonArray &stats0 = {}) const;

    std::unique_ptr<VeSyncServer> m_server;
    std::unique_ptr<SyncClient> m_client;
};

void TestSyncServer::init()
{
    VeSyncServer::Options options;
    options.editionDir = sampleEdition();
    m_server.reset(new VeSyncServer(options));
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // Requests go to the address the server reports, since the port is known only once it has
    // started.
    QVERIFY(m_server->baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    m_client.reset(new SyncClient(m_server->baseUrl()));
}

void TestSyncServer::cleanup()
{
    // The client goes first, so no connection of its network stack outlives the server it talks
    // to.
    m_client.reset();
    if (m_server)
        m_server->stop();
    m_server.reset();
}

bool TestSyncServer::login(const QString &email, const QString &password)
{
    const SyncReply r = m_client->post("sync/login", loginBody(email, password));
    // A refused login also comes with status 200, so the rtv field has to be read as well.
    return r.status == 200 && object(r.body).value("rtv").toBool();
}

QByteArray TestSyncServer::syncBody(quint32 lastSync, const QJsonArray &mems,
                                    const QJsonArray &stats0) const
{
    QList<QPair<QString, QString>> f{{"appId", "12"},
                                     {"appPlatform", "mac"},
                                     {"appVersion", "1.0"},
                                     {"last_sync_time", QString::number(lastSync)}};
    // With no rows the field is absent, not an empty array. largeFormUploadIsMerged relies on this
    // when it appends a mems field of its own.
    if (!mems.isEmpty())
        f.append({"mems", QString::fromUtf8(QJsonDocument(mems).toJson(QJsonDocument::Compact))});
    // All five memstats fields are sent each time, empty where there is nothing to report; only
    // the first can carry rows here.
    for (int p = 0; p < 5; ++p)
        f.append({QStringLiteral("memstats[%1]").arg(p),
                  p == 0 && !stats0.isEmpty()
                      ? QString::fromUtf8(QJsonDocument(stats0).toJson(QJsonDocument::Compact))
                      : QString()});
    for (int p = 0; p < 5; ++p)
        f.append({QStringLiteral("kbasememstats[%1]").arg(p), QString()});
    return SyncClient::form(f);
}

void TestSyncServer::unknownPathsAre404WithEmptyBody_data()
{
    // Two rows, book_list_99 and appId/99, have the shape of paths that exist for the edition's
    // own id, so they check that the id counts and not just the pattern.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("post");
    QTest::newRow("root") << "" << false;
    QTest::newRow("unknown") << "no/such/thing" << false;
    QTest::newRow("unknown post") << "sync/nothing" << true;
    QTest::newRow("missing file") << "download/sync/book_list_99.md5" << false;
    QTest::newRow("other edition") << "sync/baseData/appId/99" << false;
    QTest::newRow("no update archive") << "download/sync/1_1001/update_krecord_x.md5" << false;
    QTest::newRow("escape attempt") << "download/sync/../../etc/passwd" << false;
}

void TestSyncServer::unknownPathsAre404WithEmptyBody()
{
    QFETCH(QString, path);
    QFETCH(bool, post);
    const SyncReply r = post ? m_client->post(path, "a=1") : m_client->get(path);
    QCOMPARE(r.status, 404);
    QVERIFY(r.body.isEmpty());
}

void TestSyncServer::loginSetsCookieAndUserInfoAnswers()
{
    const SyncReply r = m_client->post("sync/login", loginBody(demoEmail(), demoPassword()));
    QCOMPARE(r.status, 200);
    QCOMPARE(object(r.body).value("rtv").toBool(), true);
    // The session travels in the VSID cookie, which the client's jar picks up from this reply, so
    // the userInfo request below needs no further step.
    QVERIFY(r.header("Set-Cookie").startsWith("VSID="));
    QVERIFY(r.header("Set-Cookie").contains("HttpOnly"));

    const SyncReply info = m_client->post("sync/userInfo", "appId=12&userpref=");
    const QJsonObject o = object(info.body);
    const QJsonObject user = o.value("user").toObject();
    QCOMPARE(user.value("_id").toObject().value("$id").toString(),
             m_server->userIdByEmail(demoEmail()));
    // Ids have the length of an object id, 24 characters.
    QCOMPARE(user.value("_id").toObject().value("$id").toString().size(), 24);
    QCOMPARE(user.value("email").toString(), demoEmail());
    // The key serves as the failure message, so a failing run names the part that is missing.
    for (const char *key : {"exts", "infos", "prefs"})
        QVERIFY2(user.value(key).isObject(), key);
    QVERIFY(user.value("schedules").isArray());
    QCOMPARE(user.value("role").toArray().first().toString(), QStringLiteral("member"));
    QVERIFY(o.value("serverTime").toVariant().toLongLong() > 0);
}

void TestSyncServer::userEndpointsNeedASession_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("userInfo") << "sync/userInfo";
    QTest::newRow("dynamicData") << "sync/dynamicData";
    QTest::newRow("userExtendInfo") << "sync/userExtendInfo";
}

void TestSyncServer::userEndpointsNeedASession()
{
    QFETCH(QString, path);
    const SyncReply r = m_client->post(path, "appId=12&last_sync_time=0");
    // A missing session is reported in the body as error -1, while the HTTP status stays 200. A
    // client that looked at the status alone would miss it.
    QCOMPARE(r.status, 200);
    QCOMPARE(object(r.body).value("error").toInt(), -1);
}

void TestSyncServer::expiredSessionAndLogout()
{
    QVERIFY(login());
    QVERIFY(!m_client->post("sync/dynamicData", syncBody(0, {})).body.startsWith("{error"));
    // The client keeps its cookie and goes on sending it; the session ends on the server's side
    // alone.
    m_server->expireSessions();
    QCOMPARE(m_client->post("sync/dynamicData", syncBody(0, {})).body,
             QByteArray("{\"error\":-1}"));

    // A new login is needed to have a live session for the logout to end.
    QVERIFY(login());
    QVERIFY(object(m_client->post("sync/userInfo", "appId=12").body).contains("user"));
    QCOMPARE(m_client->get("site/logout").status, 200);
    QCOMPARE(object(m_client->post("sync/userInfo", "appId=12").body).value("error").toInt(), -1);
}

void TestSyncServer::refusedLoginAndCheckCode()
{
    // The first two failures leave verifyCodeRequired false and the third sets it, so the loop
    // checks both sides of the limit.
    for (int i = 1; i <= 3; ++i) {
        const QJsonObject o =
            object(m_client->post("sync/login", loginBody(demoEmail(), "wrong")).body);
        QCOMPARE(o.value("rtv").toBool(true), false);
        QCOMPARE(o.value("error").toObject().value("password").toArray().size(), 1);
        // The third failure tells the client to show the check-code row.
        QCOMPARE(o.value("verifyCodeRequired").toBool(), i >= 3);
    }
    // From now on the right password alone is not enough.
    QJsonObject o =
        object(m_client->post("sync/login", loginBody(demoEmail(), demoPassword())).body);
    QCOMPARE(o.value("rtv").toBool(true), false);
    // The error names the check code, although the password was right: the missing code alone is
    // enough for a refusal.
    QVERIFY(o.value("error").toObject().contains("verifycode"));

    const QJsonObject refresh = object(m_client->get("sync/captcha/refresh/1").body);
    // The address is relative to the server's base, since get() puts the base in front of it.
    const QString url = refresh.value("url").toString();
    QVERIFY(!url.isEmpty());
    const SyncReply picture = m_client->get(url);
    QCOMPARE(picture.status, 200);
    // These are the first four bytes of a PNG file. The hex escape ends before the P, which is not
    // a hex digit.
    QVERIFY(picture.body.startsWith("\x89PNG"));
    const QString code = m_server->lastCheckCode();
    QCOMPARE(code.size(), 4);

    // A wrong code is refused and used up.
    o = object(m_client->post("sync/login", loginBody(demoEmail(), demoPassword(), "x")).body);
    QVERIFY(o.value("error").toObject().contains("verifycode"));
    // This is the right code, read before the attempt with "x". It fails because that attempt used
    // it up, so a client must fetch a new picture after each refusal.
    o = object(m_client->post("sync/login", loginBody(demoEmail(), demoPassword(), code)).body);
    QVERIFY(o.value("error").toObject().contains("verifycode"));

    // The refresh makes a new code, and lastCheckCode has to be read after it.
    m_client->get("sync/captcha/refresh/1");
    o = object(
        m_client
            ->post("sync/login", loginBody(demoEmail(), demoPassword(), m_server->lastCheckCode()))
            .body);
    QCOMPARE(o.value("rtv").toBool(), true);
}

void TestSyncServer::checkCodeSwitch()
{
    // The switch asks for a code from the very first login, with no failed attempts before it.
    m_server->setCheckCodeRequired(true);
    const QJsonObject o =
        object(m_client->post("sync/login", loginBody(demoEmail(), demoPassword())).body);
    QCOMPARE(o.value("rtv").toBool(true), false);
    QCOMPARE(o.value("verifyCodeRequired").toBool(), true);
    // Once it is off, the password alone is enough again; the one refused login above does not add
    // up to the three that would demand a code.
    m_server->setCheckCodeRequired(false);
    QVERIFY(login());
}

void TestSyncServer::registration_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("goodCode");
    QTest::addColumn<QStringList>("errors");
    // The rows before the last break one rule each and keep the other fields valid, so that
    // exactly one field is named in the error. The short password, for example, is repeated in the
    // confirmation so that only its length is wrong.
    QTest::newRow("bad e-mail") << "nope"
                                << "Ann"
                                << "secret1"
                                << "secret1" << true << QStringList{"email"};
    QTest::newRow("taken e-mail") << demoEmail() << "Ann"
                                  << "secret1"
                                  << "secret1" << true << QStringList{"email"};
    QTest::newRow("short name") << "ann@x.org"
                                << "A"
                                << "secret1"
                                << "secret1" << true << QStringList{"username"};
    QTest::newRow("short password") << "ann@x.org"
                                    << "Ann"
                                    << "abc"
                                    << "abc" << true << QStringList{"password"};
    // A differing confirmation is reported under password, not under a field of its own.
    QTest::newRow("confirm differs") << "ann@x.org"
                                     << "Ann"
                                     << "secret1"
                                     << "secret2" << true << QStringList{"password"};
    QTest::newRow("wrong code") << "ann@x.org"
                                << "Ann"
                                << "secret1"
                                << "secret1" << false << QStringList{"verifycode"};
    // The names are in alphabetical order because QJsonObject::keys() returns them sorted, and the
    // lists are compared in order.
    QTest::newRow("all wrong") << ""
                               << ""
                               << ""
                               << "" << false
                               << QStringList{"email", "password", "username", "verifycode"};
}

void TestSyncServer::registration()
{
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, goodCode);
    QFETCH(QStringList, errors);
    m_client->get("sync/captcha/refresh/1");
    // The made-up code has five characters while real ones have four, so it cannot match by
    // chance.
    const QString code = goodCode ? m_server->lastCheckCode() : QStringLiteral("0000x");
    const QJsonObject o =
        object(m_client
                   ->post("sync/reg", SyncClient::form({{"RegForm[appKey]", "velmora"},
                                                        {"RegForm[email]", email},
                                                        {"RegForm[username]", name},
                                                        {"RegForm[password]", password},
                                                        {"RegForm[password_confirm]", confirm},
                                                        {"RegForm[verifycode]", code},
                                                        {"yt0", ""}}))
                   .body);
    QCOMPARE(o.value("rtv").toBool(true), false);
    // The whole list of keys is compared, so an error on a further field fails the row as well.
    QCOMPARE(o.value("error").toObject().keys(), errors);
}

void TestSyncServer::registrationSucceedsAndLogsIn()
{
    m_client->get("sync/captcha/refresh/1");
    // The name and password hold & and =, the separators of a form. "pa&ss=word" travels as
    // "pa%26ss%3Dword", and the server must split the fields before it decodes them or the
    // password would be cut at the &.
    const QByteArray body = SyncClient::form({{"RegForm[email]", "new@x.org"},
                                              {"RegForm[username]", "New & Co"},
                                              {"RegForm[password]", "pa&ss=word"},
                                              {"RegForm[password_confirm]", "pa&ss=word"},
                                              {"RegForm[verifycode]", m_server->lastCheckCode()}});
    QCOMPARE(object(m_client->post("sync/reg", body).body).value("rtv").toBool(), true);
    // Logging in with the same password shows that it was stored whole.
    QVERIFY(login("new@x.org", "pa&ss=word"));
    const QJsonObject user =
        object(m_client->post("sync/userInfo", "appId=12").body).value("user").toObject();
    QCOMPARE(user.value("username").toString(), QStringLiteral("New & Co"));
}

void TestSyncServer::passwordsAreStoredHashed()
{
    const QString dir = VeTestWorld::instance()->newFolder("hashed");
    VeSyncServer::Options options;
    options.editionDir = sampleEdition();
    options.statePath = dir + "/state.db";
    {
        // The server is stopped and destroyed at the end of this block, before the state file is
        // read and before the second server opens it.
        VeSyncServer server(options);
        QVERIFY(server.start());
        server.stop();
    }
    QFile file(options.statePath);
    // Masks out all but the read bits of group and others; neither may be set, so only the owner
    // can read the state.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(demoPassword().toUtf8()));
    // The hash marker shows that an account really was written. Without it, an empty file would
    // pass the check that the password is absent.
    QVERIFY(bytes.contains("pbkdf2-sha256$"));
    // A second start on the same state keeps the account and its password.
    VeSyncServer again(options);
    QVERIFY(again.start());
    SyncClient client(again.baseUrl());
    QCOMPARE(object(client.post("sync/login", loginBody(demoEmail(), demoPassword())).body)
                 .value("rtv")
                 .toBool(),
             true);
    again.stop();
}

void TestSyncServer::dynamicDataRoundTrip()
{
    QVERIFY(login());
    const QString uid = m_server->userIdByEmail(demoEmail());
    // The upload names another user and carries the client's own id and sync fields. The reply
    // must show the logged-in account's id instead, and the two client fields have no column in
    // it.
    const QJsonArray first{QJsonObject{{"id", 7},
                                       {"_id", "65a4758000000000000000a1"},
                                       {"ts", 100},
                                       {"uid", "someone-else"},
                                       {"krid", "65a4758000000000000000k1"},
                                       {"kbid", "kb"},
                                       {"level", 3},
                                       {"krid0", "k0"},
                                       {"df", 1},
                                       {"memo", ""},
                                       {"krid1", "k0"},
                                       {"krid2", ""},
                                       {"krid3", ""},
                                       {"nrt", 2000},
                                       {"sync", 0}}};
    SyncReply r = m_client->post("sync/dynamicData", syncBody(0, first));
    QCOMPARE(r.status, 200);
    QMap<QString, QString> s = sections(r.body);
    QCOMPARE(QString::fromUtf8(r.body).section(QStringLiteral("&|"), 0, 0),
             QStringLiteral("mem,ms0,ms1,ms2,ms3,ms4,kms0,kms1,kms2,kms3,kms4,sync_ts"));
    QCOMPARE(s.value("mem").section('\n', 0, 0),
             QStringLiteral("_id,ts,uid,krid,kbid,level,krid0,df,memo,krid1,krid2,krid3,nrt"));
    // The thirteen values follow the header's order. The empty memo leaves two commas together
    // between df = 1 and krid1 = k0, and the empty krid2 and krid3 leave three before nrt = 2000.
    QCOMPARE(rowsOf(s.value("mem")), QStringList{"65a4758000000000000000a1,100," + uid +
                                                 ",65a4758000000000000000k1,kb,3,k0,1,,k0,,,2000"});
    // The client hands this value back as last_sync_time in its next exchange, which is how the
    // server tells what has changed for it.
    const quint32 syncTs = s.value("sync_ts").toUInt();
    QVERIFY(syncTs > 0);

    // An older copy of the row does not win, but it comes back confirmed.
    QJsonObject older = first[0].toObject();
    // A ts of 50 against the stored 100 makes this the older copy, so the server keeps level 3 and
    // ignores level 1.
    older.insert("ts", 50);
    older.insert("level", 1);
    // The same old row under a new krid has no rival on the server, so it is stored with level 1
    // even though its ts is just as low.
    QJsonObject other = older;
    other.insert("krid", "65a4758000000000000000k2");
    other.insert("_id", "65a4758000000000000000a2");
    r = m_client->post("sync/dynamicData", syncBody(syncTs, {older, other}));
    s = sections(r.body);
    const QStringList rows = rowsOf(s.value("mem"));
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.filter(",k1,").isEmpty()); // ids are whole, no partial matches
    QVERIFY(rows.filter("65a4758000000000000000k1,kb,3,").size() == 1);
    QVERIFY(rows.filter("65a4758000000000000000k2,kb,1,").size() == 1);
    const quint32 second = s.value("sync_ts").toUInt();
    // Each exchange must give a larger value than the one before, even when they follow each other
    // at once.
    QVERIFY(second > syncTs);

    // Nothing changed since: only the headers come.
    r = m_client->post("sync/dynamicData", syncBody(second, {}));
    s = sections(r.body);
    QVERIFY(rowsOf(s.value("mem")).isEmpty());
    QVERIFY(s.value("sync_ts").toUInt() > second);
    // The older copy was merged into the stored row and not added beside it, so three uploaded
    // rows leave two.
    QCOMPARE(m_server->rows("mem", uid).size(), 2);
}

void TestSyncServer::firstSyncEscapesMemo()
{
    QVERIFY(login());
    const QJsonArray mems{
        QJsonObject{{"krid", "65a4758000000000000000k9"}, {"ts", 1}, {"memo", "a,b\nc&d"}}};
    SyncReply r = m_client->post("sync/dynamicData", syncBody(0, mems));
    // With last_sync_time 0 the comma, line break and ampersand in the memo are written as
    // escapes: "a,b\nc&d" becomes "a&dot;b&ln;c&amp;d".
    QVERIFY(rowsOf(sections(r.body).value("mem")).first().contains(",a&dot;b&ln;c&amp;d,"));
    // Later syncs are read without escapes: the line must keep its field count.
    r = m_client->post("sync/dynamicData", syncBody(1, mems));
    const QString row = rowsOf(sections(r.body).value("mem")).first();
    // Thirteen columns need twelve commas. In this form the memo's comma and line break turn into
    // blanks and the & stays as it is; a comma left in the memo would make thirteen and shift the
    // columns behind it.
    QCOMPARE(row.count(','), 12);
    QVERIFY(row.contains(",a b c&d,"));
}

void TestSyncServer::statisticsOffsetsAddUp()
{
    QVERIFY(login());
    // total is the device's own count and offset the part it has not yet synced. Both calls use
    // the same _id and ts0, so they concern one row on the server.
    auto stat = [](int total, int offset) {
        return QJsonObject{{"_id", "65a4758000000000000000s1"},
                           {"uid", "x"},
                           {"ts0", 1000},
                           {"time", total},
                           {"score", total},
                           {"new", 1},
                           {"rvw", 0},
                           {"fin", 0},
                           {"offset_time", offset},
                           {"offset_score", offset},
                           {"offset_new", 1},
                           {"offset_rvw", 0},
                           {"offset_fin", 0},
                           {"ts", 1234}};
    };
    // The server has no row yet, so the result is 40.
    SyncReply r = m_client->post("sync/dynamicData", syncBody(0, {}, {stat(40, 40)}));
    QString row = rowsOf(sections(r.body).value("ms0")).value(0);
    QVERIFY2(row.startsWith("65a4758000000000000000s1,"), qPrintable(row));
    QCOMPARE(row.section(',', 3, 3), QStringLiteral("40"));
    // A second device's increment of 15 adds to the server's 40.
    r = m_client->post("sync/dynamicData", syncBody(1, {}, {stat(15, 15)}));
    row = rowsOf(sections(r.body).value("ms0")).value(0);
    QCOMPARE(row.section(',', 3, 3), QStringLiteral("55"));
    // Columns are counted from 0. Each upload brought one new item, so 1 + 1 gives 2 here, as 40 +
    // 15 gave 55.
    QCOMPARE(row.section(',', 5, 5), QStringLiteral("2"));          // new
    QCOMPARE(row.section(',', 8, 12), QStringLiteral("0,0,0,0,0")); // offsets confirmed
}

void TestSyncServer::userInfoTakesNewerPreferences()
{
    QVERIFY(login());
    const QJsonArray prefs{
        QJsonObject{{"skin_id", 2}, {"review_order", 3}, {"pause_yes", 500}, {"ts", 1900000000}}};
    // The JSON is encoded by itself before it is joined to the body, so none of its characters can
    // be read as form separators.
    const QByteArray body =
        "appId=12&userpref=" + QUrl::toPercentEncoding(QString::fromUtf8(
                                   QJsonDocument(prefs).toJson(QJsonDocument::Compact)));
    QJsonObject p = object(m_client->post("sync/userInfo", body).body)
                        .value("user")
                        .toObject()
                        .value("prefs")
                        .toObject();
    QCOMPARE(p.value("review_order").toInt(), 3);
    QCOMPARE(p.value("pause_yes").toInt(), 500);
    // A ts of 5 is older than the one just stored, so this upload must leave review_order at 3.
    const QJsonArray stale{QJsonObject{{"review_order", 1}, {"ts", 5}}};
    p = object(m_client
                   ->post("sync/userInfo",
                          "appId=12&userpref=" + QUrl::toPercentEncoding(QString::fromUtf8(
                                                     QJsonDocument(stale).toJson())))
                   .body)
            .value("user")
            .toObject()
            .value("prefs")
            .toObject();
    QCOMPARE(p.value("review_order").toInt(), 3);
}

void TestSyncServer::userExtendInfoRoundTrip()
{
    QVERIFY(login());
    const QString veid = m_server->edition().velmoraRow().value("_id").toString();
    // Sends the given fields and fills in the others of this list with 0. A 0 in a [ts] field says
    // that the client has nothing of that kind yet. The second call below passes kbases[ts]
    // itself, so that field is left alone.
    auto post = [this](const QList<QPair<QString, QString>> &extra) {
        QList<QPair<QString, QString>> f = extra;
        for (const char *key :
             {"appId", "last_sync_time", "estvocabbooks[ts]", "kbases[ts]", "hardranks[ts]"}) {
            bool given = false;
            for (const auto &e : extra)
                given |= e.first == QLatin1String(key);
            if (!given)
                f.prepend({QString::fromLatin1(key), QStringLiteral("0")});
        }
        return object(m_client->post("sync/userExtendInfo", SyncClient::form(f)).body);
    };
    // One upload fills four lists at once. Its uid "u" and its id and sync fields belong to the
    // client and must not come back as sent.
    QJsonObject o = post(
        {{"favbooks", R"([{"id":1,"uid":"u","bkid":"b1","kbid":"k","ts":5,"sync":0},
                                          {"id":2,"uid":"u","bkid":"b2","kbid":"k","ts":6,"sync":0}])"},
         {"usedbooks", R"([{"bkid":"b1","kbid":"k","ts":7,"reading":0,"sync":0}])"},
         {"exams", R"([{"kbid":"k","bkid":"b1","count":10,"score":80,"elapsed":60,"ts":8}])"},
         {"currentbook",
          QStringLiteral(R"([{"uid":"u","veid":"%1","bkid":"b2","ts":9,"sync":0}])").arg(veid)}});
    QCOMPARE(o.value("favbooks").toArray().size(), 2);
    QCOMPARE(o.value("usedbooks").toArray().size(), 1);
    // Ids as object ids, used-book times as dates: the forms the client reads.
    QCOMPARE(o.value("currentBook").toObject().value("bkid").toObject().value("$id").toString(),
             QStringLiteral("b2"));
    const QJsonObject used = o.value("usedbooks").toArray().first().toObject();
    QCOMPARE(used.value("bkid").toObject().value("$id").toString(), QStringLiteral("b1"));
    QCOMPARE(used.value("ts").toObject().value("sec").toInt(), 7);
    // The uid "u" from the upload has given way to the id of the logged-in account.
    QCOMPARE(o.value("favbooks").toArray().first().toObject().value("uid").toObject().value("$id").toString(),
             m_server->userIdByEmail(demoEmail()));
    // These three lists come from the server and are sent in full because their [ts] fields were
    // 0.
    QCOMPARE(o.value("kbases").toArray().size(), 2);
    QCOMPARE(o.value("estvocabbooks").toArray().size(), 1);
    QCOMPARE(o.value("hardranks").toArray().size(), 4);
    const qint64 syncTs = o.value("sync_ts").toVariant().toLongLong();
    QVERIFY(syncTs > 0);
    QVERIFY(!o.value("favbooks").toArray().first().toObject().contains("sync"));

    // A removed favourite leaves the server's list; kbases the client has are not sent again.
    const QString kbTs = QString::number(
        m_server->edition().kbases().first().toObject().value("ts").toVariant().toLongLong());
    // sync = 2 marks the favourite b1 as removed, which leaves b2. The kbases field carries the
    // time of the edition's first kbase, and that is enough for the whole list to be left out.
    o = post({{"kbases[ts]", kbTs}, {"favbooks", R"([{"bkid":"b1","kbid":"k","ts":5,"sync":2}])"}});
    QCOMPARE(o.value("favbooks").toArray().size(), 1);
    QCOMPARE(o.value("favbooks").toArray().first().toObject().value("bkid").toObject().value("$id").toString(),
             QStringLiteral("b2"));
    QVERIFY(!o.contains("kbases"));
    QVERIFY(o.value("sync_ts").toVariant().toLongLong() > syncTs);
    // The exam of the first call is still stored; an upload without exams does not clear it.
    QCOMPARE(m_server->rows("exams", m_server->userIdByEmail(demoEmail())).size(), 1);
}

void TestSyncServer::requestLogKeepsWhatWasSent()
{
    // Starts the count from zero, so that the log holds just the two requests made here.
    m_server->clearRequests();
    // The request is built by hand because post() has no way to set the user agent.
    QNetworkRequest request(m_client->url("sync/login/init_mode:1?x=1"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setRawHeader("user-agent", "ve.velmora/1.0(test)");
    const QByteArray body = "LoginForm%5Bemail%5D=a%2Bb%40x.org&LoginForm%5Bpassword%5D=p%20q&yt0=";
    SyncClient::finish(m_client->nam().post(request, body));
    // The extra leading slashes must not reach the logged path, which is expected without them.
    m_client->get("//books/voices/none.mp3");

    const QList<VeSyncRequest> log = m_server->requests();
    QCOMPARE(log.size(), 2);
    const VeSyncRequest &login = log[0];
    QCOMPARE(login.method, QByteArray("POST"));
    // The path is logged without the init_mode part and the query. The first is kept as a flag and
    // the second as fields, while target holds the request as it was sent.
    QCOMPARE(login.path, QStringLiteral("sync/login"));
    QVERIFY(login.initMode);
    QCOMPARE(login.target, QByteArray("/sync/login/init_mode:1?x=1"));
    QCOMPARE(login.body, body);
    QCOMPARE(login.header("User-Agent"), QByteArray("ve.velmora/1.0(test)"));
    // %2B decodes to a plus sign and %20 to a space, so the + of the address is not turned into a
    // blank.
    QCOMPARE(login.field("LoginForm[email]"), QStringLiteral("a+b@x.org"));
    QCOMPARE(login.field("LoginForm[password]"), QStringLiteral("p q"));
    QCOMPARE(login.field("x"), QStringLiteral("1"));
    // A field with an empty value still counts as present.
    QVERIFY(login.hasField("yt0"));
    // The login was refused, as no such account exists, and still has status 200.
    QCOMPARE(login.status, 200);
    QCOMPARE(log[1].path, QStringLiteral("books/voices/none.mp3"));
    QCOMPARE(log[1].status, 404);
    QCOMPARE(m_server->requests("sync/login").size(), 1);
}

void TestSyncServer::requestLogIsBounded()
{
    // Eight uploads of 3 MB: each entry keeps at most the cap of its body and
    // of its fields, and says what it left out.
    const QByteArray big = "a=" + QByteArray(3 << 20, 'x') + "&b=1";
    m_server->clearRequests();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(m_client->post("sync/nothing?i=1", big).status, 404);
    qint64 kept = 0;
    const QList<VeSyncRequest> log = m_server->requests();
    QCOMPARE(log.size(), 8);
    for (const VeSyncRequest &r : log) {
        QVERIFY(r.truncated);
        QCOMPARE(r.bodySize, qint64(big.size()));
        QVERIFY(r.body.size() <= VeSyncServer::kLoggedBodyCap);
        // The field from the query is kept when the body is cut, while the oversized field a is
        // left out.
        QCOMPARE(r.field("i"), QStringLiteral("1"));
        QVERIFY(!r.hasField("a"));
        kept += r.body.size();
        // A QString takes two bytes a character, hence the factor of 2.
        for (const auto &f : r.fields)
            kept += (f.first.size() + f.second.size()) * 2;
    }
    // The limit allows three caps for each of the eight entries: one for the body and two for its
    // fields, which double in size as QString.
    QVERIFY(kept <= 8 * 3 * qint64(VeSyncServer::kLoggedBodyCap));

    // Switched off, bodies and body fields stay out of the log; the query stays.
    m_server->clearRequests();
    m_server->setKeepBodies(false);
    QCOMPARE(m_client->post("sync/nothing?i=2", "c=3").status, 404);
    const VeSyncRequest r = m_server->requests().value(0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!r.hasField("c"));
    QCOMPARE(r.field("i"), QStringLiteral("2"));
    // "c=3" has three bytes; the size is logged even though the body is not.
    QCOMPARE(r.bodySize, qint64(3));
}

void TestSyncServer::largeFormUploadIsMerged()
{
    // 100,000 memory rows in one form body of some 10 MB, far beyond what the
    // HTTP library's own form parser takes.
    QVERIFY(login());
    const QString uid = m_server->userIdByEmail(demoEmail());
    QByteArray mems = "[";
    for (int i = 0; i < 100000; ++i) {
        if (i)
            mems += ',';
        // The number fills 16 hex digits behind an eight-character prefix, which gives ids of 24
        // characters, all different. For i = 255 the krid is 65a4758000000000000000ff, the ts
        // 1705300255 and the level 1, since 255 is a multiple of 15.
        mems += QStringLiteral("{\"krid\":\"65a47580%1\",\"ts\":%2,\"level\":%3,\"nrt\":%4}")
                    .arg(i, 16, 16, QLatin1Char('0'))
                    .arg(1705300000 + i)
                    .arg(1 + i % 15)
                    .arg(1705400000 + i)
                    .toLatin1();
    }
    mems += ']';
    // syncBody sends no mems field for an empty array, so this is the only one in the form.
    const QByteArray body =
        syncBody(0, {}) + "&mems=" + QUrl::toPercentEncoding(QString::fromLatin1(mems));
    // Makes sure the upload really is above 8 MiB, so the test keeps its point if the rows are
    // ever made shorter.
    QVERIFY2(body.size() > 8 * 1024 * 1024, QByteArray::number(body.size()));
    const SyncReply r = m_client->post("sync/dynamicData", body);
    QCOMPARE(r.status, 200);
    // No two rows share a krid, so none may be merged: all 100,000 come back and all are stored.
    QCOMPARE(rowsOf(sections(r.body).value("mem")).size(), 100000);
    QCOMPARE(m_server->rows("mem", uid).size(), 100000);
}

void TestSyncServer::slowClientsDoNotHoldUpOthers()
{
    // Sixty clients that send a request a header line at a time, slower than
    // any reply but within the per-read timeout: they are held open while
    // everyone else is answered at once. The server's time limits are long
    // here, so that a slowly connecting machine (sanitizers, load) cannot let
    // the first clients time out while the last ones connect.
    VeSyncServer::Options options;
    options.editionDir = sampleEdition();
    options.requestDeadlineMs = 120000;
    options.readTimeoutMs = 60000;
    // The server from init has the usual limits, so it is stopped and replaced. The client has to
    // be replaced as well, because the new server has a port of its own.
    m_server->stop();
    m_server.reset(new VeSyncServer(options));
    QVERIFY(m_server->start());
    m_client.reset(new SyncClient(m_server->baseUrl()));
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 60; ++i) {
        slow.emplace_back(new QTcpSocket);
        QTcpSocket *s = slow.back().get();
        s->connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(s->waitForConnected(10000));
        // The empty line that ends the headers is left out, so the server has to go on waiting for
        // the rest.
        s->write("GET /site/company/view/about HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(s->waitForBytesWritten(10000));
    }
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(300);
        for (auto &s : slow) {
            s->write(QStringLiteral("X-Round-%1: slow\r\n").arg(round).toLatin1());
            QVERIFY(s->waitForBytesWritten(5000));
        }
        QNetworkRequest request(m_client->url("site/company/view/help"));
        // A later answer is aborted by Qt and shows up as an error in the reply, which the next
        // check catches.
        request.setTransferTimeout(1000); // answered within a second
        const SyncReply r = SyncClient::finish(m_client->nam().get(request));
        QCOMPARE(r.error, QNetworkReply::NoError);
        QCOMPARE(r.status, 200);
    }
    for (auto &s : slow) {
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
        // Still connected and with nothing to read: the server has neither dropped these clients
        // nor answered their unfinished requests.
        QCOMPARE(s->bytesAvailable(), qint64(0));
        s->abort();
    }
}

void TestSyncServer::requestMustArriveWithinDeadline()
{
    VeSyncServer::Options options;
    options.requestDeadlineMs = 1000;
    VeSyncServer server(options);
    QVERIFY(server.start());
    // A header line every 200 ms keeps each read well inside its timeout;
    // the request as a whole must still arrive within the deadline.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(s.waitForConnected(5000));
    s.write("GET /site/company/view/about HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    int round = 0;
    // Up to 40 rounds of about 200 ms make some 8 seconds, far more than the deadline of 1 second.
    // The wait for a disconnect both paces the lines and notices when the server hangs up.
    for (; round < 40 && s.state() == QAbstractSocket::ConnectedState; ++round) {
        s.write(QStringLiteral("X-Line-%1: slow\r\n").arg(round).toLatin1());
        s.waitForBytesWritten(1000);
        s.waitForDisconnected(200);
    }
    // Fewer than 40 rounds means that the connection's end stopped the loop and not its limit.
    QVERIFY2(round < 40, "the server waited for the request without end");
    QVERIFY(!s.readAll().contains("200 OK"));

    // A request that comes whole is answered as ever.
    SyncClient client(server.baseUrl());
    QCOMPARE(client.get("site/company/view/about").status, 200);
}

void TestSyncServer::newLoginEndsOlderSessions()
{
    QVERIFY(login());
    // A second client has its own cookie jar, so it stands for another device on the same account.
    SyncClient other(m_server->baseUrl());
    QVERIFY(object(other.post("sync/login", loginBody(demoEmail(), demoPassword())).body)
                .value("rtv")
                .toBool());
    // The token handed out first is worth nothing now; the new one works.
    QCOMPARE(object(m_client->post("sync/userInfo", "appId=12").body).value("error").toInt(), -1);
    QVERIFY(object(other.post("sync/userInfo", "appId=12").body).contains("user"));
    QCOMPARE(m_server->sessionCount(), 1);
}

void TestSyncServer::expiredSessionsAndCheckCodesArePurged()
{
    // The clock stands still from here on, so sessions and codes age only through the call to
    // advance below.
    VeClock::setFixedTime(QDateTime::currentDateTimeUtc());
    // Sets the real time again when the test ends, also when a failed check returns early;
    // otherwise later tests would run with a stopped clock.
    auto restore = qScopeGuard([] { VeClock::setFixedTime(QDateTime()); });
    // Every refresh without a cookie makes a new one, and a new check code.
    for (int i = 0; i < 2000; ++i) {
        m_client->resetCookies();
        QCOMPARE(m_client->get("sync/captcha/refresh/1").status, 200);
    }
    // 2,000 codes were made, but no more than 1,000 may be held at once. The newest must be among
    // those kept, or a user could not answer the picture just shown.
    QVERIFY(m_server->checkCodeCount() <= 1000);
    const QString code = m_server->lastCheckCode();
    QVERIFY(!code.isEmpty());

    QVERIFY(login());
    QCOMPARE(m_server->sessionCount(), 1);
    // A second account is needed because a new login of the demo account would end its old session
    // anyway. With another user logging in, the count of 1 further down shows that age removed the
    // old session.
    QVERIFY(!m_server->addUser("later@velmora.test", "later-pass", "Later").isEmpty());

    // A week and a day later both the session and the check codes are stale.
    VeClock::advance(8 * 24 * 3600);
    SyncClient other(m_server->baseUrl());
    QVERIFY(object(other.post("sync/login", loginBody("later@velmora.test", "later-pass")).body)
                .value("rtv")
                .toBool());
    QCOMPARE(m_server->sessionCount(), 1);
    QCOMPARE(m_server->checkCodeCount(), 0);
    QCOMPARE(object(m_client->post("sync/userInfo", "appId=12").body).value("error").toInt(), -1);
    QCOMPARE(other.get("sync/captcha/refresh/1").status, 200);
    // The purge does not stop new codes from being made.
    QCOMPARE(m_server->checkCodeCount(), 1);
}

void TestSyncServer::programPrintsUrlAndStopsOnSignal()
{
    const QString dir = VeTestWorld::instance()->newFolder("program");
    QProcess process;
    // Port 0 lets the system choose a free port, which the program then reports on its first line
    // of output.
    process.start(QStringLiteral(VELMORA_OUTPUT_DIR "/velmora-sync-server"),
                  {"--listen", "127.0.0.1:0", "--edition", sampleEdition(), "--state",
                   dir + "/state.db", "--log", dir + "/requests.log"});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 20000);
    const QString url = QString::fromUtf8(process.readLine()).trimmed();
    // The closing slash matters because SyncClient puts paths directly behind the base.
    QVERIFY2(url.startsWith("http://127.0.0.1:") && url.endsWith('/'), qPrintable(url));
    SyncClient client(url);
    QCOMPARE(object(client.post("sync/login", loginBody(demoEmail(), demoPassword())).body)
                 .value("rtv")
                 .toBool(),
             true);
    process.terminate();
    QVERIFY(process.waitForFinished(15000));
    // terminate() asks the program to stop, by SIGTERM on Unix. A program that did not handle the
    // signal would be reported as crashed, so a normal exit with code 0 shows an orderly stop.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile log(dir + "/requests.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log is read after the program has ended, so all its lines are written. It names the
    // method, path and status of the login but must not hold the password.
    const QByteArray lines = log.readAll();
    QVERIFY(lines.contains("POST sync/login 200"));
    QVERIFY(!lines.contains(demoPassword().toUtf8()));

    // Anything but loopback needs to be asked for.
    QProcess remote;
    remote.start(
        QStringLiteral(VELMORA_OUTPUT_DIR "/velmora-sync-server"),
        {"--listen", "0.0.0.0:0", "--edition", sampleEdition(), "--state", dir + "/s2.db"});
    // Listening on all interfaces is refused, so the program ends by itself with code 2 and needs
    // no terminate().
    QVERIFY(remote.waitForFinished(15000));
    QCOMPARE(remote.exitCode(), 2);
}

VE_TEST_MAIN(TestSyncServer)
#include "tst_syncserver.moc"
