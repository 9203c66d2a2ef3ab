// The main window as start-up builds it: the first size against the stored
// placement, the navigation view after a logout, the tool bar per edition and
// "show_log", the routing of its entries to their sheets, the review order,
// the main book list with its child lists, and a maximised quit keeping the
// placement stored before.

#include "../sync/syncfixture.h"
#include "booktextsheet.h"
#include "detailkrecordsheet.h"
#include "krecordsheet.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "settingsheetview.h"
#include "vebooklistsheet.h"
#include "vebooklistview.h"
#include "velicensesheet.h"
#include "velmorastartup.h"
#include "velogsheet.h"
#include "verandom.h"
#include "vetestmain.h"
#include "vetrendpatternsheet.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

// Builds main windows under different stored preferences and checks their size, tool bar, sheets
// and review order. AppPref is the state shared by the tests: windows read it when built and the
// placement tests rely on a window storing its geometry when destroyed, so init clears those keys
// before each row. The sheet tests open pages by clicking entries, invoking slots by name or
// emitting sheet signals, then look for the resulting sheets among the home sheet's children.
// Sheets of the main entries are reused, while child book lists are deleted on closing.
class TestMainWindowSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SyncFixture::setUpWorld(); }
    void init()
    {
        // Values set by an earlier row would otherwise carry over: the toolBar rows change the app
        // key and show_log, and destroyed windows leave a placement behind.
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
    void bookListSheets();
    void cardListRoutes();
    void shortcutApps_data();
    void shortcutApps();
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
    // Geometry without state counts as no placement, so the first size still applies.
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
        // The block destroys this window before the preferences are read. That is what stores
        // mw_geometry and mw_state, which init had removed.
        MainWindow window;
        window.show(true);
        window.widgetFrame()->resize(400, 700);
        storedFrame = window.widgetFrame()->size();
    }
    AppPref *pref = AppPref::instance();
    // Keys are removed only after the window above is gone, since its destruction would write them
    // again.
    if (!geometry)
        pref->removeGroupValue(QStringLiteral("mw_geometry"));
    if (!state)
        pref->removeGroupValue(QStringLiteral("mw_state"));
    QCOMPARE(VelmoraStartup::needsFirstSize(), firstSize);
    MainWindow window;
    // Read before applyFirstSize, so that a change made by that call shows up in the comparison
    // below.
    const QSize restored = window.widgetFrame()->size();
    VelmoraStartup::applyFirstSize(&window);
    window.show(true);
    // With both stored, the size is the restored one, untouched.
    QCOMPARE(window.widgetFrame()->size(), firstSize ? QSize(320, 520) : restored);
    // If the restored size happened to be 320 x 520, the check above could not tell a kept size
    // from a first size.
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
    // The constructor takes true for a user still logged in, so logout 0 passes true and 1 passes
    // false.
    MainWindow window(logout == 0);
    window.show(true);
    QWidget *navigation = window.homeSheet()->findChild<QWidget *>(QStringLiteral("navigationView"));
    QVERIFY(navigation);
    // isVisible is true only when the ancestors are shown as well, so the window has to be shown
    // first.
    QCOMPARE(navigation->isVisible(), logout == 0);
}

void TestMainWindowSetup::toolBar_data()
{
    QTest::addColumn<QString>("appKey");
    QTest::addColumn<bool>("showLog");
    QTest::addColumn<QStringList>("names");
    const QStringList full = {"home", "bookList", "bookListMenu", "exam", "evaluate", "dict", "stat"};
    // The short list drops "evaluate" and "dict". "log" goes between the page entries and the end
    // group, so the last row expects home, bookList, bookListMenu, exam, stat, log, sync,
    // settings.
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
    // Both preferences must be set before the window is constructed, because the bar is examined
    // right after that, without the window being shown.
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
    // A mismatch returns here, so the indexOf lookups below find their names and cannot give -1 to
    // at().
    QCOMPARE(found, names);
    QCOMPARE(texts.first(), QStringLiteral("Home"));
    QCOMPARE(texts.at(found.indexOf("bookListMenu")), QString());
    QCOMPARE(texts.at(found.indexOf("stat")), QStringLiteral("Stat"));
    QCOMPARE(bool(window.logSheet()), showLog);
    // A spacer stands between the page entries and "sync".
    const QList<QAction *> actions = bar->actions();
    // The button's default action is the one the bar holds, which gives its position; the action
    // just before it must not belong to a tool button.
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
    // The bar gets its width from the layout after the resize, so this polls until it spans the
    // home sheet.
    QTRY_COMPARE(window.homeSheet()->bottomBar()->width(), window.homeSheet()->width());
    QTest::qWait(50);
    // An entry that does not fit goes into the bar's overflow menu and its
    // button is hidden.
    for (QToolButton *button : window.homeSheet()->bottomBar()->findChildren<QToolButton *>()) {
        // This is the object name Qt gives the bar's own overflow button, which must stay hidden
        // when everything fits. Entries without text, such as "bookListMenu", are passed over.
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            QVERIFY(!button->isVisible());
        else if (!button->text().isEmpty())
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
    }
}

void TestMainWindowSetup::routing_data()
{
    QTest::addColumn<QString>("entry");
    // The names are compared with the sheets' metaobject class names, so they must match the
    // classes exactly.
    QTest::addColumn<QString>("sheetClass");
    QTest::newRow("settings") << "settings" << "SettingSheetView";
    QTest::newRow("stat") << "stat" << "VeTrendPatternSheet";
    QTest::newRow("log") << "log" << "VeLogSheet";
    QTest::newRow("dict") << "dict" << "DictSheet";
    QTest::newRow("evaluate") << "evaluate" << "EvaluateOptionSheet";
    QTest::newRow("exam") << "exam" << "ExamOptionSheet";
    QTest::newRow("book list") << "bookList" << "VeBookListSheet";
    // The book pages open from slots the book lists and the card list call.
    QTest::newRow("card list") << "onShowKrecord" << "KrecordSheet";
    QTest::newRow("card detail") << "onEnterDetailSheet" << "DetailKrecordSheet";
    QTest::newRow("book text") << "onReadBook" << "BookTextSheet";
}

void TestMainWindowSetup::routing()
{
    QFETCH(QString, entry);
    QFETCH(QString, sheetClass);
    // The "log" entry is on the bar only with this preference set before the window is built.
    AppPref::instance()->setValue(QStringLiteral("show_log"), true);
    MainWindow window;
    window.show(true);
    // Null for the rows that name a slot, since no button has such an object name.
    auto *button = window.homeSheet()->bottomBar()->findChild<QToolButton *>(entry);
    const QString bookId = QStringLiteral("b00000000000000000000001");
    // Opens the page in one of three ways: the detail slot with its four arguments, another "on"
    // slot with just the book id, or a click. invokeMethod returns false when no slot matches the
    // name and argument types, so the caller's QVERIFY catches a changed signature.
    auto open = [&] {
        if (entry == QLatin1String("onEnterDetailSheet"))
            return QMetaObject::invokeMethod(&window, "onEnterDetailSheet", Q_ARG(QString, bookId),
                                             Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(bool, true));
        if (entry.startsWith(QLatin1String("on")))
            return QMetaObject::invokeMethod(&window, entry.toLatin1().constData(),
                                             Q_ARG(QString, bookId));
        button->click();
        return true;
    };
    // Stops here if a tool bar entry is absent, before open() would click a null button.
    QVERIFY(button || entry.startsWith(QLatin1String("on")));
    // Finds a visible sheet of exactly the wanted class; hidden sheets and subclasses do not
    // match.
    auto shown = [&]() -> VeSheet * {
        for (VeSheet *sheet : window.homeSheet()->findChildren<VeSheet *>())
            if (sheet->isVisible() && QLatin1String(sheet->metaObject()->className()) == sheetClass)
                return sheet;
        return nullptr;
    };
    QVERIFY(open());
    VeSheet *first = shown();
    QVERIFY(first);
    QCOMPARE(first->geometry(), QRect(QPoint(0, 0), window.homeSheet()->size()));
    // The entries are checkable, so a click could leave one checked; opening a sheet must not.
    QVERIFY(!button || !button->isChecked());
    // Made once, reused, and it follows the window's size.
    first->hide();
    QVERIFY(open());
    QCOMPARE(shown(), first);
    window.resize(window.width() + 40, window.height() + 30);
    QCOMPARE(first->size(), window.homeSheet()->size());
    // Hidden sheets are counted too, so a second instance would show up even if it were never
    // visible.
    int count = 0;
    for (VeSheet *sheet : window.homeSheet()->findChildren<VeSheet *>())
        count += QLatin1String(sheet->metaObject()->className()) == sheetClass;
    QCOMPARE(count, 1);
}

void TestMainWindowSetup::bookListSheets()
{
    MainWindow window;
    window.show(true);
    window.homeSheet()->bottomBar()->findChild<QToolButton *>("bookList")->click();
    VeBookListSheet *main = window.bookListSheet();
    QVERIFY(main && main->isVisible());
    // Picked from the tool bar, a book is picked for study.
    QVERIFY(main->forStudy());
    // The first three entries of the sheet's title menu must read the same as those of the tool
    // bar's menu.
    const QList<QAction *> entries = main->titleMenu()->actions();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entries.at(i)->text(), window.bookListMenu()->actions().at(i)->text());
    // Each child list is a sheet of its own in the mode of the list below it,
    // deleted when it closes.
    emit main->showChildBooks(QStringLiteral("c1"));
    emit main->showChildBooks(QStringLiteral("c2"));
    // A QPointer turns null when its object is deleted, which is how the deletion is observed
    // without touching a dead sheet.
    QList<QPointer<VeBookListSheet>> children;
    for (VeBookListSheet *sheet : window.homeSheet()->findChildren<VeBookListSheet *>())
        if (sheet != main)
            children << sheet;
    QCOMPARE(children.size(), 2);
    for (const QPointer<VeBookListSheet> &child : children) {
        QVERIFY(child->forStudy());
        child->onOK();
    }
    // The sheets may be deleted only once events are processed, so this keeps the event loop
    // running until both pointers are null.
    QTRY_VERIFY(!children[0] && !children[1]);
    main->onOK();
    QCoreApplication::processEvents();
    // Unlike its children, the main list must survive being closed: the same object stays, only
    // hidden.
    QCOMPARE(window.bookListSheet(), main);
    QVERIFY(!main->isVisible());
    // The home page opens a child list in study mode.
    emit window.homeSheet()->showChildBooks(QStringLiteral("c3"));
    // The earlier children are known to be gone by now, so a list other than the main one can only
    // be the one the home page opened.
    VeBookListSheet *fromHome = nullptr;
    for (VeBookListSheet *sheet : window.homeSheet()->findChildren<VeBookListSheet *>())
        if (sheet != main)
            fromHome = sheet;
    QVERIFY(fromHome && fromHome->isVisible() && fromHome->forStudy());
}

void TestMainWindowSetup::cardListRoutes()
{
    MainWindow window;
    window.show(true);
    QVERIFY(QMetaObject::invokeMethod(&window, "onShowKrecord",
                                      Q_ARG(QString, QStringLiteral("b00000000000000000000001"))));
    auto *list = window.homeSheet()->findChild<KrecordSheet *>();
    QVERIFY(list && list->isVisible());
    // Emitting the list's own signals, rather than invoking the window's slots, also checks that
    // the list was connected when it was created.
    emit list->enterKrecordItem(list->bookId(), 1, 0, true);
    auto *detail = window.homeSheet()->findChild<DetailKrecordSheet *>();
    QVERIFY(detail && detail->isVisible());
    // The detail sheet is closed first, so the book text is requested with the card list back in
    // view.
    detail->onOK();
    emit list->readBook(list->bookId());
    auto *text = window.homeSheet()->findChild<BookTextSheet *>();
    QVERIFY(text && text->isVisible());
}

void TestMainWindowSetup::shortcutApps_data()
{
    QTest::addColumn<QStringList>("bookIds");
    QTest::addColumn<bool>("cardList");
    // Compared only when a book list opens, so it has no effect in the card list row.
    QTest::addColumn<QString>("parent");
    QTest::newRow("one plain book") << QStringList{QStringLiteral("bk0000000000000000000b01")} << true
                                    << QString();
    QTest::newRow("several books") << QStringList{QStringLiteral("bk0000000000000000000b01"),
                                                  QStringLiteral("bk0000000000000000000b02")}
                                   << false << QString();
}

void TestMainWindowSetup::shortcutApps()
{
    // A shortcut app's books: one plain book opens as its card list, several
    // books as a list of them.
    QFETCH(QStringList, bookIds);
    QFETCH(bool, cardList);
    QFETCH(QString, parent);
    MainWindow window;
    window.show(true);
    // invokeMethod matches arguments by type name, hence the conversion from QStringList to the
    // QVector<QString> the slot is called with.
    QVERIFY(QMetaObject::invokeMethod(&window, "onEnterAppShortCut",
                                      Q_ARG(QVector<QString>, bookIds.toVector()),
                                      Q_ARG(QString, QStringLiteral("Poems"))));
    auto *list = window.homeSheet()->findChild<KrecordSheet *>();
    // A sheet that was never created counts as not visible, so the row with several books passes
    // whether the card list is absent or hidden.
    QCOMPARE(list && list->isVisible(), cardList);
    VeBookListSheet *books = nullptr;
    for (VeBookListSheet *sheet : window.homeSheet()->findChildren<VeBookListSheet *>())
        if (sheet->isVisible())
            books = sheet;
    // Exactly one of the two pages may be up: the card list or the list of books.
    QCOMPARE(books != nullptr, !cardList);
    if (books)
        QCOMPARE(books->view()->m_parentBookId, parent);
}

void TestMainWindowSetup::reviewOrder()
{
    const std::vector<QString> ids = {"k1", "k2", "k3", "k4"};
    // The current book's kbase leads; the others keep every id once.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        VeRandom::seed(seed);
        const std::vector<QString> order = MainWindow::reviewOrder(ids, "k3");
        QCOMPARE(order.front(), QStringLiteral("k3"));
        // Equal sets alone would let a repeated id through, and equal sizes alone a lost one.
        // Together they prove a permutation: k3, k1, k1, k2 has the right size but lacks k4, while
        // k3, k1, k2, k4, k4 has the right set but five entries.
        QCOMPARE(QSet<QString>(order.begin(), order.end()), QSet<QString>(ids.begin(), ids.end()));
        QCOMPARE(order.size(), ids.size());
    }
    // Seeded draws repeat, and over several seeds the order does change.
    VeRandom::seed(7);
    // "none" is not among the ids, so no id is fixed at the front and the whole order comes from
    // the draw.
    const std::vector<QString> a = MainWindow::reviewOrder(ids, "none");
    VeRandom::seed(7);
    QCOMPARE(MainWindow::reviewOrder(ids, "none"), a);
    QSet<QString> firsts;
    // Over the seeds 1 to 39 each of the four ids must come first at least once, which an order
    // with a fixed front would fail.
    for (quint32 seed = 1; seed < 40; ++seed) {
        VeRandom::seed(seed);
        firsts << MainWindow::reviewOrder(ids, QString()).front();
    }
    QCOMPARE(firsts.size(), 4);
    // With a single id there is nothing to shuffle, and it must come back once, not both as the
    // leading id and as one of the rest.
    QCOMPARE(MainWindow::reviewOrder({"k1"}, "k1"), std::vector<QString>({"k1"}));
}

void TestMainWindowSetup::maximisedQuitKeepsPlacement()
{
    QByteArray stored;
    {
        // The first window closes at a normal size, and its destruction at the end of the block
        // stores the placement to be kept.
        MainWindow window;
        window.show(true);
        window.widgetFrame()->resize(360, 600);
    }
    stored = AppPref::instance()->value(QStringLiteral("mw_geometry")).toByteArray();
    // Without this, two empty values would compare equal at the end and the test would pass with
    // nothing stored.
    QVERIFY(!stored.isEmpty());
    {
        MainWindow window;
        window.show(true);
        window.widgetFrame()->showMaximized();
        // Checked while the window still exists, since the test means nothing if the platform did
        // not maximise it.
        QVERIFY(window.widgetFrame()->isMaximized());
    }
    QCOMPARE(AppPref::instance()->value(QStringLiteral("mw_geometry")).toByteArray(), stored);
}

void TestMainWindowSetup::sizeHintIsNoMinimum()
{
    MainWindow window;
    // The hint is 640 high, yet the frame must accept 520. A layout normally takes a widget's
    // minimumSizeHint as its lower limit, which would stop the resize below.
    QCOMPARE(window.minimumSizeHint(), QSize(320, 640));
    window.show(true);
    window.widgetFrame()->resize(320, 520);
    QCOMPARE(window.widgetFrame()->size(), QSize(320, 520));
    // The content must shrink along with the frame; otherwise the frame could reach 520 while
    // cutting off the window inside it.
    QVERIFY(window.height() <= 520);
}

VE_TEST_MAIN(TestMainWindowSetup)
#include "tst_mainwindowsetup.moc"
