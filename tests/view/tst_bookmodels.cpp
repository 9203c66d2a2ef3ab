// The book models: the tree of a list type grouped by kbase with its 64-bit
// index ids, the pages of a collection's members with dictionary books among
// them, the roles of book and kbase rows, row heights, and the repaint of the
// current book's mark.

#include "bookfixture.h"
#include "vetestmain.h"

#include "apppref.h"
#include "vebookmodel.h"
#include "vebooktreemodel.h"

#include <QImage>
#include <QSignalSpy>
#include <QThread>

using namespace BookFixture;

// paging_data() has a column of this type, and test columns need types known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(QList<bool>)

namespace {

// "A:a1,a3" per kbase row: its name and the ids' last digits of its books.
QStringList treeOf(const VeBookTreeModel &model)
{
    // One string per kbase row, so a whole tree can be compared with a short list, and both
    // grouping and order count.
    QStringList rows;
    for (int k = 0; k < model.rowCount(); ++k) {
        const QModelIndex kbaseRow = model.index(k, 0);
        QStringList books;
        for (int b = 0; b < model.rowCount(kbaseRow); ++b)
            books << model.index(b, 0, kbaseRow).data(VeAbstractBookModel::BookIdRole).toString();
        // The book ids are written out in full as BookIdRole gives them, which is why the expected
        // trees are put together with book(n).
        rows << kbaseRow.data().toString() + QLatin1Char(':') + books.join(QLatin1Char(','));
    }
    return rows;
}

// Builds a book in memory only, for models filled through setBooks(). The default counts 120 and
// 80 differ on purpose, so a description that shows both can be told from one that shows a single
// number.
VeBook record(const QString &id, int type, int itemCount = 120, int count = 80)
{
    VeBook book;
    book._id = id;
    book.name = QStringLiteral("book ") + id;
    book.nick = QStringLiteral("nick");
    book.type = type;
    book.item_count = itemCount;
    book.count = count;
    return book;
}

} // namespace

class TestBookModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void grouping_data();
    void grouping();
    void indexFromBookId();
    void largeTreeShowsItsOwnBooks();
    void paging_data();
    void paging();
    void pageAppendsKeepCurrentRow();
    void roles_data();
    void roles();
    void kbaseRowRoles();
    void description_data();
    void description();
    void heights_data();
    void heights();
    void currentBookRepaints();

private:
    // Path of the main test database, kept so that largeTreeShowsItsOwnBooks() can go back to it
    // after using its own.
    QString m_path;
};

void TestBookModels::initTestCase()
{
    m_path = open(QStringLiteral("models"));
    QVERIFY(!m_path.isEmpty());
    QVERIFY(veUseBuiltSkin());
    // A, B, A, B, B by their place in the list.
    addListBook(book(1), kbase(1), 0, 1);
    addListBook(book(2), kbase(2), 0, 2);
    addListBook(book(3), kbase(1), 0, 3);
    addListBook(book(4), kbase(2), 0, 4);
    addListBook(book(5), kbase(2), 0, 5);
    // Book 2 has the lower value, 100 against 200, so the list of used books starts with its kbase
    // B.
    addUsed(user(1), book(2), kbase(2), 100);
    addUsed(user(1), book(1), kbase(1), 200);
    // Arguments are the collection id, the number its member ids start after, and the member
    // count. The members of c999 are books 1001 to 1999 and those of c2500 are 5001 to 7500, so
    // the ranges don't overlap.
    addCollection(QStringLiteral("c999"), 1000, 999);
    addCollection(QStringLiteral("c1000"), 3000, 1000);
    addCollection(QStringLiteral("c2500"), 5000, 2500);
    // With 7 as last argument, every seventh member is the dictionary book: 8001 to 8006 are
    // ordinary members, 8007 is not.
    addCollection(QStringLiteral("c2500d"), 8000, 2500, 7);
    // Collections are no list books; keep the list to books 1 to 5.
    exec(QStringLiteral("update books set apps = 0 where type = 2 or ord = 0 or _id > ?"),
         {book(5)});
    reloadKbases();
}

// The books are stored as A, B, A, B, B. Filter 0 must gather them into two groups, and a kbase
// without matching books has no row, so the favourites tree is empty.
void TestBookModels::grouping_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("all: kbase rows in the order of their first book")
        << 0
        << QStringList{"A:" + book(1) + "," + book(3),
                       "B:" + book(2) + "," + book(4) + "," + book(5)};
    QTest::newRow("favourites, none") << 1 << QStringList();
    QTest::newRow("used, oldest first") << 2 << QStringList{"B:" + book(2), "A:" + book(1)};
}

// Checks the tree straight from the constructor, then switches to another filter and back. The
// tree after the return must equal the first one, so nothing of the other filter may remain.
void TestBookModels::grouping()
{
    QFETCH(int, filter);
    QFETCH(QStringList, tree);
    VeBookTreeModel model(filter);
    QCOMPARE(treeOf(model), tree);
    // Refiltering rebuilds the tree in one reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Picks a filter that differs from the one under test, 2 for 0 and 0 for the others, so that
    // the switch is a real change.
    model.setFilter(filter == 0 ? 2 : 0);
    QCOMPARE(resets.size(), 1);
    model.setFilter(filter);
    QCOMPARE(treeOf(model), tree);
}

// Goes from a book id to its index, up to the parent and down again, and checks that each step
// agrees with the others.
void TestBookModels::indexFromBookId()
{
    VeBookTreeModel model(0);
    // The third book of the second kbase.
    const QModelIndex index = model.indexFromBookId(book(5));
    QVERIFY(model.isBook(index));
    // Kbase B holds books 2, 4 and 5, so book 5 is at row 2, and B itself is the second top-level
    // row.
    QCOMPARE(index.row(), 2);
    QCOMPARE(index.column(), 0);
    QCOMPARE(index.data().toString(), QStringLiteral("book ") + book(5));
    const QModelIndex parent = index.parent();
    QCOMPARE(parent.row(), 1);
    QVERIFY(!model.isBook(parent));
    QCOMPARE(model.kbase(parent)._id, kbase(2));
    // An index built from row and parent must equal the one found by id, otherwise views would
    // treat them as different rows.
    QCOMPARE(model.index(2, 0, parent), index);
    // Asking a book row for its kbase gives an empty record, not the kbase above it.
    QVERIFY(model.kbase(index)._id.isEmpty());
    QVERIFY(!model.indexFromBookId(QStringLiteral("missing")).isValid());
    // Book rows have no rows below them.
    QCOMPARE(model.rowCount(index), 0);
    QVERIFY(!model.index(0, 0, index).isValid());
}

// Puts more books under one kbase than a 16-bit row number can hold, and checks that rows beyond
// that limit still show their own book. If rows were cut to 16 bits, row 69999 would become 4463
// and show book 104464 instead of 170000.
void TestBookModels::largeTreeShowsItsOwnBooks()
{
    // Its own database: 70,000 books of one kbase, more than 16 bits count.
    QVERIFY(!open(QStringLiteral("large")).isEmpty());
    QSqlDatabase db = VeDatabase::database();
    // One transaction around all inserts; otherwise each of the 70,000 would be committed on its
    // own.
    db.transaction();
    for (int i = 1; i <= 70000; ++i)
        addListBook(book(100000 + i), kbase(1), 0, i);
    db.commit();
    VeBookTreeModel model(0);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex kbaseRow = model.index(0, 0);
    QCOMPARE(model.rowCount(kbaseRow), 70000);
    // Column 1 is asked for first, so the id must also survive the step to the sibling in column
    // 0.
    const QModelIndex last = model.index(69999, 1, kbaseRow);
    QCOMPARE(last.data(VeAbstractBookModel::BookIdRole).toString(), book(170000));
    QCOMPARE(last.sibling(69999, 0).data().toString(), QStringLiteral("book ") + book(170000));
    QCOMPARE(last.parent(), kbaseRow);
    QCOMPARE(model.indexFromBookId(book(170000)), last.sibling(69999, 0));
    // 65536 is the first row that doesn't fit 16 bits; cut off, it would be row 0 and show book
    // 100001.
    QCOMPARE(model.index(65536, 0, kbaseRow).data(VeAbstractBookModel::BookIdRole).toString(),
             book(165537));
    // Later tests need the books of the first database, so it is opened again; the two kbase rows
    // below show that the switch worked.
    signIn(user(1), m_path);
    reloadKbases();
    QCOMPARE(VeBookTreeModel(0).rowCount(), 2);
    VeBooks::clearDictIds();
}

// Describes each collection by its row count and canFetchMore() after the first page and after
// each further fetch. The lists rows and hasMore must have the same length, as paging() reads both
// with one counter.
void TestBookModels::paging_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("dictEvery");
    QTest::addColumn<QList<int>>("rows");     // after the first page, then after each fetchMore
    QTest::addColumn<QList<bool>>("hasMore"); // the same moments
    // A page with fewer than 1000 rows is the last one, so no further fetch is offered.
    QTest::newRow("999") << "c999" << 1000 << 0 << QList<int>{999} << QList<bool>{false};
    // A full page can't tell whether anything follows. The model still reports more, and the
    // second fetch finds nothing and ends it.
    QTest::newRow("1000: a full page, then an empty one")
        << "c1000" << 3000 << 0 << QList<int>{1000, 1000} << QList<bool>{true, false};
    QTest::newRow("2500") << "c2500" << 5000 << 0 << QList<int>{1000, 2000, 2500}
                          << QList<bool>{true, true, false};
    // Every seventh member row is the dictionary book: pages of 1000 rows
    // read keep 858, 857 and 428 books.
    QTest::newRow("2500, dictionary books among them")
        << "c2500d" << 8000 << 7 << QList<int>{858, 1715, 2143} << QList<bool>{true, true, false};
}

// Steps through the pages of one collection, compares row count and canFetchMore() at each step,
// then checks the signals and the order of the books.
void TestBookModels::paging()
{
    QFETCH(QString, collection);
    QFETCH(int, first);
    QFETCH(int, dictEvery);
    QFETCH(QList<int>, rows);
    QFETCH(QList<bool>, hasMore);
    // The constructor has already read the first page, so the spies below see only the later ones.
    VeBookModel model(collection);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (int step = 0; step < rows.size(); ++step) {
        // Step 0 looks at that first page and therefore fetches nothing.
        if (step > 0)
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), rows[step]);
        QCOMPARE(model.canFetchMore(QModelIndex()), hasMore[step]);
    }
    // Later pages are appended, never a reset.
    QCOMPARE(resets.size(), 0);
    int grown = 0;
    // Counts the steps that really added rows. For c1000 that is 0, so an empty page must not emit
    // rowsInserted at all.
    for (int step = 1; step < rows.size(); ++step)
        grown += rows[step] != rows[step - 1];
    QCOMPARE(inserted.size(), grown);
    // Every member once, in member order.
    QStringList expected;
    // Leaves out the dictionary members and goes on until as many ids are collected as the model
    // shows. For c2500d, 8006 is followed by 8008.
    for (int i = 1; expected.size() < rows.last(); ++i) {
        if (dictEvery == 0 || i % dictEvery != 0)
            expected << book(first + i);
    }
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data(VeAbstractBookModel::BookIdRole).toString();
    QCOMPARE(shown, expected);
    // Fetching again after the end must change nothing.
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), rows.last());
}

// A persistent index stands for a view's current row: it has to survive an appended page, while a
// reset has to invalidate it.
void TestBookModels::pageAppendsKeepCurrentRow()
{
    VeBookModel model(QStringLiteral("c2500"));
    QPersistentModelIndex current = model.index(999, 0);
    model.fetchMore(QModelIndex());
    QCOMPARE(current.row(), 999);
    // Row 999 is the last of the first page and holds the thousandth member, 5000 + 1000.
    QCOMPARE(current.data(VeAbstractBookModel::BookIdRole).toString(), book(6000));
    // A change of the collection reads its first page again.
    QMetaObject::invokeMethod(&model, "onBookChanged", Q_ARG(QString, QStringLiteral("c2500")));
    QCOMPARE(model.rowCount(), 1000);
    QVERIFY(model.canFetchMore(QModelIndex()));
    QVERIFY(!current.isValid());
}

// Each type has its own picture, with one shared picture for types outside 0 to 3. An invalid
// variant as icon key means that the icon column stays empty.
void TestBookModels::roles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QVariant>("iconKey");
    const QVariant none;
    QTest::newRow("normal") << 0 << false << "booktype_normal.png" << none;
    QTest::newRow("normal, current")
        << 0 << true << "booktype_normal.png" << QVariant("checkbox_current_book");
    QTest::newRow("with chapters")
        << 1 << false << "booktype_has_chapter.png" << QVariant("booklist_arrow");
    // For a collection the arrow wins over the mark of the current book, since one cell has room
    // for one icon key.
    QTest::newRow("collection, current")
        << 2 << true << "booktype_collection.png" << QVariant("booklist_arrow");
    QTest::newRow("chapter") << 3 << false << "booktype_chapter.png" << none;
    QTest::newRow("other") << 7 << false << "booktype_other.png" << none;
}

// Uses a model filled by hand, so the types need no database rows. The tested book sits in the
// second row, which a model that ignores the row number would get wrong.
void TestBookModels::roles()
{
    QFETCH(int, type);
    QFETCH(bool, current);
    QFETCH(QString, picture);
    QFETCH(QVariant, iconKey);
    const QString id = QStringLiteral("role-book");
    // Set before the model is made, so the mark comes from the state at the start and not from a
    // change signal.
    AppPref::instance()->setCurrentBookId(current ? id : QString());
    VeBookModel model;
    model.setBooks({record(QStringLiteral("first"), 0), record(id, type)});
    const QModelIndex text = model.index(1, 0);
    const QModelIndex icon = model.index(1, 1);
    QCOMPARE(text.data().toString(), QStringLiteral("book ") + id);
    const QImage image = text.data(Qt::DecorationRole).value<QImage>();
    QVERIFY(!image.isNull());
    // Compared as pixels with the picture loaded from the skin path, so both must come from the
    // same image.
    QCOMPARE(image, QImage(UxSkinItemModel::instance()->priorSkinPath(picture)));
    for (const QModelIndex &cell : {text, icon}) {
        QCOMPARE(cell.data(VeAbstractBookModel::TypeRole).toInt(), type);
        QCOMPARE(cell.data(VeAbstractBookModel::BookIdRole).toString(), id);
    }
    QCOMPARE(icon.data(VeAbstractBookModel::IconKeyRole), iconKey);
    // The two columns share type and id but not their look: column 0 has the text and picture,
    // column 1 only the icon key.
    QVERIFY(!text.data(VeAbstractBookModel::IconKeyRole).isValid());
    QVERIFY(!icon.data().isValid());
    QVERIFY(!icon.data(Qt::DecorationRole).isValid());
    // Only the width counts here; the height of 0 leaves the row height to column 0.
    QCOMPARE(icon.data(Qt::SizeHintRole).toSize(), QSize(30, 0));
    QVERIFY(!model.index(2, 0).isValid());
    // The model is read-only: setData() refuses the change.
    QVERIFY(!model.setData(text, QStringLiteral("x")));
    QCOMPARE(model.indexFromBookId(id), text);
    AppPref::instance()->setCurrentBookId(QString());
}

void TestBookModels::kbaseRowRoles()
{
    VeBookTreeModel model(0);
    const QModelIndex name = model.index(0, 0);
    const QModelIndex icon = model.index(0, 1);
    QCOMPARE(name.data().toString(), QStringLiteral("A"));
    QCOMPARE(name.data(Qt::SizeHintRole).toSize(), QSize(0, 30));
    QCOMPARE(icon.data(VeAbstractBookModel::IconKeyRole).toString(), QStringLiteral("kbase"));
    // These roles belong to books. A kbase row must return invalid values for them, so a delegate
    // can tell the two kinds of row apart.
    for (int role : {int(Qt::DecorationRole), int(VeAbstractBookModel::DescriptionRole),
                     int(VeAbstractBookModel::TypeRole), int(VeAbstractBookModel::BookIdRole)})
        QVERIFY2(!name.data(role).isValid(), qPrintable(QString::number(role)));
    QCOMPARE(model.columnCount(name), 2);
    // The tree loads its rows at once and never asks for further pages.
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

// The text gives the item count first and adds the other count in brackets only if the two differ.
// Types 1 and 2 show the item count alone even for 120 and 80.
void TestBookModels::description_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("count differs") << 0 << 120 << 80 << "Author: nick, Item count: 120 (80)";
    QTest::newRow("count agrees") << 0 << 80 << 80 << "Author: nick, Item count: 80";
    QTest::newRow("with chapters") << 1 << 120 << 80 << "Author: nick, Item count: 120";
    QTest::newRow("collection") << 2 << 120 << 80 << "Author: nick, Item count: 120";
    // No server count: the book's krecords without decoration rows.
    QTest::newRow("chapter, counted") << 3 << 50 << 0 << "Author: nick, Item count: 50 (48)";
}

void TestBookModels::description()
{
    QFETCH(int, type);
    QFETCH(int, itemCount);
    QFETCH(int, count);
    QFETCH(QString, text);
    // The function runs once per data row while the database stays open, so the krecords are added
    // only the first time.
    static bool filled = false;
    if (!filled) {
        addKrecords(book(40), kbase(1), 90000, 48);
        // Makes 49 krecords for the book, this last one being a decoration row. The expected "50
        // (48)" shows that it isn't counted.
        addKrecord(
            {90100, krecord(90100), book(40), kbase(1), 49, QStringLiteral("deco"), QString(), 1});
        filled = true;
    }
    VeBookModel model;
    // Name, type and counts come from this record; only its id ties it to the krecords in the
    // database.
    model.setBooks({record(book(40), type, itemCount, count)});
    QCOMPARE(model.index(0, 0).data(VeAbstractBookModel::DescriptionRole).toString(), text);
}

void TestBookModels::heights_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("height");
    // The position in the array is the level, so the loop bound of 6 must change together with the
    // number of entries.
    const int heights[] = {40, 56, 48, 40, 34, 34, 40};
    for (int level = 0; level <= 6; ++level)
        QTest::newRow(qPrintable(QString::number(level))) << level << heights[level];
}

void TestBookModels::heights()
{
    QFETCH(int, level);
    QFETCH(int, height);
    QCOMPARE(bookItemHeight(level), height);
    // Only this level matches the skin loaded in initTestCase(), so only here can the model's own
    // size hints be compared with the table.
    if (level != 3)
        return;
    // The built skin has level 3: book rows 40, kbase rows 30 pixels high.
    VeBookTreeModel model(0);
    const QModelIndex kbaseRow = model.index(0, 0);
    QCOMPARE(model.index(0, 0, kbaseRow).data(Qt::SizeHintRole).toSize(), QSize(0, height));
    QCOMPARE(kbaseRow.data(Qt::SizeHintRole).toSize(), QSize(0, 30));
}

// Changes the current book step by step and checks exactly which cells report dataChanged: the old
// mark and the new one, each alone, never a whole row. Each step starts from the book the previous
// one left current.
void TestBookModels::currentBookRepaints()
{
    AppPref *pref = AppPref::instance();
    pref->setCurrentBookId(QString());
    VeBookTreeModel model(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Returns the cells changed since the last call and clears the spy, so each check sees only
    // its own step.
    auto cells = [&] {
        QList<QModelIndex> list;
        // One cell each: a wider range shows as an invalid entry.
        for (const QList<QVariant> &args : changed) {
            const QModelIndex from = args.at(0).value<QModelIndex>();
            list << (from == args.at(1).value<QModelIndex>() ? from : QModelIndex());
        }
        changed.clear();
        return list;
    };
    // The mark sits in column 1, while indexFromBookId() returns column 0.
    auto markOf = [&](const QString &id) {
        const QModelIndex row = model.indexFromBookId(id);
        return row.sibling(row.row(), 1);
    };

    pref->setCurrentBookId(book(3));
    QCOMPARE(cells(), QList<QModelIndex>{markOf(book(3))});
    QCOMPARE(markOf(book(3)).data(VeAbstractBookModel::IconKeyRole).toString(),
             QStringLiteral("checkbox_current_book"));
    pref->setCurrentBookId(book(4));
    // The old mark is repainted before the new one, and the comparison depends on that order.
    QCOMPARE(cells(), (QList<QModelIndex>{markOf(book(3)), markOf(book(4))}));
    QVERIFY(!markOf(book(3)).data(VeAbstractBookModel::IconKeyRole).isValid());
    // To a book the tree does not list: only the old mark, and then nothing is
    // remembered, so the next change repaints only the new one.
    pref->setCurrentBookId(QStringLiteral("elsewhere"));
    QCOMPARE(cells(), QList<QModelIndex>{markOf(book(4))});
    pref->setCurrentBookId(book(1));
    QCOMPARE(cells(), QList<QModelIndex>{markOf(book(1))});

    // Signalled on another thread, as the sync thread may: the repaint still
    // runs on the model's thread.
    {
        // Blocks the signal while the value changes, so the model still takes book 1 for current.
        // The block ends with the scope, before the thread emits the signal itself.
        const QSignalBlocker quiet(pref);
        pref->setCurrentBookId(book(2));
    }
    QThread *paintedOn = nullptr;
    // A direct connection runs the lambda on the thread that emits dataChanged, which is just what
    // has to be recorded.
    connect(
        &model, &QAbstractItemModel::dataChanged, this,
        [&] { paintedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QScopedPointer<QThread> sync(QThread::create([pref] { emit pref->currentBookChanged(); }));
    sync->start();
    // Waiting blocks this thread without handling events, so a repaint queued for it can only run
    // in QTRY_VERIFY below, which does handle them.
    QVERIFY(sync->wait(5000));
    QTRY_VERIFY(paintedOn);
    QCOMPARE(paintedOn, QThread::currentThread());
    // The delayed repaint must cover both marks, book 1 as the last one the model knew and book 2
    // as the value now set.
    QCOMPARE(cells(), (QList<QModelIndex>{markOf(book(1)), markOf(book(2))}));
    pref->setCurrentBookId(QString());
}

// As with other test classes declared in a source file, the moc output has to be included after
// the class.
VE_TEST_MAIN(TestBookModels)
#include "tst_bookmodels.moc"
