// The stand-in sync server's files, media, fault switches and edition generator,
// through real HTTP on 127.0.0.1.

#include "syncserverclient.h"
#include "veeditiongenerator.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>

namespace {

QString sampleEdition()
{
    return VeSyncServer::sampleEditionDir();
}

// Entry names and contents of a zip archive held in memory.
QList<QPair<QString, QByteArray>> unzip(QByteArray bytes)
{
    QList<QPair<QString, QByteArray>> entries;
    // QBuffer reads straight from the array it points at, so bytes is taken by value: the function
    // owns a copy that outlives both the buffer and the zip reader.
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // An archive that cannot be opened yields an empty list, the same result as one without
    // entries. Callers tell the two from a good archive by a count check, or read with value(0),
    // which gives an empty pair instead of indexing past the end.
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // A QuaZipFile built on the archive reads whichever entry the archive currently stands on,
        // so a fresh one is made in the loop body and is gone again before goToNextFile moves on.
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        entries.append({zip.getCurrentFileName(), file.readAll()});
    }
    return entries;
}

} // namespace

// The tests share one running server and one client, made in initTestCase. What keeps them
// independent is init, which wipes the faults; the edition itself is only read. Tests that need
// other data build their own edition in a new folder. Qt Test pairs a slot with the slot of the
// same name ending in _data and runs it once for each row.
class TestSyncServerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void md5MatchesArchive_data();
    void md5MatchesArchive();
    void bookListNamesEveryBook();
    void krecordArchivesOfEveryBook();
    void bookFolderArithmetic_data();
    void bookFolderArithmetic();
    void baseDataAndDataBuildingMark();
    void krecordsAddedByPost();
    void rangedDownload_data();
    void rangedDownload();
    void pictureAndVoice();
    void speechRoute();
    void browserPages_data();
    void browserPages();
    void statusFault();
    void droppedConnection();
    void stalledBody();
    void redirect();
    void basicAuthChallenge();
    void wrongLengthMd5();
    void replyOverride();
    void generatedEdition();
    void collectionNamesItsMembers();
    void parallelRequests();

private:
    // Lets tests name a book by its key in the edition, such as "core" or "travel", rather than by
    // its 24-digit id.
    QString bookId(const QString &key) const;
    // Declared before the client, so it is destroyed after it: the client's connections never
    // outlast the server object.
    std::unique_ptr<VeSyncServer> m_server;
    std::unique_ptr<SyncClient> m_client;
};

void TestSyncServerFiles::initTestCase()
{
    m_server.reset(new VeSyncServer);
    QString error;
    // A failed check here makes Qt Test skip the test functions, so none of them has to deal with
    // a server that did not start. The base URL is read only after this point.
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_client.reset(new SyncClient(m_server->baseUrl()));
}

void TestSyncServerFiles::cleanupTestCase()
{
    // The client goes first, so that nothing is still connected when the server stops.
    m_client.reset();
    m_server->stop();
}

// Qt Test calls this before each test function and each data row. A check that fails returns from
// its test at once, so a fault cannot be relied on to be cleared by the test that set it.
void TestSyncServerFiles::init()
{
    m_server->clearFaults();
}

QString TestSyncServerFiles::bookId(const QString &key) const
{
    // The id is computed from the edition's creation time and the prefixed key, for example
    // "book:core". The same key in an edition created at another time may give another id, so ids
    // are worked out here and not written into the tests.
    return VeSyncEdition::objectId(m_server->edition().created(), "book:" + key);
}

void TestSyncServerFiles::md5MatchesArchive_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("entryPattern");
    QTest::newRow("book list") << "download/sync/book_list_12"
                               << "^book_list_12\\.json$";
    QTest::newRow("change list") << "download/sync/update_book_list_12"
                                 << "^update_book_list_12\\.json$";
    QTest::newRow("apps") << "download/sync/apps_12"
                          << "^apps_12\\.json$";
    QTest::newRow("app pictures") << "download/sync/img_apps_12"
                                  << "^bookapp_[0-9a-f]{24}\\.png$";
    // bookFolder ends in a slash, so the file name is joined to it directly. The book id appears
    // twice, once by way of the folder and once in the name, and both must come from the same
    // book.
    QTest::newRow("krecords") << VeSyncEdition::bookFolder(bookId("core")) + "krecord_" +
                                     bookId("core")
                              << "^krecord_[0-9a-f]{24}\\.json$";
    // The travel book is used because it has later additions; a book without them answers 404 for
    // its update files.
    QTest::newRow("krecord update")
        << VeSyncEdition::bookFolder(bookId("travel")) + "update_krecord_" + bookId("travel")
        << "^update_krecord_[0-9a-f]{24}\\.json$";
}

void TestSyncServerFiles::md5MatchesArchive()
{
    QFETCH(QString, base);
    QFETCH(QString, entryPattern);
    const SyncReply md5 = m_client->get(base + ".md5");
    QCOMPARE(md5.status, 200);
    // Both files come from one base name. This check gives a clear failure for an error page or an
    // upper-case digest before the digests are compared.
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(md5.body)).hasMatch());
    const SyncReply zip = m_client->get(base + ".zip");
    QCOMPARE(zip.status, 200);
    QVERIFY(zip.contentType.contains("application/zip"));
    // The digest covers the bytes of the whole archive, not the JSON inside it. Since toHex gives
    // exactly 32 lower-case digits, the comparison also rules out a trailing line break, which "$"
    // in the pattern above would let through.
    QCOMPARE(QCryptographicHash::hash(zip.body, QCryptographicHash::Md5).toHex(), md5.body);
    const auto entries = unzip(zip.body);
    QVERIFY(!entries.isEmpty());
    for (const auto &e : entries)
        QVERIFY2(QRegularExpression(entryPattern).match(e.first).hasMatch(), qPrintable(e.first));
    // The app pictures row is the one whose pattern has no "json" in it, so its PNG entries are
    // not parsed. For the other rows only the first entry is parsed.
    if (entryPattern.contains("json")) {
        QJsonParseError error;
        QJsonDocument::fromJson(entries.first().second, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
}

void TestSyncServerFiles::bookListNamesEveryBook()
{
    const auto entries = unzip(m_client->get("download/sync/book_list_12.zip").body);
    // value(0) turns an unreadable archive into empty content and so into an empty array, which
    // then fails the count check below.
    const QJsonArray list = QJsonDocument::fromJson(entries.value(0).second).array();
    QCOMPARE(list.size(), m_server->edition().bookIds().size());
    QSet<QString> qtypes;
    for (const QJsonValue &v : list) {
        const QJsonObject book = v["book"].toObject();
        QVERIFY(!book.value("name").toString().isEmpty());
        // The ids held in the book record must match the records nested beside it, so a client
        // storing the three separately can still join them.
        QCOMPARE(book.value("kbid").toString(), v["kbase"]["_id"].toString());
        QCOMPARE(book.value("author_id").toString(), v["author"]["_id"].toString());
        QVERIFY(book.value("item_count").toInt() > 0);
        qtypes << QString::number(book.value("qtype").toInt());
        // Review schemes travel inside the kbase record, as the client folds them.
        QVERIFY(v["kbase"]["review_schemes"].isArray());
    }
    // Plain, picture and recitation books are all there.
    QVERIFY(qtypes.contains("0") && qtypes.contains("1") && qtypes.contains("4"));
    const auto apps = unzip(m_client->get("download/sync/apps_12.zip").body);
    const QJsonArray catalogue = QJsonDocument::fromJson(apps.value(0).second).array();
    // The app's own row names the catalogue entry it starts from; that entry has to be in the
    // list, or there would be nothing to open first.
    const QString root = m_server->edition().velmoraRow().value("bookapp_id").toString();
    bool rootFound = false;
    for (const QJsonValue &a : catalogue) {
        // The result is gathered with |= because the root may stand anywhere in the list. An empty
        // catalogue leaves it false and fails after the loop.
        rootFound |= a["_id"].toString() == root;
        QVERIFY(a["books"].isArray() && a["children"].isArray());
    }
    QVERIFY(rootFound);
}

void TestSyncServerFiles::krecordArchivesOfEveryBook()
{
    for (const QString &id : m_server->edition().bookIds()) {
        const QString folder = VeSyncEdition::bookFolder(id);
        const auto entries = unzip(m_client->get(folder + "krecord_" + id + ".zip").body);
        // Exactly one entry is required, which also makes the index 0 on the next line valid.
        QCOMPARE(entries.size(), 1);
        const QJsonArray krecords = QJsonDocument::fromJson(entries[0].second).array();
        QVERIFY(!krecords.isEmpty());
        const QJsonObject k = krecords.first().toObject();
        // contains asks only that the key is present, so a column with a null value passes. Only
        // the first krecord of the book is looked at.
        for (const char *column : {"_id", "ref_id", "bkid", "kbid", "qtype", "ord", "question",
                                   "answer", "notes", "notes1", "audio", "decoration", "ts"})
            QVERIFY2(k.contains(column), column);
        QCOMPARE(k.value("bkid").toString(), id);
        // Every book has an attachment archive the client can open.
        const SyncReply attach = m_client->get(folder + "krecord_" + id + "_attach.zip");
        QCOMPARE(attach.status, 200);
        // Zip files begin with the letters "PK", even one without entries, so a book that has no
        // attachments passes as well while a text or HTML answer does not.
        QCOMPARE(attach.body.left(2), QByteArray("PK"));
    }
    // Only a book with later additions has an update archive; they follow the first ones.
    const QString travel = bookId("travel");
    const QString folder = VeSyncEdition::bookFolder(travel);
    const auto update = unzip(m_client->get(folder + "update_krecord_" + travel + ".zip").body);
    const QJsonArray added = QJsonDocument::fromJson(update.value(0).second).array();
    QCOMPARE(added.size(), 5);
    // The total includes the additions and ord counts from 1. With 60 krecords and 5 of them
    // added, the added ones have ord 56 to 60, and the first is 60 - 4 = 56.
    QCOMPARE(added.first()["ord"].toInt(), m_server->edition().krecordsOfBook(travel).size() - 4);
    QCOMPARE(m_client->get(folder + "update_krecord_" + travel + "_attach.zip").status, 200);
    const QString core = bookId("core");
    QCOMPARE(
        m_client->get(VeSyncEdition::bookFolder(core) + "update_krecord_" + core + ".md5").status,
        404);

    // The picture book's attachments land in the book folder under the client's names.
    const QString shapes = bookId("shapes");
    const auto attach =
        unzip(m_client->get(VeSyncEdition::bookFolder(shapes) + "krecord_" + shapes + "_attach.zip")
                  .body);
    // Checked before first() is used below, which must not be called on an empty list. The name
    // and the image data are then tested on the first entry only.
    QCOMPARE(attach.size(), 72);
    QVERIFY(QRegularExpression("^" + shapes + "/[0-9a-f]{24}_[12]\\.jpg$")
                .match(attach.first().first)
                .hasMatch());
    QVERIFY(!QImage::fromData(attach.first().second).isNull());
}

// Folders span 1000 ids and are named by their first number and the next folder's first number.
// Hex 01e240 is 123456; dropping the last three digits gives 123000, hence 123001_124001. The edge
// lies between 3e7 (999, still 1_1001) and 3e8 (1000, already 1001_2001). Digits that are not hex
// count as zero.
void TestSyncServerFiles::bookFolderArithmetic_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder");
    QTest::newRow("01e240") << "00000000000000000001e240"
                            << "download/sync/123001_124001/";
    QTest::newRow("0003e8") << "0000000000000000000003e8"
                            << "download/sync/1001_2001/";
    QTest::newRow("zero") << "000000000000000000000000"
                          << "download/sync/1_1001/";
    QTest::newRow("below 1000") << "0000000000000000000003e7"
                                << "download/sync/1_1001/";
    QTest::newRow("not hex") << "00000000000000000000zzzz"
                             << "download/sync/1_1001/";
    QTest::newRow("ffffff") << "000000000000000000ffffff"
                            << "download/sync/16777001_16778001/";
}

void TestSyncServerFiles::bookFolderArithmetic()
{
    QFETCH(QString, id);
    QFETCH(QString, folder);
    QCOMPARE(VeSyncEdition::bookFolder(id), folder);
}

void TestSyncServerFiles::baseDataAndDataBuildingMark()
{
    // The trailing init_mode mark must not change the answer, so both forms of the path go through
    // the same checks. The last check of this test does the same for a file download.
    for (const QString &path : {QStringLiteral("sync/baseData/appId/12"),
                                QStringLiteral("sync/baseData/appId/12/init_mode:1")}) {
        const SyncReply r = m_client->get(path);
        QCOMPARE(r.status, 200);
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(o.value("kbases").toArray().size(), 2);
        const QJsonObject velmora = o.value("velmora").toArray().first().toObject();
        QCOMPARE(velmora.value("ve_id").toInt(), 12);
        QCOMPARE(velmora.value("app_key").toString(), QStringLiteral("velmora"));
        QCOMPARE(velmora.value("bkid").toString(), bookId("core"));
    }
    QCOMPARE(m_client->get("download/sync/book_list_12.md5/init_mode:1").status, 200);
}

void TestSyncServerFiles::krecordsAddedByPost()
{
    const QString id = bookId("recite");
    const QJsonArray all = m_server->edition().krecordsOfBook(id);
    // More than three krecords are needed for the paging checks to mean something: starting at
    // index 1, at least three remain, so an answer of two shows that the limit cut it and not the
    // end of the list.
    QVERIFY(all.size() > 3);
    auto fetch = [&](int begin, int limit) {
        const QByteArray body = QStringLiteral("data[BookId]=%1&data[begIndex]=%2&data[limit]=%3")
                                    .arg(id)
                                    .arg(begin)
                                    .arg(limit)
                                    .toUtf8();
        return QJsonDocument::fromJson(m_client->post("sync/krecord_added/appId:12", body).body)
            .array();
    };
    // A limit of 0 means no limit, so this returns the whole book in order. The begin index counts
    // from 0: fetch(1, 2) gives all[1] and all[2].
    QCOMPARE(fetch(0, 0), all);
    QCOMPARE(fetch(1, 2).size(), 2);
    QCOMPARE(fetch(1, 2).first(), all[1]);
    // The book exists, but the app id in the path is not this edition's 12, and that alone is
    // enough for a 404.
    QCOMPARE(m_client->post("sync/krecord_added/appId:99", "data[BookId]=" + id.toUtf8()).status,
             404);
}

void TestSyncServerFiles::rangedDownload_data()
{
    // In the range, "L" stands for the index of the file's last byte and "P"
    // for a position well past its end. In the expected part, a negative
    // number counts from the end: -1 is the last byte.
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("from 999") << "bytes=999-" << 206 << 999 << -1;
    QTest::newRow("from 0") << "bytes=0-" << 206 << 0 << -1;
    // A download resumed at its last byte gets a part of exactly one byte, so first and last
    // position are equal.
    QTest::newRow("last byte, as a resume asks") << "bytes=L-" << 206 << -1 << -1;
    QTest::newRow("a middle part") << "bytes=10-19" << 206 << 10 << 19;
    QTest::newRow("end is the last byte") << "bytes=0-L" << 206 << 0 << -1;
    QTest::newRow("end past the file") << "bytes=0-P" << 206 << 0 << -1;
    // In the rows with status 416 the two positions are not used, since no body is expected; the
    // zeros only fill the columns.
    QTest::newRow("start past the end") << "bytes=P-" << 416 << 0 << 0;
    QTest::newRow("end before start") << "bytes=20-10" << 416 << 0 << 0;
    // A negative start counts from the end of the file.
    QTest::newRow("last five") << "bytes=-5" << 206 << -5 << -1;
    // A suffix longer than the file gives the whole file, still as a 206, while a suffix of 0
    // selects no byte and is refused.
    QTest::newRow("suffix longer than the file") << "bytes=-P" << 206 << 0 << -1;
    QTest::newRow("empty suffix") << "bytes=-0" << 416 << 0 << 0;
    // Only a single range is served. A list is refused outright, not answered with several parts
    // or with the whole file.
    QTest::newRow("two ranges") << "bytes=0-3,5-7" << 416 << 0 << 0;
}

void TestSyncServerFiles::rangedDownload()
{
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(int, from);
    QFETCH(int, to);
    const QByteArray whole = m_client->get("download/sync/book_list_12.zip").body;
    // The "from 999" row needs a byte 999 with more after it, so the file has to be larger than
    // 1000 bytes.
    QVERIFY(whole.size() > 1000);
    // The replacement is case sensitive, so the "bytes=" prefix is left alone. For a file of 1500
    // bytes, L becomes 1499 and P becomes 2500; a from of -5 becomes 1495 and a to of -1 becomes
    // 1499.
    range.replace("L", QString::number(whole.size() - 1));
    range.replace("P", QString::number(whole.size() + 1000));
    if (from < 0)
        from += whole.size();
    if (to < 0)
        to += whole.size();
    const SyncReply r =
        m_client->get("download/sync/book_list_12.zip", {{"Range", range.toLatin1()}});
    QCOMPARE(r.status, status);
    if (status == 206) {
        // Both ends of a range are inclusive, hence the + 1: bytes 1495 to 1499 are five bytes,
        // and the header then reads "bytes 1495-1499/1500".
        QCOMPARE(r.body, whole.mid(from, to - from + 1));
        QCOMPARE(r.header("Content-Range"),
                 QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(whole.size()).toLatin1());
        // The length must be that of the part sent. The size of the whole file appears only after
        // the slash in Content-Range.
        QCOMPARE(r.header("Content-Length").toInt(), to - from + 1);
    } else {
        QVERIFY(r.body.isEmpty());
        // A range that cannot be read at all is refused before it reaches the
        // file, without naming the size.
        if (!r.header("Content-Range").isEmpty())
            QCOMPARE(r.header("Content-Range"), "bytes */" + QByteArray::number(whole.size()));
    }
}

void TestSyncServerFiles::pictureAndVoice()
{
    const QJsonObject k = m_server->edition().krecordsOfBook(bookId("shapes")).first().toObject();
    const QString krid = k.value("_id").toString();
    // The first 8 hex digits of a krecord id are its creation time in seconds, and the picture
    // folder is that day as yyMMdd. For example 5f5e1000 is 1600000000, which falls on 13
    // September 2020 and gives 200913. It is taken as UTC because a local time zone could move it
    // to the neighbouring day.
    const QString date =
        QDateTime::fromSecsSinceEpoch(krid.left(8).toUInt(nullptr, 16), Qt::UTC).toString("yyMMdd");
    // The client joins an address ending in "/" with a path beginning with one.
    const SyncReply picture = m_client->get("/books/krs/" + date + "/" + krid + "_2.jpg");
    QCOMPARE(picture.status, 200);
    QVERIFY(picture.contentType.startsWith("image/"));
    QVERIFY(!QImage::fromData(picture.body).isNull());
    // Same folder and krecord, but a picture number that does not exist, so the 404 must come from
    // looking up the file and not from the folder.
    QCOMPARE(m_client->get("/books/krs/" + date + "/" + krid + "_3.jpg").status, 404);

    const QJsonObject word = m_server->edition().krecordsOfBook(bookId("core")).first().toObject();
    QVERIFY(word.value("audio").toBool());
    // The voice file is named after the question text and lies in a folder named after the first
    // letter of that name. The name is in lower case, with each run of other characters made into
    // one underscore, as the last check of this test shows: ", (" becomes a single "_".
    const QString name = VeSyncEdition::voiceName(word.value("question").toString());
    const QString kbid = word.value("kbid").toString();
    const SyncReply voice =
        m_client->get("/books/voices/" + kbid + "/voice/" + name.left(1) + "/" + name + ".mp3");
    QCOMPARE(voice.status, 200);
    QVERIFY(!voice.body.isEmpty());
    QVERIFY(voice.contentType.startsWith("audio/"));
    // The type names the sound that was sent, not the file name's ending.
    QVERIFY(voice.body.startsWith("RIFF"));
    QCOMPARE(voice.contentType, QByteArray("audio/wav"));
    QCOMPARE(m_client->get("/books/voices/" + kbid + "/voice/x/xqzzy.mp3").status, 404);
    QCOMPARE(VeSyncEdition::voiceName("Don't stop, (please)!"),
             QStringLiteral("don_t_stop_please_"));
}

void TestSyncServerFiles::speechRoute()
{
    const SyncReply r = m_client->get("translate_tts?ie=UTF-8&tl=en&q=good+morning");
    QCOMPARE(r.status, 200);
    QVERIFY(r.body.startsWith("RIFF"));
    // Without any text there is nothing to speak, and the answer is a 404 instead of an empty
    // sound.
    QCOMPARE(m_client->get("translate_tts?ie=UTF-8&tl=en&q=").status, 404);
}

void TestSyncServerFiles::browserPages_data()
{
    QTest::addColumn<QString>("path");
    for (const char *p :
         {"site/askForRecoverPassword", "site/company/view/about", "site/company/view/help",
          "site/company/view/law", "site/company/view/contact", "site/company/view/agreement"})
        QTest::newRow(p) << QString::fromLatin1(p);
    QTest::newRow("exam history") << "exam/history/" + bookId("core");
    QTest::newRow("estimate history") << "estvocab/history/x";
}

void TestSyncServerFiles::browserPages()
{
    QFETCH(QString, path);
    const SyncReply r = m_client->get(path);
    QCOMPARE(r.status, 200);
    QVERIFY(r.contentType.startsWith("text/html"));
    QVERIFY(r.body.contains("<h1>"));
}

void TestSyncServerFiles::statusFault()
{
    m_server->setStatusFault("download/sync/apps_12.md5", 500);
    QCOMPARE(m_client->get("download/sync/apps_12.md5").status, 500);
    // The fault is tied to the full path, so the archive next to the failing digest is still
    // served.
    QCOMPARE(m_client->get("download/sync/apps_12.zip").status, 200);
    m_server->setStatusFault(QString(), 503); // every path
    // This path has no fault of its own, so the 503 can only come from the general one.
    QCOMPARE(m_client->get("sync/baseData/appId/12").status, 503);
    m_server->clearFaults();
    QCOMPARE(m_client->get("download/sync/apps_12.md5").status, 200);
}

void TestSyncServerFiles::droppedConnection()
{
    m_server->setDropConnection("download/sync/book_list_12.zip");
    const SyncReply r = m_client->get("download/sync/book_list_12.zip");
    QVERIFY(r.error != QNetworkReply::NoError);
    // The server logs the request once it has dropped it, which may come
    // after the client has seen the connection go.
    QTRY_VERIFY(!m_server->requests("download/sync/book_list_12.zip").isEmpty()
                && m_server->requests("download/sync/book_list_12.zip").last().status == 0);
}

void TestSyncServerFiles::stalledBody()
{
    // The full archive is fetched before the stall is set, as the copy to compare with.
    const QByteArray whole = m_client->get("download/sync/book_list_12.zip").body;
    m_server->setStallBody("download/sync/book_list_12.zip", 100);
    // The request is made on the network manager directly, because the test has to look at the
    // reply while it is still unfinished.
    QNetworkReply *reply =
        m_client->nam().get(QNetworkRequest(m_client->url("download/sync/book_list_12.zip")));
    QByteArray received;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { received += reply->readAll(); });
    // The body must stop at exactly 100 bytes with the reply still open. Only then are the stalls
    // released, so the rest is shown to come from the release and not from a slow start.
    QTRY_COMPARE(received.size(), 100);
    QVERIFY(!reply->isFinished());
    m_server->releaseStalls();
    QTRY_VERIFY(reply->isFinished());
    // Picks up whatever arrived without being read by the readyRead handler, so that the
    // comparison sees the whole body.
    received += reply->readAll();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(received, whole);
    reply->deleteLater();
}

void TestSyncServerFiles::redirect()
{
    m_server->setRedirect("download/sync/old.md5", "download/sync/apps_12.md5");
    // The client's own get does not follow redirects, which is what lets the 302 and its absolute
    // Location be checked.
    const SyncReply r = m_client->get("download/sync/old.md5");
    QCOMPARE(r.status, 302);
    QCOMPARE(r.header("Location"), (m_server->baseUrl() + "download/sync/apps_12.md5").toUtf8());
    QNetworkRequest follow(m_client->url("download/sync/old.md5"));
    // This policy follows redirects but not from https to http. Both addresses here are on the
    // same server, so the target is fetched and its 32-digit digest comes back.
    follow.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::NoLessSafeRedirectPolicy);
    const SyncReply followed = SyncClient::finish(m_client->nam().get(follow));
    QCOMPARE(followed.status, 200);
    QCOMPARE(followed.body.size(), 32);
}

void TestSyncServerFiles::basicAuthChallenge()
{
    m_server->setBasicAuth("sync/baseData/appId/12", "ann", "s3cret");
    // The three requests go from no credentials to a wrong password to the right one. Credentials
    // are the base64 form of "user:password" after the word Basic, and a wrong password is
    // answered with 401 just like a missing header.
    SyncReply r = m_client->get("sync/baseData/appId/12");
    QCOMPARE(r.status, 401);
    QCOMPARE(r.header("WWW-Authenticate"), QByteArray("Basic realm=\"velmora\""));
    r = m_client->get("sync/baseData/appId/12",
                      {{"Authorization", "Basic " + QByteArray("ann:wrong").toBase64()}});
    QCOMPARE(r.status, 401);
    r = m_client->get("sync/baseData/appId/12",
                      {{"Authorization", "Basic " + QByteArray("ann:s3cret").toBase64()}});
    QCOMPARE(r.status, 200);
}

void TestSyncServerFiles::wrongLengthMd5()
{
    m_server->setWrongMd5("download/sync/book_list_12.md5");
    // The digest is one character too long, which a client can notice by its length alone. The
    // fault holds for this path only, as the next check shows.
    QCOMPARE(m_client->get("download/sync/book_list_12.md5").body.size(), 33);
    QCOMPARE(m_client->get("download/sync/apps_12.md5").body.size(), 32);
}

void TestSyncServerFiles::replyOverride()
{
    m_server->setReplyOverride("sync/baseData/appId/12", 503, "text/html", "<p>busy</p>");
    SyncReply r = m_client->get("sync/baseData/appId/12");
    QCOMPARE(r.status, 503);
    QCOMPARE(r.contentType, QByteArray("text/html"));
    QCOMPARE(r.body, QByteArray("<p>busy</p>"));
    // The log records the status that was actually sent, not the one the path would have given
    // without the override.
    QCOMPARE(m_server->requests("sync/baseData/appId/12").last().status, 503);
    // Other paths answer as ever, and so does this one once cleared.
    QCOMPARE(m_client->get("download/sync/book_list_12.md5").status, 200);
    // Removes the fault of one path while the server keeps running, unlike clearFaults, which
    // removes them all.
    m_server->clearFault("sync/baseData/appId/12");
    r = m_client->get("sync/baseData/appId/12");
    QCOMPARE(r.status, 200);
    QVERIFY(QJsonDocument::fromJson(r.body).object().contains("velmora"));
}

void TestSyncServerFiles::collectionNamesItsMembers()
{
    // Only a book that says so is a collection; its members are book keys.
    const QString dir = VeTestWorld::instance()->newFolder("collection");
    QFile csv(dir + "/words.csv");
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("word,meaning\nsun,the star we orbit\n");
    // Closed before the edition is loaded, so that the buffered text is on disk when load reads
    // it. The same goes for edition.json below.
    csv.close();
    const QJsonObject book{{"kbase", "k"}, {"kind", "vocabulary"}, {"source", "words.csv"}};
    // The three books share one word list; only "all" gets a type and a list of members, given as
    // the keys of the other two.
    QJsonObject a = book, b = book, all = book;
    a.insert("key", "a");
    b.insert("key", "b");
    all.insert("key", "all");
    all.insert("type", 2);
    all.insert("books", QJsonArray{"a", "b"});
    const QJsonObject edition{
        {"app_key", "x"},
        {"client_id", 5},
        {"kbases", QJsonArray{QJsonObject{{"key", "k"}, {"lang_code", "en"}}}},
        {"books", QJsonArray{a, b, all}}};
    QFile file(dir + "/edition.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(edition).toJson());
    file.close();
    VeSyncEdition loaded;
    QString error;
    QVERIFY2(loaded.load(dir, &error), qPrintable(error));
    // The books are looked up by id, so the test does not depend on the order of the list.
    QHash<QString, QJsonObject> books;
    for (const QJsonValue &e : loaded.bookList())
        books.insert(e["book"]["_id"].toString(), e["book"].toObject());
    auto id = [&](const char *key) {
        return VeSyncEdition::objectId(loaded.created(), QStringLiteral("book:") + key);
    };
    QCOMPARE(books.size(), 3);
    // The default of -1 tells a missing type from a type of 0: a book that gives no type must
    // still be listed with an explicit 0.
    QCOMPARE(books[id("a")].value("type").toInt(-1), 0);
    QVERIFY(!books[id("a")].contains("books"));
    QCOMPARE(books[id("all")].value("type").toInt(), 2);
    // The member keys "a" and "b" have been turned into book ids, in the same order. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(books[id("all")].value("books").toArray(), (QJsonArray{id("a"), id("b")}));
}

void TestSyncServerFiles::generatedEdition()
{
    const QString dir = VeTestWorld::instance()->newFolder("generated");
    VeEditionGenerator::Size size;
    size.kbases = 3;
    size.booksPerKbase = 2;
    size.krecordsPerBook = 50;
    size.users = 2;
    size.memsPerUser = 40;
    QString error;
    QVERIFY2(VeEditionGenerator::write(dir, size, &error), qPrintable(error));
    VeSyncServer::Options options;
    options.editionDir = dir;
    // A second server runs beside the shared one, with its own edition, and is used only in this
    // test.
    VeSyncServer server(options);
    QVERIFY2(server.start(&error), qPrintable(error));
    // 3 kbases with 2 books each make 6 books.
    QCOMPARE(server.edition().bookIds().size(), 6);
    for (const QString &id : server.edition().bookIds())
        QCOMPARE(server.edition().krecordsOfBook(id).size(), 50);
    QCOMPARE(server.edition().accounts().size(), 2);
    const VeSyncAccount account = server.edition().accounts().first();
    QVERIFY(account.password.size() >= 8);
    const QString uid = server.userIdByEmail(account.email);
    QCOMPARE(server.rows("mem", uid).size(), 40);
    QCOMPARE(server.rows("ms0", uid).size(), 1);

    // The generated account logs in and its rows come down on the first sync.
    SyncClient client(server.baseUrl());
    const QByteArray login = SyncClient::form(
        {{"LoginForm[email]", account.email}, {"LoginForm[password]", account.password}});
    // Login has to come first and through the same client, since the sync request carries only a
    // time and does not say which user it is for.
    QVERIFY(client.post("sync/login", login).body.contains("true"));
    const QString reply =
        QString::fromUtf8(client.post("sync/dynamicData", "last_sync_time=0").body);
    // The reply is split at "&|", and section 1 is the second piece. Its 40 line breaks match the
    // 40 mem rows generated for the user.
    QCOMPARE(reply.section("&|", 1, 1).count('\n'), 40);
    server.stop();
}

void TestSyncServerFiles::parallelRequests()
{
    const QByteArray whole = m_client->get("download/sync/book_list_12.zip").body;
    QList<QNetworkReply *> replies;
    // The requests are all started before any is waited for, so they overlap. Odd indexes ask for
    // the archive and even ones for the base data, 12 of each, and the second loop uses the same
    // parity to know what to expect.
    for (int i = 0; i < 24; ++i) {
        const QString path = i % 2 ? QStringLiteral("download/sync/book_list_12.zip")
                                   : QStringLiteral("sync/baseData/appId/12");
        replies << m_client->nam().get(QNetworkRequest(m_client->url(path)));
    }
    for (int i = 0; i < replies.size(); ++i) {
        // Replies are collected in the order they were sent, whichever finishes first. Comparing
        // the whole archive shows that no body was mixed up with another or cut short.
        const SyncReply r = SyncClient::finish(replies[i]);
        QCOMPARE(r.status, 200);
        if (i % 2)
            QCOMPARE(r.body, whole);
        else
            QVERIFY(QJsonDocument::fromJson(r.body).isObject());
    }
}

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// at the end, after the class is known.
VE_TEST_MAIN(TestSyncServerFiles)
#include "tst_syncserver_files.moc"
