/*
 * Builds picture question panels and checks which viewer parts each display type gets, then how
 * the answer label, scroll bar, detail sheet key and double click act on them. Most tests get
 * their panel from make(), which goes through QuestionCreator as a whole, so creation and
 * rendering are covered together. Picture files, the detail sheet setting and the clock are shared
 * by the tests, so init() resets them before each test and data row.
 */
#include "picturefixture.h"
#include "vetestmain.h"

#include "imageframe.h"
#include "imagepanel.h"
#include "picturequestion.h"
#include "veclock.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>

using namespace PictureFixture;

namespace {

PictureQuestion *make(int krecord, VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr)
{
    // The cast yields null when the creator returns nothing or another kind of panel. Without a
    // parent the caller owns the result, which is why the tests hold it in a QScopedPointer.
    return qobject_cast<PictureQuestion *>(QuestionCreator::instance()->create(
        LearnFixture::loadKrecord(krecord), parent, QVariant(), display));
}

} // namespace

class TestPictureQuestion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(openWorld()); }
    void init()
    {
        clearPictures();
        // An invalid QVariant stands for an absent setting, the same value that the "flag absent"
        // row uses further down.
        PanelFixture::setSetting("detail_krecord_sheet", QVariant());
        // The study screen picks its first picture by the clock, so a fixed time makes that choice
        // repeatable.
        VeClock::setFixedTime(QDateTime::fromMSecsSinceEpoch(1700000000125LL, Qt::UTC));
    }
    void cleanup() { VeClock::setFixedTime(QDateTime()); }

    void displayTypes_data()
    {
        // Display types are given as plain numbers, 2 for the detail view and 3 for the study
        // screen, and cast back in the test. An empty picture list is expected to give index -1.
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("krecord");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("first");
        QTest::addColumn<QSize>("hint");

        QTest::newRow("detail view") << 2 << int(kThreePictures) << true << 0 << QSize(1000, 1000);
        QTest::newRow("detail view, no sizes")
            << 2 << int(kNoPictures) << true << -1 << QSize(0, 0);
        // The clock's milliseconds are 125: 125 % 3 = 2.
        QTest::newRow("study screen") << 3 << int(kThreePictures) << false << 2 << QSize(-1, -1);
        QTest::newRow("study screen, empty list")
            << 3 << int(kNoPictures) << false << -1 << QSize(-1, -1);
    }
    void displayTypes()
    {
        QFETCH(int, display);
        QFETCH(int, krecord);
        QFETCH(bool, detail);
        QScopedPointer<PictureQuestion> panel(make(krecord, VE_QUESTION_DISPLAY_TYPE(display)));
        QVERIFY(panel);
        QCOMPARE(panel->questionType, 1);
        ImageFrame *frame = panel->imageFrame();
        QVERIFY(frame);
        // Name, notes and progress belong to the viewer only in the detail view. On the study
        // screen the name is a label of the panel itself, and the viewer has none.
        QCOMPARE(frame->nameLabel() != nullptr, detail);
        QCOMPARE(frame->notesView() != nullptr, detail);
        QCOMPARE(frame->progressLabel() != nullptr, detail);
        QCOMPARE(frame->singlePage(), detail);
        // QTEST compares with the column of that name in the current row, so "first" and "hint"
        // need no QFETCH.
        QTEST(frame->currentIndex(), "first");
        QTEST(frame->imagePanel()->hintSize(), "hint");
        const QString answer = LearnFixture::loadKrecord(krecord).answer;
        if (detail) {
            QCOMPARE(frame->nameLabel()->text(), answer);
            QCOMPARE(frame->notesView()->toPlainText(), QStringLiteral("Drawn\nby hand"));
            QVERIFY(!panel->nameLabel());
        } else {
            QCOMPARE(panel->nameLabel()->objectName(), QStringLiteral("picture_name"));
            QCOMPARE(panel->nameLabel()->text(), answer);
            // With the Ignored policy the layout disregards the viewer's height hint and gives it
            // whatever room there is, but never less than 250. A lower panel therefore has to
            // scroll, which scrollBarTakesTheWheel() relies on.
            QCOMPARE(frame->minimumHeight(), 250);
            QCOMPARE(frame->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
            QVERIFY(frame->wheelNavigation);
            QVERIFY(panel->scrollArea());
        }
    }

    void otherDisplayTypesBuildNothing()
    {
        // Constructed and rendered by hand, so the result shows what render() does for an exam and
        // not what the creator chooses.
        PictureQuestion panel(VE_QUESTION_DISPLAY_EXAM);
        panel.render();
        QVERIFY(!panel.imageFrame());
        QVERIFY(!panel.layout());
    }

    void rendersBuildOneViewer()
    {
        QScopedPointer<PictureQuestion> panel(make(kThreePictures, VE_QUESTION_DISPLAY_STUDY));
        ImageFrame *frame = panel->imageFrame();
        // Loads a second krecord into the same panel. The viewer must be the same object with new
        // content, three pictures becoming two; a second ImageFrame would mean that render() had
        // stacked a new one on the old.
        QuestionCreator::instance()->resetQuestionBaseData(
            panel.data(), LearnFixture::loadKrecord(kTwoPictures), QVariant());
        QCOMPARE(panel->findChildren<ImageFrame *>().size(), 1);
        QCOMPARE(panel->imageFrame(), frame);
        QCOMPARE(frame->imageCount(), 2);
        QCOMPARE(panel->nameLabel()->text(), QStringLiteral("Red circle"));
    }

    void nameIsTheAnswer()
    {
        QScopedPointer<PictureQuestion> panel(make(kTwoPictures, VE_QUESTION_DISPLAY_STUDY));
        PanelFixture::SignalRecorder recorder(panel.data());
        // The recorder is already attached, so this call accounts for the first "disappear" in the
        // log and the two clicks for the rest.
        panel->showAnswer(false);
        // Hiding only makes the text transparent. The label stays in place and can still take the
        // click that brings the answer back.
        QCOMPARE(panel->nameLabel()->styleSheet(), QStringLiteral("color: transparent"));
        QTest::mouseClick(panel->nameLabel(), Qt::LeftButton);
        QVERIFY(panel->answerShown);
        QCOMPARE(panel->nameLabel()->styleSheet(), QString());
        QTest::mouseClick(panel->nameLabel(), Qt::LeftButton);
        QVERIFY(!panel->answerShown);
        QCOMPARE(recorder.log, (QStringList{"disappear", "appear", "disappear"}));
    }

    void scrollBarTakesTheWheel()
    {
        QScopedPointer<PictureQuestion> panel(make(kTwoPictures, VE_QUESTION_DISPLAY_STUDY));
        panel->resize(400, 120); // less than the viewer's 250
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.data()));
        // Scroll bar visibility follows from layout events, hence the polling after each resize.
        // While the bar is shown the wheel scrolls the panel; once 600 pixels leave room for the
        // viewer, the wheel turns pictures again.
        QTRY_VERIFY(panel->scrollArea()->verticalScrollBar()->isVisible());
        QVERIFY(!panel->imageFrame()->wheelNavigation);
        panel->resize(400, 600);
        QTRY_VERIFY(!panel->scrollArea()->verticalScrollBar()->isVisible());
        QVERIFY(panel->imageFrame()->wheelNavigation);
    }

    void detailSheetProperties_data()
    {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<int>("display");
        QTest::newRow("detail sheet, detail view") << QVariant(true) << 2;
        QTest::newRow("detail sheet, study screen") << QVariant(true) << 3;
        QTest::newRow("flag false") << QVariant(false) << 2;
        QTest::newRow("flag absent") << QVariant() << 2;
    }
    void detailSheetProperties()
    {
        QFETCH(QVariant, flag);
        QFETCH(int, display);
        writePicture(kThreePictures, 1);
        writePicture(kThreePictures, 2);
        PanelFixture::setSetting("detail_krecord_sheet", flag);
        QScopedPointer<PictureQuestion> panel(
            make(kThreePictures, VE_QUESTION_DISPLAY_TYPE(display)));
        // The setting is switched off as soon as the panel exists, so the checks below see only
        // what was stored in the panel while it was built.
        PanelFixture::setSetting("detail_krecord_sheet", false);
        if (!flag.toBool()) {
            QVERIFY(!panel->property("grab_key_type").isValid());
            QVERIFY(!panel->property("sender_object").isValid());
            return;
        }
        QCOMPARE(panel->property("grab_key_type").toString(), QStringLiteral("picture"));
        // The property is read both as QWidget and as QObject, and both must lead to the viewer,
        // since a receiver may ask for either type.
        auto *target = panel->property("sender_object").value<QWidget *>();
        QCOMPARE(target, static_cast<QWidget *>(panel->imageFrame()));
        QCOMPARE(panel->property("sender_object").value<QObject *>(),
                 static_cast<QObject *>(panel->imageFrame()));
        // The detail sheet's hot key, as it sends it.
        panel->switchToSub(0);
        // A key event carrying the type QEvent::User is not routed to keyPressEvent() by QWidget,
        // so the viewer has to recognise it in its general event handling.
        QKeyEvent down(QEvent::User, Qt::Key_PageDown, Qt::ControlModifier);
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack and the index, going from 0 to 1, can be checked right after.
        QCoreApplication::sendEvent(target, &down);
        QCOMPARE(panel->imageFrame()->currentIndex(), 1);
    }

    void doubleClickRelay_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<bool>("relayed");
        QTest::newRow("study screen") << 3 << true;
        QTest::newRow("detail view") << 2 << false;
    }
    void doubleClickRelay()
    {
        QFETCH(int, display);
        QFETCH(bool, relayed);
        QScopedPointer<PictureQuestion> panel(
            make(kThreePictures, VE_QUESTION_DISPLAY_TYPE(display)));
        QSignalSpy own(panel.data(), &PictureQuestion::imageFrameDoubleClicked);
        // The creator is shared by all panels, so the spy is made anew for each row and counts
        // only this row's relays.
        QSignalSpy relay(QuestionCreator::instance(), &QuestionCreator::showNormalImageFrame);
        panel->switchToSub(1);
        QTest::mouseDClick(panel->imageFrame()->imagePanel(), Qt::LeftButton);
        if (display == 2) {
            // The detail view's viewer has no double click of its own.
            QCOMPARE(own.size(), 0);
            // Calling the slot by name makes the panel emit its own signal in the detail view too,
            // which shows that the relay depends on the display type and not on the signal being
            // absent.
            QMetaObject::invokeMethod(panel.data(), "onImageFrameDoubleClicked", Q_ARG(int, 1));
        }
        QCOMPARE(own.size(), 1);
        // The third value is the picture index, 1 because of switchToSub(1) above.
        const QVariantList expected{pictureBook(), int(kThreePictures), 1, false};
        QCOMPARE(own.first(), expected);
        QCOMPARE(relay.size(), relayed ? 1 : 0);
        if (relayed)
            QCOMPARE(relay.first(), expected);
    }
};

VE_TEST_MAIN(TestPictureQuestion)
#include "tst_picturequestion.moc"
