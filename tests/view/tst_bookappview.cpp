// The catalogue grid and its sheet: the grid size for the width at hand, the
// caption of a cell, what a press on a cell asks for, the pointer over the
// cells, and walking into nested folders and back.

#include "bookappitemdelegate.h"
#include "bookappmodel.h"
#include "bookappsheet.h"
#include "bookappview.h"
#include "catalogfixture.h"
#include "vetestmain.h"

#include <QProxyStyle>
#include <QSignalSpy>
#include <QStandardItemModel>

using namespace CatalogFixture;

namespace {

// A scroll bar of 15 pixels and no frame around the contents.
class FixedStyle : public QProxyStyle
{
public:
    // Built on Fusion so that the measures do not depend on the platform's own style.
    FixedStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // A fixed extent makes the expected sizes in gridSize_data computable: a view 400 wide has
        // 385 left for cells.
        if (metric == PM_ScrollBarExtent)
            return 15;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *answer) const override
    {
        if (hint == SH_ScrollView_FrameOnlyAroundContents)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Returns the first row whose text matches, or an invalid index. It looks at direct children of
// parent, and a folder reports no rows until it has been loaded, so the parent must have been
// entered first.
QModelIndex byName(const QAbstractItemModel *model, const QString &name,
                   const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

} // namespace

// Tests the view alone, its delegate's caption rules, and the sheet around the view. All cases
// work on the shared catalogue model, which init() resets before each of them. Clicks depend on a
// chain: painting a cell stores the rectangle of its picture under role 37, and a press is judged
// against that rectangle. A cell must therefore have been painted before it is clicked, which
// showAndPoint takes care of.
class TestBookAppView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void gridSize_data();
    void gridSize();
    void captionBox_data();
    void captionBox();
    void longCaptionIsCut();
    void clicks_data();
    void clicks();
    void pointerOverBackground();
    void sheetWalksFoldersAndBack();
    void rebuildReturnsToTopLevel();
    void sheetLearnKeepsCurrentBookWithoutBook();

private:
    // Paints the view and points the cursor at a spot of a cell.
    void showAndPoint(BookAppView *view, const QModelIndex &index, bool onBackground);
};

void TestBookAppView::initTestCase()
{
    QVERIFY(!build(QStringLiteral("bookappview")).isEmpty());
    useProgramSkin();
}

void TestBookAppView::init()
{
    // The reset drops the loaded folders and the stored rectangles, so no case can pass on what an
    // earlier one painted.
    BookAppModel::instance()->appsChanged();
}

void TestBookAppView::gridSize_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("items");
    QTest::addColumn<QSize>("grid");
    // Available width = view width - 15.
    QTest::newRow("few items spread, at most 148") << 400 << 2 << QSize(148, 116);
    // 385 pixels hold three default cells of 110, and 385 / 3 gives 128 for each. With two items
    // the share would be 192, which is cut to 148.
    QTest::newRow("full rows") << 400 << 10 << QSize(128, 116);
    // 345 - 15 = 330 would divide into exactly three cells of 110. The expected width is one less,
    // so a row takes 327 pixels and does not fill the view to the last pixel.
    QTest::newRow("exact division leaves a pixel") << 345 << 5 << QSize(109, 116);
    // A single item could have the full 185 pixels but stops at 148.
    QTest::newRow("one item") << 200 << 1 << QSize(148, 116);
    // 105 pixels are less than one default cell, so the size stays as it was instead of shrinking.
    QTest::newRow("narrower than a cell: unchanged") << 120 << 4 << QSize(110, 116);
    QTest::newRow("no items: unchanged") << 400 << 0 << QSize(110, 116);
}

void TestBookAppView::gridSize()
{
    QFETCH(int, viewWidth);
    QFETCH(int, items);
    QFETCH(QSize, grid);
    // The skin's style sheet would set the scroll bar's extent itself.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    // Declared before the view so that it is destroyed after it; setStyle() does not take
    // ownership.
    FixedStyle style;
    BookAppView view;
    view.setStyle(&style);
    QStandardItemModel rows(items, 1);
    view.setModel(&rows);
    // Fixes the starting point, which the two "unchanged" rows rely on.
    QCOMPARE(view.gridSize(), BookAppView::cellDefaultSize);
    view.resize(viewWidth, 300);
    // Called directly because a widget that is not shown gets no resize event yet.
    view.adjustGridSize();
    QCOMPARE(view.gridSize(), grid);
    // The delegate has to follow the grid. An empty option and an invalid index are enough, so the
    // hint does not depend on the item.
    const QSize hint = view.itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex());
    QCOMPARE(hint, grid);
    // The application's sheet is shared by the cases that follow, so it is put back.
    qApp->setStyleSheet(sheet);
}

void TestBookAppView::captionBox_data()
{
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("width");
    // The box is the cell width less 12, but at most 90: 100 gives 88, 102 reaches 90 exactly, and
    // 148 stays at 90.
    QTest::newRow("narrow cell") << 100 << 88;
    QTest::newRow("just below") << 102 << 90;
    QTest::newRow("default cell") << 110 << 90;
    QTest::newRow("widest cell") << 148 << 90;
    QTest::newRow("very narrow") << 60 << 48;
}

// The cell is placed away from the origin so that a box computed without the cell's own offset is
// noticed.
void TestBookAppView::captionBox()
{
    QFETCH(int, cellWidth);
    QFETCH(int, width);
    const QRect cell(40, 10, cellWidth, 116);
    const QRect box = BookAppItemDelegate::captionBox(cell);
    QCOMPARE(box.width(), width);
    QCOMPARE(box.height(), 36);
    // Centred in the cell: for a width of 110 the left edge is 40 + (110 - 90) / 2 = 50.
    QCOMPARE(box.left(), 40 + (cellWidth - width) / 2);
    // The cell covers y = 10 to 125, so the box starts at 88 and, being 36 high, ends at 123. Two
    // pixel rows stay free below it.
    QCOMPARE(box.top(), cell.bottom() - 37);
}

void TestBookAppView::longCaptionIsCut()
{
    const QFontMetrics metrics(QApplication::font());
    const QRect cell(0, 0, 110, 116);
    const QRect box = BookAppItemDelegate::captionBox(cell);

    const auto shortName = BookAppItemDelegate::caption(metrics, cell, QStringLiteral("Poems"));
    QCOMPARE(shortName.text, QStringLiteral("Poems"));
    QVERIFY(shortName.flags & Qt::AlignHCenter);
    QVERIFY(box.contains(shortName.rect.center()));

    const QString name = QStringLiteral("A very long name of an app that wraps over many lines");
    const auto cut = BookAppItemDelegate::caption(metrics, cell, name);
    QVERIFY(cut.text.endsWith(QStringLiteral("...")));
    // Without the three dots the text must be an unchanged beginning of the name.
    QVERIFY(name.startsWith(cut.text.chopped(3)));
    QVERIFY(cut.text.size() < name.size());
    // A cut caption is aligned to the left, while one that fits is centred.
    QVERIFY(cut.flags & Qt::AlignLeft);
    QVERIFY(cut.rect.height() <= box.height());
    // One character more would not fit.
    const QString longer = name.left(cut.text.size() - 2) + QStringLiteral("...");
    // The cut text keeps its size less 3 characters of the name and the longer one takes one more:
    // for a cut of 30 characters these are 27 and 28. As 28 is too high for the box, the delegate
    // kept as much as fits.
    QVERIFY(metrics.boundingRect(box, cut.flags, longer).height() > box.height());
}

void TestBookAppView::showAndPoint(BookAppView *view, const QModelIndex &index, bool onBackground)
{
    // Shows the level the item is on; for a top-level item the parent is invalid, which means the
    // root.
    view->setRootIndex(index.parent());
    view->resize(480, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // repaint() paints at once, whereas update() would just schedule it, and the rectangle is read
    // in the next step.
    view->viewport()->repaint();
    const QRect background = index.data(37).toRect();
    QVERIFY(!background.isEmpty());
    QVERIFY(view->visualRect(index).contains(background));
    // Six pixels below the picture is still inside the cell, as the check that follows confirms,
    // so the press hits the item but misses its picture.
    const QPoint at = onBackground ? background.center()
                                   : QPoint(background.center().x(), background.bottom() + 6);
    QVERIFY(view->visualRect(index).contains(at));
    // The real cursor goes to the same spot as the click, so code that asks for the cursor
    // position agrees with the mouse event.
    QCursor::setPos(view->viewport()->mapToGlobal(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

void TestBookAppView::clicks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onBackground");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");
    const QVariant both = QVariant::fromValue(QVector<QString>{book(1), book(2)});
    // The argument would be a model index, which cannot be written down when the table is built,
    // so clicks() compares it separately.
    QTest::newRow("folder") << "Folder A" << true << "enterSubApp" << QVariantList();
    QTest::newRow("shortcut") << "Short" << true << "enterAppShortCut"
                              << QVariantList{both, QStringLiteral("Short")};
    QTest::newRow("shortcut without books")
        << "Short empty" << true << "bookNotExist" << QVariantList{QString()};
    // Book 4 of this app is missing too, but a book that can be studied comes first: learnBook
    // with book 2 and the session value 20.
    QTest::newRow("app with a book to learn")
        << "Learn" << true << "learnBook" << QVariantList{book(2), 20};
    QTest::newRow("app with a missing book")
        << "Missing" << true << "bookNotExist" << QVariantList{book(4)};
    // Nothing is left to study, and the view still emits learnBook, with an empty id and 0.
    QTest::newRow("all learned") << "Done" << true << "learnBook" << QVariantList{QString(), 0};
    // An empty signal name means that none of the four signals may fire.
    QTest::newRow("app below its picture") << "Learn" << false << "" << QVariantList();
    QTest::newRow("folder below its picture") << "Folder A" << false << "" << QVariantList();
}

void TestBookAppView::clicks()
{
    QFETCH(QString, name);
    QFETCH(bool, onBackground);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);
    BookAppView view;
    QSignalSpy subApp(&view, &BookAppView::enterSubApp);
    QSignalSpy shortcut(&view, &BookAppView::enterAppShortCut);
    QSignalSpy notExist(&view, &BookAppView::bookNotExist);
    QSignalSpy learn(&view, &BookAppView::learnBook);
    const QModelIndex index = byName(view.model(), name);
    QVERIFY(index.isValid());
    showAndPoint(&view, index, onBackground);
    const QMap<QString, QSignalSpy *> spies = {{"enterSubApp", &subApp},
                                               {"enterAppShortCut", &shortcut},
                                               {"bookNotExist", &notExist},
                                               {"learnBook", &learn}};
    // Checks the four spies together, so a press that emits a second signal besides the expected
    // one fails.
    for (auto it = spies.begin(); it != spies.end(); ++it)
        QCOMPARE(it.value()->size(), it.key() == signal ? 1 : 0);
    if (signal == QLatin1String("enterSubApp")) {
        QCOMPARE(subApp.first().first().toModelIndex(), index);
    } else if (signal == QLatin1String("enterAppShortCut")) {
        // The lists are taken out of their variants so that their contents are what is compared.
        QCOMPARE(shortcut.first().at(0).value<QVector<QString>>(),
                 arguments.at(0).value<QVector<QString>>());
        QCOMPARE(shortcut.first().at(1), arguments.at(1));
    } else if (!signal.isEmpty()) {
        QCOMPARE(spies.value(signal)->first(), arguments);
    }
}

void TestBookAppView::pointerOverBackground()
{
    BookAppView view;
    const QModelIndex index = byName(view.model(), QStringLiteral("Learn"));
    showAndPoint(&view, index, true);
    const QRect background = index.data(37).toRect();
    // The moves go in, out and in again, so the cursor shape must change both ways. The last one
    // uses the top left corner, which still counts as part of the picture.
    QTest::mouseMove(view.viewport(), background.center());
    QCOMPARE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view.viewport(), QPoint(background.center().x(), background.bottom() + 6));
    QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(view.viewport(), background.topLeft());
    QCOMPARE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

// Enters Folder A, walks into Folder B with a real click, then goes back twice. The first step
// back leads to the parent folder, the second closes the sheet.
void TestBookAppView::sheetWalksFoldersAndBack()
{
    BookAppSheet sheet;
    sheet.resize(480, 500);
    QSignalSpy closed(&sheet, &VeSheet::goBack);
    QAbstractItemModel *model = sheet.view()->model();
    const QModelIndex folderA = byName(model, QStringLiteral("Folder A"));
    sheet.onEnterApp(folderA);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.title(), QStringLiteral("Folder A"));
    QCOMPARE(sheet.view()->rootIndex(), folderA);
    // Nobody called loadChildren() here, so entering the folder has to load it.
    QCOMPARE(model->rowCount(folderA), 2);

    // A press on the nested folder walks into it through the sheet.
    const QModelIndex folderB = byName(model, QStringLiteral("Folder B"), folderA);
    sheet.view()->viewport()->repaint();
    const QPoint at = folderB.data(37).toRect().center();
    QCursor::setPos(sheet.view()->viewport()->mapToGlobal(at));
    // The view announces the folder and the sheet reacts by entering it, so this also proves that
    // the two are connected.
    QTest::mouseClick(sheet.view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(sheet.title(), QStringLiteral("Folder B"));
    QCOMPARE(sheet.view()->rootIndex(), folderB);
    QCOMPARE(model->rowCount(folderB), 1);

    sheet.slotBackButtonClicked();
    QCOMPARE(sheet.view()->rootIndex(), folderA);
    // The folder just left becomes the current item, so the user sees where they came from.
    QCOMPARE(sheet.view()->currentIndex(), folderB);
    QCOMPARE(sheet.title(), QStringLiteral("Folder A"));
    QVERIFY(sheet.isVisible());
    QCOMPARE(closed.size(), 0);

    // Folder A is where the sheet was entered, so going back from it does not show the top level
    // of the catalogue but hides the sheet and emits goBack once.
    sheet.slotBackButtonClicked();
    QVERIFY(!sheet.isVisible());
    QCOMPARE(closed.size(), 1);
}

void TestBookAppView::rebuildReturnsToTopLevel()
{
    BookAppSheet sheet;
    QSignalSpy closed(&sheet, &VeSheet::goBack);
    QAbstractItemModel *model = sheet.view()->model();
    const QModelIndex folderA = byName(model, QStringLiteral("Folder A"));
    sheet.onEnterApp(folderA);
    sheet.onEnterApp(byName(model, QStringLiteral("Folder B"), folderA));
    sheet.show();
    // The reset invalidates folderA and the sheet's root index, so neither may be used from here
    // on.
    BookAppModel::instance()->appsChanged();
    QVERIFY(!sheet.view()->rootIndex().isValid());
    QCOMPARE(sheet.view()->model()->rowCount(sheet.view()->rootIndex()), 7);
    // The title keeps the last folder's name although the view now shows the seven top-level rows.
    QCOMPARE(sheet.title(), QStringLiteral("Folder B"));
    // The path into the folders is gone with the old indexes, so a single step back closes the
    // sheet.
    sheet.slotBackButtonClicked();
    QVERIFY(!sheet.isVisible());
    QCOMPARE(closed.size(), 1);
}

void TestBookAppView::sheetLearnKeepsCurrentBookWithoutBook()
{
    AppPref *pref = AppPref::instance();
    pref->setCurrentBookId(book(1));
    BookAppSheet sheet;
    QSignalSpy learn(&sheet, &BookAppSheet::learnBook);
    // Emitted straight from the view, which tests the sheet's reaction without painting or
    // clicking.
    emit sheet.view()->learnBook(QString(), 0);
    // An empty id must not overwrite the current book, or the user would lose their place when an
    // app has nothing left to study.
    QCOMPARE(pref->currentBookId(), book(1));
    emit sheet.view()->learnBook(book(2), 20);
    QCOMPARE(pref->currentBookId(), book(2));
    // The sheet passes on both signals with their arguments unchanged, including the one without a
    // book.
    QCOMPARE(learn.size(), 2);
    QCOMPARE(learn.at(0), (QVariantList{QString(), 0}));
    QCOMPARE(learn.at(1), (QVariantList{book(2), 20}));
}

VE_TEST_MAIN(TestBookAppView)
#include "tst_bookappview.moc"
