// The book-list job against the stand-in server and crafted replies: when each
// list's archive is fetched, when its stored MD5 copy is replaced, how elements
// and removed ids are written, and when the controller reports changed books.

#include "syncfixture.h"
#include "vebooksync.h"
#include "vedatasynccontroller.h"
#include "velog.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"
#include "zipfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <memory>

namespace {

using SyncFixture::readCopy;
using SyncFixture::writtenCopy;
using SyncFixture::writeFile;

// The 12 in these names is the client id. The stored copies leave it out: book_list_12.md5 on the
// server is kept as book_list.md5.
const QString kInitMd5 = QStringLiteral("download/sync/book_list_12.md5");
const QString kInitZip = QStringLiteral("download/sync/book_list_12.zip");
const QString kUpdateMd5 = QStringLiteral("download/sync/update_book_list_12.md5");
const QString kUpdateZip = QStringLiteral("download/sync/update_book_list_12.zip");

using SyncFixture::scalar;

// A missing file reads as an empty array, which lets md5Decides() use one comparison for "nothing
// was stored" and "this was stored".
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry's name matters, because archive entries are routed by name: book_list_12.json is
// handed back as data, while an ordinary name would be written out as a book file.
QByteArray listZip(const QString &entry, const QJsonDocument &doc)
{
    return ZipFixture::makeZip({{entry, doc.toJson(QJsonDocument::Compact)}});
}

// Crafted elements carry their ids wrapped as {"$id": "..."}, while plain references such as kbid
// hold the bare string.
QJsonObject oid(const QString &id)
{
    return QJsonObject{{QStringLiteral("$id"), id}};
}

} // namespace

// The job handles two lists, the full one and the change list, each with an MD5 and an archive.
// The tests set the server's replies and the stored copies, call run(), and look at which archives
// were requested and which copies and rows were written. The database and the job object, with the
// removed ids it has gathered, live on between tests.
class TestVeBookSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullListWritesTheCatalogue();
    void md5Decides_data();
    void md5Decides();
    void unparsedArchiveKeepsTheStoredCopy();
    void emptyNameWritesNoBook();
    void removedIds();
    void unchangedListsReportNoChange();

private:
    int run();
    int fetched(const QString &path) const { return m_server->requests(path).size(); }

    VeDataSyncController *ctl = VeDataSyncController::instance();
    std::unique_ptr<VeSyncServer> m_server;
};

void TestVeBookSync::initTestCase()
{
    QVERIFY(SyncFixture::startServerAndLogIn(m_server));
    AppPref::instance()->setSyncMode(false);
    VeDataSyncBase::setArguments({QStringLiteral("velmora"), QStringLiteral("12")});
}

void TestVeBookSync::init()
{
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    SyncFixture::LogCapture::clear();
    // In data-building mode a copy is written under a name without the user but read under the
    // name with the user. Both are removed, and for the same reason the tests seed copies with
    // readCopy() and check them with writtenCopy().
    for (const char *name : {"book_list.md5", "update_book_list.md5"}) {
        QFile::remove(readCopy(QLatin1String(name)));
        QFile::remove(writtenCopy(QLatin1String(name)));
    }
}

void TestVeBookSync::cleanup()
{
    ctl->stopSync();
}

// Counts the controller's finished signals. Here 0 does not mean failure: a run that found both
// lists unchanged also ends without that signal, as unchangedListsReportNoChange() shows. -1 is a
// refused start, -2 no end within 15 seconds.
int TestVeBookSync::run()
{
    QSignalSpy finished(ctl, &VeDataSyncController::syncBookFinished);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (!ctl->syncBook())
        return -1;
    if (!ended.wait(15000))
        return -2;
    return finished.count();
}

void TestVeBookSync::fullListWritesTheCatalogue()
{
    QSignalSpy started(ctl, &VeDataSyncController::syncBookStarted);
    QCOMPARE(run(), 1);
    QCOMPARE(started.count(), 1);
    const QJsonArray list = m_server->edition().bookList();
    // Without this check an empty sample would let the loop below pass without comparing anything.
    QVERIFY(!list.isEmpty());
    for (const QJsonValue &element : list) {
        const QJsonObject book = element[QStringLiteral("book")].toObject();
        QCOMPARE(
            scalar("SELECT name FROM books WHERE _id = ?", {book["_id"].toString()}).toString(),
            book["name"].toString());
    }
    const QString log = SyncFixture::LogCapture::all();
    QVERIFY(log.contains(QStringLiteral("get new book:") +
                         list.first()[QStringLiteral("book")]["name"].toString()));
    QVERIFY(log.contains(QLatin1String("getting used book list ...")));
    // The copies are written in the shipped form, without a user.
    QCOMPARE(readFile(writtenCopy(QStringLiteral("book_list.md5"))),
             m_server->edition().file(kInitMd5)->data);
    QCOMPARE(readFile(writtenCopy(QStringLiteral("update_book_list.md5"))),
             m_server->edition().file(kUpdateMd5)->data);
}

// Five kinds of reply for each of the two lists. Only a 32-byte reply is compared with the stored
// copy; at other lengths the lists part ways, so "full list, 31 bytes" expects a fetch and "change
// list, 31 bytes" expects none.
void TestVeBookSync::md5Decides_data()
{
    QTest::addColumn<bool>("changeList");
    QTest::addColumn<QString>("reply"); // "empty", "31", "33", "equal", "different"
    QTest::addColumn<bool>("fetchesArchive");
    for (bool change : {false, true}) {
        const char *list = change ? "change list" : "full list";
        // A reply of the wrong length: the full list is fetched, the change list skipped.
        QTest::addRow("%s, empty", list) << change << "empty" << !change;
        QTest::addRow("%s, 31 bytes", list) << change << "31" << !change;
        QTest::addRow("%s, 33 bytes", list) << change << "33" << !change;
        QTest::addRow("%s, equal", list) << change << "equal" << false;
        QTest::addRow("%s, different", list) << change << "different" << true;
    }
}

void TestVeBookSync::md5Decides()
{
    QFETCH(bool, changeList);
    QFETCH(QString, reply);
    QFETCH(bool, fetchesArchive);
    const QString md5Path = changeList ? kUpdateMd5 : kInitMd5;
    const QString zipPath = changeList ? kUpdateZip : kInitZip;
    const QString copy =
        changeList ? QStringLiteral("update_book_list.md5") : QStringLiteral("book_list.md5");
    const QByteArray real = m_server->edition().file(md5Path)->data;
    // The 31- and 33-byte replies are cut from or added to this text, so they lie on either side
    // of the right length only if it is 32 bytes long.
    QCOMPARE(real.size(), 32);
    // Stays empty for the "empty" row, where it is also the content expected of the stored copy.
    QByteArray body;
    if (reply == "31")
        body = real.left(31);
    else if (reply == "33")
        body = real + "\n";
    else if (reply == "equal" || reply == "different")
        body = real;
    // The empty reply is made with a 404, which the job receives like any other reply but without
    // a usable MD5.
    if (reply == "empty")
        m_server->setStatusFault(md5Path, 404);
    else
        m_server->setReplyOverride(md5Path, 200, "text/plain", body);
    // For "different" the stored copy has the right length and another value, so only the
    // comparison can lead to the fetch. The other rows store the server's real MD5.
    writeFile(readCopy(copy), reply == "different" ? QByteArray(32, 'a') : real);
    // The other list has no stored copy and takes its own course, so the finished count is no
    // measure of the list under test. It is enough that the run ended.
    QVERIFY(run() >= 0);
    QCOMPARE(fetched(zipPath), fetchesArchive ? 1 : 0);
    // A fetched archive that parsed stores the reply as the copy.
    QCOMPARE(readFile(writtenCopy(copy)), fetchesArchive ? body : QByteArray());
}

void TestVeBookSync::unparsedArchiveKeepsTheStoredCopy()
{
    m_server->setReplyOverride(kInitZip, 200, "application/zip", "not a zip");
    QSignalSpy finished(ctl->getSyncObject(VeDataSyncBase::SYNC_BOOKS),
                        &VeDataSyncBase::syncFinished);
    QCOMPARE(run(), 1); // the change list still parsed
    // The job itself finishes once although one of its lists could not be read.
    QCOMPARE(finished.count(), 1);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("book init list error.")));
    // A copy kept here would make the next run take the unread list for unchanged.
    QVERIFY(!QFile::exists(writtenCopy(QStringLiteral("book_list.md5"))));
    QVERIFY(QFile::exists(writtenCopy(QStringLiteral("update_book_list.md5"))));
}

void TestVeBookSync::emptyNameWritesNoBook()
{
    const QString author = QStringLiteral("5f00000000000000000000a1");
    const QString kbase = QStringLiteral("5f00000000000000000000a2");
    const QString book = QStringLiteral("5f00000000000000000000a3");
    // The spaces in " author " are deliberate: the element still has to be recognised and its row
    // written. The author and the kbase are complete, and only the book has an empty name.
    const QJsonArray list{QJsonObject{
        {QStringLiteral(" author "),
         QJsonObject{{"_id", oid(author)}, {"name", "Nameless writer"}}},
        {QStringLiteral("kbase"), QJsonObject{{"_id", oid(kbase)}, {"name", "Crafted kbase"}}},
        {QStringLiteral("book"), QJsonObject{{"_id", oid(book)}, {"name", ""}, {"kbid", kbase}}}}};
    m_server->setReplyOverride(kInitZip, 200, "application/zip",
                               listZip(QStringLiteral("book_list_12.json"), QJsonDocument(list)));
    // An MD5 of the wrong length makes the job fetch the full list, and it leaves nothing to check
    // the crafted archive against.
    m_server->setReplyOverride(kInitMd5, 200, "text/plain", QByteArray());
    QCOMPARE(run(), 1);
    QCOMPARE(scalar("SELECT name FROM authors WHERE _id = ?", {author}).toString(),
             QStringLiteral("Nameless writer"));
    QCOMPARE(scalar("SELECT name FROM kbases WHERE _id = ?", {kbase}).toString(),
             QStringLiteral("Crafted kbase"));
    // The book is looked up by its own id, because the sample's books may be in the table already.
    QCOMPARE(scalar("SELECT count(*) FROM books WHERE _id = ?", {book}).toInt(), 0);
}

void TestVeBookSync::removedIds()
{
    // Copies written in this mode are not read back, so the later runs in this test fetch the
    // lists again without any clearing in between.
    QCOMPARE(run(), 1); // the sample's books
    const QString first = m_server->edition().bookList().at(0)["book"]["_id"].toString();
    const QString second = m_server->edition().bookList().at(1)["book"]["_id"].toString();
    // Replaces the change list together with its MD5. The two have to agree, because an archive
    // that does not match the MD5 fetched before it is refused.
    auto removing = [&](const QString &removed) {
        const QJsonObject doc{{"changed", QJsonArray()}, {"removed", removed}};
        const QByteArray zip =
            listZip(QStringLiteral("update_book_list_12.json"), QJsonDocument(doc));
        m_server->setReplyOverride(kUpdateZip, 200, "application/zip", zip);
        m_server->setReplyOverride(kUpdateMd5, 200, "text/plain",
                                   QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());
    };
    auto job = static_cast<VeBookSync *>(ctl->getSyncObject(VeDataSyncBase::SYNC_BOOKS));
    // The job collects removed ids over its whole life, so the test measures the growth and not
    // the total.
    const size_t before = job->removedBookIds().size();

    // An empty "removed" text still counts as one id, the empty string. It is added to the list
    // but matches no book.
    removing(QString());
    QCOMPARE(run(), 1);
    QCOMPARE(job->removedBookIds().size(), before + 1);
    QCOMPARE(job->removedBookIds().back(), QString());
    QCOMPARE(scalar("SELECT count(*) FROM books WHERE del = 1").toInt(), 0);

    removing(first);
    QCOMPARE(run(), 1);
    QCOMPARE(scalar("SELECT del FROM books WHERE _id = ?", {first}).toInt(), 1);
    // The neighbouring book shows that the mark reaches only the id that was named.
    QCOMPARE(scalar("SELECT del FROM books WHERE _id = ?", {second}).toInt(), 0);

    // Ids once removed are removed again at the end of every later run.
    m_server->clearFaults();
    // Clears the mark by hand, so that finding it again after the next run proves that run set it.
    QVERIFY(QSqlQuery(VeDatabase::database()).exec("UPDATE books SET del = 0"));
    QCOMPARE(run(), 1);
    QCOMPARE(scalar("SELECT del FROM books WHERE _id = ?", {first}).toInt(), 1);
    // Leaves the books unmarked for the tests that follow, since the job will keep the id.
    QVERIFY(QSqlQuery(VeDatabase::database()).exec("UPDATE books SET del = 0"));
}

void TestVeBookSync::unchangedListsReportNoChange()
{
    for (const auto &pair : {qMakePair(kInitMd5, QStringLiteral("book_list.md5")),
                             qMakePair(kUpdateMd5, QStringLiteral("update_book_list.md5"))})
        writeFile(readCopy(pair.second), m_server->edition().file(pair.first)->data);
    QSignalSpy finished(ctl->getSyncObject(VeDataSyncBase::SYNC_BOOKS),
                        &VeDataSyncBase::syncFinished);
    // The job finishes, as its own signal shows, but the controller does not report changed books,
    // so run() counts 0.
    QCOMPARE(run(), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 2);
    // Sizes can't be negative, so a sum of 0 means that neither archive was requested.
    QCOMPARE(fetched(kInitZip) + fetched(kUpdateZip), 0);
}

VE_TEST_MAIN(TestVeBookSync)
#include "tst_vebooksync.moc"
