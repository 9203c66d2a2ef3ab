// The card list of a book: pages appended as the table scrolls, rows, lines
// and pictures, the rank menu, opening a card, the book's text, reloads from
// the sync thread, the speaker and the fetcher.

#include "booksheetfixture.h"

#include "dictdelegate.h"
#include "krecordsheet.h"
#include "krecordsheetdelegate.h"
#include "uxskin.h"
#include "vekrecordmodel.h"
#include "vetestmain.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <set>

using namespace BookSheetFixture;

namespace {

// Finds the menu entry whose data holds the rank, or returns null. An entry without data reads as
// 0, which does no harm here because the tests ask only for 1, 3, 5 and -1.
QAction *rankAction(QMenu *menu, int rank)
{
    for (QAction *action : menu->actions())
        if (action->data().toInt() == rank)
            return action;
    return nullptr;
}

// Reads the database and not the model, so that a saved mark can be told from one that is only
// shown.
int storedLevel(int krecord)
{
    return scalar("SELECT level FROM mems WHERE krid = ? AND uid = ?", {krecordId(krecord), kUser})
        .toInt();
}

} // namespace

// Each test and each data row gets a new sheet, but the database, the skin, the settings and the
// rank menu are shared. A test that changes one of those has to put it back.
class TestKrecordSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesAppendKeepingTheCurrentRow();
    void pageReaderUsesTheBookIndex();
    void roles_data();
    void roles();
    void rowHeight();
    void separatorLines_data();
    void separatorLines();
    void rankMenu_data();
    void rankMenu();
    void failingMarkLeavesTheRow();
    void pressOutsideTheSquareOnlySelects();
    void openingACard();
    void readBook_data();
    void readBook();
    void reloadFromAnotherThread();
    void closing();
    void speakerZone();

private:
    // The sheet shown with a book, its first row current.
    void startWith(int bookNo);
    // The result is in viewport coordinates, as clickAt() and moveTo() expect. The row must be
    // scrolled into view for a click to reach it.
    QPoint cellCentre(int row, int column) const;
    // Looks the button up by object name; a renamed button gives null and the caller's click()
    // would crash.
    QToolButton *barButton(const char *name) const
    {
        return m_sheet->bottomBar()->findChild<QToolButton *>(QLatin1String(name));
    }
    void moveTo(const QPoint &viewportPos);
    void clickAt(const QPoint &viewportPos);

    // Has no parent and is owned by the test: made in init(), deleted in cleanup().
    KrecordSheet *m_sheet = nullptr;
};

void TestKrecordSheet::initTestCase()
{
    QVERIFY(openBookWorld());
}

void TestKrecordSheet::init()
{
    m_sheet = new KrecordSheet;
    m_sheet->resize(420, 640);
    m_sheet->show();
    // Cell rectangles and clicks need a sheet that has been laid out on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_sheet));
}

void TestKrecordSheet::cleanup()
{
    // The menu is reached through a static function and not through the sheet, so one left open
    // would carry over into tests that check whether it is visible. It may be null if no menu was
    // made yet.
    if (QMenu *menu = DictDelegate::rankMenu(kbase(1)))
        menu->hide();
    delete m_sheet;
    m_sheet = nullptr;
}

// Processing events lets queued work and the layout finish before the caller reads rows or cell
// positions.
void TestKrecordSheet::startWith(int bookNo)
{
    m_sheet->start(book(bookNo));
    QCoreApplication::processEvents();
}

QPoint TestKrecordSheet::cellCentre(int row, int column) const
{
    QTableView *table = m_sheet->table();
    return table->visualRect(table->model()->index(row, column)).center();
}

void TestKrecordSheet::clickAt(const QPoint &viewportPos)
{
    QWidget *viewport = m_sheet->table()->viewport();
    // The real cursor goes to the same point as the made-up click, so code that asks for the
    // cursor position and code that reads the event agree.
    QCursor::setPos(viewport->mapToGlobal(viewportPos));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewportPos);
}

// Delivers a move without a button directly to the viewport; the real cursor stays where it is.
void TestKrecordSheet::moveTo(const QPoint &viewportPos)
{
    QMouseEvent move(QEvent::MouseMove, viewportPos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_sheet->table()->viewport(), &move);
}

void TestKrecordSheet::pagesAppendKeepingTheCurrentRow()
{
    startWith(kBigBook);
    VeKrecordModel *model = m_sheet->model();
    QTableView *table = m_sheet->table();
    QCOMPARE(model->krecordCount(), kBigCount);
    // Only the first page of 1000 rows is loaded, although the count already gives all 2400 cards.
    QCOMPARE(model->rowCount(), 1000);
    table->setCurrentIndex(model->index(500, 1));
    const int currentId = model->krecord(500)->id;
    // Pages must be added as inserted rows. A model reset would make the view lose its current row
    // and selection.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    // Reaching the bottom makes the view ask for more: 1000 rows become 2000, then 2400 with a
    // last page of 400. The wait allows for a fetch that comes later from the event loop.
    for (int expected : {2000, 2400}) {
        table->scrollToBottom();
        QTRY_COMPARE(model->rowCount(), expected);
    }
    QVERIFY(!model->canFetchMore(QModelIndex()));
    table->scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(model->rowCount(), kBigCount);
    QCOMPARE(resets.count(), 0);
    // Row, text, card id and selection are all compared, because a row number alone could stay the
    // same while pointing to another card.
    QCOMPARE(table->currentIndex().row(), 500);
    QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("q500"));
    QCOMPARE(model->krecord(500)->id, currentId);
    QVERIFY(table->selectionModel()->isRowSelected(500, QModelIndex()));

    // Every card once, in book order; the cards that share an order number
    // across the first page's end keep their id order.
    std::set<int> seen;
    for (int row = 0; row < model->rowCount(); ++row) {
        const VeKrecord *k = model->krecord(row);
        // A card left out or repeated at a page's end would shift the ids from row 1000 or row
        // 2000 on.
        QCOMPARE(k->id, kBigFirst + row);
        QCOMPARE(k->ord, bigOrd(row));
        seen.insert(k->id);
    }
    QCOMPARE(int(seen.size()), kBigCount);
}

void TestKrecordSheet::pageReaderUsesTheBookIndex()
{
    for (bool fromStart : {true, false}) {
        QSqlQuery plan(VeDatabase::database());
        // EXPLAIN QUERY PLAN makes SQLite describe its steps without running the query; the text
        // of a step is in column 3.
        QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                             VeKrecords::krecordsPageStatement(fromStart, 1000)));
        // The values are bound by position, so this order must match the statement's: user, book
        // and, for a following page, the order number and id to go on from.
        plan.addBindValue(kUser);
        plan.addBindValue(book(kBigBook));
        if (!fromStart) {
            // The id goes along with the order number because several cards can share a number;
            // the number alone would not say where the last page stopped.
            plan.addBindValue(996);
            plan.addBindValue(kBigFirst + 999);
        }
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        const QString text = steps.join(QLatin1Char('\n'));
        // The rows must be found through the index on book and order. A temporary B-tree would
        // mean sorting the rows for every page, and a scan would mean walking through a whole
        // table or index. The plan is printed when a check fails.
        QVERIFY2(text.contains(QLatin1String("INDEX krecords_bkid_ord (bkid=?")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SCAN")), qPrintable(text));
    }
}

void TestKrecordSheet::roles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    QTest::newRow("order number") << 0 << 0 << int(Qt::DisplayRole) << QVariant(1);
    QTest::newRow("question") << 0 << 1 << int(Qt::DisplayRole) << QVariant("apple");
    QTest::newRow("no text in the rank column") << 0 << 2 << int(Qt::DisplayRole) << none;
    QTest::newRow("tool tip") << 1 << 0 << int(Qt::ToolTipRole) << QVariant(2);
    // 130 is AlignRight (2) plus AlignVCenter (128), and 129 is AlignLeft (1) plus the same.
    QTest::newRow("number right") << 0 << 0 << int(Qt::TextAlignmentRole) << QVariant(130);
    QTest::newRow("card left") << 0 << 1 << int(Qt::TextAlignmentRole) << QVariant(129);
    QTest::newRow("rank left") << 0 << 2 << int(Qt::TextAlignmentRole) << QVariant(129);
    QTest::newRow("card in blue")
        << 0 << 1 << int(Qt::ForegroundRole) << QVariant(QBrush(Qt::blue));
    QTest::newRow("rank of level 8") << 0 << 2 << int(VeKrecordModel::RankRole) << QVariant(3);
    // Asked of column 0 while the row above uses column 2: the rank belongs to the card and not to
    // one column.
    QTest::newRow("rank of level 15") << 2 << 0 << int(VeKrecordModel::RankRole) << QVariant(5);
    QTest::newRow("unlearned") << 1 << 2 << int(VeKrecordModel::RankRole) << QVariant(0);
    QTest::newRow("level") << 0 << 1 << int(VeKrecordModel::LevelRole) << QVariant(8);
    QTest::newRow("phonetic line") << 0 << 1 << int(VeKrecordModel::PhoneticRole) << QVariant(QString::fromUtf8("[ˈæpl]"));
    // A card without a sound mark gives an invalid value and not an empty string, so the two can
    // be told apart.
    QTest::newRow("no sound mark") << 1 << 1 << int(VeKrecordModel::PhoneticRole) << none;
    QTest::newRow("answer") << 1 << 1 << int(VeKrecordModel::AnswerRole) << QVariant("n. pear");
    QTest::newRow("answer of the card column only") << 1 << 0 << int(VeKrecordModel::AnswerRole) << none;
    // The book has rows 0 to 2, so index() returns an invalid index for row 3 and data() an empty
    // value.
    QTest::newRow("past the rows") << 3 << 0 << int(Qt::DisplayRole) << none;
}

void TestKrecordSheet::roles()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    startWith(kSmallBook);
    VeKrecordModel *model = m_sheet->model();
    QCOMPARE(model->index(row, column).data(role), expected);
}

void TestKrecordSheet::rowHeight()
{
    startWith(kSmallBook);
    const int level = UxSkinItemModel::instance()->currentSkin()->fontSizeLevel();
    // The height depends on the skin's font size level, so the expected value is worked out from
    // the current skin and not written as a number.
    QCOMPARE(m_sheet->table()->rowHeight(1), KRECORD_ITEM_HEIGHT(level));
    QCOMPARE(m_sheet->model()->index(0, 1).data(Qt::SizeHintRole),
             QVariant(QSize(0, KRECORD_ITEM_HEIGHT(level))));
    // The heights for levels 0 to 6. They do not simply grow with the level: 1 is the highest at
    // 100 and 5 the lowest at 70.
    const QList<int> heights = {80, 100, 90, 80, 76, 70, 80};
    for (int l = 0; l <= 6; ++l)
        QCOMPARE(KRECORD_ITEM_HEIGHT(l), heights.at(l));
    // The model is read-only through setData(); ranks change by way of the menu.
    QCOMPARE(m_sheet->model()->setData(m_sheet->model()->index(0, 0), 3, Qt::EditRole), false);

    // The user's font size change sets the rows' height again.
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    const QString before = skins->currentSkinUrl();
    QString url = before;
    // Changes the string in place, which is why the original url is kept in another variable.
    UxSkin::setFontSizeLevelToUrl(url, 5);
    QVERIFY(skins->setCurrentSkin(url));
    // The test sends the font size signal itself after setting the skin. Level 5 must then give
    // rows of 70.
    skins->emitFontSizeChanged();
    QCOMPARE(m_sheet->table()->rowHeight(1), 70);
    // The skin is shared with the other tests, so the first one is put back and announced too.
    QVERIFY(skins->setCurrentSkin(before));
    skins->emitFontSizeChanged();
    QCOMPARE(m_sheet->table()->rowHeight(1), KRECORD_ITEM_HEIGHT(level));
}

void TestKrecordSheet::separatorLines_data()
{
    QTest::addColumn<int>("bookNo");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("loadAll");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<bool>("rankPicture");
    // A data column takes only its declared type, so the book constants are cast to int.
    QTest::newRow("first row") << int(kBigBook) << 0 << false << false << false << false;
    // Row 999 is the last one loaded but not the last of the book, so it has no bottom line;
    // otherwise a line would stay in the middle of the list once the next page is added.
    QTest::newRow("last row of a page") << int(kBigBook) << 999 << false << true << false << false;
    QTest::newRow("the book's last card") << int(kBigBook) << 2399 << true << true << true << false;
    QTest::newRow("inner row, unlearned") << int(kSmallBook) << 1 << false << true << false << false;
    QTest::newRow("last of three, known") << int(kSmallBook) << 2 << false << true << true << true;
}

void TestKrecordSheet::separatorLines()
{
    QFETCH(int, bookNo);
    QFETCH(int, row);
    QFETCH(bool, loadAll);
    QFETCH(bool, top);
    QFETCH(bool, bottom);
    QFETCH(bool, rankPicture);
    startWith(bookNo);
    VeKrecordModel *model = m_sheet->model();
    // Fetches the remaining pages directly, without scrolling, so that row 2399 exists.
    while (loadAll && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const QColor line(255, 0, 0);
    m_sheet->setBorderLineColor(line);
    for (int column = 0; column < 3; ++column) {
        // Each cell is painted on its own white image of 60 x 80, so the lines can be read at
        // exact pixels, independent of the screen.
        QImage image(60, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.initFrom(m_sheet->table());
        option.rect = image.rect();
        // Neither selected nor hovered, so no highlight covers the pixels that are looked at.
        option.state = QStyle::State_Enabled;
        QPainter painter(&image);
        m_sheet->delegate()->paint(&painter, option, model->index(row, column));
        painter.end();
        // y 0 is the top row of pixels and y 79 the last of 80. Each of the three columns must
        // draw its part, or the line would have gaps.
        QCOMPARE(image.pixelColor(2, 0) == line, top);
        QCOMPARE(image.pixelColor(2, 79) == line, bottom);
        if (column == 2) {
            // The rank's picture, centred in the cell.
            int inked = 0;
            // Counts the pixels that are not white in the 12 x 12 square around the centre (30,
            // 40). More than 20 of the 144 count as a picture, so its exact shape and colours do
            // not matter.
            for (int x = 24; x < 36; ++x)
                for (int y = 34; y < 46; ++y)
                    inked += image.pixelColor(x, y) != Qt::white;
            QCOMPARE(inked > 20, rankPicture);
        }
    }
    m_sheet->setBorderLineColor(QColor(173, 170, 91));
}

void TestKrecordSheet::rankMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("changed");
    // Choosing the rank the card already has must keep level 8 and not reset it to the first level
    // of that rank.
    QTest::newRow("the same rank") << 0 << 3 << 8 << false;
    QTest::newRow("another rank: its first level") << 0 << 5 << 15 << true;
    QTest::newRow("unlearned to learning") << 1 << 1 << 1 << true;
    // Ignored cards have -1 both as rank and as level.
    QTest::newRow("ignore") << 1 << -1 << -1 << true;
}

void TestKrecordSheet::rankMenu()
{
    QFETCH(int, row);
    QFETCH(int, rank);
    QFETCH(int, level);
    QFETCH(bool, changed);
    // Rows of this test save marks, so both cards are set back each time: 601 to level 8 and 602
    // to no mark at all.
    exec("DELETE FROM mems WHERE krid IN (?, ?)", {krecordId(601), krecordId(602)});
    addMem(601, 1, 8, false, kNow);
    startWith(kSmallBook);
    QSignalSpy finished(m_sheet, &KrecordSheet::markFinished);

    clickAt(cellCentre(row, 2));
    QMenu *menu = DictDelegate::rankMenu(kbase(1));
    QVERIFY(menu);
    // The menu may open only after the event loop has run, so its appearance is waited for.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(m_sheet->table()->currentIndex().row(), row);
    QAction *choice = rankAction(menu, rank);
    QVERIFY(choice);
    // Triggering the action does not close the menu as a real click would, so it is hidden by
    // hand.
    choice->trigger();
    menu->hide();

    QCOMPARE(m_sheet->model()->index(row, 0).data(VeKrecordModel::LevelRole).toInt(), level);
    QCOMPARE(m_sheet->model()->index(row, 2).data(VeKrecordModel::RankRole).toInt(), rank);
    QCOMPARE(m_sheet->table()->property("rankChanged").toBool(), changed);
    // Row 0 is card 601 and row 1 is card 602.
    if (changed)
        QCOMPARE(storedLevel(601 + row), level);

    m_sheet->onOK();
    // Closing reports marks only if one was changed since the book was started.
    QCOMPARE(finished.count(), changed ? 1 : 0);
    startWith(kSmallBook);
    m_sheet->onOK();
    // The second start clears the change flag, so closing again must not raise the count.
    QCOMPARE(finished.count(), changed ? 1 : 0);
}

void TestKrecordSheet::failingMarkLeavesTheRow()
{
    exec("DELETE FROM mems WHERE krid = ?", {krecordId(602)});
    // Together the two triggers make SQLite refuse inserts and updates alike, so the save fails
    // whichever of them it uses.
    QVERIFY(exec("CREATE TRIGGER refuse_mems BEFORE INSERT ON mems "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QVERIFY(exec("CREATE TRIGGER refuse_mems_update BEFORE UPDATE ON mems "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    startWith(kSmallBook);
    clickAt(cellCentre(1, 2));
    QMenu *menu = DictDelegate::rankMenu(kbase(1));
    QTRY_VERIFY(menu->isVisible());
    rankAction(menu, 5)->trigger();
    menu->hide();
    // Dropped before the checks, because a failing check leaves the function at once and the
    // triggers would then block the marks of later tests.
    exec("DROP TRIGGER refuse_mems");
    exec("DROP TRIGGER refuse_mems_update");

    // The row still shows level 0, as the database has it, and the sheet does not count a change,
    // so closing reports nothing.
    QCOMPARE(m_sheet->model()->index(1, 0).data(VeKrecordModel::LevelRole).toInt(), 0);
    QCOMPARE(m_sheet->table()->property("rankChanged").toBool(), false);
    QVERIFY(scalar("SELECT count(*) FROM mems WHERE krid = ?", {krecordId(602)}).toInt() == 0);
    QSignalSpy finished(m_sheet, &KrecordSheet::markFinished);
    m_sheet->onOK();
    QCOMPARE(finished.count(), 0);
}

void TestKrecordSheet::pressOutsideTheSquareOnlySelects()
{
    startWith(kSmallBook);
    QMenu *menu = DictDelegate::rankMenu(kbase(1));
    if (menu)
        menu->hide();
    // 16 x 16 around the cell's centre: 9 pixels off lies outside.
    clickAt(cellCentre(2, 2) + QPoint(0, 9));
    // Gives a menu that would open late the chance to do so before its absence is checked.
    QCoreApplication::processEvents();
    QCOMPARE(m_sheet->table()->currentIndex().row(), 2);
    // The menu is null if none was ever made; that counts as not visible.
    QVERIFY(!DictDelegate::rankMenu(kbase(1)) || !DictDelegate::rankMenu(kbase(1))->isVisible());
    // 7 pixels to each side still lie within the half width of 8, so this press opens the menu.
    clickAt(cellCentre(2, 2) + QPoint(7, -7));
    QTRY_VERIFY(DictDelegate::rankMenu(kbase(1))->isVisible());
}

void TestKrecordSheet::openingACard()
{
    // A flag left on by a crash is put off when the sheet is built.
    AppPref::instance()->setValue(QStringLiteral("krecord_sheet"), true, false);
    delete new KrecordSheet;
    QCOMPARE(AppPref::instance()->value(QStringLiteral("krecord_sheet")).toBool(), false);

    startWith(kSmallBook);
    QList<QVariantList> opened;
    // The flag is read inside the handler because it is on only while the signal is being
    // delivered: true in the recorded list, false again once the double click has returned.
    connect(m_sheet, &KrecordSheet::enterKrecordItem, this,
            [&](const QString &bookId, int krecordId, int subIndex, bool browse) {
                opened << QVariantList{
                    bookId, krecordId, subIndex, browse,
                    AppPref::instance()->value(QStringLiteral("krecord_sheet")).toBool()};
            });
    QWidget *viewport = m_sheet->table()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cellCentre(1, 0));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cellCentre(1, 0));
    // The single click before it opened nothing; just the double click did.
    QCOMPARE(opened.size(), 1);
    // Row 1 is card 602, opened at picture index 0 in browse mode.
    QCOMPARE(opened.at(0), (QVariantList{book(kSmallBook), 602, 0, true, true}));
    QCOMPARE(AppPref::instance()->value(QStringLiteral("krecord_sheet")).toBool(), false);

    // "Open Krecord" opens the current card.
    m_sheet->table()->setCurrentIndex(m_sheet->model()->index(2, 1));
    // The current row 2 decides which card is opened, hence 603.
    barButton("openKrecord")->click();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).at(1).toInt(), 603);
    QVERIFY(!m_sheet->openKrecordAction()->isChecked());

    // A book without cards: nothing to open.
    startWith(kEmptyBook);
    QCOMPARE(m_sheet->model()->rowCount(), 0);
    QVERIFY(!m_sheet->openKrecordAction()->isEnabled());
    // A disabled button ignores click(), and the clicks on the empty table meet no row, so the
    // count stays at 2.
    barButton("openKrecord")->click();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(opened.size(), 2);
}

void TestKrecordSheet::readBook_data()
{
    QTest::addColumn<int>("bookNo");
    QTest::addColumn<bool>("enabled");
    // Either of two sources lets a book be read; the last row has neither and leaves the action
    // disabled.
    QTest::newRow("a book with a text") << int(kTextBook) << true;
    QTest::newRow("the answers' kbase") << int(kAnswerBook) << true;
    QTest::newRow("neither") << int(kSmallBook) << false;
}

void TestKrecordSheet::readBook()
{
    QFETCH(int, bookNo);
    QFETCH(bool, enabled);
    startWith(bookNo);
    QCOMPARE(m_sheet->readBookAction()->isEnabled(), enabled);
    QCOMPARE(m_sheet->title(), QStringLiteral("%1").arg(
                                   VeBooks::instance()->bookById(book(bookNo)).full_name.trimmed()));
    QSignalSpy read(m_sheet, &KrecordSheet::readBook);
    QSignalSpy learn(m_sheet, &KrecordSheet::learn);
    barButton("readBook")->click();
    m_sheet->learnButton()->click();
    // click() on a disabled button emits nothing, so the count also proves that the button follows
    // its action. Learning does not depend on a text.
    QCOMPARE(read.count(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(read.at(0).at(0).toString(), book(bookNo));
    QCOMPARE(learn.count(), 1);
    QCOMPARE(AppPref::instance()->currentBookId(), book(bookNo));
}

void TestKrecordSheet::reloadFromAnotherThread()
{
    startWith(kSmallBook);
    VeKrecordModel *model = m_sheet->model();
    QCOMPARE(model->rowCount(), 3);
    // Written to the database behind the model's back; the model learns of it only through the
    // signal.
    addKrecord({604, kSmallBook, 1, 4, QStringLiteral("quince")});
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // Emits from a worker thread, as the sync does, and waits for that thread to end. The reload
    // has to take place in the sheet's own thread, where the rows are in use, so it can come as
    // late as the next run of the event loop.
    auto emitFrom = [](const QString &bookId) {
        QThread *thread = QThread::create(
            [bookId] { emit VeKrecords::instance()->krecordChanged(bookId); });
        thread->start();
        thread->wait();
        delete thread;
    };
    emitFrom(book(kBigBook));
    emitFrom(book(kSmallBook));
    // Two signals were sent but one reset is expected: the change in the other book must not
    // reload this one.
    QTRY_COMPARE(resets.count(), 1);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("quince"));
    // The fourth card would upset tests that count on three rows. It is deleted before the cache
    // is cleared, so that it cannot be read in again.
    exec("DELETE FROM krecords WHERE id = 604");
    VeKrecords::instance()->clearCache(QString());
}

void TestKrecordSheet::closing()
{
    RecordingDownloader fetcher;
    startWith(kSmallBook);
    QSignalSpy back(m_sheet, &VeSheet::goBack);
    m_sheet->onOK();
    // A single entry: starting the sheet makes no call, and closing drops the downloads still
    // waiting.
    QCOMPARE(fetcher.calls, QStringList{QStringLiteral("clear")});
    QVERIFY(!m_sheet->model());
    // The table may keep an empty model or none at all; it must not show rows of the book that was
    // closed.
    QVERIFY(!m_sheet->table()->model() || m_sheet->table()->model()->rowCount() == 0);
    QVERIFY(!m_sheet->isVisible());
    QCOMPARE(back.count(), 1);
    // The next start loads afresh.
    startWith(kSmallBook);
    // Closing leaves the sheet usable: the same object can be started again.
    QCOMPARE(m_sheet->model()->rowCount(), 3);
}

void TestKrecordSheet::speakerZone()
{
    PanelFixture::RecordingSpeaker speaker;
    startWith(kSmallBook);
    QTableView *table = m_sheet->table();
    const QModelIndex card = m_sheet->model()->index(0, 1);
    const QRect cell = table->visualRect(card);
    QStyleOptionViewItem option;
    // Filled in the way a view does it, since the height of the question depends on the font and
    // the cell width.
    option.initFrom(table);
    option.font = table->font();
    option.rect = cell;
    // The zone begins below the question, so it is worked out with the delegate's own functions
    // and follows any font size.
    const QRect zone =
        KrecordSheetDelegate::speakerZone(cell, KrecordSheetDelegate::questionHeight(option, card));

    // Hovering comes before the click, as with a real mouse, and sets the index that the delegate
    // remembers.
    moveTo(zone.center());
    QCOMPARE(m_sheet->delegate()->hoverIndex(), card);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, zone.center());
    QCOMPARE(speaker.calls, QStringList{QStringLiteral("speak %1 1").arg(krecordId(601))});

    // The question line and the rank column are no speaker.
    moveTo(QPoint(zone.center().x(), cell.top() + 4));
    QVERIFY(!m_sheet->delegate()->hoverIndex().isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(zone.center().x(), cell.top() + 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 0));
    // Still the one call from the first click.
    QCOMPARE(speaker.calls.size(), 1);
}

VE_TEST_MAIN(TestKrecordSheet)
#include "tst_krecordsheet.moc"
