// The main window's part in the program's shutdown: destroying it while the
// thumbnail thread works joins that thread and deletes the pronunciation
// player; the downloader's release at the end of main uninstalls it.

#include "../sync/syncfixture.h"
#include "downloader.h"
#include "imagetrimmer.h"
#include "mainwindow.h"
#include "speaker.h"
#include "vetestmain.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SyncFixture::setUpWorld(); }
    void destroyingTheWindowEndsTheMedia();
    void mainsShutdownUninstallsTheDownloader();
};

void TestMainWindow::destroyingTheWindowEndsTheMedia()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    VeTestWorld *world = VeTestWorld::instance();
    const QString source = world->writeFile(QStringLiteral("pictures/big.jpg"), jpeg);
    const QString out = world->newFolder(QStringLiteral("thumbs"));

    auto *window = new MainWindow;
    QPointer<Speaker> speaker = Speaker::instance();
    QCOMPARE(SpeakerInterface::instance(), static_cast<SpeakerInterface *>(speaker.data()));
    ImageTrimmer *trimmer = ImageTrimmer::instance();
    for (int i = 0; i < 200; ++i)
        trimmer->FeesIn(source, out + QStringLiteral("/t%1.jpg").arg(i), QStringLiteral("k"), i);
    QVERIFY(trimmer->isRunning());
    delete window;
    QVERIFY(!trimmer->isRunning());
    QVERIFY(trimmer->isFinished());
    QVERIFY(speaker.isNull());
    QCOMPARE(SpeakerInterface::instance(), nullptr);
    trimmer->start(); // the jobs left are still done at the next start
    QTRY_COMPARE_WITH_TIMEOUT(trimmer->pendingJobs(), 0, 30000);
}

void TestMainWindow::mainsShutdownUninstallsTheDownloader()
{
    Downloader *downloader = Downloader::instance();
    QCOMPARE(DownloaderInterface::instance(), static_cast<DownloaderInterface *>(downloader));
    Downloader::release();
    QCOMPARE(DownloaderInterface::instance(), nullptr);
}

VE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
