/*
 * Checks the thumbnail strip against pictures that the fixture writes to disk. The cases call
 * setImgList() with a picture book, a krecord id and picture numbers, then read back the strip's
 * layout, its waiting thumbnails and the calls logged by a recording downloader and trimmer.
 * Reports that would come from downloads and crops are fed in through MediaRelay, so the strip is
 * driven without a network. Each case depends on init() having removed the pictures of the case
 * before it, because files on disk decide which jobs and requests the strip makes.
 */
#include "picturefixture.h"
#include "vetestmain.h"

#include "imagepanel.h"
#include "thumbnaillist.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

using namespace PictureFixture;

namespace {

// Picture numbers start at 1, so upTo(3) gives {1, 2, 3} and upTo(0) an empty list.
QVector<int> upTo(int n)
{
    QVector<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

// Finds a child by its object name, so the name must match the widget's spelling exactly. An
// unknown name gives null, which the callers do not check.
QToolButton *button(ThumbnailList &strip, const char *name)
{
    return strip.findChild<QToolButton *>(QLatin1String(name));
}

const QString kId = krecordId(kTwoPictures);

} // namespace

class TestThumbnailList : public QObject
{
    Q_OBJECT
private slots:
    // A failure here keeps Qt Test from running the cases at all.
    void initTestCase() { QVERIFY(openWorld()); }
    // Runs before each case and before each data row, so no row sees the files of another.
    void init() { clearPictures(); }

    void layout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("firstTip");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<bool>("pageButtons");

        // The widths follow 74 * n + 4 up to five thumbnails: 78, 152, 226 and 374. From six on
        // the width stays at 374 and the page buttons appear instead. Tips start at three
        // pictures.
        QTest::newRow("1") << 1 << false << "" << 78 << false;
        QTest::newRow("2") << 2 << true << "" << 152 << false;
        QTest::newRow("3") << 3 << true << "current:1 total:3" << 226 << false;
        QTest::newRow("5") << 5 << true << "current:1 total:5" << 374 << false;
        QTest::newRow("6") << 6 << true << "current:1 total:6" << 374 << true;
        QTest::newRow("7") << 7 << true << "current:1 total:7" << 374 << true;
    }
    void layout()
    {
        QFETCH(int, count);
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, upTo(count));
        QTEST(!strip.isHidden(), "visible");
        QCOMPARE(strip.list()->count(), count);
        QTEST(strip.thumbnail(0)->toolTip(), "firstTip");
        // The last tip names its own position, so 5 pictures end with "current:5 total:5". Lists
        // of one or two have no tip to compare.
        if (count >= 3)
            QCOMPARE(strip.thumbnail(count - 1)->toolTip(),
                     QStringLiteral("current:%1 total:%1").arg(count));
        QCOMPARE(strip.thumbnail(0)->objectName(), QStringLiteral("thumbnailIconLabel"));
        QTEST(strip.list()->width(), "listWidth");
        // Equal limits mean that the width is fixed and a layout cannot stretch the list.
        QCOMPARE(strip.list()->minimumWidth(), strip.list()->maximumWidth());
        QCOMPARE(strip.list()->height(), 43);
        // isHidden() gives the button's own state, whether or not the strip around it is on
        // screen.
        QTEST(!button(strip, "thmumbPrePageBtn")->isHidden(), "pageButtons");
        QTEST(!button(strip, "thmumbNextPageBtn")->isHidden(), "pageButtons");
    }

    // Pictures exist for all three numbers but only number 2 has a thumbnail, so jobs are expected
    // for 1 and 3, followed by a single start.
    void missingThumbnailsQueueJobs()
    {
        RecordingDownloader downloader;
        ThreadedTrimmer trimmer;
        const QString one = writePicture(kTwoPictures, 1);
        writePicture(kTwoPictures, 2);
        writePicture(kTwoPictures, 2, PictureRules::Thumbnail); // only 1 lacks its thumbnail
        writePicture(kTwoPictures, 3);
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, {1, 2, 3});
        QCOMPARE(trimmer.calls, (QStringList{"job " + kId + " 1", "job " + kId + " 3", "start"}));
        QCOMPARE(trimmer.jobs.first().ori, one);
        QCOMPARE(trimmer.jobs.first().product,
                 PictureRules::writePath(pictureBook(), kId, 1, PictureRules::Thumbnail));
        QVERIFY(strip.thumbnail(0)->isWaiting());
        // A thumbnail found on disk is shown at once, without waiting for the maker.
        QVERIFY(!strip.thumbnail(1)->isWaiting());
        QCOMPARE(strip.thumbnail(1)->image().height(), 60);
        QVERIFY(strip.thumbnail(2)->isWaiting());
        QCOMPARE(downloader.requests(), QStringList()); // every picture is there

        // A maker that runs already is not started again.
        trimmer.calls.clear();
        strip.setImgList(pictureBook(), kId, {1, 3});
        QCOMPARE(trimmer.calls, (QStringList{"job " + kId + " 1", "job " + kId + " 3"}));
    }

    // Numbers 1 and 3 have no picture, yet one request for the whole krecord covers both. The
    // downloader is told to clear before anything else.
    void missingPicturesOneRequest()
    {
        RecordingDownloader downloader;
        ThreadedTrimmer trimmer;
        writePicture(kTwoPictures, 2);
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, {1, 2, 3});
        QCOMPARE(downloader.calls.first(), QStringLiteral("clear"));
        QCOMPARE(downloader.requests(), QStringList{"images " + kId});
        QVERIFY(strip.thumbnail(0)->isWaiting());
        QVERIFY(strip.thumbnail(2)->isWaiting());
    }

    void thumbnailsFromTheMakersThread_data()
    {
        QTest::addColumn<QVector<int>>("numbers");
        QTest::newRow("numbers 1 and 2") << QVector<int>{1, 2};
        // Numbers beyond the krecord's own two pictures must work too, so a result has to be
        // matched by picture number and not by row.
        QTest::newRow("numbers 3 and 4 of a two-picture list") << QVector<int>{3, 4};
    }
    void thumbnailsFromTheMakersThread()
    {
        QFETCH(QVector<int>, numbers);
        ThreadedTrimmer trimmer;
        // Only the second number gets a picture, which leaves one job to run and one thumbnail
        // that must stay waiting.
        writePicture(kTwoPictures, numbers.at(1), PictureRules::Picture, 0, QSize(320, 200));
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, numbers);
        QCOMPARE(trimmer.jobs.size(), 1);
        trimmer.finish();
        // The result comes from another thread and is delivered through the event loop, so the
        // check has to be retried for a while.
        QTRY_VERIFY(!strip.thumbnail(1)->isWaiting());
        // 320 x 200 scaled to a height of 60 gives a width of 320 * 60 / 200 = 96.
        QCOMPARE(strip.thumbnail(1)->image().size(), QSize(96, 60));
        QVERIFY(strip.thumbnail(0)->isWaiting()); // its picture never came
    }

    void otherKrecordsIgnored()
    {
        ThreadedTrimmer trimmer;
        RecordingDownloader downloader;
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, {1, 2});
        const QString other = krecordId(kThreePictures);
        const QString product = writePicture(kThreePictures, 1, PictureRules::Thumbnail);
        MediaRelay::instance()->reportCrop(QString(), product, other, 1);
        // Gives a queued report time to arrive. Without this the next check would pass merely
        // because nothing had been delivered yet.
        QTest::qWait(20);
        QVERIFY(strip.thumbnail(0)->isWaiting());
        // A downloaded picture of another krecord, or a failed one, makes no job.
        writePicture(kThreePictures, 1);
        // Both pictures are on disk, so it is the foreign id and the failure flag that must
        // prevent a job, not a missing file.
        writePicture(kTwoPictures, 2);
        MediaRelay::instance()->reportDownload(other, 1, true);
        MediaRelay::instance()->reportDownload(kId, 2, false);
        QCOMPARE(trimmer.calls, QStringList());
        // The strip's own picture makes one.
        MediaRelay::instance()->reportDownload(kId, 2, true);
        QCOMPARE(trimmer.calls, (QStringList{"job " + kId + " 2", "start"}));
        // Not when its thumbnail exists already.
        writePicture(kTwoPictures, 2, PictureRules::Thumbnail);
        // The count stays at 1 from the report before, which shows that this one added no job.
        MediaRelay::instance()->reportDownload(kId, 2, true);
        QCOMPARE(trimmer.jobs.size(), 1);
    }

    void selecting()
    {
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, {1, 2, 3});
        QSignalSpy picked(&strip, &ThumbnailList::imgSelected);
        // Rows run from 0 to 2 here, so -1 and 3 lie just outside on either side and must emit
        // nothing.
        strip.onImgSelected(-1);
        strip.onImgSelected(3);
        QCOMPARE(picked.size(), 0);
        strip.onImgSelected(1);
        QCOMPARE(picked.size(), 1);
        // takeFirst() also empties the spy, so the later size check counts new signals only.
        QCOMPARE(picked.takeFirst().at(0).toInt(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(strip.thumbnail(i)->property("selected").toBool(), i == 1);
        strip.onImgSelected(1); // the current row
        QCOMPARE(picked.size(), 0);

        // A press on a thumbnail asks for its position.
        // (The list under it may report the same row as well.)
        QTest::mouseClick(strip.thumbnail(2), Qt::LeftButton);
        QVERIFY(!picked.isEmpty());
        // Accepts one signal or several, as long as each carries row 2.
        for (const QList<QVariant> &args : qAsConst(picked))
            QCOMPARE(args.at(0).toInt(), 2);

        // A single picture is never marked.
        strip.setImgList(pictureBook(), kId, {1});
        strip.onImgSelected(0);
        // An invalid property means it was never set, which is stricter than reading it as false.
        QVERIFY(!strip.thumbnail(0)->property("selected").isValid());
    }

    void pages()
    {
        ThumbnailList strip;
        strip.setImgList(pictureBook(), kId, upTo(12));
        // The scroll range is known only after a real layout, so the strip gets a size and is
        // shown before paging.
        strip.resize(500, 60);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QScrollBar *bar = strip.list()->horizontalScrollBar();
        // 12 thumbnails less the 5 visible ones leave 7 steps.
        QTRY_COMPARE(bar->maximum(), 7); // one step per thumbnail, five on screen
        QToolButton *pre = button(strip, "thmumbPrePageBtn");
        QToolButton *next = button(strip, "thmumbNextPageBtn");
        QTRY_VERIFY(next->isEnabled());
        QVERIFY(!pre->isEnabled());
        // A page is five steps, cut off at the ends: forward 0, 5, then 7 instead of 10; back 7,
        // 2, then 0 instead of -3. A button is disabled once its end is reached.
        next->click();
        QCOMPARE(bar->value(), 5);
        QVERIFY(pre->isEnabled() && next->isEnabled());
        next->click();
        QCOMPARE(bar->value(), 7);
        QVERIFY(!next->isEnabled());
        pre->click();
        QCOMPARE(bar->value(), 2);
        pre->click();
        QCOMPARE(bar->value(), 0);
        QVERIFY(!pre->isEnabled());

        // The wheel pages the list and goes no further.
        QWheelEvent down(QPointF(10, 10), strip.mapToGlobal(QPoint(10, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The filter is called directly, and true means that it consumed the event, so the list
        // does not scroll a second time. One notch of -120 moves a full page forward, and +120
        // moves back.
        QVERIFY(strip.eventFilter(strip.list(), &down));
        QCOMPARE(bar->value(), 5);
        QWheelEvent up(QPointF(10, 10), strip.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QVERIFY(strip.eventFilter(strip.list(), &up));
        QCOMPARE(bar->value(), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here as
// well.
VE_TEST_MAIN(TestThumbnailList)
#include "tst_thumbnaillist.moc"
