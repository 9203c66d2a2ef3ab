/*
 * Tests how a UxDialog sits inside its main window: where it is placed, how it blocks the page
 * below and how it closes. init gives each test a fresh window with a visible sheet, and the
 * SizedDialog objects attach themselves to that window's dialog frame. Showing a dialog makes the
 * frame visible and disables the sheet; once the last dialog is closed, accepted or deleted, both
 * have to be undone. cleanup deletes the window and then requires that no dialog is still counted
 * as open.
 */
#include "uitestwindow.h"
#include "uxdialog.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "vesheetmanager.h"
#include "vetestmain.h"

#include <QAbstractEventDispatcher>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// QMargins has to be a known meta type before it can be used as a test data column.
Q_DECLARE_METATYPE(QMargins)

namespace {

// A dialog with a layout whose preferred height the test chooses.
class SizedDialog : public UxDialog
{
public:
    explicit SizedDialog(int contentHeight = 60)
    {
        auto *layout = new QVBoxLayout(this);
        filler = new QLabel(QStringLiteral("content"), this);
        // A fixed size makes the dialog's preferred height follow contentHeight, with the button
        // row and the margins on top.
        filler->setFixedSize(180, contentHeight);
        layout->addWidget(filler);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        // With a default button, a Return key that reached QDialog's own handling would accept the
        // dialog. returnDoesNothingEscapeCloses depends on this.
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QLabel *filler = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

} // namespace

class TestUxDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void contentMargin_data();
    void contentMargin();
    void fixedSizeIsTheOuterSize();
    void execReturnsZeroAndBlocks_data();
    void execReturnsZeroAndBlocks();
    void execSurvivesSkinSwitch();
    void returnDoesNothingEscapeCloses();
    void showDisablesTheSheetBelow();
    void homeSheetIsNeverDisabled();
    void secondDialogKeepsFrameAndSheet();
    void acceptedDialogGivesUpTheFrame();
    void closeButtonFollowsFlags();

private:
    UiTestWindow *m_window = nullptr;
    // Created as a child of the central widget, so cleanup has nothing to delete for it.
    VeSheet *m_sheet = nullptr;
};

void TestUxDialog::initTestCase()
{
    UiTest::setUpPref(this);
    UiTest::model()->setSkinRootDir(UiTest::buildSkinRoot(
        QStringLiteral("skins"), {QStringLiteral("default"), QStringLiteral("native")}));
    QVERIFY(UiTest::useSkin(0));
}

void TestUxDialog::init()
{
    m_window = new UiTestWindow;
    m_window->widgetFrame()->resize(500, 700);
    m_window->show(true);
    QVERIFY(QTest::qWaitForWindowExposed(m_window->widgetFrame()));
    m_window->home->show();
    m_sheet = new VeSheet(m_window->centralWidget());
    m_sheet->setObjectName(QStringLiteral("page"));
    m_sheet->show();
    // The tests expect a dialog to disable this sheet, so it must be the one at the front of the
    // manager's list.
    QCOMPARE(VeSheetManager::instance()->at(0), m_sheet);
}

void TestUxDialog::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // A dialog still counted here would be carried into the next test.
    QCOMPARE(UxDialog::openDialogCount(), 0);
}

void TestUxDialog::placement_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<QString>("expect");
    QTest::newRow("fits at 200") << 60 << "200";
    QTest::newRow("moved up to fit") << 420 << "fit";
    QTest::newRow("never above the frame") << 900 << "0";
}

// The outer window is 700 pixels high. Content of 60 fits below the usual y of 200. Content of 420
// plus buttons and title bar does not, so the dialog moves up until its bottom is at 699. Content
// of 900 cannot fit at all and stops at y 0.
void TestUxDialog::placement()
{
    QFETCH(int, contentHeight);
    QFETCH(QString, expect);
    SizedDialog dialog(contentHeight);
    QCOMPARE(dialog.parentWidget(), m_window->dlgFrame());
    dialog.show();
    QVERIFY(!dialog.isWindow());
    QVERIFY(m_window->dlgFrame()->isVisible());

    const int central = m_window->centralWidget()->width();
    QCOMPARE(dialog.x(), (central - dialog.width()) / 2);
    const int titleHeight = m_window->widgetHelper()->titleBarWidget()->height();
    const int outerHeight = m_window->widgetFrame()->height();
    const int bottom = dialog.y() + dialog.sizeHint().height() + titleHeight;
    if (expect == QLatin1String("fit")) {
        QVERIFY(dialog.y() > 0 && dialog.y() < 200);
        QCOMPARE(bottom, outerHeight - 1);
    } else {
        QCOMPARE(dialog.y(), expect.toInt());
        QVERIFY(expect != QLatin1String("200") || bottom < outerHeight);
    }
    dialog.close();
    QVERIFY(!m_window->dlgFrame()->isVisible());
}

void TestUxDialog::contentMargin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<QMargins>("layout");
    const QMargins untouched(9, 9, 9, 9);
    QTest::newRow("four numbers") << "1,2,3,4"
                                  << "1,2,3,4" << QMargins(4, 1, 2, 3);
    QTest::newRow("three numbers") << "1,2,3"
                                   << "0,-1,-1,0" << untouched;
    QTest::newRow("five numbers") << "1,2,3,4,5"
                                  << "0,-1,-1,0" << untouched;
    QTest::newRow("empty") << ""
                           << "0,-1,-1,0" << untouched;
    // The text lists top, right, bottom, left, while QMargins takes left, top, right, bottom. So
    // 7,x,,8 reads as top 7, right 0, bottom 0 and left 8, which is QMargins(8, 7, 0, 0).
    QTest::newRow("not numbers read 0") << "7,x,,8"
                                        << "7,0,0,8" << QMargins(8, 7, 0, 0);
    QTest::newRow("the start value changes nothing") << "0,-1,-1,0"
                                                     << "0,-1,-1,0" << untouched;
}

void TestUxDialog::contentMargin()
{
    QFETCH(QString, text);
    QFETCH(QString, reads);
    QFETCH(QMargins, layout);
    SizedDialog dialog;
    // No accepted row yields margins of 9 on all sides, so a layout that was left alone can be
    // recognised. A list without exactly four parts changes neither the layout nor the property.
    dialog.layout()->setContentsMargins(9, 9, 9, 9);
    QCOMPARE(dialog.contentMargin(), QStringLiteral("0,-1,-1,0"));
    dialog.setContentMargin(text);
    QCOMPARE(dialog.contentMargin(), reads);
    QCOMPARE(dialog.layout()->contentsMargins(), layout);
    // Skins set it through the property system.
    QCOMPARE(dialog.property("contentMargin").toString(), reads);
}

void TestUxDialog::fixedSizeIsTheOuterSize()
{
    SizedDialog dialog;
    dialog.show();
    dialog.setMyFixedSize(QSize(320, 200));
    QCOMPARE(dialog.frameGeometry().size(), QSize(320, 200));
    QCOMPARE(dialog.myFixedSize(), QSize(320, 200));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // The title bar sits inside those 200 pixels.
    QWidget *bar = dialog.widgetHelper()->titleBarWidget();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(bar->geometry().bottom() < 200);
}

void TestUxDialog::execReturnsZeroAndBlocks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("ok") << "ok";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("title bar close") << "closebtn";
}

// exec returns 0 for each of these ways to close, Ok included, so its result does not tell whether
// the dialog was accepted.
void TestUxDialog::execReturnsZeroAndBlocks()
{
    QFETCH(QString, how);
    SizedDialog dialog;
    int blocks = 0;
    int wakes = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // The event dispatcher emits these signals around its waits, so a high number of wakes would
    // reveal a polling loop.
    auto c1 = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { ++blocks; });
    auto c2 = connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    bool wasVisible = false;
    // exec does not return until the dialog is closed, so the closing action is queued first and
    // runs inside exec's own event loop.
    QTimer::singleShot(50, &dialog, [&] {
        wasVisible = dialog.isVisible();
        if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (how == QLatin1String("ok"))
            dialog.buttons->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            dialog.buttons->button(QDialogButtonBox::Cancel)->click();
        else
            dialog.closeBtn()->click();
    });
    QCOMPARE(dialog.exec(), 0);
    // The lambdas refer to local counters and the dispatcher outlives them, so the connections
    // must not outlast this function.
    disconnect(c1);
    disconnect(c2);
    QVERIFY(wasVisible);
    QVERIFY(!dialog.isVisible());
    // Waiting blocks in the event loop instead of polling it.
    QVERIFY(blocks >= 1);
    QVERIFY2(wakes < 50, qPrintable(QString::number(wakes)));
    QVERIFY(!m_window->dlgFrame()->isVisible());
    QVERIFY(m_sheet->isEnabled());
}

void TestUxDialog::execSurvivesSkinSwitch()
{
    SizedDialog dialog;
    bool shownAfterSwitch = false;
    bool windowAfterSwitch = false;
    QTimer::singleShot(20, &dialog, [&] {
        // Framed to native: the dialog becomes a window and is shown again.
        QVERIFY(UiTest::useSkin(UiTest::model()->rowCount() - 1));
        // The second delay lets the event loop handle the switch before the dialog's state is
        // read.
        QTimer::singleShot(20, &dialog, [&] {
            shownAfterSwitch = dialog.isVisible();
            windowAfterSwitch = dialog.isWindow();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
    });
    QCOMPARE(dialog.exec(), 0);
    // Back to the framed skin before the checks below, because a failed one returns at once and
    // would leave the native skin to later tests.
    QVERIFY(UiTest::useSkin(0));
    QVERIFY(shownAfterSwitch);
    QVERIFY(windowAfterSwitch);
    QVERIFY(!dialog.isVisible());
}

void TestUxDialog::returnDoesNothingEscapeCloses()
{
    SizedDialog dialog;
    int accepted = 0;
    connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QCOMPARE(accepted, 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestUxDialog::showDisablesTheSheetBelow()
{
    SizedDialog dialog;
    dialog.show();
    QVERIFY(!m_sheet->isEnabled());
    // A style sheet can select on this property, so it has to follow the enabled state in both
    // directions.
    QVERIFY(m_sheet->property("disabled").toBool());
    dialog.close();
    QVERIFY(m_sheet->isEnabled());
    QVERIFY(!m_sheet->property("disabled").toBool());
}

void TestUxDialog::homeSheetIsNeverDisabled()
{
    // The page from init is finished first, then a sheet takes the place of the central widget and
    // so becomes the home page. m_sheet is not used again in this test, since the widget it was
    // created under is deleted here.
    m_sheet->onOK();
    delete m_window->takeCentralWidget();
    auto *home = new VeSheet;
    m_window->setCentralWidget(home);
    home->show();
    QCOMPARE(VeSheetManager::instance()->at(0), home);
    SizedDialog dialog;
    dialog.show();
    QVERIFY(home->isEnabled());
    QVERIFY(!home->property("disabled").toBool());
    dialog.close();
}

void TestUxDialog::secondDialogKeepsFrameAndSheet()
{
    SizedDialog first;
    SizedDialog second;
    first.show();
    second.show();
    QCOMPARE(UxDialog::openDialogCount(), 2);
    first.close();
    // The second dialog is still up: its frame and the disabled page stay.
    QVERIFY(m_window->dlgFrame()->isVisible());
    QVERIFY(!m_sheet->isEnabled());
    second.close();
    QVERIFY(!m_window->dlgFrame()->isVisible());
    QVERIFY(m_sheet->isEnabled());
}

// Going away by accept() or by deletion has to release the frame and the sheet just as close()
// does.
void TestUxDialog::acceptedDialogGivesUpTheFrame()
{
    {
        SizedDialog dialog;
        dialog.show();
        dialog.accept();
        QVERIFY(!m_window->dlgFrame()->isVisible());
        QVERIFY(m_sheet->isEnabled());
    }
    {
        // Deleted while shown: nothing stays blocked.
        auto *dialog = new SizedDialog;
        dialog->show();
        delete dialog;
        QVERIFY(!m_window->dlgFrame()->isVisible());
        QVERIFY(m_sheet->isEnabled());
    }
}

void TestUxDialog::closeButtonFollowsFlags()
{
    SizedDialog dialog;
    QVERIFY(dialog.closeBtn());
    dialog.setCloseBtnEnabled(false);
    QVERIFY(!dialog.closeBtn()->isEnabled());
    dialog.setCloseBtnEnabled(true);
    QVERIFY(dialog.closeBtn()->isEnabled());
}

VE_TEST_MAIN_APP(TestUxDialog, VeApplication)
#include "tst_uxdialog.moc"
