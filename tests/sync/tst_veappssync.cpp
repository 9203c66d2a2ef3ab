// The book-app job against the stand-in server and crafted replies: the
// catalogue and its pictures, when each archive is fetched, and what an
// unreadable or unwritable archive leaves behind.

#include "syncfixture.h"
#include "veappssync.h"
#include "vebookapps.h"
#include "vedatasynccontroller.h"
#include "velog.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"
#include "zipfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>

#include <memory>

namespace {

using SyncFixture::readCopy;
using SyncFixture::writtenCopy;
using SyncFixture::writeFile;

const QString kAppsMd5 = QStringLiteral("download/sync/apps_12.md5");
const QString kAppsZip = QStringLiteral("download/sync/apps_12.zip");
const QString kImgMd5 = QStringLiteral("download/sync/img_apps_12.md5");
const QString kImgZip = QStringLiteral("download/sync/img_apps_12.zip");

// A statement that fails or returns no row gives -1, so a misspelt table can't pass for an empty
// one, and the comparisons with 0 below still prove something.
int count(const QString &sql)
{
    QSqlQuery query(VeDatabase::database());
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Each test prepares the server or the stored copies, calls run() to drive the job through the
// shared controller, then reads the outcome from the request log, the database, the picture folder
// and the MD5 copies. init() resets the server, the folders and the hook counter but not the
// database, so catalogue rows pass from one test to the next.
class TestVeAppsSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void catalogueAndPictures();
    void emptyMd5Fetches();
    void unchangedFetchesNothing();
    void unreadableCatalogueFails();
    void archiveWithoutCatalogue();
    void unwritableCatalogueIsTakenBack();
    void unreadablePicturesKeepNoMd5();

private:
    // 1 finished, 0 failed, negative when the run did not end.
    int run();
    int fetched(const QString &path) const { return m_server->requests(path).size(); }

    VeDataSyncController *ctl = VeDataSyncController::instance();
    std::unique_ptr<VeSyncServer> m_server;
    int m_hookCalls = 0;
};

void TestVeAppsSync::initTestCase()
{
    QVERIFY(SyncFixture::startServerAndLogIn(m_server));
    AppPref::instance()->setSyncMode(false);
    VeDataSyncBase::setArguments({QStringLiteral("velmora"), QStringLiteral("12")});
    // The hook is installed once for the whole class. init() sets the counter back to zero, so a
    // test counts only the calls since its own start.
    VeBookapps::instance()->setAppsChangedHook([this] { ++m_hookCalls; });
}

void TestVeAppsSync::init()
{
    // A job still running would go on asking the server and writing copies while these are being
    // cleared, so it is stopped first.
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    SyncFixture::LogCapture::clear();
    QDir(AppPref::instance()->md5DirForWrite()).removeRecursively();
    QDir(AppPref::instance()->appImgDirForWrite()).removeRecursively();
    m_hookCalls = 0;
}

void TestVeAppsSync::cleanup()
{
    ctl->stopSync();
}

// The spies exist before the job starts, so no early signal is missed. A refused start gives -1,
// no end within 15 seconds gives -2, and an end without exactly one finished or failed signal
// gives -3.
int TestVeAppsSync::run()
{
    QSignalSpy finished(ctl, &VeDataSyncController::syncAppsFinished);
    QSignalSpy failed(ctl, &VeDataSyncController::syncAppsFailed);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (!ctl->syncApps())
        return -1;
    if (!ended.wait(15000))
        return -2;
    QCoreApplication::processEvents();
    return finished.count() == 1 ? 1 : failed.count() == 1 ? 0 : -3;
}

void TestVeAppsSync::catalogueAndPictures()
{
    QCOMPARE(run(), 1);
    const QJsonArray apps = m_server->edition().apps();
    QCOMPARE(count("SELECT count(*) FROM bookapps"), apps.size());
    QVERIFY(count("SELECT count(*) FROM bookapp_books") > 0);
    QCOMPARE(count("SELECT count(*) FROM bookapps WHERE ve_id != 12"), 0);
    for (const QJsonValue &a : apps) {
        // The picture archive's bookapp_<id>.png entries are stored under the name
        // artwork_book_<id>.png, so the catalogue's ids are enough to find them.
        const QString file =
            QStringLiteral("%1/artwork_book_%2.png")
                .arg(AppPref::instance()->appImgDirForWrite(), a["_id"].toString());
        QVERIFY2(QFile::exists(file), qPrintable(file));
    }
    // The hook may be called after the signals that run() waits for, so the count is polled.
    QTRY_COMPARE(m_hookCalls, 1);
    QVERIFY(QFile::exists(writtenCopy("apps.md5")));
    QVERIFY(QFile::exists(writtenCopy("img_apps.md5")));
}

void TestVeAppsSync::emptyMd5Fetches()
{
    // A 404 reaches the job as an ordinary reply, not as a failure. With no usable MD5 in it, the
    // job can't tell whether anything changed and fetches the archive.
    m_server->setStatusFault(kAppsMd5, 404);
    m_server->setStatusFault(kImgMd5, 404);
    QCOMPARE(run(), 1);
    QCOMPARE(fetched(kAppsZip), 1);
    QCOMPARE(fetched(kImgZip), 1);
}

void TestVeAppsSync::unchangedFetchesNothing()
{
    writeFile(readCopy("apps.md5"), m_server->edition().file(kAppsMd5)->data);
    writeFile(readCopy("img_apps.md5"), m_server->edition().file(kImgMd5)->data);
    // run() only counts the controller's signals. The value carried by the signal has to be read
    // from the job itself.
    QSignalSpy finished(ctl->getSyncObject(VeDataSyncBase::SYNC_APPS),
                        &VeDataSyncBase::syncFinished);
    QCOMPARE(run(), 1);
    QCOMPARE(finished.first().first().toInt(), 3);
    QCOMPARE(fetched(kAppsZip) + fetched(kImgZip), 0);
    // Gives a late hook call its chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    QCOMPARE(m_hookCalls, 0);
}

void TestVeAppsSync::unreadableCatalogueFails()
{
    // Without an MD5 to check it against, the archive is read and found broken.
    m_server->setStatusFault(kAppsMd5, 404);
    m_server->setReplyOverride(kAppsZip, 200, "application/zip", "broken");
    QCOMPARE(run(), 0);
    QCOMPARE(ctl->lastError(), -99);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("apps infos received error.")));
    // The job ends at the catalogue, so the pictures are not even asked about.
    QCOMPARE(fetched(kImgMd5), 0);
    QVERIFY(!QFile::exists(writtenCopy("apps.md5")));
}

void TestVeAppsSync::archiveWithoutCatalogue()
{
    // This archive can be read but holds no catalogue. Unlike a broken one, it only leaves a log
    // line, and the job goes on to the pictures and finishes.
    const QByteArray zip = ZipFixture::makeZip({{QStringLiteral("readme.txt"), "no catalogue"}});
    m_server->setReplyOverride(kAppsZip, 200, "application/zip", zip);
    m_server->setStatusFault(kAppsMd5, 404);
    QCOMPARE(run(), 1);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("update apps infos failed.")));
    QCOMPARE(fetched(kImgZip), 1);
}

void TestVeAppsSync::unwritableCatalogueIsTakenBack()
{
    QCOMPARE(run(), 1); // a catalogue to keep
    const int before = count("SELECT count(*) FROM bookapps");
    // Removes the copy the first run wrote, so that its absence at the end speaks for the second
    // run.
    QDir(AppPref::instance()->md5DirForWrite()).removeRecursively();
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec("CREATE TRIGGER refuse_app BEFORE INSERT ON bookapp_books"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QCOMPARE(run(), 0);
    QCOMPARE(ctl->lastError(), -99);
    QVERIFY(SyncFixture::LogCapture::all().contains(QLatin1String("update apps infos failed.")));
    // An equal count here and the remaining book rows below show that the old catalogue survives
    // whole when the new one is refused part-way.
    QCOMPARE(count("SELECT count(*) FROM bookapps"), before);
    QVERIFY(count("SELECT count(*) FROM bookapp_books") > 0);
    QVERIFY(!QFile::exists(writtenCopy("apps.md5")));
    // The trigger lives in the database, which init() leaves alone, so it would refuse the
    // catalogue in later tests too.
    QVERIFY(query.exec("DROP TRIGGER refuse_app"));
}

void TestVeAppsSync::unreadablePicturesKeepNoMd5()
{
    m_server->setReplyOverride(kImgZip, 200, "application/zip", "broken");
    m_server->setStatusFault(kImgMd5, 404);
    QCOMPARE(run(), 1);
    QVERIFY(QFile::exists(writtenCopy("apps.md5")));
    // With no copy kept, the next run has nothing to match the server's MD5 against and asks for
    // the pictures again, while the catalogue's copy stands.
    QVERIFY(!QFile::exists(writtenCopy("img_apps.md5")));
}

VE_TEST_MAIN(TestVeAppsSync)
#include "tst_veappssync.moc"
