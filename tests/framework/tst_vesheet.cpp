/*
 * Drives sheets through show, hide, back, cancel, close and delete, then checks which ones
 * VeSheetManager still has on its stack and which are visible. Each test starts with three hidden
 * sheets, P, Q and R, in a new window. The manager is one instance shared by all tests, so cleanup
 * deletes the window and insists that the stack is empty again. Most stack rules are written as
 * short scripts that stack() carries out step by step.
 */
#include "vesheet.h"
#include "vesheetmanager.h"
#include "vetestmain.h"

#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QToolBar>

// A sheet whose close can be made to keep it on top, as an override might.
class StubbornSheet : public VeSheet
{
public:
    using VeSheet::VeSheet;
    // While this is true, onOK is counted but not passed on to VeSheet, so the sheet stays on the
    // stack.
    bool stubborn = false;
    int okCalls = 0;
    void onOK() override
    {
        ++okCalls;
        if (!stubborn)
            VeSheet::onOK();
    }
};

class TestVeSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stack_data();
    void stack();
    void backText_data();
    void backText();
    void childOverParentKeepsParentVisible();
    void stubbornSheetDoesNotLoop();
    void deletedSheetLeavesBeforeItsChildren();
    void bottomBarActions();
    void resizeFollowsWindow();

private:
    QString stackText() const;
    QString visibleText() const;

    // Parent of the three sheets, which are deleted along with it.
    QWidget *m_window = nullptr;
    // Does not own the sheets. A test that deletes one must also take it out of the map, or
    // visibleText would read a dangling pointer.
    QMap<QString, StubbornSheet *> m_sheets;
};

void TestVeSheet::init()
{
    m_window = new QWidget;
    m_window->resize(300, 400);
    for (const QString &name : {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("R")}) {
        auto *sheet = new StubbornSheet(m_window);
        sheet->setObjectName(name);
        sheet->setTitle(name);
        // An explicit hide keeps Qt from showing the sheet together with its window below, so the
        // test begins with nothing on the stack.
        sheet->hide();
        m_sheets.insert(name, sheet);
    }
    m_window->show();
}

void TestVeSheet::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_sheets.clear();
    // Destroying a sheet has to take it off the stack. A leftover would be a dangling pointer in
    // the next test.
    QCOMPARE(VeSheetManager::instance()->size(), 0);
}

// Index 0 is the top of the stack, so showing P, Q and R in turn reads R,Q,P.
QString TestVeSheet::stackText() const
{
    QStringList names;
    VeSheetManager *manager = VeSheetManager::instance();
    for (int i = 0; i < manager->size(); ++i)
        names << manager->at(i)->objectName();
    return names.join(QLatin1Char(','));
}

// Names come in the order of the map, which is alphabetical, and not in stack order.
QString TestVeSheet::visibleText() const
{
    QStringList names;
    for (auto it = m_sheets.cbegin(); it != m_sheets.cend(); ++it) {
        if (it.value() && it.value()->isVisible())
            names << it.key();
    }
    return names.join(QLatin1Char(','));
}

void TestVeSheet::stack_data()
{
    // Steps are separated by semicolons, and each is an operation and a sheet name with one space
    // between them.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("visible");

    QTest::newRow("show three") << "show P;show Q;show R"
                                << "R,Q,P"
                                << "R";
    QTest::newRow("back pops to the one below") << "show P;show Q;show R;back R"
                                                << "Q,P"
                                                << "Q";
    // Q is already on the stack, so showing it makes it visible but does not move it to the top; R
    // stays visible too.
    QTest::newRow("re-show second changes nothing") << "show P;show Q;show R;show Q"
                                                    << "R,Q,P"
                                                    << "Q,R";
    QTest::newRow("cancel pops like back") << "show P;show Q;cancel Q"
                                           << "P"
                                           << "P";
    // A plain hide does not pop the sheet, and the one below is not brought back. Only back,
    // cancel and the like do that.
    QTest::newRow("covered sheet hidden by its cover stays") << "show P;show Q;hide Q"
                                                             << "Q,P"
                                                             << "";
    // P is not on top, so its back button must leave both the stack and the visible sheet Q as
    // they are.
    QTest::newRow("back on a covered sheet pops nothing") << "show P;show Q;back P"
                                                          << "Q,P"
                                                          << "Q";
    QTest::newRow("close top sheets") << "show P;show Q;show R;closeTop P"
                                      << "P"
                                      << "P";
    QTest::newRow("close top sheets to the middle") << "show P;show Q;show R;closeTop Q"
                                                    << "Q,P"
                                                    << "Q";
    // R was never shown. Closing down to a sheet that is not on the stack must not empty the stack
    // in search of it.
    QTest::newRow("close top sheets outside the stack") << "show P;show Q;closeTop R"
                                                        << "Q,P"
                                                        << "Q";
    QTest::newRow("deleted covered sheet leaves") << "show P;show Q;show R;delete Q"
                                                  << "R,P"
                                                  << "R";
    // Deleting the top sheet takes it off the stack but, unlike back, does not show the sheet
    // below.
    QTest::newRow("deleted top leaves") << "show P;show Q;delete Q"
                                        << "P"
                                        << "";
    // Q left the stack when it was deleted, so going back from R must reach P.
    QTest::newRow("back after delete") << "show P;show Q;show R;delete Q;back R"
                                       << "P"
                                       << "P";
    QTest::newRow("back on the last sheet empties") << "show P;back P"
                                                    << ""
                                                    << "";
}

void TestVeSheet::stack()
{
    QFETCH(QString, script);
    QFETCH(QString, stack);
    QFETCH(QString, visible);

    for (const QString &step : script.split(QLatin1Char(';'))) {
        const QStringList parts = step.split(QLatin1Char(' '));
        StubbornSheet *sheet = m_sheets.value(parts.at(1));
        const QString op = parts.at(0);
        if (op == QLatin1String("show"))
            sheet->show();
        else if (op == QLatin1String("hide"))
            sheet->hide();
        else if (op == QLatin1String("back"))
            sheet->backButton()->click();
        else if (op == QLatin1String("cancel"))
            sheet->onCancel();
        else if (op == QLatin1String("closeTop"))
            VeSheetManager::instance()->closeTopSheets(sheet);
        else if (op == QLatin1String("delete")) {
            delete sheet;
            // The pointer is dangling now; visibleText and the loop at the end go through the
            // whole map.
            m_sheets.remove(parts.at(1));
        }
    }
    QCOMPARE(stackText(), stack);
    QCOMPARE(visibleText(), visible);
    // At most three sheets exist, so both 5 and -1 are out of range and must give null instead of
    // reading past the list.
    QCOMPARE(VeSheetManager::instance()->at(5), nullptr);
    QCOMPARE(VeSheetManager::instance()->at(-1), nullptr);
    // A covered sheet was hidden by the stack, not by the user.
    for (StubbornSheet *sheet : qAsConst(m_sheets)) {
        // Sheets whose back button was clicked are left out, as the click itself sets user_hide.
        // For the others, being covered or hidden by a plain hide must not set it.
        if (!sheet->isVisible() && stack.contains(sheet->objectName()) &&
            !script.contains(QStringLiteral("back ") + sheet->objectName()))
            QVERIFY(!sheet->property("user_hide").toBool());
    }
}

void TestVeSheet::backText_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("belowTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");

    QTest::newRow("long title cut to four") << false << "Statistics"
                                            << "Stat"
                                            << "Statistics";
    QTest::newRow("short title as it is") << false << "Home"
                                          << "Home"
                                          << "";
    // Five characters is the shortest title that gets cut. The tip then carries the full title,
    // which a title of four characters does not need.
    QTest::newRow("five characters") << false << "Books"
                                     << "Book"
                                     << "Books";
    QTest::newRow("fixed text kept") << true << "Statistics"
                                     << "Back"
                                     << "";
}

void TestVeSheet::backText()
{
    QFETCH(bool, fixed);
    QFETCH(QString, belowTitle);
    QFETCH(QString, text);
    QFETCH(QString, tip);

    StubbornSheet *below = m_sheets.value(QStringLiteral("P"));
    StubbornSheet *top = m_sheets.value(QStringLiteral("Q"));
    below->setTitle(belowTitle);
    top->setFixedBackText(fixed);
    // The fixed case keeps this tip to show that nothing overwrites it. Otherwise it is cleared
    // again, so that a short title can be seen to leave it empty.
    top->setBackButtonTextTip(QStringLiteral("old"));
    if (!fixed)
        top->setBackButtonTextTip(QString());
    // The sheet below has to be on the stack first, since the back text of the upper one is taken
    // from its title.
    below->show();
    top->show();
    QCOMPARE(top->backButton()->text(), text);
    QCOMPARE(top->backButton()->toolTip(), fixed ? QStringLiteral("old") : tip);
}

// Qt hides child widgets along with their parent, so covering P in the usual way would make the
// child vanish too. A sheet that lies inside the one below therefore leaves it visible.
void TestVeSheet::childOverParentKeepsParentVisible()
{
    StubbornSheet *parentSheet = m_sheets.value(QStringLiteral("P"));
    parentSheet->show();
    auto *child = new VeSheet(parentSheet);
    child->setObjectName(QStringLiteral("child"));
    child->show();
    QCOMPARE(stackText(), QStringLiteral("child,P"));
    QVERIFY(parentSheet->isVisible());
    child->onOK();
    QCOMPARE(stackText(), QStringLiteral("P"));
}

void TestVeSheet::stubbornSheetDoesNotLoop()
{
    m_sheets.value(QStringLiteral("P"))->show();
    StubbornSheet *top = m_sheets.value(QStringLiteral("Q"));
    top->show();
    top->stubborn = true;
    // Q refuses to close and stays on top, so a loop that waits for P to come up would never end.
    // The single onOK call shows that it is asked once and then left alone.
    VeSheetManager::instance()->closeTopSheets(m_sheets.value(QStringLiteral("P")));
    QCOMPARE(top->okCalls, 1);
    QCOMPARE(stackText(), QStringLiteral("Q,P"));
    top->stubborn = false;
    top->onOK();
}

void TestVeSheet::deletedSheetLeavesBeforeItsChildren()
{
    // A child that reads the stack while it is deleted with its sheet (as a
    // dialog over the sheet does) sees the sheet gone, never half destroyed.
    m_sheets.value(QStringLiteral("P"))->show();
    StubbornSheet *top = m_sheets.value(QStringLiteral("Q"));
    top->show();
    QCOMPARE(stackText(), QStringLiteral("Q,P"));
    QString seen;
    auto *child = new QObject(top);
    // The signal comes while the QWidget part of top is being destroyed, after the destructor of
    // VeSheet has run. The lambda runs inside the delete below, so the local variable it writes to
    // is still alive.
    connect(child, &QObject::destroyed, this, [&] { seen = stackText(); });
    delete top;
    m_sheets.remove(QStringLiteral("Q"));
    QCOMPARE(seen, QStringLiteral("P"));
    QCOMPARE(stackText(), QStringLiteral("P"));
}

void TestVeSheet::bottomBarActions()
{
    StubbornSheet *sheet = m_sheets.value(QStringLiteral("P"));
    sheet->addToolbarSpacer();
    QAction *on =
        sheet->addBottomBarAction(QStringLiteral("Home"), QStringLiteral("homeBtn"), true);
    QAction *off =
        sheet->addBottomBarAction(QStringLiteral("Stat"), QStringLiteral("statBtn"), false);
    QVERIFY(on->isCheckable() && on->isChecked());
    QVERIFY(off->isCheckable() && !off->isChecked());
    // The name given to the action ends up on the button that the tool bar creates for it, not on
    // the action.
    QCOMPARE(sheet->bottomBar()->widgetForAction(on)->objectName(), QStringLiteral("homeBtn"));
    QCOMPARE(sheet->bottomBar()->widgetForAction(off)->objectName(), QStringLiteral("statBtn"));
    QSignalSpy goBack(sheet, &VeSheet::goBack);
    sheet->show();
    sheet->backButton()->click();
    QCOMPARE(goBack.count(), 1);
    QCOMPARE(goBack.at(0).at(0).value<VeSheet *>(), sheet);
    // The back button marks the sheet as hidden by the user, which is why stack() leaves such
    // sheets out of its last check.
    QVERIFY(sheet->property("user_hide").toBool());
}

void TestVeSheet::resizeFollowsWindow()
{
    m_sheets.value(QStringLiteral("P"))->show();
    m_sheets.value(QStringLiteral("Q"))->show();
    // The manager is told the size directly and the window itself is not resized. P is covered and
    // hidden but must follow all the same; R is not on the stack and keeps its size.
    VeSheetManager::instance()->mainWindowSizeChanged(QSize(210, 330));
    QCOMPARE(m_sheets.value(QStringLiteral("P"))->size(), QSize(210, 330));
    QCOMPARE(m_sheets.value(QStringLiteral("Q"))->size(), QSize(210, 330));
    QCOMPARE(m_sheets.value(QStringLiteral("R"))->size() == QSize(210, 330), false);
}

VE_TEST_MAIN(TestVeSheet)
#include "tst_vesheet.moc"
