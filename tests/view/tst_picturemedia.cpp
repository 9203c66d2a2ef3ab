// The picture widgets with the real media services against the stand-in
// server: a deleted picture of the shapes book comes back and is shown, and
// the strip's thumbnails are made by the real thumbnail thread.

#include "../sync/mediafixture.h"
#include "downloader.h"
#include "imageframe.h"
#include "imagepanel.h"
#include "imagetrimmer.h"
#include "picturerules.h"
#include "thumbnaillist.h"
#include "vesessioncontroller.h"
#include "vetestmain.h"

#include <memory>

using namespace MediaFixture;

// The server, the krecord and its picture numbers are prepared once and shared by both tests. Each
// test begins with clearMedia(), so neither can pass on files that the other one fetched.
class TestPictureMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deletedPictureComesBack();
    void stripThumbnailsFromTheThread();

private:
    std::unique_ptr<VeSyncServer> m_server;
    QJsonObject m_krecord;
    QVector<int> m_numbers;
};

void TestPictureMedia::initTestCase()
{
    SyncFixture::setUpWorld();
    importEdition();
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The server has to be running before its address goes into the preferences, and both are done
    // before the two media singletons are first asked for.
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    m_krecord = krecords(true).first();
    m_numbers = PictureRules::numbers(m_krecord.value(QStringLiteral("notes1")).toString());
    QCOMPARE(m_numbers.size(), 2);
    Downloader::instance();
    ImageTrimmer::instance();
}

void TestPictureMedia::cleanupTestCase()
{
    // quit() only asks the thread's event loop to end; wait() blocks until the thread is done, so
    // no thumbnail work is left when the downloader is released and the server stops.
    ImageTrimmer::instance()->quit();
    ImageTrimmer::instance()->wait();
    Downloader::release();
    m_server->stop();
}

void TestPictureMedia::deletedPictureComesBack()
{
    clearMedia();
    const QString book = bookOf(m_krecord), kid = id(m_krecord);
    const QString path = PictureRules::writePath(book, kid, m_numbers[0], PictureRules::Picture);
    ImageFrame frame(nullptr, false, false, false);
    frame.setImages(book, kid, m_numbers, 0);
    frame.switchToSub(0);
    // The file's arrival and its display are waited for separately: the file may exist on disk a
    // moment before the panel holds the image.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QTRY_VERIFY(!frame.imagePanel()->image().isNull());
    QCOMPARE(frame.imagePanel()->image().size(), PictureRules::loadImage(path).size());
}

void TestPictureMedia::stripThumbnailsFromTheThread()
{
    clearMedia();
    const QString book = bookOf(m_krecord), kid = id(m_krecord);
    ThumbnailList strip;
    // The pictures are fetched, then their thumbnails made on the trimmer's thread.
    strip.setImgList(book, kid, m_numbers);
    for (int i = 0; i < m_numbers.size(); ++i) {
        // Waiting runs the event loop, which lets results from the other thread reach the strip.
        QTRY_VERIFY_WITH_TIMEOUT(!strip.thumbnail(i)->isWaiting(), 15000);
        QCOMPARE(strip.thumbnail(i)->image().height(), 60);
        QVERIFY(QFile::exists(
            PictureRules::writePath(book, kid, m_numbers[i], PictureRules::Thumbnail)));
    }
}

VE_TEST_MAIN(TestPictureMedia)
#include "tst_picturemedia.moc"
