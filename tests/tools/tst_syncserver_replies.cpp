// The stand-in sync server's replies read the way the client reads them: each
// reply fetched over HTTP and written by the client's own table classes into a
// fresh user database.

#include "../data/tablefixture.h"
#include "samplesyncfixture.h"
#include "vetestmain.h"

#include "veauthors.h"
#include "vebooks.h"
#include "veestvocabbooks.h"
#include "vekbases.h"
#include "veusers.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <quazip.h>
#include <quazipfile.h>

using namespace TableFixture;

namespace {

// The JSON document of the first entry of a zip archive.
QJsonDocument firstEntry(QByteArray bytes)
{
    // The buffer needs a non-const array to point at, which is why the archive comes in by value:
    // this copy lives as long as the reader does.
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // Bytes that are no archive, or an archive without entries, give a null document, whose
    // array() is empty.
    if (!zip.open(QuaZip::mdUnzip) || !zip.goToFirstFile())
        return QJsonDocument();
    QuaZipFile file(&zip);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll());
}

} // namespace

// The server and client serve the whole class, while each data row starts with a fresh database
// and no cookies. The fetch helpers get the replies through the client, the table classes'
// update() writes them, and the checks read them back through those classes or with plain SQL.
class TestSyncServerReplies : public SampleSyncTest
{
    Q_OBJECT

public:
    // Q_ENUM registers the type with Qt's meta-type system, so it can be a test data column
    // without a separate declaration.
    enum Case { EstvocabOverwrites, BaseDataEstvocabSameRow, AuthorNick, BookTime, NewerBook };
    Q_ENUM(Case)

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readByTheClient_data();
    void readByTheClient();
    void emailTypedAnotherWay_data();
    void emailTypedAnotherWay();

private:
    QVariantList estvocabbooksOfExtendInfo();
    // Writes the book list as the book sync does: per element the author,
    // then the kbase, then the book.
    void applyBookList(const QJsonArray &elements);
    QJsonArray bookList();
};

void TestSyncServerReplies::initTestCase()
{
    startSample();
    QVERIFY(m_client);
    // value(0) gives a default account when the edition has none, so the check below fails the
    // setup instead of reading past the end.
    m_demo = m_server->edition().accounts().value(0);
    QVERIFY(!m_demo.email.isEmpty());
}

void TestSyncServerReplies::cleanupTestCase()
{
    stopSample();
}

// Runs before each data row. The server is not restarted here, so an account added by one row is
// still there in the next; the database contents and the login are not.
void TestSyncServerReplies::init()
{
    QVERIFY(openFresh(m_server->userIdByEmail(m_demo.email)));
    m_client->resetCookies();
}

// Logs in first, because init has dropped the cookies. A failed login gives an empty list.
QVariantList TestSyncServerReplies::estvocabbooksOfExtendInfo()
{
    if (!login(*m_client, m_demo.email, m_demo.password))
        return {};
    const QJsonObject reply =
        object(m_client
                   ->post("sync/userExtendInfo",
                          SyncClient::form({{"appId", "12"}, {"estvocabbooks[ts]", "0"}}))
                   .body);
    return reply.value("estvocabbooks").toArray().toVariantList();
}

QJsonArray TestSyncServerReplies::bookList()
{
    // Any status other than 200 becomes an empty array, so a caller that only loops over the
    // result has to check for emptiness first.
    const SyncReply r = m_client->get("download/sync/book_list_12.zip");
    return r.status == 200 ? firstEntry(r.body).array() : QJsonArray();
}

// A failing QCOMPARE returns from this helper only: the row is marked as failed, but the caller
// goes on with its next step.
void TestSyncServerReplies::applyBookList(const QJsonArray &elements)
{
    for (const QJsonValue &v : elements) {
        const QVariantMap element = v.toObject().toVariantMap();
        const QVariantMap author = element.value("author").toMap();
        // The parts are optional: an absent author or kbase is skipped, and a book with an empty
        // name is not written.
        if (!author.isEmpty())
            QCOMPARE(VeAuthors::instance()->update(author), 0);
        if (element.contains("kbase"))
            QCOMPARE(VeKbases::instance()->update(element.value("kbase").toMap()), 0);
        const QVariantMap book = element.value("book").toMap();
        if (!book.value("name").toString().isEmpty())
            QCOMPARE(VeBooks::instance()->update(book, false), 0);
    }
}

void TestSyncServerReplies::readByTheClient_data()
{
    QTest::addColumn<Case>("check");
    QTest::newRow("evaluation books: a newer copy overwrites its row") << EstvocabOverwrites;
    QTest::newRow("evaluation books: base data and user data name one row")
        << BaseDataEstvocabSameRow;
    QTest::newRow("book list: every book shows its author's nick") << AuthorNick;
    QTest::newRow("book list: the book's time is the server's seconds") << BookTime;
    QTest::newRow("book list: a newer version is marked for download") << NewerBook;
}

void TestSyncServerReplies::readByTheClient()
{
    QFETCH(Case, check);
    // The id is derived from the edition's creation time and a name, so it follows the edition the
    // server runs.
    const QString english =
        VeSyncEdition::objectId(m_server->edition().created(), QStringLiteral("kbase:english"));
    const QString rowsOfKbase = QStringLiteral("SELECT count(*) FROM estvocabbooks WHERE kbid = ?");

    switch (check) {
    case EstvocabOverwrites: {
        const QVariantList list = estvocabbooksOfExtendInfo();
        QCOMPARE(list.size(), 1);
        VeEstvocabBooks::instance()->update(list);
        QCOMPARE(scalar(rowsOfKbase, {english}).toInt(), 1);
        QVariantMap newer = list.first().toMap();
        // The copy differs in two fields: a ts of 1000 would become 1060, and book1_id moves to
        // the core book. If the update added a row, the count without a WHERE clause would be 2;
        // if it ignored the copy, the old book would still be there.
        newer.insert("ts", newer.value("ts").toLongLong() + 60);
        newer.insert("book1_id", bookId("core"));
        VeEstvocabBooks::instance()->update(QVariantList{newer});
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM estvocabbooks")).toInt(), 1);
        QCOMPARE(
            scalar(QStringLiteral("SELECT book1_id FROM estvocabbooks WHERE kbid = ?"), {english})
                .toString(),
            bookId("core"));
        break;
    }
    case BaseDataEstvocabSameRow: {
        // The base data is fetched before any login, which happens only inside
        // estvocabbooksOfExtendInfo. Both replies must end in one row, and the list comparison
        // also checks the order of the four ids.
        const QJsonObject base = object(m_client->get("sync/baseData/appId/12").body);
        VeEstvocabBooks::instance()->update(base.value("estvocabbooks").toArray().toVariantList());
        VeEstvocabBooks::instance()->update(estvocabbooksOfExtendInfo());
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM estvocabbooks")).toInt(), 1);
        QCOMPARE(toList(VeEstvocabBooks::instance()->estvocabBookIdsByKbaseId(english)),
                 QStringList({bookId("eval1"), bookId("eval2"), bookId("eval3"), bookId("eval4")}));
        break;
    }
    case AuthorNick: {
        const QJsonArray list = bookList();
        // With an empty list the loop below would compare nothing and the row would pass.
        QVERIFY(!list.isEmpty());
        applyBookList(list);
        for (const QJsonValue &v : list) {
            const VeBook book = VeBooks::instance()->bookById(v["book"]["_id"].toString());
            QCOMPARE(book.name, v["book"]["name"].toString());
            QCOMPARE(book.nick, QStringLiteral("Velmora team"));
        }
        break;
    }
    case BookTime: {
        applyBookList(bookList());
        const VeBook book = VeBooks::instance()->bookById(bookId("core"));
        // In the reply a book's ts is an object with a sec member, while the table holds plain
        // seconds. Checking both the class's value and the raw column covers the way in as well as
        // the way out.
        QCOMPARE(book.ts, uint(m_server->edition().created()));
        QCOMPARE(
            scalar(QStringLiteral("SELECT ts FROM books WHERE _id = ?"), {bookId("core")}).toUInt(),
            uint(m_server->edition().created()));
        break;
    }
    case NewerBook: {
        const QJsonArray list = bookList();
        applyBookList(list);
        // The flag is followed through four steps: 1 once the book is first listed, 0 after
        // krecordSyncFinished, still 0 when the same list is applied again, and 2 when the list
        // carries a later time.
        QCOMPARE(VeBooks::instance()->bookById(bookId("core")).on_server, 1);
        VeBooks::instance()->krecordSyncFinished(bookId("core"));
        QCOMPARE(VeBooks::instance()->bookById(bookId("core")).on_server, 0);
        // The same version again leaves the downloaded book alone ...
        applyBookList(list);
        QCOMPARE(VeBooks::instance()->bookById(bookId("core")).on_server, 0);
        // ... a newer one marks it.
        QJsonArray newer;
        for (const QJsonValue &v : list) {
            QJsonObject element = v.toObject();
            QJsonObject book = element.value("book").toObject();
            // Nested JSON objects are copies, so the change must be put back level by level: ts
            // into book, book into element, element into the new list. A sec of 1000 would become
            // 87400, one day later.
            QJsonObject ts = book.value("ts").toObject();
            ts.insert("sec", ts.value("sec").toVariant().toLongLong() + 86400);
            book.insert("ts", ts);
            element.insert("book", book);
            newer.append(element);
        }
        applyBookList(newer);
        QCOMPARE(VeBooks::instance()->bookById(bookId("core")).on_server, 2);
        break;
    }
    }
}

void TestSyncServerReplies::emailTypedAnotherWay_data()
{
    QTest::addColumn<QString>("account"); // empty: the demo account
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("offline");
    // The online spelling is sent with the login, the offline one is only looked up in the local
    // table afterwards.
    QTest::newRow("demo, upper case both times") << QString() << "DEMO@VELMORA.TEST"
                                                 << "DEMO@VELMORA.TEST";
    QTest::newRow("demo, as stored, then mixed") << QString() << "demo@velmora.test"
                                                 << "Demo@Velmora.Test";
    QTest::newRow("demo, blanks around") << QString() << " demo@velmora.test "
                                         << " DEMO@velmora.test";
    QTest::newRow("mixed-case sign-up, typed in lower case") << "Ann.Lee@Example.ORG"
                                                             << "ann.lee@example.org"
                                                             << "ann.lee@example.org";
}

void TestSyncServerReplies::emailTypedAnotherWay()
{
    QFETCH(QString, account);
    QFETCH(QString, online);
    QFETCH(QString, offline);
    QString password = m_demo.password;
    QString stored = m_demo.email;
    if (!account.isEmpty()) {
        password = QStringLiteral("ann-secret");
        stored = account;
        // The server keeps its accounts between rows, so the user is added only when it is not
        // there yet.
        if (m_server->userIdByEmail(account).isEmpty())
            QVERIFY(!m_server->addUser(account, password, "Ann").isEmpty());
    }
    const QString uid = m_server->userIdByEmail(stored);
    QVERIFY(!uid.isEmpty());

    // Online: the login and the user record it brings.
    QVERIFY(login(*m_client, online, password));
    QVariantMap user = object(m_client->post("sync/userInfo", "appId=12").body)
                           .value("user")
                           .toObject()
                           .toVariantMap();
    // The record must bring the address as it was stored at sign-up, not as it was typed for this
    // login.
    QCOMPARE(user.value("email").toString(), stored);
    // init opened the database for the demo account; a row with its own account has another id, so
    // the user is set before the record is written.
    setUser(uid);
    QCOMPARE(VeUsers::instance()->update(user), 0);
    QCOMPARE(VeUsers::instance()->emailById(uid), stored);
    QCOMPARE(VeUsers::instance()->idByEmail(online), uid);

    // Offline, later: the address typed the same way finds the same user.
    QCOMPARE(VeUsers::instance()->idByEmail(offline), uid);
}

// The Q_OBJECT class is defined in this source file, so moc's output has to be included below it.
VE_TEST_MAIN(TestSyncServerReplies)
#include "tst_syncserver_replies.moc"
