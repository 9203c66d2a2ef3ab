/*
 * Shows books either as a tree under kbases or as a flat list, and reports the selection and the
 * opening of books as signals. start() reuses or replaces the model, sets the title and ends in
 * refreshItems(), which lays out the columns and restores the expanded kbase rows. Presses from
 * the delegate go to onExpandNode(), which opens a book or folds a kbase row. Each fold then comes
 * back through onNodeExpanded(), where the new state is stored.
 */
#include "vebooklistview.h"

#include "apppref.h"
#include "vebookmodel.h"
#include "vebooks.h"
#include "vebooktreemodel.h"
#include "vechangebooksheetdelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>

VeBookListView::VeBookListView(QWidget *parent) : QTreeView(parent)
{
    m_delegate = new VeChangeBookSheetDelegate(this);
    setItemDelegate(m_delegate);
    connect(m_delegate, &VeChangeBookSheetDelegate::itemClicked, this,
            &VeBookListView::onExpandNode);
    setRootIsDecorated(false);
    header()->hide();
    header()->setStretchLastSection(false);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setIndentation(0);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QTreeView::doubleClicked, this, &VeBookListView::onOpenBook);
    connect(this, &QTreeView::expanded, this, &VeBookListView::onNodeExpanded);
    connect(this, &QTreeView::collapsed, this, &VeBookListView::onNodeExpanded);
}

VeBookListView::~VeBookListView()
{
    // The view lets go of the model before the model goes, telling no one:
    // the sheet around it is going too.
    const QSignalBlocker quiet(this);
    // Fetched before the model is taken away, because setModel() neither deletes the old selection
    // model nor leaves it reachable through the view.
    QItemSelectionModel *selection = selectionModel();
    setModel(nullptr);
    delete selection;
    delete m_model;
}

// For user "u", kbase "k" and filter 1 the key is "u/booklist_k_1", so one kbase can be folded
// among the favourites and open among all books.
QString VeBookListView::expandedKey(const QString &kbaseId) const
{
    return QStringLiteral("%1/booklist_%2_%3")
        .arg(AppPref::instance()->userId(), kbaseId)
        .arg(m_filter);
}

// The view owns its model. The old model and its selection model are deleted only after setModel()
// has moved the view off them. m_model is changed first, so that code run during the switch, such
// as currentChanged(), asks the new model.
void VeBookListView::setBookModel(VeAbstractBookModel *model)
{
    if (model == m_model)
        return;
    VeAbstractBookModel *old = m_model;
    QItemSelectionModel *oldSelection = selectionModel();
    m_model = model;
    setModel(model);
    delete oldSelection;
    delete old;
}

void VeBookListView::start(int filter)
{
    m_filter = filter;
    if (!m_parentBookId.isEmpty()) {
        // A flat model already in place is kept and only pointed at the book; the same id again
        // leaves its loaded pages untouched.
        if (auto *flat = qobject_cast<VeBookModel *>(m_model))
            flat->setParentBookId(m_parentBookId);
        else
            setBookModel(new VeBookModel(m_parentBookId));
        const VeBook parent = VeBooks::instance()->bookById(m_parentBookId);
        m_title = parent.full_name.isEmpty() ? parent.name : parent.full_name;
    } else {
        if (auto *tree = qobject_cast<VeBookTreeModel *>(m_model))
            tree->setFilter(filter);
        else
            setBookModel(new VeBookTreeModel(filter));
        switch (filter) {
        case 0:
            m_title = tr("All Books");
            break;
        case 1:
            m_title = tr("Favarite Books");
            break;
        case 2:
            m_title = tr("Used Books");
            break;
        // Any other filter keeps the title set before.
        default:
            break;
        }
    }
    refreshItems();
}

void VeBookListView::start(const std::vector<VeBook> &books, const QString &title)
{
    m_title = title;
    auto *model = new VeBookModel(QString());
    // Filled before the view gets the model, because setBooks() announces no change to an attached
    // view.
    model->setBooks(books);
    setBookModel(model);
    refreshItems();
}

void VeBookListView::refreshFavorite()
{
    if (m_filter == 1)
        start(1);
}

// Needs the model in place, as the header has its two sections only from the model's columns. The
// 30 pixels match the width that the model's size hint gives for column 1.
void VeBookListView::refreshItems()
{
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, 30);
    if (isVisible())
        setFocus();
    else
        QTimer::singleShot(10, this, [this] { setFocus(); });
    auto *tree = qobject_cast<VeBookTreeModel *>(m_model);
    if (!tree)
        return;
    AppPref *pref = AppPref::instance();
    for (int row = 0; row < tree->rowCount(); ++row) {
        const QModelIndex index = tree->index(row, 0);
        // The loop treats the kbase rows as standing before any top-level book and stops at the
        // first book.
        if (tree->isBook(index))
            break;
        // A kbase row without a stored state counts as expanded. onExpandNode() toggles, so it is
        // called only when the wanted and the present state differ.
        const bool expand = pref->value(expandedKey(tree->kbase(index)._id), true).toBool();
        if (expand != isExpanded(index))
            onExpandNode(index);
    }
}

// Without a current book row hasSubBooks is left untouched, so callers set it to false beforehand.
QString VeBookListView::selectedBook(bool &hasSubBooks) const
{
    const QModelIndex current = currentIndex();
    if (!m_model || !m_model->isBook(current))
        return QString();
    hasSubBooks =
        VeAbstractBookModel::hasSubBook(current.data(VeAbstractBookModel::TypeRole).toInt());
    return current.data(VeAbstractBookModel::BookIdRole).toString();
}

void VeBookListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    scrollTo(current, QAbstractItemView::EnsureVisible);
    if (m_model && m_model->isBook(current)) {
        emit selectedBookChanged(
            current.data(VeAbstractBookModel::BookIdRole).toString(),
            VeAbstractBookModel::hasSubBook(current.data(VeAbstractBookModel::TypeRole).toInt()));
    } else {
        // A kbase row or no row at all is reported as an empty id, which makes the sheet disable
        // its book actions.
        emit selectedBookChanged(QString(), false);
    }
}

void VeBookListView::onOpenBook()
{
    const QModelIndex current = currentIndex();
    if (!m_model || !m_model->isBook(current))
        return;
    const QString id = current.data(VeAbstractBookModel::BookIdRole).toString();
    if (VeAbstractBookModel::hasSubBook(current.data(VeAbstractBookModel::TypeRole).toInt()))
        emit showChildBooks(id);
    else
        emit enterBook(id);
}

void VeBookListView::onExpandNode(const QModelIndex &index)
{
    if (!m_model || !index.isValid())
        return;
    if (m_model->isBook(index)) {
        // onOpenBook() works on the current index, so the pressed row has to become current first.
        setCurrentIndex(index);
        onOpenBook();
        return;
    }
    // The tree keeps the expanded state on column 0, while the press may have come from column 1.
    const QModelIndex row = index.sibling(index.row(), 0);
    if (isExpanded(row))
        collapse(row);
    else
        expand(row);
}

void VeBookListView::onNodeExpanded(const QModelIndex &index)
{
    auto *tree = qobject_cast<VeBookTreeModel *>(m_model);
    // A book row has no children to show; only kbase rows keep a state.
    if (!tree || tree->isBook(index))
        return;
    // Connected to both expanded and collapsed, so the new state is read from the view. The write
    // also happens when refreshItems() restores a row, and then stores the state just read.
    AppPref::instance()->setValue(expandedKey(tree->kbase(index)._id), isExpanded(index), false);
    tree->emitDataChanged(index);
}
