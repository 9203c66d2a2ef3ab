// The thumbnail thread: each kind of job as a table (copied, scaled,
// unreadable, existing destinations, missing folders, oversized headers), the
// thread's life (kept alive by jobs, ending by itself, restarted by jobs
// queued from several threads around its end), quit with jobs left, and the
// results reaching the GUI thread through the relay.

#include "imagetrimmer.h"
#include "mediarelay.h"
#include "vetestmain.h"
#include "vetestworld.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened reads as empty, so a missing thumbnail fails the comparison with its
// expected contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The encoded bytes are made in memory and kept by the test, which lets a copied thumbnail be
// compared with its source byte for byte.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return data;
}

// A picture of more than 50 megapixels that decodes quickly and is small on disk.
QByteArray hugePng()
{
    // 8000 by 7000 is 56 million pixels, but at one bit each about 7 MB in memory, and the even
    // fill packs very well.
    QImage image(8000, 7000, QImage::Format_Mono);
    image.fill(0);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Results as the GUI thread hears them.
struct Results : QObject
{
    QList<QStringList> crops;
    Results()
    {
        // The receiver lives in the test's own thread and is the context of the connection. When a
        // test's Results goes out of scope the connection ends, so results of one test aren't
        // counted in another.
        connect(MediaRelay::instance(), &MediaRelay::imageCropFinished, this,
                [this](const QString &s, const QString &d, const QString &id, int index) {
                    crops << QStringList{s, d, id, QString::number(index)};
                });
    }
};

} // namespace

class TestImageTrimmer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void jobs_data();
    void jobs();
    void jobsKeepTheThreadAlive();
    void jobsAroundTheEndAreAllDone();
    void quitReturnsWhileJobsRemain();

private:
    // One trimmer serves all tests. Its thread ends when idle and can be started again, which
    // init() relies on.
    ImageTrimmer *t = ImageTrimmer::instance();
    QString m_dir;
};

void TestImageTrimmer::initTestCase()
{
    QCOMPARE(ImageTrimmerInterface::instance(), static_cast<ImageTrimmerInterface *>(t));
    QVERIFY(QImageReader::supportedImageFormats().contains("jpg"));
}

void TestImageTrimmer::init()
{
    // The thread of the test before has to run out by itself first, so no old job is left when it
    // starts again.
    QTRY_VERIFY_WITH_TIMEOUT(!t->isRunning(), 5000);
    t->start();
    // Tests without a data table have no tag, which adds nothing to the folder's name.
    m_dir = VeTestWorld::instance()->newFolder(QString::fromLatin1(QTest::currentTestFunction()) +
                                               QString::fromLatin1(QTest::currentDataTag()));
}

// The height alone decides: up to 60 the file is copied, above that it is scaled to 60 high with
// its proportions kept. 122x61 becomes 120x60 and 300x900 becomes 20x60, while 90x60 is copied
// although it is wide.
void TestImageTrimmer::jobs_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("destination"); // below the test's folder
    QTest::addColumn<bool>("existing");       // the destination is there already
    QTest::addColumn<QString>("expect");      // "copy", "scaled WxH", "old", "none"

    QTest::newRow("60 high: copied") << jpeg(90, 60) << "t/a.jpg" << false << "copy";
    QTest::newRow("61 high: scaled") << jpeg(122, 61) << "t/a.jpg" << false << "scaled 120x60";
    QTest::newRow("tall: scaled") << jpeg(300, 900) << "t/a.png" << false << "scaled 20x60";
    QTest::newRow("unreadable") << QByteArray("not a picture at all") << "t/a.jpg" << false
                                << "none";
    // Copying leaves a file that is already there alone, while scaling in the next row writes over
    // it.
    QTest::newRow("copy keeps existing") << jpeg(40, 20) << "t/a.jpg" << true << "old";
    QTest::newRow("scale replaces existing")
        << jpeg(200, 100) << "t/a.jpg" << true << "scaled 120x60";
    QTest::newRow("missing folders") << jpeg(50, 50) << "x/y/z/a.jpg" << false << "copy";
    QTest::newRow("oversized header") << hugePng() << "t/a.png" << false << "none";
}

void TestImageTrimmer::jobs()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, destination);
    QFETCH(bool, existing);
    QFETCH(QString, expect);

    VeTestWorld *world = VeTestWorld::instance();
    const QString root = QDir(m_dir).dirName();
    // The source is called .jpg whatever it holds, so the PNG row also has a name that doesn't
    // match its contents.
    const QString src = world->writeFile(root + QStringLiteral("/source.jpg"), source);
    const QString dst = m_dir + QLatin1Char('/') + destination;
    if (existing)
        world->writeFile(root + QLatin1Char('/') + destination, "old");

    Results results;
    t->FeesIn(src, dst, QStringLiteral("k1"), 7);
    // A result comes for every job, also when no thumbnail could be made, and it carries the four
    // arguments unchanged. The destination folder is made in either case.
    QTRY_COMPARE_WITH_TIMEOUT(results.crops.size(), 1, 10000);
    QCOMPARE(results.crops.first(), (QStringList{src, dst, QStringLiteral("k1"), "7"}));
    QVERIFY(QDir(QFileInfo(dst).absolutePath()).exists());

    if (expect == QLatin1String("copy")) {
        QCOMPARE(readAll(dst), source);
    } else if (expect == QLatin1String("old")) {
        QCOMPARE(readAll(dst), QByteArray("old"));
    } else if (expect == QLatin1String("none")) {
        QVERIFY(!QFile::exists(dst));
    } else {
        QImage out;
        QVERIFY(out.load(dst));
        // Skipping the seven characters of "scaled " leaves 120x60, which splits into width and
        // height.
        const QStringList wh = expect.mid(7).split(QLatin1Char('x'));
        QCOMPARE(out.size(), QSize(wh[0].toInt(), wh[1].toInt()));
        // The format written follows the destination's suffix and not the source, so the tall JPEG
        // must come out as a real PNG.
        QCOMPARE(QImageReader(dst).format(), QFileInfo(dst).suffix().toLatin1() == "png"
                                                 ? QByteArray("png")
                                                 : QByteArray("jpeg"));
    }
}

void TestImageTrimmer::jobsKeepTheThreadAlive()
{
    const QString src =
        VeTestWorld::instance()->writeFile(QDir(m_dir).dirName() + "/s.jpg", jpeg(30, 30));
    // The thread started by init() must be gone before the spy is set up, so that the one start
    // counted below is the one made by the first job.
    QTRY_VERIFY_WITH_TIMEOUT(!t->isRunning(), 5000);
    QSignalSpy started(t, &QThread::started);
    Results results;
    for (int i = 0; i < 3; ++i) {
        t->FeesIn(src, m_dir + QStringLiteral("/out%1.jpg").arg(i), QStringLiteral("k"), i);
        QTRY_COMPARE_WITH_TIMEOUT(results.crops.size(), i + 1, 5000);
        // Three pauses of half a second are longer together than the idle time of about a second.
        // The thread lives through them only if each job begins that time anew.
        QTest::qWait(500);
        QVERIFY(t->isRunning());
    }
    QCOMPARE(started.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!t->isRunning(), 3000);
}

void TestImageTrimmer::jobsAroundTheEndAreAllDone()
{
    const QString src =
        VeTestWorld::instance()->writeFile(QDir(m_dir).dirName() + "/s.jpg", jpeg(30, 30));
    Results results;
    const int perThread = 6;
    const int threads = 4;
    for (int round = 0; round < 2; ++round) {
        t->FeesIn(src, m_dir + QStringLiteral("/first%1.jpg").arg(round), "k", 0);
        // Each finished round leaves 25 results, one first job and four times six from the
        // workers. The first job of round 0 makes 1, that of round 1 makes 26.
        QTRY_COMPARE_WITH_TIMEOUT(results.crops.size(), round * (threads * perThread + 1) + 1,
                                  5000);
        // Jobs arrive from several threads spread over the moment the thread
        // gives up, about a second after the last job.
        std::vector<std::thread> workers;
        // The shared counter gives each job its own file name, although four threads take numbers
        // at once.
        std::atomic<int> n{0};
        for (int w = 0; w < threads; ++w) {
            workers.emplace_back([&, w] {
                // The workers start at 880, 900, 920 and 940 ms and send six jobs 15 ms apart, so
                // the last ones come after about 1015 ms, on both sides of the thread's end.
                QThread::msleep(880 + 20 * w);
                for (int i = 0; i < perThread; ++i) {
                    t->FeesIn(src, m_dir + QStringLiteral("/r%1_%2.jpg").arg(round).arg(n++), "k",
                              w);
                    QThread::msleep(15);
                }
            });
        }
        // The workers use locals of this round by reference, so they have to be joined before it
        // ends.
        for (std::thread &w : workers)
            w.join();
        QTRY_COMPARE_WITH_TIMEOUT(results.crops.size(), (round + 1) * (threads * perThread + 1),
                                  10000);
    }
    QCOMPARE(t->pendingJobs(), 0);
}

void TestImageTrimmer::quitReturnsWhileJobsRemain()
{
    const QString src =
        VeTestWorld::instance()->writeFile(QDir(m_dir).dirName() + "/s.jpg", jpeg(400, 300));
    // 300 pictures that need scaling are far more than can be done before quit() takes effect.
    for (int i = 0; i < 300; ++i)
        t->FeesIn(src, m_dir + QStringLiteral("/q%1.jpg").arg(i), "k", i);
    t->quit();
    QVERIFY(t->wait(5000));
    // The thread ends with jobs still queued: quit() neither works them off nor throws them away.
    QVERIFY(t->pendingJobs() > 0);
    // Queued jobs wait for the next start, not for a job queued after quit().
    t->FeesIn(src, m_dir + QStringLiteral("/late.jpg"), "k", -1);
    QVERIFY(!t->isRunning());
    t->start();
    QTRY_COMPARE_WITH_TIMEOUT(t->pendingJobs(), 0, 30000);
    // The pending count can reach zero while the last job is still being written, so the file gets
    // a wait of its own.
    QTRY_VERIFY(QFile::exists(m_dir + QStringLiteral("/late.jpg")));
}

VE_TEST_MAIN(TestImageTrimmer)
#include "tst_imagetrimmer.moc"
