/*
 * Lists books in one flat level, either the members of a parent book, read page by page, or a
 * ready list given to setBooks(). m_next carries the reading position from one readPage() to the
 * next, and m_hasMore tells the view through canFetchMore() whether to ask again. Only loaded rows
 * can be found or shown.
 */
#include "vebookmodel.h"

VeBookModel::VeBookModel(const QString &parentBookId)
{
    if (!parentBookId.isEmpty())
        setParentBookId(parentBookId);
}

void VeBookModel::setParentBookId(const QString &id)
{
    if (id == m_parentBookId)
        return;
    m_parentBookId = id;
    loadFirstPage();
}

void VeBookModel::setBooks(const std::vector<VeBook> &books)
{
    m_books.assign(books.begin(), books.end());
    // A list handed over is complete, so fetchMore() must not try to read members after it.
    m_hasMore = false;
}

void VeBookModel::onBookChanged(const QString &bookId)
{
    // Reloading goes back to the first page; later pages are fetched again on demand.
    if (bookId == m_parentBookId)
        loadFirstPage();
}

std::vector<VeBook> VeBookModel::readPage()
{
    std::vector<VeBook> page;
    // A page is full by the member rows read, the dictionary books left out
    // of it included: only a short page ends the list.
    const int read = VeBooks::instance()->childBookList(page, m_parentBookId, &m_next, kPageSize);
    // If a full page was read and three books were left out, page holds kPageSize - 3 books and
    // more are still expected.
    m_hasMore = read == kPageSize;
    return page;
}

void VeBookModel::loadFirstPage()
{
    beginResetModel();
    m_books.clear();
    // Reset together with the rows; otherwise reading would go on behind the last page and skip
    // the first books.
    m_next = VeChildBookKey();
    const std::vector<VeBook> page = readPage();
    m_books.assign(page.begin(), page.end());
    endResetModel();
}

void VeBookModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_hasMore)
        return;
    const std::vector<VeBook> page = readPage();
    // Every row read may have been left out. An empty insert must not be announced, and m_hasMore
    // may still be true, so a later call goes on from the advanced m_next.
    if (page.empty())
        return;
    // Appended, so the current row, the selection and the scroll position
    // stay where they are.
    const int first = int(m_books.size());
    // The last row is inclusive: 20 rows and a page of 5 announce rows 20 to 24.
    beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
    m_books.insert(m_books.end(), page.begin(), page.end());
    endInsertRows();
}

QModelIndex VeBookModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, const_cast<VeBook *>(&m_books[size_t(row)]));
}

QModelIndex VeBookModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int VeBookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_books.size());
}

QVariant VeBookModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_books.size()))
        return QVariant();
    return VeAbstractBookModel::data(m_books[size_t(index.row())], role, index.column());
}

bool VeBookModel::isBook(const QModelIndex &index) const
{
    return index.isValid();
}

// Searches the loaded rows only; a member on a page not yet fetched gives an invalid index, as an
// unknown id does.
QModelIndex VeBookModel::indexFromBookId(const QString &bookId) const
{
    for (size_t row = 0; row < m_books.size(); ++row) {
        if (m_books[row]._id == bookId)
            return index(int(row), 0);
    }
    return QModelIndex();
}
