// The trend sheet: its stored range and kind per user, the default buttons,
// the legend frame and buttons, the kbase dialog, keys and the right click,
// and the chart's 2:1 sizing.

#include "trendfixture.h"
#include "uxqwtplot.h"
#include "vechangekbasedialog.h"
#include "vetestmain.h"
#include "vetestworld.h"
#include "vetrendpatternsheet.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

using namespace TrendFixture;

namespace {

// Each case has a user of its own, so nothing is stored for it yet.
QString g_name;

// Valid only after init() has set g_name, and only while setUserName() got the same name: the
// sheet reads the keys of its current user.
QString key(const char *suffix)
{
    return g_name + QLatin1String(suffix);
}

QString stored(const char *suffix)
{
    return AppPref::instance()->value(key(suffix)).toString();
}

const char *const kTime = "_trend_pattern_time_index";
const char *const kSetting = "_trend_pattern_setting_index";

// A redraw writes the range back: a marker left in its place shows none ran.
void markNoRedraw()
{
    // Call it once the sheet exists. A sheet built on top of this text would take it as no number
    // and start in range 0, as the "not numbers" row of storedValues shows.
    AppPref::instance()->setValue(key(kTime), QStringLiteral("marker"));
}

// The sheet's widgets by their form names.
struct Find
{
    // Not owned; the sheet has to outlive the Find that points at it.
    QObject *root;
    QPushButton *operator[](const char *name) const { return get<QPushButton>(name); }
    template <typename T> T *get(const char *name) const
    {
        T *w = root->findChild<T *>(QLatin1String(name));
        // A wrong name ends the whole program here, so callers can use the result without a null
        // check.
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    QFrame *frame(const char *name) const { return get<QFrame>(name); }
};

} // namespace

class TestTrendSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/trendsheet.vdb"));
        setNow(QStringLiteral("2026-03-18T15:30:00"));
        // The two rows differ in kbase and in hour, so the length of the samples tells which kbase
        // is drawn: 10:00 is bucket 42 and gives 43 samples, 11:00 is bucket 43 and gives 44. The
        // last three numbers, 3, 4 and 1, are the new, review and finished counts that the legend
        // test reads back.
        addStat(VeMemStat::STAT_PERIOD_HOURLY, utc("2026-03-18T10:00:00"), 600, 3, 4, 1);
        addStat(VeMemStat::STAT_PERIOD_HOURLY, utc("2026-03-18T11:00:00"), 300, 2, 1, 0,
                kOtherKbase);
    }
    void init()
    {
        // QtTest runs init() before each data row too, so the counter gives even the rows of one
        // test separate keys. The preferences are one shared instance and would otherwise carry a
        // range or kind over into the next row.
        static int n = 0;
        g_name = QStringLiteral("trend learner %1").arg(++n);
        setUserName(g_name);
        AppPref *pref = AppPref::instance();
        pref->setCurrentBookId(kBook);
        pref->setCurrentKbaseId(kKbase);
    }
    void cleanupTestCase() { VeClock::setFixedTime(QDateTime()); }

    void freshUser();
    void timeHidesTheLegend();
    void storedValues_data();
    void storedValues();
    void kbaseFromTheDialog();
    void kbaseDialogWithoutChange_data();
    void kbaseDialogWithoutChange();
    void arrowKeys();
    void rightClickRedraws();
    void twoToOne_data();
    void twoToOne();
    void chartStaysAboveTheLegend();
    void legendButtonsFollowTheStore();
};

void TestTrendSheet::freshUser()
{
    VeTrendPatternSheet sheet;
    sheet.resize(900, 500);
    sheet.show();
    const Find ui{&sheet};
    QCOMPARE(sheet.range(), 1);
    QCOMPARE(sheet.setting(), 1);
    QVERIFY(ui["twoDay"]->isDefault());
    QVERIFY(ui["count"]->isDefault());
    int defaults = 0;
    for (QPushButton *b : sheet.findChildren<QPushButton *>())
        defaults += b->isDefault();
    // One default button per group: twoDay among the ranges and count among the kinds. Counting
    // over all push buttons also catches a default that was left on another button.
    QCOMPARE(defaults, 2);
    QVERIFY(ui.frame("veTrendLegendFrame")->isVisible());
    QCOMPARE(stored(kTime), QStringLiteral("1"));
    QCOMPARE(stored(kSetting), QStringLiteral("1"));
    QCOMPARE(ui["kbaseButton"]->text(), QStringLiteral("Words"));
    QCOMPARE(sheet.plot()->points(), 48);
    QCOMPARE(sheet.plot()->barSamples().size(), 43); // the last row is 10:00, bucket 42
    QCOMPARE(sheet.title(), QStringLiteral("Learn history"));
    QVERIFY(sheet.bottomBar()->isHidden());
}

void TestTrendSheet::timeHidesTheLegend()
{
    VeTrendPatternSheet sheet;
    sheet.show();
    const Find ui{&sheet};
    ui["timer"]->click();
    QCOMPARE(sheet.setting(), 0);
    QVERIFY(ui["timer"]->isDefault());
    QVERIFY(!ui["count"]->isDefault());
    QVERIFY(!ui.frame("veTrendLegendFrame")->isVisible());
    QCOMPARE(stored(kSetting), QStringLiteral("0"));
    // In the time kind a bucket holds a single value; in the count kind it holds three, one per
    // legend button.
    QCOMPARE(sheet.plot()->barSamples().value(0).size(), 1);
    ui["timer"]->click(); // the chosen button again: the same chart
    QCOMPARE(sheet.setting(), 0);
    ui["count"]->click();
    QVERIFY(ui.frame("veTrendLegendFrame")->isVisible());
}

void TestTrendSheet::storedValues_data()
{
    QTest::addColumn<QVariant>("time");
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("kind");
    // Two different fallbacks meet here. Text that does not parse, the empty one included, counts
    // as 0, which is a legal range and kind. A number that parses but lies outside 0 to 6 for the
    // range or 0 to 1 for the kind becomes 1, the same as for a user with nothing stored.
    QTest::newRow("numbers") << QVariant("5") << QVariant("0") << 5 << 0;
    QTest::newRow("not numbers") << QVariant("week") << QVariant("x1") << 0 << 0;
    QTest::newRow("out of range") << QVariant("7") << QVariant("2") << 1 << 1;
    QTest::newRow("negative") << QVariant("-1") << QVariant("-4") << 1 << 1;
    QTest::newRow("empty") << QVariant("") << QVariant("") << 0 << 0;
}

void TestTrendSheet::storedValues()
{
    QFETCH(QVariant, time);
    QFETCH(QVariant, setting);
    QFETCH(int, range);
    QFETCH(int, kind);
    AppPref::instance()->setValue(key(kTime), time);
    AppPref::instance()->setValue(key(kSetting), setting);
    VeTrendPatternSheet sheet;
    QCOMPARE(sheet.range(), range);
    QCOMPARE(sheet.setting(), kind);
    int defaults = 0;
    for (QPushButton *b : sheet.findChildren<QPushButton *>())
        defaults += b->isDefault();
    QCOMPARE(defaults, 2);
    // The sheet is never shown in this test, so building it is enough to write the corrected
    // values back: a stored "7" reads "1" afterwards.
    QCOMPARE(stored(kTime), QString::number(range));
    QCOMPARE(stored(kSetting), QString::number(kind));
}

void TestTrendSheet::kbaseFromTheDialog()
{
    VeTrendPatternSheet sheet;
    sheet.show();
    Find{&sheet}.get<QToolButton>("kbaseDropButton")->click();
    VeChangeKbaseDialog *dialog = sheet.kbaseDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->size(), QSize(240, 286));
    const auto before = sheet.plot()->barSamples();
    // The test emits the dialog's signal itself, in place of a user picking an entry.
    emit dialog->kbaseChanged(kOtherKbase);
    QCOMPARE(sheet.kbaseId(), kOtherKbase);
    QCOMPARE(Find{&sheet}["kbaseButton"]->text(), QStringLiteral("Phrases"));
    QVERIFY(sheet.plot()->barSamples() != before);
    QCOMPARE(sheet.plot()->barSamples().size(), 44);
    // The choice belongs to this sheet alone; the application's current kbase stays as init() set
    // it.
    QCOMPARE(AppPref::instance()->currentKbaseId(), kKbase);
    QTRY_VERIFY(!dialog->isVisible());
    Find{&sheet}["kbaseButton"]->click();
    QCOMPARE(sheet.kbaseDialog(), dialog); // made once
}

void TestTrendSheet::kbaseDialogWithoutChange_data()
{
    // An empty id stands for a cancelled dialog. Both rows must close the dialog without touching
    // the chart.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("cancel") << QString();
    QTest::newRow("same kbase") << kKbase;
}

void TestTrendSheet::kbaseDialogWithoutChange()
{
    QFETCH(QString, chosen);
    VeTrendPatternSheet sheet;
    sheet.show();
    Find{&sheet}["kbaseButton"]->click();
    VeChangeKbaseDialog *dialog = sheet.kbaseDialog();
    QTRY_VERIFY(dialog->isVisible());
    // Placed after the sheet is built and the dialog is open, because building the sheet draws and
    // would overwrite the marker.
    markNoRedraw();
    emit dialog->kbaseChanged(chosen);
    QCOMPARE(stored(kTime), QStringLiteral("marker"));
    QCOMPARE(sheet.kbaseId(), kKbase);
    QTRY_VERIFY(!dialog->isVisible());
}

void TestTrendSheet::arrowKeys()
{
    VeTrendPatternSheet sheet;
    sheet.resize(900, 500);
    sheet.show();
    // A widget reports keyboard focus only in the active window, so the focus checks below depend
    // on these two lines.
    QApplication::setActiveWindow(&sheet);
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    const Find ui{&sheet};

    ui["today"]->click();
    QCOMPARE(sheet.range(), 0);
    // click() does not move the focus, so it is set by hand before the key is sent.
    ui["today"]->setFocus();
    QTRY_VERIFY(ui["today"]->hasFocus());
    // One key press does both: it moves the focus to the next range button and selects that range,
    // 0 to 1 here.
    QTest::keyClick(ui["today"], Qt::Key_Right);
    QVERIFY(ui["twoDay"]->hasFocus());
    QCOMPARE(sheet.range(), 1);
    QVERIFY(ui["twoDay"]->isDefault());
    QCOMPARE(stored(kTime), QStringLiteral("1"));
    QCOMPARE(sheet.plot()->points(), 48);

    ui["twoYear"]->click();
    ui["twoYear"]->setFocus();
    QTRY_VERIFY(ui["twoYear"]->hasFocus());
    // Range 6 is the last one, so Right has nowhere to go and the focus stays. The chart is still
    // drawn again: the marker gives way to "6".
    markNoRedraw();
    QTest::keyClick(ui["twoYear"], Qt::Key_Right);
    QVERIFY(ui["twoYear"]->hasFocus());
    QCOMPARE(sheet.range(), 6);
    QCOMPARE(stored(kTime), QStringLiteral("6"));
    QCOMPARE(sheet.plot()->points(), 24);
}

void TestTrendSheet::rightClickRedraws()
{
    VeTrendPatternSheet sheet;
    sheet.resize(900, 500);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    Find{&sheet}["week"]->click();
    sheet.setFocus();
    // The left click must leave the marker and the right click must replace it. That "2" comes
    // back shows that a redraw writes the sheet's own range and does not read the store first.
    markNoRedraw();
    QTest::mouseClick(&sheet, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(stored(kTime), QStringLiteral("marker"));
    QTest::mouseClick(&sheet, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(stored(kTime), QStringLiteral("2"));
    QCOMPARE(sheet.range(), 2);
}

void TestTrendSheet::twoToOne_data()
{
    QTest::addColumn<QSize>("sheetSize");
    QTest::addColumn<bool>("wide");
    // In the wide rows the height limits the chart, in the others the width does.
    QTest::newRow("wide") << QSize(1100, 420) << true;
    QTest::newRow("wider") << QSize(1400, 380) << true;
    QTest::newRow("narrow") << QSize(700, 700) << false;
    QTest::newRow("tall") << QSize(600, 900) << false;
}

void TestTrendSheet::twoToOne()
{
    QFETCH(QSize, sheetSize);
    QFETCH(bool, wide);
    AppPref::instance()->setValue(key(kSetting), QStringLiteral("0")); // no legend row
    VeTrendPatternSheet sheet;
    sheet.resize(sheetSize);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    const Find ui{&sheet};
    const QMargins m = ui.frame("veTrendPatternFrame")->contentsMargins();
    // Works out the room the chart can have: the inside of the pattern frame less the kbase row
    // and the button row.
    const int width = ui.frame("veTrendPatternFrame")->width() - m.left() - m.right();
    const int height = ui.frame("veTrendPatternFrame")->height() -
                       ui.frame("veTPKbaseFrame")->height() -
                       ui.frame("veTPButtonFrame")->height() - m.top() - m.bottom();
    // Makes sure the row really tests the case it is meant for. A room of 1000 by 300 gives 600 >
    // 1000, false, so it is wide and the chart becomes 600 by 300. A room of 600 by 700 gives 1400
    // > 600, so the width decides and the chart is 600 by 300 again.
    QCOMPARE(2 * height > width, !wide);
    const QSize expected = wide ? QSize(2 * height, height) : QSize(width, width / 2);
    const QRect frame = sheet.plot()->frameRect();
    QCOMPARE(frame.size(), expected);
    QCOMPARE(frame.topLeft(), QPoint(0, 0));
    QVERIFY(sheet.plot()->rect().contains(frame));
}

void TestTrendSheet::chartStaysAboveTheLegend()
{
    // The available height counts the legend row too; the chart keeps 2:1
    // inside its own widget instead of reaching under the legend.
    VeTrendPatternSheet sheet;
    sheet.resize(1100, 560);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    QVERIFY(Find{&sheet}.frame("veTrendLegendFrame")->isVisible());
    const QRect frame = sheet.plot()->frameRect();
    // With the legend row on show the plot's own height is the limit, not the room computed in
    // twoToOne(). A plot 300 high must hold a frame of 600 by 300.
    const int own = sheet.plot()->height();
    QCOMPARE(frame.size(), QSize(2 * own, own));
    QVERIFY(sheet.plot()->rect().contains(frame));
}

void TestTrendSheet::legendButtonsFollowTheStore()
{
    VeTrendPatternSheet sheet;
    sheet.show();
    // Stored after the sheet was built, so it is start() that has to bring buttons and chart in
    // line. The other two legend keys are not set for this user, and their buttons come up
    // checked.
    AppPref::instance()->setValue(key("_trend_legend1"), false);
    sheet.start(kKbase);
    const Find ui{&sheet};
    QVERIFY(ui["showNew"]->isChecked());
    QVERIFY(!ui["showReview"]->isChecked());
    QVERIFY(ui["showFinish"]->isChecked());
    // A kind that is switched off keeps its place with the value 0, so the 4 reviews of the 10:00
    // row turn into the middle 0 and the finished count stays third.
    QCOMPARE(sheet.plot()->barSamples().value(42), (QVector<double>{3, 0, 1}));

    ui["showFinish"]->click();
    QVERIFY(!sheet.plot()->getUserLearnSelected(2));
    QCOMPARE(sheet.plot()->barSamples().value(42), (QVector<double>{3, 0, 0}));
    QVERIFY(ui["showNew"]->focusPolicy() == Qt::NoFocus);
}

VE_TEST_MAIN(TestTrendSheet)
#include "tst_trendsheet.moc"
