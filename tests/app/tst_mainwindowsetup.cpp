// The main window as start-up builds it: the first size against the stored
// placement, the navigation view after a logout, the tool bar per edition and
// "show_log", the routing of its entries to their sheets, the review order,
// and a maximised quit keeping the placement stored before.

#include "../sync/syncfixture.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "settingsheetview.h"
#include "velicensesheet.h"
#include "velmorastartup.h"
#include "velogsheet.h"
#include "verandom.h"
#include "vetestmain.h"
#include "vetrendpatternsheet.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

class TestMainWindowSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SyncFixture::setUpWorld(); }
    void init()
    {
        AppPref *pref = AppPref::instance();
        pref->removeGroupValue(QStringLiteral("mw_geometry"));
        pref->removeGroupValue(QStringLiteral("mw_state"));
        pref->removeGroupValue(QStringLiteral("show_log"));
        pref->setAppKey(QStringLiteral("velmora"));
    }

    void firstSize_data();
    void firstSize();
    void navigationAfterLogout_data();
    void navigationAfterLogout();
    void toolBar_data();
    void toolBar();
    void narrowToolBarShowsEveryEntry();
    void routing_data();
    void routing();
    void reviewOrder();
    void maximisedQuitKeepsPlacement();
    void sizeHintIsNoMinimum();
};

void TestMainWindowSetup::firstSize_data()
{
    QTest::addColumn<bool>("geometry");
    QTest::addColumn<bool>("state");
    QTest::addColumn<bool>("firstSize");
    QTest::newRow("none") << false << false << true;
    QTest::newRow("geometry only") << true << false << true;
    QTest::newRow("both") << true << true << false;
}

void TestMainWindowSetup::firstSize()
{
    QFETCH(bool, geometry);
    QFETCH(bool, state);
    QFETCH(bool, firstSize);
    QSize storedFrame;
    {
        MainWindow window;
        window.show(true);
        window.widgetFrame()->resize(400, 700);
        storedFrame = window.widgetFrame()->size();
    }
    AppPref *pref = AppPref::instance();
    if (!geometry)
        pref->removeGroupValue(QStringLiteral("mw_geometry"));
    if (!state)
        pref->removeGroupValue(QStringLiteral("mw_state"));
    QCOMPARE(VelmoraStartup::needsFirstSize(), firstSize);
    MainWindow window;
    const QSize restored = window.widgetFrame()->size();
    VelmoraStartup::applyFirstSize(&window);
    window.show(true);
    // With both stored, the size is the restored one, untouched.
    QCOMPARE(window.widgetFrame()->size(), firstSize ? QSize(320, 520) : restored);
    if (!firstSize)
        QVERIFY(restored != QSize(320, 520));
}

void TestMainWindowSetup::navigationAfterLogout_data()
{
    QTest::addColumn<int>("logout");
    QTest::newRow("stayed logged in") << 0;
    QTest::newRow("logged out") << 1;
}

void TestMainWindowSetup::navigationAfterLogout()
{
    QFETCH(int, logout);
    MainWindow window(logout == 0);
    window.show(true);
    QWidget *navigation = window.homeSheet()->findChild<QWidget *>(QStringLiteral("navigationView"));
    QVERIFY(navigation);
    QCOMPARE(navigation->isVisible(), logout == 0);
}

void TestMainWindowSetup::toolBar_data()
{
    QTest::addColumn<QString>("appKey");
    QTest::addColumn<bool>("showLog");
    QTest::addColumn<QStringList>("names");
    const QStringList full = {"home", "bookList", "bookListMenu", "exam", "evaluate", "dict", "stat"};
    const QStringList small = {"home", "bookList", "bookListMenu", "exam", "stat"};
    const QStringList end = {"sync", "settings"};
    QTest::newRow("velmora") << "velmora" << false << full + end;
    QTest::newRow("kestrian, log") << "kestrian" << true << full + QStringList{"log"} + end;
    QTest::newRow("other") << "tarnwell" << false << small + end;
    QTest::newRow("other, log") << "tarnwell" << true << small + QStringList{"log"} + end;
}

void TestMainWindowSetup::toolBar()
{
    QFETCH(QString, appKey);
    QFETCH(bool, showLog);
    QFETCH(QStringList, names);
    AppPref::instance()->setAppKey(appKey);
    AppPref::instance()->setValue(QStringLiteral("show_log"), showLog);
    MainWindow window;
    QToolBar *bar = window.homeSheet()->bottomBar();
    QStringList found;
    QStringList texts;
    for (QAction *action : bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        if (!button)
            continue; // the spacer
        found << button->objectName();
        texts << button->text();
        QVERIFY(button->isCheckable());
        QCOMPARE(button->isChecked(), button->objectName() == QLatin1String("home"));
    }
    QCOMPARE(found, names);
    QCOMPARE(texts.first(), QStringLiteral("Home"));
    QCOMPARE(texts.at(found.indexOf("bookListMenu")), QString());
    QCOMPARE(texts.at(found.indexOf("stat")), QStringLiteral("Stat"));
    QCOMPARE(bool(window.logSheet()), showLog);
    // A spacer stands between the page entries and "sync".
    const QList<QAction *> actions = bar->actions();
    const int sync = actions.indexOf(bar->findChild<QToolButton *>("sync")->defaultAction());
    QVERIFY(!qobject_cast<QToolButton *>(bar->widgetForAction(actions.at(sync - 1))));
    QCOMPARE(window.bookListMenu()->actions().size(), 3);
    QCOMPARE(window.bookListMenu()->actions().at(1)->text(), QStringLiteral("Favarite Books"));
}

void TestMainWindowSetup::narrowToolBarShowsEveryEntry()
{
    MainWindow window;
    // The skins' bottom bar: small texts, no side padding.
    window.homeSheet()->bottomBar()->setStyleSheet(QStringLiteral(
        "QToolBar { spacing: 0px; padding: 0px; } QToolButton { font-size: 9px; padding: 2px 0px; "
        "border: 1px solid transparent; } QToolButton#bookListMenu { max-width: 8px; }"));
    window.show(true);
    window.widgetFrame()->resize(320, 520);
    QTRY_COMPARE(window.homeSheet()->bottomBar()->width(), window.homeSheet()->width());
    QTest::qWait(50);
    // An entry that does not fit goes into the bar's overflow menu and its
    // button is hidden.
    for (QToolButton *button : window.homeSheet()->bottomBar()->findChildren<QToolButton *>()) {
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            QVERIFY(!button->isVisible());
        else if (!button->text().isEmpty())
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
    }
}

void TestMainWindowSetup::routing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("sheetClass");
    QTest::newRow("settings") << "settings" << "SettingSheetView";
    QTest::newRow("stat") << "stat" << "VeTrendPatternSheet";
    QTest::newRow("log") << "log" << "VeLogSheet";
    QTest::newRow("dict") << "dict" << "DictSheet";
}

void TestMainWindowSetup::routing()
{
    QFETCH(QString, entry);
    QFETCH(QString, sheetClass);
    AppPref::instance()->setValue(QStringLiteral("show_log"), true);
    MainWindow window;
    window.show(true);
    auto *button = window.homeSheet()->bottomBar()->findChild<QToolButton *>(entry);
    QVERIFY(button);
    auto shown = [&]() -> VeSheet * {
        for (VeSheet *sheet : window.homeSheet()->findChildren<VeSheet *>())
            if (sheet->isVisible() && QLatin1String(sheet->metaObject()->className()) == sheetClass)
                return sheet;
        return nullptr;
    };
    button->click();
    VeSheet *first = shown();
    QVERIFY(first);
    QCOMPARE(first->geometry(), QRect(QPoint(0, 0), window.homeSheet()->size()));
    QVERIFY(!button->isChecked());
    // Made once, reused, and it follows the window's size.
    first->hide();
    button->click();
    QCOMPARE(shown(), first);
    window.resize(window.width() + 40, window.height() + 30);
    QCOMPARE(first->size(), window.homeSheet()->size());
    int count = 0;
    for (VeSheet *sheet : window.homeSheet()->findChildren<VeSheet *>())
        count += QLatin1String(sheet->metaObject()->className()) == sheetClass;
    QCOMPARE(count, 1);
}

void TestMainWindowSetup::reviewOrder()
{
    const std::vector<QString> ids = {"k1", "k2", "k3", "k4"};
    // The current book's kbase leads; the others keep every id once.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        VeRandom::seed(seed);
        const std::vector<QString> order = MainWindow::reviewOrder(ids, "k3");
        QCOMPARE(order.front(), QStringLiteral("k3"));
        QCOMPARE(QSet<QString>(order.begin(), order.end()), QSet<QString>(ids.begin(), ids.end()));
        QCOMPARE(order.size(), ids.size());
    }
    // Seeded draws repeat, and over several seeds the order does change.
    VeRandom::seed(7);
    const std::vector<QString> a = MainWindow::reviewOrder(ids, "none");
    VeRandom::seed(7);
    QCOMPARE(MainWindow::reviewOrder(ids, "none"), a);
    QSet<QString> firsts;
    for (quint32 seed = 1; seed < 40; ++seed) {
        VeRandom::seed(seed);
        firsts << MainWindow::reviewOrder(ids, QString()).front();
    }
    QCOMPARE(firsts.size(), 4);
    QCOMPARE(MainWindow::reviewOrder({"k1"}, "k1"), std::vector<QString>({"k1"}));
}

void TestMainWindowSetup::maximisedQuitKeepsPlacement()
{
    QByteArray stored;
    {
        MainWindow window;
        window.show(true);
        window.widgetFrame()->resize(360, 600);
    }
    stored = AppPref::instance()->value(QStringLiteral("mw_geometry")).toByteArray();
    QVERIFY(!stored.isEmpty());
    {
        MainWindow window;
        window.show(true);
        window.widgetFrame()->showMaximized();
        QVERIFY(window.widgetFrame()->isMaximized());
    }
    QCOMPARE(AppPref::instance()->value(QStringLiteral("mw_geometry")).toByteArray(), stored);
}

void TestMainWindowSetup::sizeHintIsNoMinimum()
{
    MainWindow window;
    QCOMPARE(window.minimumSizeHint(), QSize(320, 640));
    window.show(true);
    window.widgetFrame()->resize(320, 520);
    QCOMPARE(window.widgetFrame()->size(), QSize(320, 520));
    QVERIFY(window.height() <= 520);
}

VE_TEST_MAIN(TestMainWindowSetup)
#include "tst_mainwindowsetup.moc"
