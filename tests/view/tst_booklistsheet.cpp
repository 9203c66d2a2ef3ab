// The book list view and sheet: which actions a selection enables, the study
// mode, Ok closing the book lists, favourites, the title menu, the rank
// chart, the kbase rows' expanded states per user, kbase and list type,
// presses on the row icons, and the skin's font size properties.

#include "bookfixture.h"
#include "vetestmain.h"

#include "apppref.h"
#include "veabstractbookmodel.h"
#include "vebooklistsheet.h"
#include "vebooklistview.h"
#include "vebooktreemodel.h"
#include "vechangebooksheetdelegate.h"
#include "vefavbook.h"
#include "vesheetmanager.h"
#include "vestatbardialog.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace BookFixture;

namespace {

// The names are the keys enabledOf() passes to sheet.action(). It uses the result without a null
// check, so an entry must name an action the sheet has.
const QStringList kActions = {"openBook",    "selBook",     "learnBook",
                              "showStatBar", "addFavorite", "removeFavorite"};

// The enabled ones among the top-bar button and the shown actions, sorted.
QStringList enabledOf(const VeBookListSheet &sheet)
{
    // The result holds names instead of flags, so a test can state the expected set as a plain
    // list and a failure shows which names differ.
    QStringList names;
    if (sheet.topBarButton()->isEnabled())
        names << QStringLiteral("topBarBtn");
    for (const QString &name : kActions) {
        QAction *action = sheet.action(name);
        // A hidden action counts as not enabled. That is why the data rows for study mode never
        // list "learnBook", whatever its enabled flag says.
        if (action->isVisible() && action->isEnabled())
            names << name;
    }
    // Sorting makes the comparison independent of the order of kActions; actionStates() sorts its
    // expected list in the same way.
    names.sort();
    return names;
}

// Finds a row by id in whatever model the view holds at the moment. Ids that start with 'a' are
// taken as kbase ids and searched among the top-level rows, others go to indexFromBookId(). An id
// that is not found gives an invalid index, so callers must look it up again after the list has
// been rebuilt.
QModelIndex rowOf(VeBookListView &view, const QString &id)
{
    auto *model = view.bookModel();
    if (id.startsWith(QLatin1Char('a'))) { // a kbase: its tree row
        auto *tree = qobject_cast<VeBookTreeModel *>(model);
        // The tree pointer is tested in the loop condition, so a model that is not a tree simply
        // has no kbase row to find.
        for (int row = 0; tree && row < tree->rowCount(); ++row)
            if (tree->kbase(tree->index(row, 0))._id == id)
                return tree->index(row, 0);
        return QModelIndex();
    }
    return model->indexFromBookId(id);
}

} // namespace

class TestBookListSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and each data row. Tests leave other books
    // current, studyMode() for instance ends with book 6, so book 1 is set again to keep them
    // independent of their order.
    void init() { AppPref::instance()->setCurrentBookId(book(1)); }

    void actionStates_data();
    void actionStates();
    void studyMode();
    void okClosesTheBookLists();
    void favourites();
    void givenBooks();
    void titleMenu();
    void statBar();
    void expandedState();
    void presses_data();
    void presses();
    void fontSizeProperties_data();
    void fontSizeProperties();
};

void TestBookListSheet::initTestCase()
{
    // The database has to be open before the rows below are added.
    QVERIFY(!open(QStringLiteral("sheet")).isEmpty());
    QVERIFY(veUseBuiltSkin());
    // A: book 1, collection 2 (members 3 and 4); B: books 5 (a favourite) and 6.
    addListBook(book(1), kbase(1), 0, 1);
    addListBook(book(2), kbase(1), 2, 2);
    addListBook(book(3), kbase(1), 0, 3, 0);
    addListBook(book(4), kbase(1), 0, 4, 0);
    // Members 3 and 4 are what the sheet of collection 2 lists; okClosesTheBookLists() counts on
    // exactly these two.
    TableFixture::addMember(book(2), book(3), 1);
    TableFixture::addMember(book(2), book(4), 2);
    addListBook(book(5), kbase(2), 0, 5);
    addListBook(book(6), kbase(2), 0, 6);
    // Book 5 stays the one favourite of user 1 between tests. Those that add another remove it
    // again, because favourites() compares exact row counts.
    addFavourite(user(1), book(5), kbase(2));
    // Comes last, when the books of both kbases are in the database.
    reloadKbases();
}

void TestBookListSheet::actionStates_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("enabled");
    // In study mode: "Set Current Book" shown, "Learn" hidden.
    const QStringList all = {"topBarBtn", "openBook", "showStatBar"};
    // A kbase row carries no book, so the expected list is empty and even the top-bar button is
    // off.
    QTest::newRow("kbase row") << 0 << kbase(1) << QStringList();
    // "selBook" is left out because init() has already made book 1 the current one.
    QTest::newRow("the current book") << 0 << book(1) << all + QStringList{"addFavorite"};
    QTest::newRow("another book") << 0 << book(6) << all + QStringList{"selBook", "addFavorite"};
    // "addFavorite" is left out because initTestCase() made book 5 a favourite.
    QTest::newRow("a favourite") << 0 << book(5) << all + QStringList{"selBook"};
    // A collection can be opened and made a favourite, but it can't be learned, made current or
    // shown in the rank chart.
    QTest::newRow("a collection") << 0 << book(2) << QStringList{"openBook", "addFavorite"};
    // Under filter 1 "removeFavorite" takes the place of "addFavorite", which is hidden there.
    QTest::newRow("favourites: a favourite")
        << 1 << book(5) << all + QStringList{"selBook", "removeFavorite"};
    QTest::newRow("favourites: kbase row") << 1 << kbase(2) << QStringList();
}

// Each data row gets a new sheet in study mode, checks it before a selection, then selects one row
// through the view and compares the complete set of enabled names. A name too many therefore fails
// just like a missing one.
void TestBookListSheet::actionStates()
{
    QFETCH(int, filter);
    QFETCH(QString, select);
    QFETCH(QStringList, enabled);
    enabled.sort();
    VeBookListSheet sheet;
    sheet.enter(filter, true);
    // Nothing selected yet: only what needs no book.
    QCOMPARE(enabledOf(sheet), QStringList());
    QCOMPARE(sheet.action("addFavorite")->isVisible(), filter != 1);
    QCOMPARE(sheet.action("removeFavorite")->isVisible(), filter == 1);
    // The spy is attached after enter(), so it counts only what the selection below causes.
    QSignalSpy selected(sheet.view(), &VeBookListView::selectedBookChanged);
    const QModelIndex index = rowOf(*sheet.view(), select);
    QVERIFY(index.isValid());
    sheet.view()->setCurrentIndex(index);
    QCOMPARE(selected.size(), 1);
    // Selecting a kbase row is also reported, but with an empty book id.
    QCOMPARE(selected.first().at(0).toString(), select.startsWith('a') ? QString() : select);
    // The lists are joined into one string so that a failure prints both sets in full.
    QCOMPARE(enabledOf(sheet).join(' '), enabled.join(' '));
}

// Enters one sheet three times, without, with and again without study mode, and checks that the
// button text and the visible actions follow each time. The learn spy lives through the last two
// phases, so its count adds up over them.
void TestBookListSheet::studyMode()
{
    VeBookListSheet sheet;
    sheet.enter(0, false);
    QCOMPARE(sheet.topBarButton()->text(), QStringLiteral("Ok"));
    QVERIFY(!sheet.forStudy());
    QVERIFY(sheet.action("learnBook")->isVisible());
    QVERIFY(!sheet.action("selBook")->isVisible());

    sheet.enter(0, true);
    QCOMPARE(sheet.topBarButton()->text(), QStringLiteral("Learn"));
    QVERIFY(sheet.forStudy());
    QVERIFY(!sheet.action("learnBook")->isVisible());
    QVERIFY(sheet.action("selBook")->isVisible());
    QSignalSpy learn(&sheet, &VeBookListSheet::learn);
    sheet.view()->setCurrentIndex(rowOf(*sheet.view(), book(6)));
    // In study mode the top-bar button does two things: it makes the selected book current and
    // emits learn. Book 1 was current before, so the change to book 6 is a real one.
    sheet.topBarButton()->click();
    QCOMPARE(learn.size(), 1);
    QCOMPARE(AppPref::instance()->currentBookId(), book(6));
    // "Set Current Book" makes it current and stays on the list.
    sheet.view()->setCurrentIndex(rowOf(*sheet.view(), book(5)));
    sheet.action("selBook")->trigger();
    QCOMPARE(AppPref::instance()->currentBookId(), book(5));
    // The selected book is now the current one, so the action turns off without a new selection.
    QVERIFY(!sheet.action("selBook")->isEnabled());
    QCOMPARE(learn.size(), 1);
    // Outside study mode "Learn" makes the book current and asks for study.
    sheet.enter(0, false);
    sheet.view()->setCurrentIndex(rowOf(*sheet.view(), book(6)));
    sheet.action("learnBook")->trigger();
    QCOMPARE(AppPref::instance()->currentBookId(), book(6));
    // One signal came from the button in study mode, the second from this action.
    QCOMPARE(learn.size(), 2);
}

// Stacks three sheets, a plain one, the main book list and the list of a collection, and presses
// Ok in the topmost. Both book lists must hide while the plain sheet stays and comes to the front.
void TestBookListSheet::okClosesTheBookLists()
{
    QWidget area;
    area.resize(400, 500);
    // The sheets are children of the area, which deletes them when it goes out of scope.
    auto *home = new VeSheet(&area);
    auto *main = new VeBookListSheet(&area);
    auto *child = new VeBookListSheet(&area, book(2));
    area.show();
    home->show();
    main->enter(0, false);
    main->show();
    // Filter 3 goes with a sheet built for a collection id; its rows are the members, not a tree
    // of kbases.
    child->enter(3, false);
    child->show();
    // Position 0 of the manager is the sheet in front, here the one shown last.
    QCOMPARE(VeSheetManager::instance()->at(0), child);
    QCOMPARE(child->title(), QStringLiteral("book ") + book(2));
    QCOMPARE(child->view()->bookModel()->rowCount(), 2);
    // Book 4 is a member of the collection, so rowOf() finds it in the child's own model.
    child->view()->setCurrentIndex(rowOf(*child->view(), book(4)));
    child->topBarButton()->click();
    QCOMPARE(AppPref::instance()->currentBookId(), book(4));
    QVERIFY(child->isHidden());
    QVERIFY(main->isHidden());
    QVERIFY(home->isVisible());
    QCOMPARE(VeSheetManager::instance()->at(0), home);
}

// Adds and removes book 6 through the actions of two sheets, then through VeFavBook directly. The
// steps build on each other: the second sheet sees two favourites only because the first has just
// added one.
void TestBookListSheet::favourites()
{
    VeFavBook *favourites = VeFavBook::instance();
    VeBookListSheet all;
    all.enter(0, false);
    QSignalSpy added(&all, &VeBookListSheet::addFavorite);
    all.view()->setCurrentIndex(rowOf(*all.view(), book(6)));
    all.action("addFavorite")->trigger();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().at(0).toString(), book(6));
    QVERIFY(favourites->isFavorited(user(1), book(6)));
    // Book 6 is still selected, and the action must notice the new state without another
    // selection.
    QVERIFY(!all.action("addFavorite")->isEnabled());

    VeBookListSheet list;
    list.enter(1, false);
    // Two rows under kbase 2: book 5 from initTestCase() and book 6 added above.
    QCOMPARE(list.view()->bookModel()->rowCount(rowOf(*list.view(), kbase(2))), 2);
    list.view()->setCurrentIndex(rowOf(*list.view(), book(6)));
    list.action("removeFavorite")->trigger();
    QVERIFY(!favourites->isFavorited(user(1), book(6)));
    // Removing through the list's own action drops the row at once, with no call to
    // onRefreshFavorite().
    QCOMPARE(list.view()->bookModel()->rowCount(rowOf(*list.view(), kbase(2))), 1);
    QVERIFY(!list.view()->bookModel()->indexFromBookId(book(6)).isValid());
    // A favourite added elsewhere shows once the list is refreshed; a list
    // of another type stays as it is.
    QVERIFY(favourites->add(user(1), book(6)));
    list.onRefreshFavorite();
    QVERIFY(list.view()->bookModel()->indexFromBookId(book(6)).isValid());
    // Watches the model of the "all" list, where a reset would needlessly rebuild the rows.
    QSignalSpy resets(all.view()->bookModel(), &QAbstractItemModel::modelReset);
    all.onRefreshFavorite();
    QCOMPARE(resets.size(), 0);
    // Leaves book 5 as the only favourite again for the tests that follow.
    QVERIFY(favourites->remove(user(1), book(6)));
}

void TestBookListSheet::givenBooks()
{
    // Books handed over: kept in their order, ids without a book skipped.
    VeBookListSheet sheet;
    sheet.enter(QVector<QString>{book(6), QStringLiteral("missing"), book(2), book(1)},
                QStringLiteral("Poems"));
    QCOMPARE(sheet.title(), QStringLiteral("Poems"));
    VeAbstractBookModel *model = sheet.view()->bookModel();
    // Four ids went in and three rows come out, as "missing" has no book. Book 2 moves up to row
    // 1, the row selected further down.
    QCOMPARE(model->rowCount(), 3);
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(VeAbstractBookModel::BookIdRole).toString();
    QCOMPARE(ids, (QStringList{book(6), book(2), book(1)}));
    QVERIFY(sheet.action("addFavorite")->isVisible());
    QVERIFY(!sheet.action("removeFavorite")->isVisible());
    // This form of enter() takes no study argument and leaves study mode off.
    QVERIFY(!sheet.forStudy());
    // The collection among them opens as its members.
    QSignalSpy children(&sheet, &VeBookListSheet::showChildBooks);
    sheet.view()->setCurrentIndex(model->index(1, 0));
    // For a collection "openBook" emits showChildBooks with its id, and it is up to the receiver
    // to show the members.
    sheet.action("openBook")->trigger();
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first().at(0).toString(), book(2));
}

void TestBookListSheet::titleMenu()
{
    VeBookListSheet child(nullptr, book(2));
    child.enter(3, true);
    auto *title = child.findChild<QToolButton *>(QStringLiteral("title"));
    // The sheet of a collection has a plain title; only the main list gets a menu to switch
    // filters.
    QVERIFY(!title->menu());
    VeBookListSheet sheet;
    sheet.enter(0, true);
    title = sheet.findChild<QToolButton *>(QStringLiteral("title"));
    QCOMPARE(title->menu(), sheet.titleMenu());
    QCOMPARE(title->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(sheet.titleMenu()->objectName(), QStringLiteral("titleMenu"));
    QSignalSpy menu(&sheet, &VeBookListSheet::showMenu);
    const QList<QAction *> entries = sheet.titleMenu()->actions();
    QCOMPARE(entries.size(), 3);
    // The chosen filter is stored per user, under a key that starts with the user's id.
    const QString key = QStringLiteral("%1/booklist_filter").arg(user(1));
    // An entry's position in the menu equals its filter number. Going down from 2 ends at 0, so
    // "All Books" is the title and the stored filter afterwards.
    for (int filter : {2, 1, 0}) {
        entries.at(filter)->trigger();
        QCOMPARE(AppPref::instance()->value(key).toInt(), filter);
        // takeFirst() empties the spy in each pass. The second value is the study mode the sheet
        // was entered with, handed on unchanged.
        QCOMPARE(menu.takeFirst(), (QList<QVariant>{filter, true}));
    }
    QCOMPARE(sheet.title(), QStringLiteral("All Books"));
}

void TestBookListSheet::statBar()
{
    VeBookListSheet sheet;
    sheet.enter(0, false);
    sheet.view()->setCurrentIndex(rowOf(*sheet.view(), book(6)));
    sheet.action("showStatBar")->trigger();
    VeStatBarDialog *dialog = sheet.statBarDialog();
    QVERIFY(dialog);
    // The mask limits the check to two flag bits. Both must be set, while other window flags may
    // be anything.
    QCOMPARE(int(dialog->windowFlags() & 0x2100), 0x2100);
    QVERIFY(dialog->isVisible());
    sheet.view()->setCurrentIndex(rowOf(*sheet.view(), book(5)));
    sheet.action("showStatBar")->trigger();
    // The second book is shown in the dialog that is already there; the sheet does not create one
    // per book.
    QCOMPARE(sheet.statBarDialog(), dialog);
    dialog->close();
}

// Follows one kbase row through the stored state: first start, collapse, a new view, another
// filter, another user. The views live in separate scopes, so what a later one knows can only have
// come from the preferences.
void TestBookListSheet::expandedState()
{
    // Without this favourite, kbase 1 would have no row under filter 1 and nothing to collapse.
    QVERIFY(VeFavBook::instance()->add(user(1), book(1)));
    AppPref *pref = AppPref::instance();
    // The key is made of user, kbase and filter; its trailing 1 is the filter passed to
    // view.start(1).
    const QString keyA = QStringLiteral("%1/booklist_%2_1").arg(user(1), kbase(1));
    {
        VeBookListView view;
        view.start(1);
        // First start for this user: every kbase row open.
        QVERIFY(view.isExpanded(rowOf(view, kbase(1))));
        QVERIFY(view.isExpanded(rowOf(view, kbase(2))));
        view.collapse(rowOf(view, kbase(1)));
        // Collapsing writes the state straight away, while the view is still open.
        QCOMPARE(pref->value(keyA), QVariant(false));
    }
    {
        VeBookListView view;
        view.start(1);
        QVERIFY(!view.isExpanded(rowOf(view, kbase(1))));
        QVERIFY(view.isExpanded(rowOf(view, kbase(2))));
        // All Books keeps a state of its own for the same kbase.
        view.start(0);
        QVERIFY(view.isExpanded(rowOf(view, kbase(1))));
        view.start(1);
        QVERIFY(!view.isExpanded(rowOf(view, kbase(1))));
    }
    // Another user starts with every row open again.
    const QString other = user(2);
    {
        // The user is switched before the view is made, and book 1 becomes a favourite of that
        // user too, as favourites are kept per user.
        TableFixture::setUser(other);
        VeBookListView view;
        QVERIFY(VeFavBook::instance()->add(other, book(1)));
        view.start(1);
        QVERIFY(view.isExpanded(rowOf(view, kbase(1))));
        QVERIFY(VeFavBook::instance()->remove(other, book(1)));
        TableFixture::setUser(user(1));
    }
    QVERIFY(VeFavBook::instance()->remove(user(1), book(1)));
    // Drops the stored collapse so that later runs of view.start(1) find no state for this kbase.
    pref->removeGroupValue(keyA);
}

// Column 1 is the icon column and column 0 the text. The onIcon flag picks a point on the icon or
// beside it in the same cell, and an empty signal means the press may only select.
void TestBookListSheet::presses_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("onIcon");
    QTest::addColumn<QString>("signal"); // "showChildBooks", "enterBook", "toggle" or ""
    QTest::newRow("arrow of a collection") << book(2) << 1 << true << "showChildBooks";
    QTest::newRow("beside the arrow") << book(2) << 1 << false << "";
    QTest::newRow("kbase icon") << kbase(1) << 1 << true << "toggle";
    QTest::newRow("after a book's name") << book(1) << 0 << true << "enterBook";
    QTest::newRow("on a book's name") << book(1) << 0 << false << "";
}

// Works out a point inside the target cell, moves the mouse there, clicks, and checks hover,
// signals, expansion and selection together. Signals that should stay silent are checked as well.
void TestBookListSheet::presses()
{
    QFETCH(QString, target);
    QFETCH(int, column);
    QFETCH(bool, onIcon);
    QFETCH(QString, signal);
    VeBookListView view;
    view.resize(420, 400);
    // The "kbase icon" row collapses kbase 1 and that is stored. Without clearing it, books 1 and
    // 2 would be hidden under their closed parent in the rows that follow.
    for (const QString &kbid : {kbase(1), kbase(2)})
        AppPref::instance()->removeGroupValue(view.expandedKey(kbid));
    view.start(0);
    view.show();
    // Cell rectangles and mouse events need a window that has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex row = rowOf(view, target);
    const QModelIndex cell = row.sibling(row.row(), column);
    const QRect rect = view.visualRect(cell);
    QPoint at;
    if (column == 1) {
        at = onIcon ? rect.center() : QPoint(rect.center().x(), rect.top() + 2);
    } else {
        // The icon follows the name, so its place depends on the text width. If the name is 60
        // pixels wide, the press lands 118 pixels from the left edge of the cell; the other case
        // uses a fixed 50, which is on the name.
        const int w = QFontMetrics(view.font()).horizontalAdvance(cell.data().toString());
        at = onIcon ? QPoint(rect.left() + w + 58, rect.top() + 12)
                    : QPoint(rect.left() + 50, rect.top() + 12);
    }
    QSignalSpy children(&view, &VeBookListView::showChildBooks);
    QSignalSpy entered(&view, &VeBookListView::enterBook);
    // Taken before the click, as the check below compares against the earlier state.
    const bool expanded = view.isExpanded(row);
    QTest::mouseMove(view.viewport(), at);
    // Only an icon counts as hovered; elsewhere in the cell the hover index is invalid.
    QCOMPARE(QModelIndex(view.delegate()->hoverIndex()), onIcon ? cell : QModelIndex());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(children.size(), signal == "showChildBooks" ? 1 : 0);
    QCOMPARE(entered.size(), signal == "enterBook" ? 1 : 0);
    if (!children.isEmpty())
        QCOMPARE(children.first().at(0).toString(), target);
    if (!entered.isEmpty())
        QCOMPARE(entered.first().at(0).toString(), target);
    QCOMPARE(view.isExpanded(row), signal == "toggle" ? !expanded : expanded);
    // Every press selects the row it hits.
    QCOMPARE(view.currentIndex().row(), row.row());
    // Row and parent are compared instead of the whole index, so the column that was pressed
    // doesn't matter.
    QCOMPARE(view.currentIndex().parent(), row.parent());
}

// The sizes come as text: "18px" gives 18 with its unit dropped, and text without a number gives
// 0.
void TestBookListSheet::fontSizeProperties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::newRow("18px") << "18px" << 18;
    QTest::newRow("a plain number") << "12" << 12;
    QTest::newRow("no number") << "abc" << 0;
}

void TestBookListSheet::fontSizeProperties()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    VeBookListSheet sheet;
    // setProperty() returns true only for a property the class declares, so this also guards the
    // names a skin uses.
    QVERIFY(sheet.setProperty("kbaseFontSize", text));
    QVERIFY(sheet.setProperty("descFontSize", text));
    QCOMPARE(VeChangeBookSheetDelegate::m_kbaseFontSize, pixels);
    QCOMPARE(VeChangeBookSheetDelegate::m_descFontSize, pixels);
    // The sizes can be set but not read back: reading gives an empty string even after a valid
    // value.
    QCOMPARE(sheet.property("kbaseFontSize").toString(), QString());
    // Every book list shares the sizes.
    VeBookListSheet other;
    other.setProperty("kbaseFontSize", QStringLiteral("22px"));
    QCOMPARE(VeChangeBookSheetDelegate::m_kbaseFontSize, 22);
    // The sizes are static and outlive both sheets, so the test ends with 22 and 10 in place and
    // not with the values of its data row.
    other.setProperty("descFontSize", QStringLiteral("10px"));
}

// The moc include below is needed because the Q_OBJECT class is declared in a source file; without
// it the class's meta-object code would not be built in.
VE_TEST_MAIN(TestBookListSheet)
#include "tst_booklistsheet.moc"
