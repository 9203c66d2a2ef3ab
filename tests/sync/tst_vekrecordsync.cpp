// The krecord job and its two workers against the stand-in server: book
// folders, the post used when a book has no MD5 file, skipped and resumed
// archives, progress, how books are shared out, cancelling, bounded retries
// and books given up without stopping the job.

#include "syncfixture.h"
#include "vebooks.h"
#include "vedatasynccontroller.h"
#include "vekrecorddownload.h"
#include "vekrecordsync.h"
#include "velog.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <memory>

namespace {

using SyncFixture::readCopy;
using SyncFixture::writeFile;

using SyncFixture::scalar;

// Counts the rows stored locally for the book, so 0 after a run means that nothing of its archive
// was applied. Tests pair it with onServer() to tell a loaded book from one given up.
int krecordsOf(const QString &bookId)
{
    return scalar(QStringLiteral("SELECT count(*) FROM krecords WHERE bkid = ?"), {bookId}).toInt();
}

// Reads the book's on_server value. The tests expect 0 once a book has been brought in and 4 once
// it was cancelled or given up. toInt() turns a NULL into 0 as well, so pass only ids that are in
// books.
int onServer(const QString &bookId)
{
    return scalar(QStringLiteral("SELECT on_server FROM books WHERE _id = ?"), {bookId}).toInt();
}

// Takes the folder from the job's own function, so the paths below follow it. The folder values
// themselves are pinned by syncPath() with literal strings.
QString folderOf(const QString &id)
{
    return VeKrecordDownload::getSyncPath(id);
}

// The folder already ends in a slash, so the file name is appended directly. The same string
// serves to set a fault, to filter the request log and to look up the file in the edition.
QString archivePath(const QString &id)
{
    return folderOf(id) + QStringLiteral("krecord_%1.zip").arg(id);
}

QString md5Path(const QString &id)
{
    return folderOf(id) + QStringLiteral("krecord_%1.md5").arg(id);
}

} // namespace

// Drives the job through the controller and judges it by its signals, the server's request log and
// the database. Controller, job, server and database are shared by the tests; initTestCase() fills
// the book list once, init() removes what an earlier test stored, and cleanup() lets go of held
// replies. A test sets its faults first, then starts the job, mostly through runAll(), and reads
// the results after syncEnded.
class TestVeKrecordSync : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, while init() and cleanup() surround each test
    // and each row of a data table.
    void initTestCase();
    void init();
    void cleanup();

    void syncPath_data();
    void syncPath();
    void progress_data();
    void progress();
    void everyBookInOrderByWorkerZero();
    void noMd5FilePostsForTheKrecords();
    void storedMd5SkipsTheArchive();
    void partialArchive_data();
    void partialArchive();
    void secondCallGoesToTheIdleWorker();
    void cancelMidArchive();
    void failingBookIsRetriedThenGivenUp();
    void unreadableAttachmentsGiveTheBookUp();
    void refusedImportGivesTheBookUp();
    void refusedRangeStartsOver();
    void staleAttachmentFileIsFetchedWhole();
    void idsThatNameNoBookQueueNothing();

private:
    bool runAll(const QStringList &books);
    void resetBooks();

    VeDataSyncController *ctl = VeDataSyncController::instance();
    // Belongs to the controller and is only borrowed here; set at the end of initTestCase().
    VeKrecordSync *job = nullptr;
    std::unique_ptr<VeSyncServer> m_server;
    // Ids in the order needSyncBookIds() gave them; everyBookInOrderByWorkerZero() expects the job
    // to keep this order.
    QStringList m_needed;
    QString m_attachBook; // needs attachments
    QString m_plainBook;  // the first other book
};

// The order matters: the server must be up and the user logged in before the catalogue can be
// fetched, and the list of needed books can only be read once the catalogue is stored.
void TestVeKrecordSync::initTestCase()
{
    QVERIFY(SyncFixture::startServerAndLogIn(m_server));
    AppPref::instance()->setSyncMode(false);
    VeDataSyncBase::setArguments({QStringLiteral("velmora"), QStringLiteral("12")});
    // A small base delay keeps the repeated requests of failingBookIsRetriedThenGivenUp() well
    // inside the time runAll() waits.
    VeKrecordSync::setRetryBaseDelay(20);
    // The catalogue first: the books the krecords belong to.
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncBook());
    QVERIFY(ended.wait(15000));
    for (const QString &id : VeBooks::instance()->needSyncBookIds(VeBooks::kSyncNewer, true)) {
        m_needed << id;
        const VeBook book = VeBooks::instance()->bookById(id);
        // Keeps the first book of each kind. A second attachment book fails this test because
        // m_attachBook is set, and is then turned away by the check for attachments in the other
        // branch, so it can't end up as the plain book.
        if (book.needDownloadAttachment() && m_attachBook.isEmpty())
            m_attachBook = id;
        else if (m_plainBook.isEmpty() && !book.needDownloadAttachment())
            m_plainBook = id;
    }
    // Tests take at(0), at(1) and last() from this list without checking its size. m_plainBook may
    // stay empty; the one test that uses it has a fallback.
    QVERIFY(m_needed.size() >= 5);
    QVERIFY(!m_attachBook.isEmpty());
    // The cast is unchecked, so the type constant must name the krecord job. A null result stays
    // null through static_cast and is caught by the next check.
    job = static_cast<VeKrecordSync *>(ctl->getSyncObject(VeDataSyncBase::SYNC_KRECORDS));
    QVERIFY(job);
}

void TestVeKrecordSync::init()
{
    // Stopped before the log is cleared, so that a run still going can't add its requests to the
    // next test's log.
    ctl->stopSync();
    m_server->clearFaults();
    m_server->clearRequests();
    SyncFixture::LogCapture::clear();
    resetBooks();
}

void TestVeKrecordSync::cleanup()
{
    // A failed check leaves the test function at once, before any release of its own, and
    // cancelMidArchive() has none; held replies are therefore let go here.
    m_server->releaseStalls();
    ctl->stopSync();
}

// Brings the local side back to a state in which the books have to be downloaded again.
void TestVeKrecordSync::resetBooks()
{
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.exec("DELETE FROM krecords"));
    // A stored MD5 equal to the server's makes the job skip the archive, as
    // storedMd5SkipsTheArchive() shows, so none may survive into the next test.
    QDir(AppPref::instance()->md5DirForWrite()).removeRecursively();
    // A leftover archive would be taken for a partial download and resumed with a Range header,
    // which would change the request counts.
    for (const QString &id : m_needed)
        QFile::remove(AppPref::instance()->appTempDir() +
                      QStringLiteral("/krecord_%1.zip").arg(id));
}

// Starts the given books, or with an empty list makes one call with an empty id, which stands for
// all books that need krecords. Returns false if a call is refused or the end doesn't come within
// 30 seconds.
bool TestVeKrecordSync::runAll(const QStringList &books)
{
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    if (books.isEmpty()) {
        if (!ctl->syncKrecordAdded(QString()))
            return false;
    } else {
        for (const QString &id : books) {
            if (!ctl->syncKrecordAdded(id))
                return false;
        }
    }
    // wait() counts only signals that arrive while it is waiting, so this relies on the job ending
    // from the event loop and not inside syncKrecordAdded().
    return ended.wait(30000);
}

// The last six digits are read as a hexadecimal number and grouped by thousands: 01e240 is 123456,
// whose thousand starts at 123000, and both bounds are written one higher, giving 123001_124001.
void TestVeKrecordSync::syncPath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder");
    const QString head = QStringLiteral("5f0000000000000000");
    QTest::newRow("01e240") << head + "01e240"
                            << "download/sync/123001_124001/";
    // 0003e8 is 1000, the first number of the second group; 0003e7 further down is 999, the last
    // of the first group.
    QTest::newRow("0003e8") << head + "0003e8"
                            << "download/sync/1001_2001/";
    QTest::newRow("000000") << head + "000000"
                            << "download/sync/1_1001/";
    QTest::newRow("below 1000") << head + "0003e7"
                                << "download/sync/1_1001/";
    // Digits that can't be parsed are expected to land in the folder of number 0 instead of giving
    // an empty path.
    QTest::newRow("not hexadecimal") << head + "00zz12"
                                     << "download/sync/1_1001/";
    // The largest six-digit value, 16777215, still gets a full group of a thousand.
    QTest::newRow("ffffff") << head + "ffffff"
                            << "download/sync/16777001_16778001/";
}

void TestVeKrecordSync::syncPath()
{
    QFETCH(QString, id);
    QFETCH(QString, folder);
    QCOMPARE(VeKrecordDownload::getSyncPath(id), folder);
}

// With attachments the krecords take 0 to 45 and the attachments 50 to 95; without them the
// krecords take 0 to 90 alone. So 100 percent of the krecords gives 45 in the first case and 90 in
// the second.
void TestVeKrecordSync::progress_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("attach");
    QTest::addColumn<int>("value");
    QTest::newRow("krecords, attachments, 0") << 2 << 0 << true << 0;
    QTest::newRow("krecords, attachments, 100") << 2 << 100 << true << 45;
    QTest::newRow("attachments, 0") << 5 << 0 << true << 50;
    QTest::newRow("attachments, 100") << 5 << 100 << true << 95;
    QTest::newRow("krecords, 0") << 2 << 0 << false << 0;
    QTest::newRow("krecords, 100") << 2 << 100 << false << 90;
    // The update step fills the last tenth: 90 plus a tenth of its percentage.
    QTest::newRow("update, 0") << 4 << 0 << false << 90;
    QTest::newRow("update, 100") << 4 << 100 << false << 100;
    // The post is the only transfer of its book, so its percentage passes through unscaled.
    QTest::newRow("post") << 7 << 37 << false << 37;
    // The MD5 step has no share in the progress; -1 stands for no value.
    QTest::newRow("md5 step") << 1 << 50 << false << -1;
}

void TestVeKrecordSync::progress()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(bool, attach);
    QFETCH(int, value);
    QCOMPARE(VeKrecordDownload::progressValue(state, percent, attach), value);
}

// An empty list starts the whole set in one run, so the per-book signals come once for each needed
// book while syncFinished and syncKrecordFinished come once in total.
void TestVeKrecordSync::everyBookInOrderByWorkerZero()
{
    QSignalSpy started(job, &VeKrecordSync::krecordDownloadSyncStarted);
    QSignalSpy finished(job, &VeKrecordSync::krecordDownloadSyncFinished);
    QSignalSpy progress(job, &VeKrecordSync::krecordDonwloadProgress);
    QSignalSpy jobFinished(job, &VeDataSyncBase::syncFinished);
    QSignalSpy krecordFinished(ctl, &VeDataSyncController::syncKrecordFinished);
    QVERIFY(runAll({}));
    QCOMPARE(jobFinished.count(), 1);
    QCOMPARE(krecordFinished.count(), 1);
    QStringList startOrder, endOrder;
    for (const auto &s : started)
        startOrder << s.first().toString();
    for (const auto &s : finished)
        endOrder << s.first().toString();
    // Comparing whole lists checks order, completeness and the absence of duplicates together.
    QCOMPARE(startOrder, m_needed);
    QCOMPARE(endOrder, m_needed);
    for (const QString &id : m_needed) {
        QVERIFY2(krecordsOf(id) > 0, qPrintable(id));
        QCOMPARE(onServer(id), 0);
    }
    // One after another: worker 1 never asked for anything.
    QVERIFY(job->worker(1)->downloadBookId().isEmpty());
    // The attachment book's values stay in their halves and end at 100.
    QList<int> values;
    for (const auto &p : progress) {
        if (p.first().toString() == m_attachBook)
            values << p.at(1).toInt();
    }
    // Checked before last(), which must not be called on an empty list.
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), 100);
    // The highest scaled value with attachments is 95, so anything from 96 to 99 would come from a
    // wrong step; 100 is the closing value.
    for (int v : values)
        QVERIFY(v == 100 || (v >= 0 && v <= 95));
    // The archives are gone once applied.
    QVERIFY(!QFile::exists(AppPref::instance()->appTempDir() +
                           QStringLiteral("/krecord_%1.zip").arg(m_attachBook)));
}

void TestVeKrecordSync::noMd5FilePostsForTheKrecords()
{
    // If every needed book has attachments, the first one serves as well.
    const QString id = m_plainBook.isEmpty() ? m_needed.first() : m_plainBook;
    // With this fault on the MD5 path the job is expected to turn from the files to a single post
    // for the rows.
    m_server->setWrongMd5(md5Path(id));
    QVERIFY(runAll({id}));
    const QList<VeSyncRequest> posts =
        m_server->requests(QStringLiteral("sync/krecord_added/appId:12"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().method, QByteArray("POST"));
    // The body is compared byte for byte, so the order of the fields and the unescaped brackets
    // are part of what is checked.
    QCOMPARE(posts.first().body,
             QStringLiteral("data[BookId]=%1&data[begIndex]=0&data[limit]=0").arg(id).toUtf8());
    QVERIFY(posts.first().target.contains("/init_mode:1"));
    QVERIFY(krecordsOf(id) > 0);
    QCOMPARE(onServer(id), 0);
    // After the post neither the archive nor the update MD5 may be asked for.
    QCOMPARE(m_server->requests(archivePath(id)).size(), 0);
    QCOMPARE(
        m_server->requests(folderOf(id) + QStringLiteral("update_krecord_%1.md5").arg(id)).size(),
        0);
}

void TestVeKrecordSync::storedMd5SkipsTheArchive()
{
    const QString id = m_needed.first();
    // Stores the server's own MD5 under the name of the local copy, so that the comparison finds
    // both equal.
    writeFile(readCopy(QStringLiteral("krecord_%1_(0-0).md5").arg(id)),
              m_server->edition().file(md5Path(id))->data);
    QVERIFY(runAll({id}));
    QCOMPARE(m_server->requests(archivePath(id)).size(), 0);
    // Only the archive is skipped; the check for updates still goes out once.
    QCOMPARE(
        m_server->requests(folderOf(id) + QStringLiteral("update_krecord_%1.md5").arg(id)).size(),
        1);
    QCOMPARE(onServer(id), 0);
}

// The temp copy holds the MD5 of the archive that the partial file was begun with. A different one
// means that the old bytes belong to another archive, so it must be fetched from the start.
void TestVeKrecordSync::partialArchive_data()
{
    QTest::addColumn<QString>("temp"); // "missing", "equal", "different"
    QTest::addColumn<bool>("resumed");
    QTest::newRow("no temp copy") << "missing" << true;
    QTest::newRow("temp copy equal") << "equal" << true;
    QTest::newRow("temp copy different") << "different" << false;
}

void TestVeKrecordSync::partialArchive()
{
    QFETCH(QString, temp);
    QFETCH(bool, resumed);
    const QString id = m_needed.first();
    const QByteArray archive = m_server->edition().file(archivePath(id))->data;
    // Leaves the first half of the real archive, so a resumed download can complete it to a
    // readable file.
    writeFile(AppPref::instance()->appTempDir() + QStringLiteral("/krecord_%1.zip").arg(id),
              archive.left(archive.size() / 2));
    // In the "missing" case neither branch below writes this file.
    const QString tempCopy = readCopy(QStringLiteral("temp_krecord_%1_(0-0).md5").arg(id));
    if (temp == "equal")
        writeFile(tempCopy, m_server->edition().file(md5Path(id))->data);
    else if (temp == "different")
        writeFile(tempCopy, QByteArray(32, 'c'));
    QVERIFY(runAll({id}));
    const QList<VeSyncRequest> log = m_server->requests(archivePath(id));
    // One request in all three cases: the decision to resume is made before asking, not after a
    // refusal.
    QCOMPARE(log.size(), 1);
    QCOMPARE(!log.first().header("Range").isEmpty(), resumed);
    // Rows in the table show that the joined or refetched archive could be opened and applied.
    QVERIFY(krecordsOf(id) > 0);
}

void TestVeKrecordSync::secondCallGoesToTheIdleWorker()
{
    const QString first = m_needed.at(0), second = m_needed.at(1);
    m_server->setStallBody(archivePath(first), 10);
    QVERIFY(ctl->syncKrecordAdded(first));
    // Waits until the first archive has been requested, so worker 0 is surely busy when the second
    // book is added.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(archivePath(first)).size(), 1, 10000);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncKrecordAdded(second));
    // Checked straight after the call, with no event loop between: the book is handed to a worker
    // inside syncKrecordAdded().
    QCOMPARE(job->worker(0)->downloadBookId(), first);
    QCOMPARE(job->worker(1)->downloadBookId(), second);
    // The second book must finish while the first is still held. The job can't end before the
    // release below, so the wait for syncEnded doesn't miss its signal.
    QTRY_COMPARE_WITH_TIMEOUT(onServer(second), 0, 10000);
    m_server->releaseStalls();
    QVERIFY(ended.wait(15000));
    QVERIFY(krecordsOf(first) > 0);
}

void TestVeKrecordSync::cancelMidArchive()
{
    const QString id = m_needed.first();
    m_server->setStallBody(archivePath(id), 10);
    QSignalSpy canceled(job, &VeKrecordSync::krecordDownloadSyncCanceled);
    QSignalSpy jobFinished(job, &VeDataSyncBase::syncFinished);
    QVERIFY(ctl->syncKrecordAdded(id));
    // Cancelling only after the request was seen makes sure that the transfer is under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(archivePath(id)).size(), 1, 10000);
    QVERIFY(job->worker(0)->cancelDownload());
    QTRY_COMPARE_WITH_TIMEOUT(canceled.count(), 1, 10000);
    QCOMPARE(canceled.first().first().toString(), id);
    // A cancelled book gets the same value 4 as one that was given up, and none of its rows are
    // kept.
    QCOMPARE(onServer(id), 4);
    QCOMPARE(krecordsOf(id), 0);
    // With no other book queued the job ends by itself after the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(jobFinished.count(), 1, 10000);
    QVERIFY(job->worker(0)->downloadBookId().isEmpty());
}

void TestVeKrecordSync::failingBookIsRetriedThenGivenUp()
{
    const QString bad = m_needed.at(0), good = m_needed.at(1);
    m_server->setStatusFault(archivePath(bad), 500);
    QSignalSpy failed(job, &VeKrecordSync::krecordDownloadSyncFailed);
    QSignalSpy canceled(job, &VeKrecordSync::krecordDownloadSyncCanceled);
    QSignalSpy jobFinished(job, &VeDataSyncBase::syncFinished);
    QVERIFY(runAll({bad, good}));
    // The first request plus kRetries repeats: with 3 retries there would be 4 requests.
    QCOMPARE(m_server->requests(archivePath(bad)).size(), 1 + VeKrecordSync::kRetries);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), bad);
    // A book given up is reported by both signals, failed and canceled, once each.
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(onServer(bad), 4);
    QVERIFY(SyncFixture::LogCapture::all().contains(
        QStringLiteral("(%1):download krecord error.").arg(bad)));
    QVERIFY(krecordsOf(good) > 0);
    QCOMPARE(onServer(good), 0);
    // The job still ends with syncFinished; that a book failed is told separately by takeErrors().
    QCOMPARE(jobFinished.count(), 1);
    QVERIFY(job->takeErrors());
}

void TestVeKrecordSync::unreadableAttachmentsGiveTheBookUp()
{
    // Status 200 lets the download itself succeed, so the failure comes from reading the file as
    // an archive.
    m_server->setReplyOverride(folderOf(m_attachBook) +
                                   QStringLiteral("krecord_%1_attach.zip").arg(m_attachBook),
                               200, "application/zip", "no zip at all");
    QSignalSpy failed(job, &VeKrecordSync::krecordDownloadSyncFailed);
    QSignalSpy jobFinished(job, &VeDataSyncBase::syncFinished);
    // Both books are in the job before its first reply comes, so that one
    // run takes them both however fast the first one goes.
    m_server->setStallBody(QString());
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncKrecordAdded(m_attachBook));
    QVERIFY(ctl->syncKrecordAdded(m_needed.last()));
    m_server->releaseStalls();
    QVERIFY(ended.wait(30000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(onServer(m_attachBook), 4);
    // Needs the last book to be another than m_attachBook, as the two are expected to end with
    // different values.
    QCOMPARE(onServer(m_needed.last()), 0);
    QCOMPARE(jobFinished.count(), 1);
}

void TestVeKrecordSync::refusedImportGivesTheBookUp()
{
    const QString bad = m_needed.at(0), good = m_needed.at(1);
    QSqlQuery query(VeDatabase::database());
    // The trigger aborts inserts for this one book only, which makes its import fail in the
    // database while the other book goes through. SQLite allows no bound values in a trigger,
    // hence the id in the text.
    QVERIFY(
        query.exec(QStringLiteral("CREATE TRIGGER refuse_krecord BEFORE INSERT ON krecords"
                                  " WHEN NEW.bkid = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(bad)));
    QSignalSpy failed(job, &VeKrecordSync::krecordDownloadSyncFailed);
    QSignalSpy finished(job, &VeKrecordSync::krecordDownloadSyncFinished);
    QVERIFY(runAll({bad, good}));
    // Dropped before the comparisons, because a failing one would leave the function and the
    // trigger would refuse the book in later tests.
    QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse_krecord")));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), bad);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(krecordsOf(bad), 0);
    QCOMPARE(onServer(bad), 4);
    QVERIFY(krecordsOf(good) > 0);
}

void TestVeKrecordSync::refusedRangeStartsOver()
{
    // A partial file longer than the archive: the resumed request is refused
    // (416), and the archive comes again from its first byte.
    const QString id = m_needed.first();
    const QByteArray archive = m_server->edition().file(archivePath(id))->data;
    // Twice the archive: with 100 bytes on the server the local file has 200, so the resumed
    // request starts beyond the end.
    writeFile(AppPref::instance()->appTempDir() + QStringLiteral("/krecord_%1.zip").arg(id),
              archive + archive);
    QVERIFY(runAll({id}));
    const QList<VeSyncRequest> log = m_server->requests(archivePath(id));
    // Exactly two: the refusal leads straight to one request without a Range header.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).status, 416);
    QVERIFY(log.at(1).header("Range").isEmpty());
    QVERIFY(krecordsOf(id) > 0);
    QCOMPARE(onServer(id), 0);
}

void TestVeKrecordSync::staleAttachmentFileIsFetchedWhole()
{
    // Left by an earlier download: its bytes do not begin this archive.
    const QString name = QStringLiteral("krecord_%1_attach.zip").arg(m_attachBook);
    // These 11 bytes are enough for the job to try to resume, which explains the Range header of
    // the first request below.
    writeFile(AppPref::instance()->appTempDir() + QLatin1Char('/') + name, "stale bytes");
    QVERIFY(runAll({m_attachBook}));
    const QList<VeSyncRequest> log = m_server->requests(folderOf(m_attachBook) + name);
    QCOMPARE(log.size(), 2);
    QVERIFY(!log.at(0).header("Range").isEmpty());
    QVERIFY(log.at(1).header("Range").isEmpty());
    QCOMPARE(onServer(m_attachBook), 0);
}

void TestVeKrecordSync::idsThatNameNoBookQueueNothing()
{
    // Two kinds of refusal: a string that has not the form of an id, and a well-formed id that is
    // not in the catalogue. Both must be turned down before any request is made.
    QVERIFY(!ctl->syncKrecordAdded(QStringLiteral("../../etc")));
    QVERIFY(!ctl->syncKrecordAdded(QStringLiteral("5f00000000000000000000ee")));
    QVERIFY(!ctl->isSyncing());
    QVERIFY(m_server->requests().isEmpty());
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included after it;
// without that the signals and slots have no meta-object to link to.
VE_TEST_MAIN(TestVeKrecordSync)
#include "tst_vekrecordsync.moc"
