// Draws the book list sheet in a skin and saves the pictures: the kbase tree
// with one kbase open and one closed and the mouse on a collection's arrow
// (OUT_PREFIX-tree.png), the same list in study mode (-study.png) and a
// collection's members (-members.png).
//   booklistdemo OUT_PREFIX SKIN_FOLDER

#include "bookfixture.h"
#include "vebooklistsheet.h"
#include "vebooklistview.h"
#include "vebooktreemodel.h"

#include <QApplication>
#include <QTest>

using namespace BookFixture;

namespace {

// Writes the same number to item_count and count so that the two stay equal. It only updates, so
// the book must have been added before.
void name(const QString &id, const QString &text, int itemCount)
{
    exec(QStringLiteral("update books set name = ?, item_count = ?, count = ? where _id = ?"),
         {text, itemCount, itemCount, id});
}

// Finds the top-level row of a kbase by its id. If the view's model is not a tree model or no row
// matches, the result is an invalid index.
QModelIndex kbaseRow(VeBookListView *view, const QString &kbid)
{
    auto *tree = qobject_cast<VeBookTreeModel *>(view->bookModel());
    for (int row = 0; tree && row < tree->rowCount(); ++row)
        if (tree->kbase(tree->index(row, 0))._id == kbid)
            return tree->index(row, 0);
    return QModelIndex();
}

} // namespace

int main(int argc, char **argv)
{
    VeTestWorld world;
    QApplication app(argc, argv);
    // The argument count is tested first, so no database is created when the command line is
    // incomplete.
    if (argc < 3 || open(QStringLiteral("demo")).isEmpty())
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    exec(QStringLiteral("update kbases set name = 'English vocabulary' where _id = ?"), {kbase(1)});
    exec(QStringLiteral("update kbases set name = 'Shapes and colours' where _id = ?"), {kbase(2)});
    exec(QStringLiteral("update authors set nick = 'Velmora team'"));
    addListBook(book(1), kbase(1), 0, 1);
    addListBook(book(2), kbase(1), 0, 2);
    addListBook(book(3), kbase(1), 0, 3);
    addListBook(book(4), kbase(1), 1, 4);
    // Members are numbered from first + 1, so this creates book(11), book(12) and book(13), the
    // three named as readers below.
    addCollection(book(5), 10, 3);
    // addCollection() gives the collection order number 0; 5 places it after the four books above.
    exec(QStringLiteral("update books set ord = 5, apps = 1 where _id = ?"), {book(5)});
    addListBook(book(6), kbase(2), 0, 6);
    addListBook(book(7), kbase(2), 3, 7);
    name(book(1), QStringLiteral("Everyday English"), 68);
    name(book(2), QStringLiteral("English for Travel"), 52);
    name(book(3), QStringLiteral("Short Poems"), 12);
    name(book(4), QStringLiteral("Grammar in Use"), 240);
    name(book(5), QStringLiteral("Graded Readers"), 3);
    name(book(11), QStringLiteral("Reader 1: The Harbour"), 40);
    name(book(12), QStringLiteral("Reader 2: The Lighthouse"), 45);
    name(book(13), QStringLiteral("Reader 3: The Storm"), 50);
    name(book(6), QStringLiteral("Shapes and Colours"), 36);
    name(book(7), QStringLiteral("Chapter 1: Circles"), 12);
    // open() loaded the kbases while they were still called A and B, so they are reloaded after
    // the direct updates.
    reloadKbases();
    AppPref::instance()->setCurrentBookId(book(1));
    if (!veUseBuiltSkin(QString::fromLocal8Bit(argv[2])))
        return 3;

    VeBookListSheet sheet;
    sheet.resize(420, 560);
    sheet.enter(0, false);
    sheet.show();
    // Row positions are needed for the mouse move below, so the sheet has to be on screen first.
    if (!QTest::qWaitForWindowExposed(&sheet))
        return 4;
    VeBookListView *view = sheet.view();
    view->collapse(kbaseRow(view, kbase(2)));
    view->setCurrentIndex(view->bookModel()->indexFromBookId(book(2)));
    const QModelIndex collection = view->bookModel()->indexFromBookId(book(5));
    // Column 1 of the collection's row holds the arrow; its rectangle is in viewport coordinates,
    // hence the move is sent to the viewport.
    QTest::mouseMove(view->viewport(),
                     view->visualRect(collection.sibling(collection.row(), 1)).center());
    // Runs the event loop briefly so that the hover and selection are painted before the picture
    // is taken.
    QTest::qWait(200);
    sheet.grab().save(prefix + QStringLiteral("-tree.png"));

    sheet.enter(0, true);
    // The second kbase was collapsed for the first picture and must be open again for its book(6)
    // to be visible as the current row.
    view->expand(kbaseRow(view, kbase(2)));
    view->setCurrentIndex(view->bookModel()->indexFromBookId(book(6)));
    QTest::qWait(200);
    sheet.grab().save(prefix + QStringLiteral("-study.png"));

    VeBookListSheet members(nullptr, book(5));
    members.resize(420, 560);
    members.enter(3, true);
    members.show();
    if (!QTest::qWaitForWindowExposed(&members))
        return 4;
    // Row 1 is the second member, so the selection does not sit on the first row.
    members.view()->setCurrentIndex(members.view()->bookModel()->index(1, 0));
    QTest::qWait(200);
    members.grab().save(prefix + QStringLiteral("-members.png"));
    return 0;
}
