// The sample edition that `make run` serves, as a first run meets it: the
// program's client id, the demo account, its group and first book, the book
// types and the references between the copies of a word.

#include "samplesyncfixture.h"
#include "vesyncroutes.h"
#include "vetestmain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

namespace {

// The login sheet takes passwords of this many characters.
const int kPasswordMin = 6;
const int kPasswordMax = 16;

// The client id of the program's bootstrap file.
int programClientId()
{
    // A missing file or key reads as 0, which the caller rejects with its check for a positive id.
    QSettings settings(QStringLiteral(VELMORA_SOURCE_DIR_TESTS "/resources/settings.txt"),
                       QSettings::IniFormat);
    return settings.value(QStringLiteral("client_id")).toInt();
}

} // namespace

// One server, with its state, serves all the tests of this class, so the account that one test
// signs up is still there for the tests after it. Only the cookies are fresh for each test.
class TestSampleEdition : public SampleSyncTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void programAndEditionShareTheClientId();
    void demoAccountLogsInWithinTheSheetsLimits();
    void accountsAreInTheSyncGroup();
    void demoAccountStartsWithEverydayEnglish();
    void bookTypes_data();
    void bookTypes();
    void dictionaryEntriesAreTheReferences();

};

void TestSampleEdition::initTestCase()
{
    startSample();
    // A failed check inside startSample returns from that method alone, so the client is checked
    // here before anything uses the server.
    QVERIFY(m_client);
    // The single account must be there before first() is called, since first() needs a list that
    // is not empty.
    QCOMPARE(m_server->edition().accounts().size(), 1);
    m_demo = m_server->edition().accounts().first();
}

void TestSampleEdition::cleanupTestCase()
{
    stopSample();
}

void TestSampleEdition::init()
{
    // A session left by an earlier test would otherwise let a test pass without its own login.
    m_client->resetCookies();
}

void TestSampleEdition::programAndEditionShareTheClientId()
{
    const int id = programClientId();
    QVERIFY(id > 0);
    QCOMPARE(m_server->edition().clientId(), id);
    // What the program asks for first with that id is there.
    const QString cid = QString::number(id);
    const SyncReply base = m_client->get("sync/baseData/appId/" + cid);
    QCOMPARE(base.status, 200);
    QCOMPARE(object(base.body).value("velmora").toArray().first()["ve_id"].toInt(), id);
    QCOMPARE(m_client->get("download/sync/book_list_" + cid + ".md5").status, 200);
    QCOMPARE(m_client->get("download/sync/book_list_" + cid + ".zip").status, 200);
}

void TestSampleEdition::demoAccountLogsInWithinTheSheetsLimits()
{
    // The account as `make run` prints it.
    const QString dir = VeTestWorld::instance()->newFolder("program");
    QProcess program;
    // This is a second server in its own process, on a port the system picks and with its own
    // state file, so it doesn't touch m_server.
    program.start(QStringLiteral(VELMORA_OUTPUT_DIR "/velmora-sync-server"),
                  {"--listen", "127.0.0.1:0", "--edition", VeSyncServer::sampleEditionDir(),
                   "--state", dir + "/state.db", "--print-accounts"});
    QVERIFY(program.waitForStarted());
    QStringList lines;
    // Waits at most about 20 seconds, 100 rounds of 200 ms, for two full lines. canReadLine keeps
    // a half-written line in the buffer until the rest arrives.
    for (int i = 0; i < 100 && lines.size() < 2; ++i) {
        program.waitForReadyRead(200);
        while (program.canReadLine())
            lines << QString::fromUtf8(program.readLine()).trimmed();
    }
    program.terminate();
    QVERIFY(program.waitForFinished(15000));
    // The account is expected on the second line. If it did not come, value(1) is an empty string
    // and the comparison fails instead of reading past the list.
    QCOMPARE(lines.value(1), QStringLiteral("account %1 %2").arg(m_demo.email, m_demo.password));

    QVERIFY2(m_demo.password.size() >= kPasswordMin && m_demo.password.size() <= kPasswordMax,
             qPrintable(QString::number(m_demo.password.size())));
    QVERIFY(login(m_demo.email, m_demo.password));
}

void TestSampleEdition::accountsAreInTheSyncGroup()
{
    QVERIFY(login(m_demo.email, m_demo.password));
    QCOMPARE(
        object(m_client->post("sync/userInfo", "appId=12").body).value("user")["grpid"].toInt(), 2);
    // A sign-up too.
    const QString email = QStringLiteral("new.learner@velmora.test");
    // The demo account's cookie goes first, so the sign-up comes from a new visitor. The refresh
    // must precede the form, because lastCheckCode is read while the form is built.
    m_client->resetCookies();
    m_client->get("sync/captcha/refresh/1");
    const QByteArray reg = SyncClient::form({{"RegForm[email]", email},
                                             {"RegForm[username]", "New learner"},
                                             {"RegForm[password]", "new-learner"},
                                             {"RegForm[password_confirm]", "new-learner"},
                                             {"RegForm[verifycode]", m_server->lastCheckCode()}});
    QVERIFY(object(m_client->post("sync/reg", reg).body).value("rtv").toBool());
    QVERIFY(login(email, "new-learner"));
    QCOMPARE(
        object(m_client->post("sync/userInfo", "appId=12").body).value("user")["grpid"].toInt(),
        VeSyncRoutes::kUserGroup);
    // The group has its row, so the home page can name it.
    bool named = false;
    const QJsonObject base = object(m_client->get("sync/baseData/appId/12").body);
    // One row with id 2 and a name that is not empty is enough; a row without an id reads as 0 and
    // does not count.
    for (const QJsonValue &g : base.value("groups").toArray())
        named |= g["grpid"].toInt() == 2 && !g["name"].toString().isEmpty();
    QVERIFY(named);
}

void TestSampleEdition::demoAccountStartsWithEverydayEnglish()
{
    QVERIFY(login(m_demo.email, m_demo.password));
    const QJsonObject reply =
        object(m_client->post("sync/userExtendInfo", SyncClient::form({{"appId", "12"}})).body);
    const QJsonObject current = reply.value("currentBook").toObject();
    QCOMPARE(current.value("bkid").toObject().value("$id").toString(), bookId("core"));
    QCOMPARE(current.value("veid").toObject().value("$id").toString(),
             m_server->edition().velmoraRow().value("_id").toString());
    QCOMPARE(current.value("uid").toObject().value("$id").toString(),
             m_server->userIdByEmail(m_demo.email));
    // Stays empty if the book is not in the list, so the comparison below fails then too.
    QString name;
    for (const QJsonValue &e : m_server->edition().bookList()) {
        if (e["book"]["_id"].toString() == bookId("core"))
            name = e["book"]["name"].toString();
    }
    QCOMPARE(name, QStringLiteral("Everyday English"));
}

void TestSampleEdition::bookTypes_data()
{
    // 0 a plain book, 4 a dictionary; no book of the sample has chapters.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("type");
    for (const char *key :
         {"core", "travel", "recite", "eval1", "eval2", "eval3", "eval4", "shapes"})
        QTest::newRow(key) << key << 0;
    QTest::newRow("dictionary") << "dictionary" << 4;
}

void TestSampleEdition::bookTypes()
{
    QFETCH(QString, key);
    QFETCH(int, type);
    const QJsonArray list = m_server->edition().bookList();
    // Eight plain books and the dictionary make nine. A book added to the sample needs a row in
    // the data and a new count here.
    QCOMPARE(list.size(), 9); // every book of the sample has a row above
    for (const QJsonValue &e : list) {
        if (e["book"]["_id"].toString() == bookId(key)) {
            // The default of -1 keeps a missing type from passing as 0, the type of a plain book.
            QCOMPARE(e["book"]["type"].toInt(-1), type);
            QVERIFY(!e["book"].toObject().contains("books"));
            return;
        }
    }
    QFAIL("the book is not in the list");
}

void TestSampleEdition::dictionaryEntriesAreTheReferences()
{
    const VeSyncEdition &edition = m_server->edition();
    QHash<QString, QString> entries; // word -> dictionary krecord
    for (const QJsonValue &v : edition.krecordsOfBook(bookId("dictionary"))) {
        // A dictionary entry refers to itself, which makes it the target that the copies in other
        // books point to.
        QCOMPARE(v["ref_id"].toString(), v["_id"].toString());
        entries.insert(v["question"].toString(), v["_id"].toString());
    }
    // Without this, and the count of copies at the end, loops over empty books would pass without
    // having compared anything.
    QVERIFY(entries.size() > 20);
    int copies = 0;
    for (const char *key : {"core", "travel", "eval1", "eval2", "eval3", "eval4"}) {
        for (const QJsonValue &v : edition.krecordsOfBook(bookId(key))) {
            const QString word = v["question"].toString();
            QVERIFY2(entries.contains(word), qPrintable(word));
            // A copy has its own id and refers to the dictionary entry of the same word, so all
            // the copies of one word share one reference.
            QVERIFY(v["ref_id"].toString() != v["_id"].toString());
            QCOMPARE(v["ref_id"].toString(), entries.value(word));
            ++copies;
        }
    }
    QVERIFY(copies > 20);
}

VE_TEST_MAIN(TestSampleEdition)
#include "tst_sampleedition.moc"
