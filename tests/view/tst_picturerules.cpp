/*
 * Checks the rules that turn a krecord's picture list into numbers and sizes, and its ids into
 * file paths, and then the loading of the files themselves. Malformed ids must stop at every entry
 * point: path building, the downloader and the thumbnail queue. Tests work on real files in the
 * test world's folders, and clearPictures() runs before each row so that a lookup finds only what
 * that row wrote.
 */
#include "picturefixture.h"
#include "vetestmain.h"

#include <QDirIterator>

using namespace PictureFixture;
using namespace PictureRules;

namespace {

// Every file below the test world's data folder.
QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // QDirIterator promises no order, so the list is sorted to make two listings comparable. Only
    // names are compared, not file contents.
    out.sort();
    return out;
}

} // namespace

class TestPictureRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(LearnFixture::open()); }
    void init() { clearPictures(); }

    void pictureList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entries"); // number:width x height, "-" without a size

        QTest::newRow("two with sizes") << "3(640x480),4(320x200)"
                                        << "3:640x480 4:320x200";
        QTest::newRow("number only") << "5"
                                     << "5:-";
        QTest::newRow("upper-case X is no size") << "5(640X480)"
                                                 << "5:-";
        // The gap between the two commas gives no entry at all, while "(a)" costs entry 1 only its
        // size.
        QTest::newRow("empty entry skipped, no size text") << "1(a),,3(b)"
                                                           << "1:- 3:-";
        // A number that cannot be read becomes 0 and the entry is kept, here even with its size
        // 1x2.
        QTest::newRow("number that is no integer") << "x(1x2)"
                                                   << "0:1x2";
        QTest::newRow("three parts are no size") << "2(10x20x30)"
                                                 << "2:-";
        QTest::newRow("empty list") << ""
                                    << "";
        // Splitting "x640xx480x" at each x and dropping empty parts leaves exactly 640 and 480,
        // which counts as a size.
        QTest::newRow("empty size parts skipped") << "7(x640xx480x)"
                                                  << "7:640x480";
        // The size text runs to the last parenthesis, giving "1x(2)x3". That splits into three
        // parts, so entry 8 has no size.
        QTest::newRow("last closing parenthesis") << "8(1x(2)x3)"
                                                  << "8:-";
    }
    void pictureList()
    {
        QFETCH(QString, text);
        QStringList got;
        for (const Entry &e : parseList(text))
            got << QStringLiteral("%1:%2").arg(e.number).arg(
                e.hasSize ? QStringLiteral("%1x%2").arg(e.width).arg(e.height)
                          : QStringLiteral("-"));
        QTEST(got.join(QLatin1Char(' ')), "entries");
        // numbers() has to yield one number per parsed entry, with or without a size, so that
        // positions in both lists agree.
        QCOMPARE(numbers(text).size(), got.size());
    }

    void pathOverTwoFolders_data()
    {
        // Kind 0 is the thumbnail and kind 1 the picture; 2 is neither and must find nothing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("folder");  // where the file is written; -1 nowhere
        QTest::addColumn<int>("foundIn"); // -1 not found

        QTest::newRow("picture in the first folder") << 1 << 0 << 0;
        QTest::newRow("picture only in the second folder") << 1 << 1 << 1;
        QTest::newRow("picture in neither") << 1 << -1 << -1;
        QTest::newRow("thumbnail in the first folder") << 0 << 0 << 0;
        QTest::newRow("thumbnail only in the second folder") << 0 << 1 << 1;
        QTest::newRow("kind 2") << 2 << 0 << -1;
    }
    void pathOverTwoFolders()
    {
        QFETCH(int, kind);
        QFETCH(int, folder);
        QFETCH(int, foundIn);
        const QStringList dirs = AppPref::instance()->bookDirForRead();
        QCOMPARE(dirs.size(), 2);
        // The folder written to is also the first one read, so a file there wins over one in the
        // second folder.
        QCOMPARE(dirs.first(), AppPref::instance()->bookDirForWrite());
        const QString id = krecordId(kTwoPictures);
        // For kind 2 an ordinary picture is written, so the failed lookup is due to the kind and
        // not to a missing file.
        if (folder >= 0)
            writePicture(kTwoPictures, 2, kind == 2 ? 1 : kind, folder);
        const QString expected =
            foundIn < 0 ? QString()
                        : dirs.at(foundIn) + QLatin1Char('/') + pictureBook() +
                              (kind == 0 ? QStringLiteral("/micro_s/") : QStringLiteral("/")) + id +
                              QStringLiteral("_2.jpg");
        QCOMPARE(readPath(pictureBook(), id, 2, kind), expected);
        // A write path does not depend on the file being there: it is empty for kind 2 alone, and
        // otherwise lies in the first folder even when the file was found in the second.
        QCOMPARE(writePath(pictureBook(), id, 2, kind).isEmpty(), kind == 2);
        if (kind != 2)
            QCOMPARE(writePath(pictureBook(), id, 2, kind),
                     dirs.first() + relativePath(pictureBook(), id, 2, kind));
    }

    void hostileIds_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("objectId");

        // A good id has 24 hex digits. The rows below miss that by one digit either way, or keep
        // the length and break the alphabet.
        const QString good = krecordId(kTwoPictures);
        QTest::newRow("dot-dot object id") << pictureBook() << "..";
        QTest::newRow("dot-dot book id") << ".." << good;
        QTest::newRow("slash") << pictureBook() << "a/b";
        QTest::newRow("empty object id") << pictureBook() << "";
        QTest::newRow("empty book id") << "" << good;
        QTest::newRow("23 hex digits") << pictureBook() << good.left(23);
        QTest::newRow("25 hex digits") << pictureBook() << good + QLatin1Char('0');
        QTest::newRow("percent-encoded dots") << "%2e%2e" << good;
        // One digit is replaced by the NUL, so the length is still 24 and a check of the length
        // alone would let it through.
        QTest::newRow("with a NUL") << pictureBook() << good.left(12) + QChar(0) + good.mid(13);
        // In a regular expression, $ also matches just before a final line break, so a pattern
        // ended that way would accept this id.
        QTest::newRow("with a trailing line break") << pictureBook() << good + "\n";
        // Six times "../" makes 18 characters and "etc/pw" adds 6, so the length is right and only
        // the characters give it away.
        QTest::newRow("24 characters, not hex") << pictureBook() << "../../../../../../etc/pw";
    }
    void hostileIds()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, objectId);
        RecordingDownloader downloader;
        ThreadedTrimmer trimmer;
        // Even with every file of a good id in place, nothing resolves.
        writePicture(kTwoPictures, 1);
        const QString data = AppPref::instance()->dataDir();
        // Listed after the good picture was written, so any difference at the end comes from the
        // calls in between.
        const QStringList before = filesBelow(data);
        for (int kind : {0, 1}) {
            QCOMPARE(relativePath(bookId, objectId, 1, kind), QString());
            QCOMPARE(readPath(bookId, objectId, 1, kind), QString());
            QCOMPARE(writePath(bookId, objectId, 1, kind), QString());
        }
        DownloaderInterface::requestPicture(bookId, objectId, 1);
        // This request carries no book id. In the rows where only the book id is bad it would be a
        // valid request and would rightly be recorded, so it is left out there.
        if (!isObjectId(objectId))
            DownloaderInterface::requestPictures(objectId);
        QVERIFY(!ImageTrimmerInterface::queueThumbnail(bookId, objectId, 1));
        ImageTrimmerInterface::startWhenIdle();
        QCOMPARE(downloader.requests(), QStringList());
        QCOMPARE(trimmer.calls, QStringList{"start"}); // the idle start alone, no job
        QCOMPARE(filesBelow(data), before);
    }

    void seamsPassGoodIds()
    {
        RecordingDownloader downloader;
        ThreadedTrimmer trimmer;
        const QString id = krecordId(kTwoPictures);
        DownloaderInterface::requestPicture(pictureBook(), id, 2);
        DownloaderInterface::requestPictures(id);
        // Queueing needs a source picture on disk. The same call is refused here and accepted once
        // the file is written, which leaves exactly one job.
        QVERIFY(!ImageTrimmerInterface::queueThumbnail(pictureBook(), id, 1)); // no picture yet
        writePicture(kTwoPictures, 1);
        QVERIFY(ImageTrimmerInterface::queueThumbnail(pictureBook(), id, 1));
        QCOMPARE(downloader.requests(),
                 (QStringList{"image " + pictureBook() + " " + id + " 2", "images " + id}));
        QCOMPARE(trimmer.jobs.size(), 1);
        // A job reads from wherever the picture was found but writes its product to the write
        // folder.
        QCOMPARE(trimmer.jobs.first().ori, readPath(pictureBook(), id, 1, Picture));
        QCOMPARE(trimmer.jobs.first().product, writePath(pictureBook(), id, 1, Thumbnail));
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("format"); // empty: garbage bytes
        QTest::addColumn<bool>("loads");

        QTest::newRow("jpeg") << QByteArray("JPG") << true;
        QTest::newRow("png saved as .jpg") << QByteArray("PNG") << true;
        QTest::newRow("garbage") << QByteArray() << false;
    }
    void loading()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, loads);
        // The name ends in .jpg in every row, so the PNG row loads only if the format is taken
        // from the content and not from the suffix.
        const QString path = VeTestWorld::instance()->newFolder("load") + "/p.jpg";
        if (format.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The data opens with the two bytes that start a JPEG, so a look at the beginning is
            // not enough to reject it; decoding has to fail.
            f.write(QByteArray("\xff\xd8 not really a picture", 24));
        } else {
            QVERIFY(picture(QSize(40, 30), Qt::blue, 1).save(path, format.constData()));
        }
        const QImage image = loadImage(path);
        QCOMPARE(!image.isNull(), loads);
        if (loads)
            QCOMPARE(image.size(), QSize(40, 30));
        QCOMPARE(!loadPixmap(path).isNull(), loads);
        // An empty path and a missing file must give a null image as well, not an error.
        QVERIFY(loadImage(QString()).isNull());
        QVERIFY(loadImage(path + ".missing").isNull());
    }
};

VE_TEST_MAIN(TestPictureRules)
#include "tst_picturerules.moc"
