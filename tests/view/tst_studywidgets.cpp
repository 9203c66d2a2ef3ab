// The study screen's small widgets: the item cloud's layout, fonts and
// clicks, the message strip driven by its timer and the clock, and the
// learn-finished dialog.

#include "vetestmain.h"

#include "apppref.h"
#include "veads.h"
#include "veclock.h"
#include "vecloudwidget.h"
#include "velearnfinishdialog.h"
#include "vescrolladwidget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QToolButton>

namespace {

// The shown number is one above the data, so entry(0, ...) is drawn with "1.". level is an index
// into the cloud's list of font sizes and not a size in pixels.
VE_CLOUD_ITEM entry(int data, const QString &text, int level = 0)
{
    VE_CLOUD_ITEM e;
    e.number = data + 1;
    e.text = text;
    e.data = data;
    e.fontIndex = short(level);
    return e;
}

// Works out what the cloud should reserve for the number and its dot: their width at 12 pixels
// plus 2. It starts from the widget's own font, so the expected width follows whatever font the
// machine has.
int numberWidth(const QWidget &w, int number)
{
    QFont f = w.font();
    f.setPixelSize(12);
    return QFontMetrics(f).horizontalAdvance(QStringLiteral("%1.").arg(number)) + 2;
}

int textWidth(const QWidget &w, const QString &text, int px)
{
    QFont f = w.font();
    f.setPixelSize(px);
    return QFontMetrics(f).horizontalAdvance(text);
}

// grab() renders the widget into a pixmap, which runs its painting without a window on the screen.
// The hit rectangles come from painting, so this has to run before itemRectList() is read.
void paint(VeCloudWidget &cloud)
{
    cloud.grab();
}

// One tick of the strip's own timer.
void tick(VeScrollAdWidget &strip)
{
    // The event is sent directly and handled before sendEvent returns, so a test can step the
    // strip without waiting. The id is read anew for each tick because the strip may have stopped
    // or restarted its timer.
    QTimerEvent e(strip.tickId());
    QCoreApplication::sendEvent(&strip, &e);
}

} // namespace

class TestStudyWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The strip measures its pause by this clock, which now moves only when a test advances
        // it. The message list is one shared object, so it is emptied to keep one test's messages
        // out of the next.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        VeAds::instance()->clear();
    }

    void cloudLayout_data();
    void cloudLayout();
    void cloudFonts();
    void cloudClicks();
    void cloudNeverStalls();
    void cloudEntries();

    void stripCycle();
    void stripEmpty();
    void stripUserChangeClears();
    void stripClickShowsTheNext();

    void finishDialog_data();
    void finishDialog();
    void finishDialogCloseRoads();
    void finishDialogPostedShow();
};

void TestStudyWidgets::cloudLayout_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("width");
    // "x,y" of each hit rectangle; "short" marks a shortened entry.
    QTest::addColumn<QStringList>("expected");
    // The expected words tell where an entry lands: "row" is whole on the first line, "line" is
    // whole at the start of the second, and "short" is cut but stays on the first.
    QTest::newRow("three then a new line")
        << QStringList{"ab", "cd", "ef", "gh"} << 0 << QStringList{"row", "row", "row", "line"};
    QTest::newRow("long text shortened")
        << QStringList{"ab", "abcdefghijklmnopqrstuvwxy"} << 0 << QStringList{"row", "short"};
    // Ten characters is the least a shortened text may keep, so a text of just ten is never cut
    // and moves to the next line instead.
    QTest::newRow("short text moves whole")
        << QStringList{"ab", "abcdefghij"} << 0 << QStringList{"row", "line"};
}

void TestStudyWidgets::cloudLayout()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    VeCloudWidget cloud;
    cloud.setFontInfo(QStringLiteral("20"));
    // Room for three two-letter entries on a line, and for a shortened long
    // one after the first.
    const int two = numberWidth(cloud, 1) + textWidth(cloud, QStringLiteral("ab"), 20);
    // That is the left margin of 5, three entries, two gaps of 20 and 10 to spare. The spare is
    // less than a gap, so a fourth entry can't begin on this line.
    int width = 5 + 3 * two + 2 * 20 + 10;
    if (texts.size() == 2 && texts.at(1).size() <= 10) {
        // One pixel short of the whole ten characters.
        width = 5 + two + 20 + numberWidth(cloud, 2) + textWidth(cloud, texts.at(1), 20) - 1;
    } else if (texts.size() == 2) {
        // Room for twelve letters with the dots. The exact cut depends on the font, so the loop
        // further down works out the expected length again from the space left.
        const int cut =
            numberWidth(cloud, 2) + textWidth(cloud, QStringLiteral("abcdefghijkl..."), 20);
        width = 5 + two + 20 + cut + 4;
    }
    cloud.resize(width, 300);
    for (int i = 0; i < texts.size(); ++i)
        cloud.addItem(entry(i, texts.at(i)));
    paint(cloud);
    const auto &rects = cloud.itemRectList();
    QCOMPARE(int(rects.size()), texts.size());
    QCOMPARE(rects[0].topLeft(), QPoint(5, 5));
    int x = 5;
    for (int i = 0; i < texts.size(); ++i) {
        const int nw = numberWidth(cloud, i + 1);
        const QString kind = expected.at(i);
        if (kind == QLatin1String("line")) {
            // The second line begins 39 pixels below the first: the height of 34 plus 5 more, so 5
            // + 39 = 44.
            QCOMPARE(rects[i].topLeft(), QPoint(5, 44));
            // x is not moved on here, which holds because a wrapped entry is the last one in each
            // row of the data.
            continue;
        }
        QCOMPARE(rects[i].topLeft(), QPoint(x, 5));
        QCOMPARE(rects[i].height(), 34);
        if (kind == QLatin1String("short")) {
            // The longest prefix of at least ten characters that fits, with "...".
            const int drawn = rects[i].width() - nw;
            const QString &t = texts.at(i);
            // Counting starts at the minimum of ten and adds a letter as long as the text with its
            // dots fits in what the first entry and the number leave over.
            int n = 10;
            while (n < t.size() &&
                   textWidth(cloud, t.left(n + 1), 20) + textWidth(cloud, "...", 20) <=
                       width - x - nw)
                ++n;
            QCOMPARE(drawn, textWidth(cloud, t.left(n), 20) + textWidth(cloud, "...", 20));
            // Makes sure that the text was really cut; otherwise the width above would be that of
            // a full text with dots.
            QVERIFY(n < t.size());
        } else {
            QCOMPARE(rects[i].width(), nw + textWidth(cloud, texts.at(i), 20));
        }
        x += rects[i].width() + 20;
    }
    // The hint asks for no width and for the height down to the last entry. On a single line that
    // is 38, because the bottom of a QRect at 5 with height 34 is 5 + 34 - 1.
    QCOMPARE(cloud.sizeHint(), QSize(0, rects.back().bottom()));
    QCOMPARE(cloud.minimumSizeHint(), cloud.sizeHint());
}

void TestStudyWidgets::cloudFonts()
{
    VeCloudWidget cloud;
    QCOMPARE(cloud.fontSizeList().front(), 30);
    QCOMPARE(cloud.fontSizeList().back(), 12);
    QCOMPARE(int(cloud.fontSizeList().size()), 16);
    // Wide enough that nothing is wrapped or cut, so each width depends on the font size alone.
    cloud.resize(2000, 200);
    // Levels outside the list are held to its ends: -3 gets the first size, 30, and 40 the last,
    // 12.
    cloud.addItem(entry(0, QStringLiteral("ab"), -3));
    cloud.addItem(entry(1, QStringLiteral("ab"), 40));
    paint(cloud);
    QCOMPARE(cloud.itemRectList()[0].width(), numberWidth(cloud, 1) + textWidth(cloud, "ab", 30));
    QCOMPARE(cloud.itemRectList()[1].width(), numberWidth(cloud, 2) + textWidth(cloud, "ab", 12));

    // The sizes are set by property name here. setProperty would also accept a name the class does
    // not declare, so the getter is asked next to prove that the value arrived.
    cloud.setProperty("fontInfo", QStringLiteral("20 18"));
    QCOMPARE(cloud.fontInfo(), QStringLiteral("20 18"));
    cloud.clear();
    cloud.addItem(entry(0, QStringLiteral("ab"), 0));
    cloud.addItem(entry(1, QStringLiteral("ab"), 1));
    // The list now has two sizes, so level 9 falls back to the last one, 18.
    cloud.addItem(entry(2, QStringLiteral("ab"), 9));
    paint(cloud);
    QCOMPARE(cloud.itemRectList()[0].width(), numberWidth(cloud, 1) + textWidth(cloud, "ab", 20));
    QCOMPARE(cloud.itemRectList()[1].width(), numberWidth(cloud, 2) + textWidth(cloud, "ab", 18));
    QCOMPARE(cloud.itemRectList()[2].width(), numberWidth(cloud, 3) + textWidth(cloud, "ab", 18));
}

void TestStudyWidgets::cloudClicks()
{
    VeCloudWidget cloud;
    cloud.resize(2000, 200);
    for (int i = 0; i < 3; ++i)
        cloud.addItem(entry(10 + i, QStringLiteral("w%1").arg(i)));
    cloud.setCurrentItemData(10);
    paint(cloud);
    QSignalSpy spy(&cloud, &VeCloudWidget::selectionChanged);
    // This entry is already the current one, and a click on it sends nothing.
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, cloud.itemRectList()[0].center());
    QCOMPARE(spy.count(), 0);
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, cloud.itemRectList()[2].center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 12);
    QCOMPARE(cloud.currentItemData(), 12);
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, cloud.itemRectList()[2].center());
    QCOMPARE(spy.count(), 1);
    // A point in the far corner, away from the entries, neither signals nor changes the selection.
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, QPoint(1990, 190));
    QCOMPARE(spy.count(), 1);
    // Entries gone since the last paint: nothing.
    cloud.clear();
    // The cloud is not painted again after clear(), so the click lands near where the first entry
    // was drawn and must not reach for an entry that no longer exists.
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, QPoint(8, 20));
    QCOMPARE(spy.count(), 1);
}

void TestStudyWidgets::cloudNeverStalls()
{
    VeCloudWidget narrow;
    // Narrower than the left margin of 5, so no entry can ever fit. Each must still be placed, one
    // to a line, for the layout to come to an end.
    narrow.resize(4, 100);
    narrow.addItem(entry(0, QStringLiteral("word")));
    narrow.addItem(entry(1, QStringLiteral("more")));
    paint(narrow);
    QCOMPARE(int(narrow.itemRectList().size()), 2);
    QCOMPARE(narrow.itemRectList()[1].topLeft(), QPoint(5, 44));

    VeCloudWidget small;
    // The long word is the first on its line, so moving it down would gain no room. It is cut to
    // stay inside the 60 pixels instead.
    small.resize(60, 100);
    small.addItem(entry(0, QStringLiteral("averyveryverylongword")));
    small.addItem(entry(1, QStringLiteral("x")));
    paint(small);
    QCOMPARE(int(small.itemRectList().size()), 2);
    QCOMPARE(small.itemRectList()[0].topLeft(), QPoint(5, 5));
    QVERIFY(small.itemRectList()[0].right() < 60);
}

void TestStudyWidgets::cloudEntries()
{
    VeCloudWidget cloud;
    for (int i = 0; i < 3; ++i)
        cloud.addItem(entry(i, QStringLiteral("w%1").arg(i)));
    cloud.setCurrentItemData(1);
    cloud.removeItem(1);
    // Removing the current entry leaves none selected, which is reported as -1.
    QCOMPARE(cloud.currentItemData(), -1);
    QCOMPARE(cloud.count(), 2);
    // A position past the end is ignored by removeItem and setItemText, and itemData answers it
    // with -1. After the removal the last entry has moved up, so position 1 holds the data 2.
    cloud.removeItem(7);
    QCOMPARE(cloud.count(), 2);
    QCOMPARE(cloud.itemData(1), 2);
    QCOMPARE(cloud.itemData(5), -1);
    cloud.setItemText(1, QStringLiteral("new"));
    cloud.setItemText(9, QStringLiteral("none"));
    QCOMPARE(cloud.itemAt(1).text, QStringLiteral("new"));
    QMap<int, QColor> colours{{5, Qt::blue}};
    VeCloudWidget::setRankColors(colours);
    QCOMPARE(VeCloudWidget::rankColors(), colours);
    // The colours are shared by all clouds, so they are emptied again for the tests that follow.
    VeCloudWidget::setRankColors({});
}

// Follows one message through the three states: 1 slides it in, 2 lets it rest and 3 takes it out.
// The ticks move it, while the length of the rest comes from the clock.
void TestStudyWidgets::stripCycle()
{
    VeScrollAdWidget strip;
    strip.resize(300, 20);
    VeAds::instance()->messages = QStringList{QStringLiteral("Hello there")};
    strip.start();
    QLabel *label = strip.label();
    QCOMPARE(label->objectName(), QStringLiteral("labelAd"));
    QVERIFY(!label->isHidden());
    // The label starts almost wholly off the left side, with just its last 3 pixels inside the
    // strip.
    QCOMPARE(label->x(), 3 - label->width());
    QVERIFY(strip.tickId() != 0);
    QCOMPARE(strip.state(), 1);
    // The guard ends the loop after 1000 ticks, so a strip that never changes state fails the next
    // check instead of hanging the run.
    for (int guard = 0; guard < 1000 && strip.state() == 1; ++guard)
        tick(strip);
    QCOMPARE(strip.state(), 2);
    QVERIFY(label->x() >= 8 && label->x() <= 12);
    // Ticks alone do not end the rest. After an advance of 4 the message still stands, and one
    // more, 5 in all, sends it out.
    VeClock::advance(4);
    tick(strip);
    QCOMPARE(strip.state(), 2);
    VeClock::advance(1);
    tick(strip);
    QCOMPARE(strip.state(), 3);
    for (int guard = 0; guard < 1000 && strip.state() == 3; ++guard)
        tick(strip);
    // The one message slides in again.
    QCOMPARE(strip.state(), 1);
    QCOMPARE(VeAds::instance()->current, 0);
    QCOMPARE(label->text(), QStringLiteral("Hello there"));
    QCOMPARE(label->x(), 3 - label->width());
}

void TestStudyWidgets::stripEmpty()
{
    VeScrollAdWidget strip;
    strip.start();
    QVERIFY(strip.label()->isHidden());
    // An id of 0 means that no timer runs.
    QCOMPARE(strip.tickId(), 0);
    // A running timer stops at its next tick once the list is empty.
    VeAds::instance()->messages = QStringList{QStringLiteral("A")};
    strip.start();
    QVERIFY(strip.tickId() != 0);
    VeAds::instance()->clear();
    // Emptying the list hides the label at once, without waiting for the tick that stops the
    // timer.
    QVERIFY(strip.label()->isHidden());
    tick(strip);
    QCOMPARE(strip.tickId(), 0);
}

void TestStudyWidgets::stripUserChangeClears()
{
    VeScrollAdWidget strip;
    VeAds::instance()->messages = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    strip.start();
    QSignalSpy spy(VeAds::instance(), &VeAds::currentChanged);
    AppPref::instance()->setUserId(QStringLiteral("e00000000000000000000009"));
    QVERIFY(VeAds::instance()->messages.isEmpty());
    QCOMPARE(VeAds::instance()->current, -1);
    QVERIFY(!spy.isEmpty());
    // Only the last signal is looked at, so the clearing may send more than one as long as it ends
    // with -1.
    QCOMPARE(spy.last().at(0).toInt(), -1);
    QVERIFY(strip.label()->isHidden());
}

void TestStudyWidgets::stripClickShowsTheNext()
{
    VeScrollAdWidget strip;
    strip.resize(300, 20);
    strip.show();
    VeAds::instance()->messages = QStringList{"A", "B", "C"};
    strip.start();
    QCOMPARE(strip.label()->text(), QStringLiteral("A"));
    QTest::mouseClick(strip.label(), Qt::LeftButton);
    // A click removes the message shown instead of just stepping past it, and the next one slides
    // in from the start, in state 1.
    QCOMPARE(VeAds::instance()->messages, QStringList({"B", "C"}));
    QCOMPARE(strip.label()->text(), QStringLiteral("B"));
    QCOMPARE(strip.state(), 1);
    // Two more clicks use up B and C, and with the list empty the label is hidden.
    strip.onClicked();
    strip.onClicked();
    QVERIFY(strip.label()->isHidden());
}

void TestStudyWidgets::finishDialog_data()
{
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("continueShown");
    QTest::addColumn<bool>("closeEnabled");
    // While there is more to learn the close button is disabled, so the choice has to be made with
    // one of the two other buttons.
    QTest::newRow("more") << true << "Learn finished. Do you want to continue learn?"
                          << "Finish Learn" << true << false;
    QTest::newRow("all learned") << false << "All item learned."
                                 << "Close" << false << true;
}

void TestStudyWidgets::finishDialog()
{
    QFETCH(bool, more);
    VeLearnFinishDialog dialog;
    dialog.setHasMore(more);
    dialog.show();
    // QTEST fetches the expected value from the column named, which is why only "more" is fetched
    // above.
    QTEST(dialog.textLabel()->text(), "text");
    QTEST(dialog.finishButton()->text(), "finish");
    // isVisible() is true only for a child of a shown window, so the dialog has to be shown before
    // this.
    QTEST(dialog.continueButton()->isVisible(), "continueShown");
    if (dialog.closeBtn())
        QTEST(dialog.closeBtn()->isEnabled(), "closeEnabled");
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("learnFinshTitle"))->text(),
             QStringLiteral("Congratulations!"));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("learnFinshIcon")));
}

// Each way out ends in the finish signal: 0 from the finish and close buttons, 1 from the continue
// button.
void TestStudyWidgets::finishDialogCloseRoads()
{
    VeLearnFinishDialog dialog;
    dialog.setHasMore(false);
    QSignalSpy spy(&dialog, &VeLearnFinishDialog::finish);
    dialog.finishButton()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QVERIFY(dialog.closeBtn());
    dialog.closeBtn()->click();
    QCOMPARE(spy.count(), 1); // queued
    // The close button's signal comes through the event loop, so the count is still 1 right after
    // the click. QTRY_COMPARE keeps handling events until it reaches 2.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 0);
    dialog.setHasMore(true);
    dialog.continueButton()->click();
    QCOMPARE(spy.last().at(0).toInt(), 1);
}

void TestStudyWidgets::finishDialogPostedShow()
{
    VeLearnFinishDialog dialog;
    // The dialog shows itself on a posted user event, so the caller goes on before it appears. The
    // event is made with new because the queue takes ownership of it, and it must not be deleted
    // here.
    QCoreApplication::postEvent(&dialog, new QEvent(QEvent::User), Qt::LowEventPriority);
    QVERIFY(!dialog.isVisible());
    QTRY_VERIFY(dialog.isVisible());
}

VE_TEST_MAIN(TestStudyWidgets)
#include "tst_studywidgets.moc"
