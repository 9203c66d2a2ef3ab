/*
 * Drives a picture viewer through its methods, signals and made-up input events, and compares what
 * it shows, emits, requests and remembers. A test that needs picture files writes them first,
 * builds its own frame, hands it a book, a card id and picture numbers through setImages(), and
 * then steps by wheel, hot key, click or switchToSub(). Indexes count from 0 while picture numbers
 * count from 1, so index 1 of {1, 2, 3} is picture 2. The picture files, the settings and the skin
 * are shared, so init() clears the pictures and two settings before each test. Download results
 * are fed in by hand through MediaRelay.
 */
#include "picturefixture.h"
#include "vetestmain.h"

#include "imageframe.h"
#include "imagepanel.h"
#include "thumbnaillist.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextEdit>
#include <QWheelEvent>

using namespace PictureFixture;

namespace {

// The viewer and the relay take the card id in this string form, while writePicture() takes the
// bare kThreePictures.
const QString kId = krecordId(kThreePictures);

// Builds the rich text that both the progress label and progressChanged must carry. The current
// number counts from 1: index 0 of three pictures gives a red 1 followed by /3.
QString progressText(int current, int count)
{
    // Chained arg() calls fill the lowest-numbered marker first, so current goes to %1 and count
    // to %2.
    return QStringLiteral(
               "(<span style=\"color:red; font-weight:bold;\">%1</span><span>/%2</span>)")
        .arg(current)
        .arg(count);
}

// Sends a wheel step to the viewer's picture; true when it was consumed.
bool wheel(ImageFrame &frame, int delta)
{
    // The step is the vertical angle delta, 120 for one notch; the pixel delta stays empty.
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Calling the filter directly gives its return value, which tells whether the frame took the
    // step. Sending the event would mix in the panel's own handling.
    return frame.eventFilter(frame.imagePanel(), &event);
}

// The key event has the type QEvent::User and not KeyPress, so what is tested is the frame's
// handling of that type together with the Control modifier.
void hotKey(ImageFrame &frame, int key)
{
    QKeyEvent event(QEvent::User, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(&frame, &event);
}

// The three sizes differ so that a test can tell from the image size alone which picture is shown.
// Picture 2 goes into folder 1 and the others into folder 0, which makes stepping cross folders.
void threePictures()
{
    writePicture(kThreePictures, 1, PictureRules::Picture, 0, QSize(100, 50), Qt::red);
    writePicture(kThreePictures, 2, PictureRules::Picture, 1, QSize(1000, 500), Qt::green);
    writePicture(kThreePictures, 3, PictureRules::Picture, 0, QSize(500, 1000), Qt::blue);
}

// Images of different formats never compare equal, so this side and the cursor's side are both
// converted to ARGB32.
QImage skinPicture(const char *name)
{
    return QImage(UxSkinItemModel::instance()->priorSkinPath(QLatin1String(name)))
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs init() before each data row as well as before each plain test, and no frame is kept
// from one to the next.
class TestImageFrame : public QObject
{
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip all the tests that follow.
    void initTestCase() { QVERIFY(openWorld()); }
    void init()
    {
        clearPictures();
        // A frame takes krecord_sheet over when it is built and restores its splitter from
        // image_spliter, so values left by an earlier test would change the hot-key tips and the
        // pane sizes of the next.
        PanelFixture::setSetting("krecord_sheet", QVariant());
        PanelFixture::setSetting("image_spliter", QVariant());
    }

    void layouts_data()
    {
        QTest::addColumn<bool>("withName");
        QTest::addColumn<bool>("withNotes");
        QTest::addColumn<bool>("withProgress");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("study screen")
            << false << false << false << QStringList{"imagePanelContainer", "imgPanel"};
        QTest::newRow("detail view")
            << true << true << true << QStringList{"imageFrame_topContainer",
                                                   "imageContainer",
                                                   "imageNameContainer",
                                                   "imagePanelContainer",
                                                   "imageNotesContainer",
                                                   "imgPanel",
                                                   "picture_name",
                                                   "picture_progress",
                                                   "imageNotesEdit",
                                                   "image_spliter"};
        // Without progress, imageNameContainer goes as well as picture_progress, ten names down to
        // eight, while picture_name stays.
        QTest::newRow("notes without progress")
            << true << true << false
            << QStringList{"imageFrame_topContainer", "imageContainer", "imagePanelContainer",
                           "imageNotesContainer",     "imgPanel",       "picture_name",
                           "imageNotesEdit",          "image_spliter"};
        // The splitter and the outer containers come with the notes, so a viewer with just a name
        // has three named widgets.
        QTest::newRow("name only: progress needs notes")
            << true << false << true
            << QStringList{"imagePanelContainer", "imgPanel", "picture_name"};
    }
    void layouts()
    {
        QFETCH(bool, withName);
        QFETCH(bool, withNotes);
        QFETCH(bool, withProgress);
        QFETCH(QStringList, names);
        ImageFrame frame(nullptr, withName, withNotes, withProgress);
        QStringList found;
        // Searches the whole widget tree. Unnamed widgets, Qt's own "qt_" ones and the thumbnail
        // strip's, whose names start with "thmumb" as spelled here, are left out because they do
        // not depend on the flags.
        for (QWidget *w : frame.findChildren<QWidget *>()) {
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                !w->objectName().startsWith(QLatin1String("thmumb")))
                found << w->objectName();
        }
        // Sorting makes the comparison independent of the order in which the widgets were built; a
        // name found twice would still fail.
        found.sort();
        names.sort();
        QCOMPARE(found, names);
        // The thumbnail list exists in all four layouts, whatever the flags.
        QVERIFY(frame.thumbnailList());
        // notesView() is null in the rows without notes, and the splitter is looked at only where
        // there are notes.
        if (QTextEdit *notes = frame.notesView()) {
            QVERIFY(notes->isReadOnly());
            QCOMPARE(notes->lineWrapMode(), QTextEdit::WidgetWidth);
            QCOMPARE(frame.splitter()->orientation(), Qt::Vertical);
        }
    }

    void startsAtZeroAndSteps()
    {
        threePictures();
        ImageFrame frame(nullptr, true, true, true);
        // The spies are attached before setImages() so that the first picture's signals are
        // counted too.
        QSignalSpy shown(&frame, &ImageFrame::imageShown);
        QSignalSpy finished(&frame, &ImageFrame::previewFinished);
        QSignalSpy progress(&frame, &ImageFrame::progressChanged);
        // Start index 7 lies outside the three pictures, and the viewer falls back to index 0.
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 7);
        QCOMPARE(frame.currentIndex(), 0);
        QCOMPARE(frame.imagePanel()->image().size(), QSize(100, 50));
        QCOMPARE(frame.progressLabel()->text(), progressText(1, 3));
        QCOMPARE(progress.last().at(0).toString(), progressText(1, 3));

        QVERIFY(wheel(frame, 120)); // before the first: consumed, nothing moves
        QCOMPARE(finished.size(), 1);
        // takeFirst() empties the spy, so the next size check counts from zero again. The argument
        // tells the end that was hit: false before the first picture, true past the last.
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(frame.currentIndex(), 0);

        QVERIFY(wheel(frame, -120));
        QCOMPARE(frame.currentIndex(), 1);
        QCOMPARE(frame.imagePanel()->image().size(), QSize(1000, 500)); // the second folder's
        // A delta of 0 counts as a step forward, here from 1 to 2; going back takes a positive
        // delta.
        QVERIFY(wheel(frame, 0));
        QCOMPARE(frame.currentIndex(), 2);
        QCOMPARE(frame.progressLabel()->text(), progressText(3, 3));
        QVERIFY(wheel(frame, -120)); // past the last
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(frame.currentIndex(), 2);
        // One signal each for index 0, 1 and 2: the two steps refused at the ends show nothing
        // new.
        QCOMPARE(shown.size(), 3);

        // The thumbnail strip follows and leads.
        emit frame.thumbnailList()->imgSelected(0);
        // Emitting the strip's signal by hand acts like choosing its first thumbnail and moves the
        // frame from 2 to 0.
        QCOMPARE(frame.currentIndex(), 0);

        // Off, the wheel is the host's.
        frame.wheelNavigation = false;
        // The filter now returns false, which leaves the event to others, and the index stays.
        QVERIFY(!wheel(frame, -120));
        QCOMPARE(frame.currentIndex(), 0);
    }

    // With a single picture there is nothing to step through: the wheel is left alone in both
    // directions and previewFinished stays silent, unlike at the ends of a longer list.
    void onePicture()
    {
        writePicture(kThreePictures, 1);
        ImageFrame frame(nullptr, true, true, true);
        QSignalSpy finished(&frame, &ImageFrame::previewFinished);
        QSignalSpy progress(&frame, &ImageFrame::progressChanged);
        frame.setImages(pictureBook(), kId, {1}, 0);
        QCOMPARE(frame.progressLabel()->text(), QString());
        // progressChanged is still emitted, with an empty text, so that a listener can clear its
        // own display.
        QCOMPARE(progress.last().at(0).toString(), QString());
        QVERIFY(!wheel(frame, -120));
        QVERIFY(!wheel(frame, 120));
        QCOMPARE(finished.size(), 0);
        // isHidden() is asked because the frame itself is never shown; isVisible() would be false
        // in any case.
        QVERIFY(frame.thumbnailList()->isHidden());
    }

    void hotKeys()
    {
        threePictures();
        ImageFrame frame(nullptr, false, false, false);
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 1);
        // Attached after setImages(), so only the keys count. From index 1 the keys lead to 2,
        // stay at 2 (true), go to 1 and 0, and stay at 0 (false).
        QSignalSpy finished(&frame, &ImageFrame::previewFinished);
        hotKey(frame, Qt::Key_PageDown);
        QCOMPARE(frame.currentIndex(), 2);
        hotKey(frame, Qt::Key_PageDown);
        QCOMPARE(frame.currentIndex(), 2);
        hotKey(frame, Qt::Key_PageUp);
        hotKey(frame, Qt::Key_PageUp);
        QCOMPARE(frame.currentIndex(), 0);
        hotKey(frame, Qt::Key_PageUp);
        hotKey(frame, Qt::Key_Home); // another key: nothing
        QCOMPARE(frame.currentIndex(), 0);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
    }

    void missingPictureIsFetched()
    {
        writePicture(kThreePictures, 1);
        // Made before any downloader exists: it still hears the result.
        ImageFrame frame(nullptr, false, false, false);
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 0);
        RecordingDownloader downloader;
        frame.switchToSub(1);
        QVERIFY(frame.imagePanel()->isWaiting());
        // A request names the book, the card and the picture number: index 1 asks for picture 2.
        QCOMPARE(downloader.requests(), QStringList{"image " + pictureBook() + " " + kId + " 2"});
        // Asked once more for another missing picture: still one connection.
        frame.switchToSub(2);
        frame.switchToSub(1);
        // Pictures 2, 3 and 2 again: coming back to a picture that is still missing asks for it
        // once more.
        QCOMPARE(downloader.requests().size(), 3);

        writePicture(kThreePictures, 3);
        MediaRelay::instance()->reportDownload(kId, 3, true); // not the shown one
        QVERIFY(frame.imagePanel()->isWaiting());
        // The same picture number of another card, and then a failed download of the right one,
        // must both leave the panel waiting.
        MediaRelay::instance()->reportDownload(krecordId(kTwoPictures), 2, true);
        MediaRelay::instance()->reportDownload(kId, 2, false);
        QVERIFY(frame.imagePanel()->isWaiting());
        // The file has to be on disk before success is reported, because the report carries no
        // picture data and the frame reads the file.
        writePicture(kThreePictures, 2, PictureRules::Picture, 0, QSize(50, 40));
        MediaRelay::instance()->reportDownload(kId, 2, true);
        QVERIFY(!frame.imagePanel()->isWaiting());
        QCOMPARE(frame.imagePanel()->image().size(), QSize(50, 40));
        // The one that arrived unseen is read from disk when it is shown.
        frame.switchToSub(2);
        QVERIFY(!frame.imagePanel()->image().isNull());

        // A viewer that goes away drops the downloads still waiting.
        downloader.calls.clear();
        // The outer frame is still alive here, so the single "clear" comes from the frame that is
        // built and deleted on this line.
        delete new ImageFrame(nullptr, false, false, false);
        QCOMPARE(downloader.calls, QStringList{"clear"});
    }

    // Ids made of path parts leave the panel waiting, while neither the downloader nor the trimmer
    // gets a call.
    void hostileIdsAskNothing()
    {
        RecordingDownloader downloader;
        ThreadedTrimmer trimmer;
        ImageFrame frame(nullptr, false, false, false);
        frame.setImages(QStringLiteral(".."), QStringLiteral("../../x"), {1, 2}, 0);
        QVERIFY(frame.imagePanel()->isWaiting());
        QCOMPARE(downloader.requests(), QStringList());
        QCOMPARE(trimmer.calls, QStringList());
    }

    void cache()
    {
        threePictures();
        ImageFrame frame(nullptr, false, false, false);
        // The frame must be visible first, since hide() sends a hide event only to a widget that
        // was shown.
        frame.show();
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 0);
        QVERIFY(frame.isCached(0));
        // With the file gone, a second showing at 100 x 50 can only come from the cache.
        QFile::remove(PictureRules::readPath(pictureBook(), kId, 1, PictureRules::Picture));
        frame.switchToSub(1);
        frame.switchToSub(0);
        QCOMPARE(frame.imagePanel()->image().size(), QSize(100, 50));
        frame.hide();
        QVERIFY(!frame.isCached(0));
        // Hiding emptied the cache, so returning to index 0 looks for the removed file and ends up
        // waiting.
        frame.switchToSub(1);
        frame.switchToSub(0);
        QVERIFY(frame.imagePanel()->isWaiting());

        // An unreadable file is shown empty and not kept.
        QFile bad(PictureRules::readPath(pictureBook(), kId, 3, PictureRules::Picture));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not a picture");
        bad.close();
        frame.switchToSub(2);
        QVERIFY(frame.imagePanel()->image().isNull());
        // The file exists, so there is nothing to wait for even though it cannot be read as a
        // picture.
        QVERIFY(!frame.imagePanel()->isWaiting());
        QVERIFY(!frame.isCached(2));

        // Another krecord drops the cache.
        frame.switchToSub(1);
        // Checked first, so that the false below is known to come from the change of card and not
        // from a picture that was never cached.
        QVERIFY(frame.isCached(1));
        frame.setImages(pictureBook(), krecordId(kTwoPictures), {1, 2}, 0);
        QVERIFY(!frame.isCached(1));
    }

    void singlePictureHalves()
    {
        threePictures();
        ImageFrame frame(nullptr, true, true, true);
        frame.setForSinglePage(true);
        frame.resize(400, 400);
        frame.show();
        // The panel's width and height are used for the click points, so the layout must have been
        // done.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 1);
        ImagePanel *panel = frame.imagePanel();
        const int y = panel->height() / 2;
        // From index 1, a click 5 pixels from the right edge leads to 2, and two clicks near the
        // left edge lead to 1 and 0.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 5, y));
        QCOMPARE(frame.currentIndex(), 2);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, y));
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, y));
        QCOMPARE(frame.currentIndex(), 0);
        frame.setForSinglePage(false);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 5, y));
        // With single-page mode off the click on the right half does nothing; otherwise it would
        // have led to index 1.
        QCOMPARE(frame.currentIndex(), 0);
    }

    void hoverTipsAndCursors()
    {
        threePictures();
        PanelFixture::setSetting("krecord_sheet", true);
        ImageFrame frame(nullptr, true, true, true);
        PanelFixture::setSetting("krecord_sheet", false);
        // The frame keeps the value the setting had when it was built; switching it off afterwards
        // changes nothing.
        QCOMPARE(frame.property("krecord_sheet").toBool(), true);
        frame.setForSinglePage(true);
        frame.resize(400, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.setImages(pictureBook(), kId, {1, 2, 3}, 0);
        ImagePanel *panel = frame.imagePanel();
        const QPoint middle = panel->mapTo(&frame, panel->rect().center());
        // The signal carries only the side, so the distance from the edge, which decides about the
        // tip, has to come from the real cursor. That is why the cursor is placed before the
        // signal is emitted.
        const auto hover = [&](int x, bool left) {
            QCursor::setPos(frame.mapToGlobal(QPoint(x, middle.y())));
            emit panel->mouseInImageArea(left);
        };

        hover(20, true); // first picture, left half: the arrow points on
        // The tip follows the half and the arrow follows the position in the list: at the first
        // picture the left half still names pageup though the arrow points right.
        QCOMPARE(frame.toolTip(), QStringLiteral("hotKey: command + pageup"));
        QCOMPARE(frame.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(frame.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 skinPicture("arrow_right.png"));
        hover(panel->width() - 20, false);
        QCOMPARE(frame.toolTip(), QStringLiteral("hotKey: command + pagedown"));
        QCOMPARE(frame.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 skinPicture("arrow_right.png"));
        // 30 pixels left of the middle is too far from the edge for a tip.
        hover(panel->width() / 2 - 30, true);
        QCOMPARE(frame.toolTip(), QString());

        frame.switchToSub(2); // last picture, right half: the arrow points back
        hover(panel->width() - 20, false);
        QCOMPARE(frame.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 skinPicture("arrow_left.png"));
        hover(20, true);
        QCOMPARE(frame.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 skinPicture("arrow_left.png"));
        emit panel->mouseOutImageArea();
        QCOMPARE(frame.cursor().shape(), Qt::ArrowCursor);

        // One picture: no arrows.
        frame.setImages(pictureBook(), kId, {1}, 0);
        hover(20, true);
        QCOMPARE(frame.cursor().shape(), Qt::ArrowCursor);

        // Without the list's flag, no hot-key tips.
        ImageFrame plain(nullptr, true, true, true);
        plain.setForSinglePage(true);
        plain.setImages(pictureBook(), kId, {1, 2, 3}, 0);
        QCursor::setPos(plain.mapToGlobal(QPoint(20, 100)));
        emit plain.imagePanel()->mouseInImageArea(true);
        QCOMPARE(plain.toolTip(), QString());
    }

    void splitterSharedBetweenViewers()
    {
        QByteArray state;
        {
            ImageFrame first(nullptr, true, true, true);
            first.resize(400, 600);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.splitter()->setSizes({450, 120});
            // Read back after setSizes(), because the splitter may adjust the sizes it was asked
            // for.
            state = first.splitter()->saveState();
        }
        QCOMPARE(AppPref::instance()->value("image_spliter", QVariant()).toByteArray(), state);
        ImageFrame second(nullptr, true, true, true);
        // The state is restored while the viewer is built; it is never shown here.
        QCOMPARE(second.splitter()->saveState(), state);
    }

    // Line breaks are recognised in upper or lower case, with or without a slash, and with spaces
    // before the end of the tag.
    void notesLineBreaks()
    {
        ImageFrame frame(nullptr, true, true, true);
        frame.setNameAndNotes(QStringLiteral("Blue square"),
                              QStringLiteral("one<br>two<BR />three<br/>four<br   >five"));
        QCOMPARE(frame.nameLabel()->text(), QStringLiteral("Blue square"));
        QCOMPARE(frame.notesView()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour\nfive"));
        ImageFrame bare(nullptr, false, false, false);
        bare.setNameAndNotes(QStringLiteral("x"), QStringLiteral("y")); // nothing to fill
        QVERIFY(!bare.nameLabel() && !bare.notesView());
    }

    void openOnlyReadablePictures()
    {
        threePictures();
        QList<QUrl> opened;
        // The opener is static and so shared by all frames. It captures a local list by reference,
        // which is why it is replaced at the end of the test.
        ImageFrame::setOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        ImageFrame frame(nullptr, false, false, false);
        frame.setImages(pictureBook(), kId, {1, 2, 3, 4}, 0);
        // Calling by name works only while openCurrentImg stays a slot or invokable; the later
        // calls are direct.
        QMetaObject::invokeMethod(&frame, "openCurrentImg");
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(PictureRules::readPath(
                             pictureBook(), kId, 1, PictureRules::Picture))});
        opened.clear();
        frame.switchToSub(3); // missing
        frame.openCurrentImg();
        QFile bad(PictureRules::readPath(pictureBook(), kId, 3, PictureRules::Picture));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The path is still that of a picture, but the content cannot be read as one, so the
        // opener must not be called.
        bad.write("#!/bin/sh\necho not a picture\n");
        bad.close();
        frame.switchToSub(2);
        frame.openCurrentImg();
        QCOMPARE(opened, QList<QUrl>());
        ImageFrame::setOpener({});
    }

    void notesWidthPerViewer()
    {
        ImageFrame first(nullptr, true, true, true);
        ImageFrame second(nullptr, true, true, true);
        first.resize(300, 300);
        second.resize(500, 300);
        first.imgPanelSizeChanged(200, 100);
        second.imgPanelSizeChanged(200, 100);
        // The limit follows the frame's own width less 8, 300 to 292 and 500 to 492, and not the
        // 200 that was passed.
        QCOMPARE(first.notesView()->maximumWidth(), 292);
        QCOMPARE(second.notesView()->maximumWidth(), 492);
        // The same values again change nothing.
        second.resize(600, 300);
        // Each viewer remembers its own last size. A repeat is skipped, so the limit stays at 492
        // although the frame is now 600 wide; a memory shared by both viewers would have skipped
        // the second viewer's first call.
        second.imgPanelSizeChanged(200, 100);
        QCOMPARE(second.notesView()->maximumWidth(), 492);
        ImageFrame bare(nullptr, false, false, false);
        bare.imgPanelSizeChanged(1, 1); // no notes: nothing to do
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
VE_TEST_MAIN(TestImageFrame)
#include "tst_imageframe.moc"
