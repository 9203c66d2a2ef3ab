// The media downloader through the real session controller against the
// stand-in server: picture addresses and files, stored pictures reported at
// once, one picture at a time with its waiting queue, picture lists, voices
// with the text-to-speech fallback, the 10-second rule, refused ids, answers
// that survive a login, and the installed seam.

#include "downloader.h"
#include "mediafixture.h"
#include "mediarelay.h"
#include "picturerules.h"
#include "veclock.h"
#include "velearncontroller.h"
#include "verandom.h"
#include "vesession.h"
#include "vesessioncontroller.h"
#include "vetestmain.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

using namespace MediaFixture;

namespace {

using Answer = std::tuple<QString, int, bool>;

// Every answer of the downloader, in order.
QList<Answer> answers(const QSignalSpy &spy)
{
    // Each recorded signal carries the krecord id, the picture number (-1 for a voice) and whether
    // the file could be had. Comparing whole lists therefore checks the number and the order of
    // the answers as well as their contents.
    QList<Answer> list;
    for (const QList<QVariant> &a : spy)
        list << Answer{a.at(0).toString(), a.at(1).toInt(), a.at(2).toBool()};
    return list;
}

// The server path of a URL the downloader asked for, as the server logs it.
QString served(const QString &url)
{
    QString path = QUrl(url).path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

} // namespace

// The tests share singletons (downloader, session controller, preferences) and two servers. init()
// brings these back to a known state before each test, so a test may leave faults, stored files or
// a fixed clock behind.
class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pictureAddresses_data();
    void pictureAddresses();
    void loadBalancedPictureFromTheImageServer();
    void storedPictureReportedAtOnce();
    void picturesOneAtATime();
    void clearWaitingKeepsTheOneInFlight();
    void pictureList();
    void refusedIds_data();
    void refusedIds();
    void voices_data();
    void voices();
    void voiceAskedAgainAfterTenSeconds();
    void studyPrefetchesThroughTheInstalledDownloader();
    void answersSurviveALogin();
    void installsItself();

private:
    QString pictureUrl(int krecord, int n) const
    {
        // The address comes from the downloader itself, so these helpers follow its naming rules.
        // What those addresses must look like is checked literally in pictureAddresses().
        return Downloader::subImgUrlForKrecord(bookOf(m_pictures[krecord]), id(m_pictures[krecord]),
                                               n);
    }
    QString picturePath(int krecord, int n) const
    {
        return Downloader::subImgLocalPathForKrecord(bookOf(m_pictures[krecord]),
                                                     id(m_pictures[krecord]), n);
    }
    void askPicture(int krecord, int n)
    {
        Downloader::instance()->downLoadImageFileForKrecord(bookOf(m_pictures[krecord]),
                                                            id(m_pictures[krecord]), n);
    }
    Answer picture(int krecord, int n, bool ok) const
    {
        // The expected answer for a picture, in the same shape as the tuples that answers()
        // collects.
        return Answer{id(m_pictures[krecord]), n, ok};
    }
    VeKrecord word(int i) const { return VeKrecords::instance()->krecordByMongoId(id(m_words[i])); }
    void setSpeechService(const QString &address)
    {
        // An empty address means there is no speech service. init() sets that, and a test that
        // wants the fallback names a server afterwards.
        AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()), address);
    }
    // Points the program at a servers file that lists the image servers.
    void useServerList(bool loadBalance, const QStringList &imageServers);

    // m_server plays the main server and the speech service. m_images is listed as an image server
    // in the load balancing test, where a request landing on the wrong one shows in its log.
    std::unique_ptr<VeSyncServer> m_server;
    std::unique_ptr<VeSyncServer> m_images;
    QList<QJsonObject> m_pictures;
    QList<QJsonObject> m_words;
};

void TestDownloader::initTestCase()
{
    SyncFixture::setUpWorld();
    importEdition();
    m_pictures = krecords(true);
    m_words = krecords(false);
    // The tests index pictures up to 3 and words up to 2, so a smaller edition has to stop the run
    // here and not at an index out of range.
    QVERIFY(m_pictures.size() >= 4);
    QVERIFY(m_words.size() >= 3);
    m_server.reset(new VeSyncServer);
    m_images.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    QVERIFY2(m_images->start(&error), qPrintable(error));
    AppPref::instance()->setServerDomain(m_server->baseUrl());
}

void TestDownloader::init()
{
    VeSessionController *c = VeSessionController::instance();
    // A download left over from the test before must end first. Otherwise its answer could reach
    // the new downloader, or its request could be counted in the next test.
    QTRY_VERIFY(c->downloadQueue().isEmpty() && c->currentAction() == 0);
    // Releasing and creating again gives a downloader with nothing waiting and nothing in flight.
    // It also repairs the state after installsItself(), which leaves no instance behind.
    Downloader::release();
    Downloader::instance();
    clearMedia();
    useServerList(false, {});
    setSpeechService(QString());
    // A null time takes back the clock that voiceAskedAgainAfterTenSeconds() fixes.
    VeClock::setFixedTime(QDateTime());
    for (VeSyncServer *s : {m_server.get(), m_images.get()}) {
        s->clearFaults();
        // The request logs are emptied as the last step, so the counts in a test start at zero.
        s->clearRequests();
    }
}

void TestDownloader::cleanupTestCase()
{
    // The downloader goes before the servers, so that it doesn't see them vanish under a running
    // request.
    Downloader::release();
    m_server->stop();
    m_images->stop();
}

void TestDownloader::useServerList(bool loadBalance, const QStringList &imageServers)
{
    AppPref *pref = AppPref::instance();
    const QString file = pref->programDir() + QStringLiteral("/servers.txt");
    // The file is written anew each time. Without the removal, image_servers_2 of an earlier,
    // longer list would stay beside a new image_servers_1.
    QFile::remove(file);
    {
        // The inner block matters: QSettings writes its changes out at the latest in its
        // destructor, and the file has to be complete before the folders are set below.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(pref->serverName(), m_server->baseUrl());
        ini.beginGroup(QStringLiteral("loadbalance"));
        ini.setValue(pref->serverName() + QStringLiteral("-loadbalance"),
                     loadBalance ? QStringLiteral("true") : QStringLiteral("false"));
        // The keys count from 1, so a list of two servers becomes image_servers_1 and
        // image_servers_2. An empty list writes none.
        for (int i = 0; i < imageServers.size(); ++i)
            ini.setValue(QStringLiteral("image_servers_%1").arg(i + 1), imageServers.at(i));
    }
    // The lists are read when the folders are set.
    pref->setFolderOverride(pref->dataDir(), pref->programDir());
}

// The dated folder comes from the first eight hex digits of the krecord id, read as seconds since
// 1970. 65a47580 is 1705276800, the first second of 15 January 2024 in UTC, hence 240115. 80000000
// is 2147483648 and gives 380119; read as a signed number it would fall in 1901.
void TestDownloader::pictureAddresses_data()
{
    QTest::addColumn<QString>("krecordId");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("loadBalance");
    QTest::addColumn<QString>("url");

    const QString book = QStringLiteral("5f0000000000000000000001");
    QTest::newRow("relative") << "65a47580aaaaaaaaaaaaaaaa" << 2 << false
                              << "/books/krs/240115/65a47580aaaaaaaaaaaaaaaa_2.jpg";
    // 23:59:59 UTC on 31 December 2023: the folder is the UTC day, not the
    // local one.
    QTest::newRow("utc day") << "6591ffffbbbbbbbbbbbbbbbb" << 1 << false
                             << "/books/krs/231231/6591ffffbbbbbbbbbbbbbbbb_1.jpg";
    // Zero seconds is a valid time and gives 1 January 1970. The number 10 shows that the picture
    // number is written without padding.
    QTest::newRow("epoch") << "00000000cccccccccccccccc" << 10 << false
                           << "/books/krs/700101/00000000cccccccccccccccc_10.jpg";
    // Above 2^31 seconds: read as unsigned.
    QTest::newRow("2038+") << "80000000dddddddddddddddd" << 1 << false
                           << "/books/krs/380119/80000000dddddddddddddddd_1.jpg";
    // With load balancing the address becomes absolute. The server entry ends in a slash and the
    // path begins with one, yet a single slash is expected between them.
    QTest::newRow("load balanced") << "65a47580aaaaaaaaaaaaaaaa" << 3 << true
                                   << "http://images.test/books/krs/240115/"
                                      "65a47580aaaaaaaaaaaaaaaa_3.jpg";
}

void TestDownloader::pictureAddresses()
{
    QFETCH(QString, krecordId);
    QFETCH(int, n);
    QFETCH(bool, loadBalance);
    QFETCH(QString, url);
    const QString book = QStringLiteral("5f0000000000000000000001");
    // An image server is listed in every row, so the flag alone decides between a relative and an
    // absolute address.
    useServerList(loadBalance, {QStringLiteral("http://images.test/")});
    // Tokyo is nine hours ahead of UTC, so the "utc day" id already falls on 1 January 2024 there,
    // and a local reading would give 240101. The C library takes a changed TZ over at tzset().
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    const QString got = Downloader::subImgUrlForKrecord(book, krecordId, n);
    // The zone is put back before the first check, because a failing QCOMPARE returns from the
    // function and would leave the later tests in Tokyo time.
    qputenv("TZ", tz);
    tzset();
    QCOMPARE(got, url);
    // On disk there is no dated folder: the picture lies under its book as krecord id, underscore
    // and number.
    QCOMPARE(Downloader::subImgLocalPathForKrecord(book, krecordId, n),
             AppPref::instance()->bookDirForWrite() +
                 QStringLiteral("/%1/%2_%3.jpg").arg(book, krecordId).arg(n));
    // The viewer finds the file where the downloader writes it.
    QVERIFY(writeFile(Downloader::subImgLocalPathForKrecord(book, krecordId, n), "x"));
    QCOMPARE(PictureRules::readPath(book, krecordId, n, PictureRules::Picture),
             Downloader::subImgLocalPathForKrecord(book, krecordId, n));
}

void TestDownloader::loadBalancedPictureFromTheImageServer()
{
    // Both entries name the second server, written two ways.
    QString bare = m_images->baseUrl();
    // Whichever entry the random choice takes, the request has to reach the same server, with or
    // without the slash at the end. The checks below thus don't depend on the choice, and the seed
    // makes it repeatable.
    bare.chop(1);
    useServerList(true, {m_images->baseUrl(), bare});
    VeRandom::seed(7);
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    askPicture(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QCOMPARE(answers(spy), QList<Answer>{picture(0, 1, true)});
    // Asking for the address again may pick the other entry. That does no harm, since served()
    // drops the host.
    const QString path = served(pictureUrl(0, 1));
    QCOMPARE(m_images->requests(path).size(), 1);
    // The main server must not be asked at all, neither first nor as a second try.
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(readFile(picturePath(0, 1)), edition().file(path)->data);
}

void TestDownloader::storedPictureReportedAtOnce()
{
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    QSignalSpy relayed(MediaRelay::instance(), &MediaRelay::downLoadFininshed);
    // The contents don't matter: a file in the right place is enough to count as stored.
    QVERIFY(writeFile(picturePath(0, 1), "stored"));
    askPicture(0, 1);
    // There is no waiting between the call and this check, so the answer has to be sent from
    // inside the call. The relay must have passed it on by then too.
    QCOMPARE(answers(spy), QList<Answer>{picture(0, 1, true)});
    QCOMPARE(relayed.count(), 1);

    // Also while another picture is in flight; the shipped book folder counts.
    m_server->setStallBody(served(pictureUrl(1, 1)));
    // This picture hangs at the server and keeps the single download slot taken, so the stored one
    // asked for next can't be answered through a normal turn of the queue.
    askPicture(1, 1);
    QCOMPARE(Downloader::instance()->inFlight().size(), 1);
    const QString shipped = AppPref::instance()->bookDirForRead().last() +
                            PictureRules::relativePath(bookOf(m_pictures[2]), id(m_pictures[2]), 2,
                                                       PictureRules::Picture);
    QVERIFY(writeFile(shipped, "shipped"));
    askPicture(2, 2);
    QCOMPARE(answers(spy), (QList<Answer>{picture(0, 1, true), picture(2, 2, true)}));
    // A stored picture doesn't pass through the waiting queue, even with another download running.
    QVERIFY(Downloader::instance()->waiting().isEmpty());
    m_server->releaseStalls();
    QTRY_COMPARE(spy.count(), 3);
    // The one request is the stalled picture; the two stored ones never reached the server.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestDownloader::picturesOneAtATime()
{
    // The first picture is held at the server, so the four later calls meet a busy downloader and
    // shape the waiting queue.
    m_server->setStallBody(served(pictureUrl(0, 1)));
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    askPicture(0, 1);
    askPicture(1, 1);
    askPicture(2, 1);
    askPicture(1, 1); // asked again: to the front
    askPicture(3, 2); // another: to the end
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(Downloader::instance()->inFlight().size(), 1);
    // The session controller knows of one download at a time. The others stay in the downloader's
    // own queue, where they can still be moved or dropped.
    QCOMPARE(VeSessionController::instance()->downloadQueue().size(), 1);
    QStringList waiting;
    for (const Downloader::DownloadInfo &w : Downloader::instance()->waiting())
        waiting << w.krecordId + QLatin1Char('_') + QString::number(w.index);
    // Five calls leave three entries here: picture 0 is in flight, and the second call for picture
    // 1 moves its entry instead of adding another.
    QCOMPARE(waiting, (QStringList{id(m_pictures[1]) + "_1", id(m_pictures[2]) + "_1",
                                   id(m_pictures[3]) + "_2"}));

    // Each next picture is asked for only after the answer before it.
    int requestsAtAnswer = -1;
    // The count is taken once, at the first answer. A value of 1 shows that the second picture had
    // not yet been asked of the server at that moment.
    connect(Downloader::instance(), &Downloader::downLoadFininshed, this, [&] {
        if (requestsAtAnswer < 0)
            requestsAtAnswer = m_server->requests().size();
    });
    m_server->releaseStalls();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 4, 10000);
    QCOMPARE(requestsAtAnswer, 1);
    QCOMPARE(answers(spy), (QList<Answer>{picture(0, 1, true), picture(1, 1, true),
                                          picture(2, 1, true), picture(3, 2, true)}));
    // The whole log is compared, so a repeated or extra request fails the test just as a wrong
    // order does.
    QStringList order;
    for (const VeSyncRequest &r : m_server->requests())
        order << r.path;
    QCOMPARE(order, (QStringList{served(pictureUrl(0, 1)), served(pictureUrl(1, 1)),
                                 served(pictureUrl(2, 1)), served(pictureUrl(3, 2))}));
    QVERIFY(QFile::exists(picturePath(3, 2)));
}

void TestDownloader::clearWaitingKeepsTheOneInFlight()
{
    m_server->setStallBody(served(pictureUrl(0, 1)));
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    askPicture(0, 1);
    askPicture(1, 1);
    askPicture(2, 1);
    // Pictures 1 and 2 are dropped without any answer, not even a failed one, while picture 0
    // finishes normally.
    Downloader::instance()->clearWaiting();
    m_server->releaseStalls();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    // The wait above ends at the first answer. This pause gives a dropped picture, if it were
    // still asked for, the time to show up.
    QTest::qWait(200);
    QCOMPARE(answers(spy), QList<Answer>{picture(0, 1, true)});
    QCOMPARE(m_server->requests().size(), 1);
}

void TestDownloader::pictureList()
{
    const QString k = id(m_pictures[0]);
    // The list is written straight to the database, since the downloader is given just the krecord
    // id and has to look up notes1 by itself.
    auto setList = [&k](const QString &list) {
        QSqlQuery update(VeDatabase::database());
        update.prepare(QStringLiteral("update krecords set notes1 = ? where _id = ?"));
        update.addBindValue(list);
        update.addBindValue(k);
        QVERIFY(update.exec());
    };
    // The number before each bracket counts and the empty entry is skipped: "1(a),,3(b)" asks for
    // pictures 1 and 3.
    setList(QStringLiteral("1(a),,3(b)"));
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    Downloader::instance()->downLoadImageFilesForKrecord(k);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
    // The server has pictures 1 and 2 only.
    QCOMPARE(answers(spy), (QList<Answer>{picture(0, 1, true), picture(0, 3, false)}));
    // Two requests for two pictures: the missing one isn't tried again, and it doesn't keep the
    // list from being finished.
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(!QFile::exists(picturePath(0, 3)));

    // A krecord of another question type asks for nothing.
    Downloader::instance()->downLoadImageFilesForKrecord(id(m_words[0]));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_server->requests().size(), 2);
    // The original list goes back, because the later tests work on the same database.
    setList(m_pictures[0].value(QStringLiteral("notes1")).toString());
}

// Each row has one bad id beside a good one. A good krecord id is exactly 24 hex digits; both ids
// become parts of a path, so anything else must be refused before it is used.
void TestDownloader::refusedIds_data()
{
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<QString>("krecordId");
    const QString good = QStringLiteral("65a47580aaaaaaaaaaaaaaaa");
    QTest::newRow("parent book") << ".." << good;
    QTest::newRow("book path") << "a/b" << good;
    QTest::newRow("empty book") << "" << good;
    QTest::newRow("krecord path") << good << "../../../../etc/passwd";
    QTest::newRow("23 digits") << good << good.left(23);
    QTest::newRow("25 digits") << good << good + "a";
    // 23 digits and a line break make 24 characters, so a check of the length alone would let this
    // through.
    QTest::newRow("line break") << good << good.left(23) + "\n";
}

void TestDownloader::refusedIds()
{
    QFETCH(QString, bookId);
    QFETCH(QString, krecordId);
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    Downloader::instance()->downLoadImageFileForKrecord(bookId, krecordId, 1);
    // Refusal is still an answer: it comes inside the call and carries the id as it was given, so
    // a caller waiting for that id isn't left hanging.
    QCOMPARE(answers(spy), (QList<Answer>{Answer{krecordId, 1, false}}));
    // A voice call takes no book id. In the rows with a bad book the krecord id is well formed,
    // and the voice still has to be answered at once.
    Downloader::instance()->downLoadAudioFileForKrecord(krecordId, false);
    QCOMPARE(spy.count(), 2);
    QVERIFY(Downloader::instance()->inFlight().isEmpty());
    QVERIFY(VeSessionController::instance()->downloadQueue().isEmpty());
}

// The last two columns count the requests at the voice's own path and at the speech service. A
// stored voice asks neither, and the service is asked after the server's 404.
void TestDownloader::voices_data()
{
    QTest::addColumn<QString>("stored");     // "", "read" (the second read folder)
    QTest::addColumn<int>("serverStatus");   // 200 or a fault
    QTest::addColumn<bool>("speechService"); // the setting names the stand-in
    QTest::addColumn<int>("speechStatus");   // 200 or a fault
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("serverRequests");
    QTest::addColumn<int>("speechRequests");

    QTest::newRow("from the server") << "" << 200 << false << 200 << true << 1 << 0;
    QTest::newRow("in a read folder") << "read" << 200 << true << 200 << true << 0 << 0;
    QTest::newRow("404, no service") << "" << 404 << false << 200 << false << 1 << 0;
    QTest::newRow("404, service") << "" << 404 << true << 200 << true << 1 << 1;
    // Two failed requests must still give one answer, sent after the second failure and not after
    // the first.
    QTest::newRow("both fail") << "" << 404 << true << 500 << false << 1 << 1;
    QTest::newRow("500") << "" << 500 << false << 200 << false << 1 << 0;
    // A redirect counts as a failure: one request, no file, and the new place isn't followed.
    QTest::newRow("302") << "" << 302 << false << 200 << false << 1 << 0;
}

void TestDownloader::voices()
{
    QFETCH(QString, stored);
    QFETCH(int, serverStatus);
    QFETCH(bool, speechService);
    QFETCH(int, speechStatus);
    QFETCH(bool, ok);
    QFETCH(int, serverRequests);
    QFETCH(int, speechRequests);

    const VeKrecord k = word(1);
    const QString path = Downloader::voicePath(k);
    // The path starts with a slash, so it can be joined directly to a voice folder, while served()
    // strips it for the server.
    QVERIFY(path.startsWith(QStringLiteral("/books/voices/")));
    const QString file = AppPref::instance()->voiceDirForWrite() + path;
    if (stored == QLatin1String("read"))
        QVERIFY(writeFile(AppPref::instance()->voiceDirForRead().last() + path, silentWav()));
    if (serverStatus != 200)
        m_server->setStatusFault(served(path), serverStatus);
    // The speech service is the same server under another path, so its fault is set apart from the
    // voice's own.
    if (speechStatus != 200)
        m_server->setStatusFault(QStringLiteral("translate_tts"), speechStatus);
    if (speechService)
        setSpeechService(m_server->baseUrl());

    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    Downloader::instance()->downLoadAudioFileForKrecord(k._id, false);
    // An empty flight list is required as well as an answer, so that a fallback still under way
    // isn't missed. The short wait after it would catch a second answer.
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1 && Downloader::instance()->inFlight().isEmpty(),
                             10000);
    QTest::qWait(100);
    QCOMPARE(answers(spy), (QList<Answer>{Answer{k._id, -1, ok}}));
    QCOMPARE(m_server->requests(served(path)).size(), serverRequests);
    const QList<VeSyncRequest> speech = m_server->requests(QStringLiteral("translate_tts"));
    QCOMPARE(speech.size(), speechRequests);
    if (speechRequests) {
        // The service gets its own user agent, and the text it is asked to speak is the krecord's
        // question.
        const VeSyncRequest &r = speech.first();
        QCOMPARE(r.header("User-Agent"), VeSession::speechServiceAgent());
        QCOMPARE(r.field(QStringLiteral("tl")), QStringLiteral("en"));
        QCOMPARE(r.field(QStringLiteral("q")), k.question);
        QCOMPARE(r.field(QStringLiteral("ie")), QStringLiteral("UTF-8"));
    }
    // In the "read" row the voice lies in another folder, so the folder for writing says nothing.
    // Otherwise the file exists exactly when the answer was good, and no partial file stays behind
    // in either case.
    if (stored.isEmpty()) {
        QCOMPARE(QFile::exists(file), ok);
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
        if (ok && speechRequests == 0)
            QVERIFY(readFile(file).startsWith("RIFF") || !readFile(file).isEmpty());
    }
}

void TestDownloader::voiceAskedAgainAfterTenSeconds()
{
    // Five seconds before midnight UTC, so the ten seconds run over the change of day. A
    // comparison of the times of day alone would see 00:00:06 as 86389 seconds before 23:59:55.
    VeClock::setFixedTime(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 55), Qt::UTC));
    const VeKrecord k = word(2);
    const QString path = served(Downloader::voicePath(k));
    m_server->setStallBody(path);
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    Downloader::instance()->downLoadAudioFileForKrecord(k._id, false);
    QTRY_COMPARE(m_server->requests(path).size(), 1);
    VeClock::advance(10);
    Downloader::instance()->downLoadAudioFileForKrecord(k._id, false);
    // At exactly ten seconds the first request still stands; the limit has to be passed before the
    // voice is asked again.
    QCOMPARE(VeSessionController::instance()->downloadQueue().size(), 1);

    // Past midnight and 11 seconds on: asked again.
    VeClock::advance(1);
    Downloader::instance()->downLoadAudioFileForKrecord(k._id, false);
    QCOMPARE(VeSessionController::instance()->downloadQueue().size(), 2);
    // The session controller now holds two downloads, but the downloader counts the voice once, so
    // one answer is enough to settle it.
    QCOMPARE(Downloader::instance()->inFlight().size(), 1);
    m_server->releaseStalls();
    m_server->clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(path).size(), 2, 10000);
    // Both downloads must have ended before the answers are counted, or the second one could still
    // arrive unseen.
    QTRY_VERIFY(VeSessionController::instance()->downloadQueue().isEmpty());
    QTest::qWait(100);
    // The late first answer stood for the new request; the second is ignored.
    QCOMPARE(answers(spy), (QList<Answer>{Answer{k._id, -1, true}}));
}

void TestDownloader::answersSurviveALogin()
{
    // A login cuts the download in flight off; the session controller asks
    // it again, so the picture is still answered, and the next one follows.
    const VeSyncAccount demo = edition().accounts().value(0);
    m_server->setStallBody(served(pictureUrl(0, 2)), 4);
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    askPicture(0, 2);
    askPicture(1, 2);
    // The login may start only when the request has reached the server; earlier there would be no
    // running download to cut off.
    QTRY_COMPARE(m_server->requests().size(), 1);
    // The fault is lifted before the login, so the repeated request gets its whole body. The first
    // one stays held until the release at the end.
    m_server->clearFaults();
    VeSessionController *c = VeSessionController::instance();
    QSignalSpy logged(c, &VeSessionController::loginSucceed);
    QVERIFY(c->login(demo.email, demo.password, QString()));
    QVERIFY(logged.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
    m_server->releaseStalls();
    // The cut itself must not show as a failed answer: each picture is answered once, and well.
    QCOMPARE(answers(spy), (QList<Answer>{picture(0, 2, true), picture(1, 2, true)}));
    c->stop();
}

void TestDownloader::studyPrefetchesThroughTheInstalledDownloader()
{
    // The study engine reaches the downloader only through its seam: the
    // pictures of the current krecord and the next two are fetched.
    const QString book = bookOf(m_pictures[0]);
    QSignalSpy spy(Downloader::instance(), &Downloader::downLoadFininshed);
    VeLearnController *lc = VeLearnController::instance();
    lc->start(3, 0, 0, book, QString());
    QVERIFY(lc->next());
    // Three krecords with pictures 1 and 2 each make six answers.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 6, 15000);
    // Sets are compared because the order of the fetches is not the point here. Six answers
    // collapse to three ids.
    QSet<QString> expected, got;
    for (int i = 0; i < 3; ++i) {
        const QString krid = lc->item(lc->currentIndex() + i)._id;
        expected << krid;
        for (int n : {1, 2})
            QVERIFY(QFile::exists(Downloader::subImgLocalPathForKrecord(book, krid, n)));
    }
    for (const Answer &a : answers(spy)) {
        QVERIFY(std::get<2>(a));
        got << std::get<0>(a);
    }
    QCOMPARE(got, expected);
    lc->stop();
}

void TestDownloader::installsItself()
{
    // Creating the instance is what puts it behind the interface. The cast gives both sides the
    // same pointer type, which QCOMPARE needs.
    QCOMPARE(DownloaderInterface::instance(),
             static_cast<DownloaderInterface *>(Downloader::instance()));
    Downloader::release();
    QCOMPARE(DownloaderInterface::instance(), nullptr);
    // A second release with nothing left must be accepted; cleanupTestCase() makes one more right
    // after this test.
    Downloader::release();
    QCOMPARE(DownloaderInterface::instance(), nullptr);
}

VE_TEST_MAIN(TestDownloader)
#include "tst_downloader.moc"
