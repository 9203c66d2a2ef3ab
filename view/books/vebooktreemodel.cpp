/*
 * Builds a two-level tree from one flat book list. A load sorts the list positions into one group
 * per kbase, and the index functions then work with those positions and with the id packed into
 * each index. index() packs the id while parent(), data() and isBook() read it back, so both sides
 * must agree on its layout. The positions hold only until the next load, which is why a load runs
 * as a model reset.
 */
#include "vebooktreemodel.h"

#include "vebooks.h"
#include "vekbases.h"

#include <QHash>
#include <QSize>

static_assert(sizeof(quintptr) == 8, "book rows need 64-bit index ids");

VeBookTreeModel::VeBookTreeModel(int filter) : m_filter(filter)
{
    loadData();
}

void VeBookTreeModel::setFilter(int filter)
{
    m_filter = filter;
    loadData();
}

void VeBookTreeModel::loadData()
{
    beginResetModel();
    m_books.clear();
    m_kbases.clear();
    m_positions.clear();
    VeBooks::instance()->bookList(m_books, QString(), m_filter);
    QHash<QString, int> rowOfKbase;
    for (int position = 0; position < int(m_books.size()); ++position) {
        const QString &kbid = m_books[size_t(position)].kbid;
        auto it = rowOfKbase.find(kbid);
        if (it == rowOfKbase.end()) {
            it = rowOfKbase.insert(kbid, int(m_kbases.size()));
            // Both vectors grow together, so one row number fits both. Books with the kbids A, B,
            // A give the kbases A, B and the positions {0, 2} and {1}.
            m_kbases.push_back(VeKbases::instance()->kbaseById(kbid));
            m_positions.emplace_back();
        }
        m_positions[size_t(it.value())].push_back(position);
    }
    endResetModel();
}

const VeKbase &VeBookTreeModel::kbase(const QModelIndex &index) const
{
    // Handed out by reference, so it has to outlive the call. A reference to a real kbase lasts
    // only until the next loadData().
    static const VeKbase none;
    if (!index.isValid() || index.model() != this || isBookId(index.internalId()))
        return none;
    const int row = index.row();
    return row >= 0 && row < int(m_kbases.size()) ? m_kbases[size_t(row)] : none;
}

quintptr VeBookTreeModel::bookId(int kbaseRow, int position)
{
    // Kbase row 1 and position 5 give 0x100000005. Going through quint32 keeps sign bits of the
    // position out of the high half.
    return (quintptr(quint32(kbaseRow)) << 32) | quintptr(quint32(position));
}

bool VeBookTreeModel::isBookId(quintptr id)
{
    // Kbase row 0 carries all bits set and reads as -1. A book id has a non-negative int in its
    // high half, so its top bit is clear.
    return qintptr(id) >= 0;
}

QModelIndex VeBookTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, ~quintptr(row));
    if (isBookId(parent.internalId()))
        return QModelIndex();
    const int kbaseRow = parent.row();
    if (kbaseRow >= int(m_positions.size()) || row >= int(m_positions[size_t(kbaseRow)].size()))
        return QModelIndex();
    return createIndex(row, column, bookId(kbaseRow, m_positions[size_t(kbaseRow)][size_t(row)]));
}

QModelIndex VeBookTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !isBookId(child.internalId()))
        return QModelIndex();
    const int kbaseRow = int(child.internalId() >> 32);
    // Column and id must be those index() gives the kbase row, or the two indexes would not
    // compare equal.
    return createIndex(kbaseRow, 0, ~quintptr(kbaseRow));
}

int VeBookTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_kbases.size());
    // Children hang on column 0 only, the usual Qt convention for trees.
    if (isBookId(parent.internalId()) || parent.column() != 0)
        return 0;
    const int row = parent.row();
    return row < int(m_positions.size()) ? int(m_positions[size_t(row)].size()) : 0;
}

QVariant VeBookTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (isBookId(index.internalId())) {
        const quint32 position = quint32(index.internalId() & 0xffffffffu);
        if (position >= m_books.size())
            return QVariant();
        return VeAbstractBookModel::data(m_books[position], role, index.column());
    }
    if (index.row() >= int(m_kbases.size()))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? QVariant(m_kbases[size_t(index.row())].name) : QVariant();
    case Qt::SizeHintRole:
        return index.column() == 0 ? QVariant(QSize(0, 30)) : QVariant();
    case IconKeyRole:
        return index.column() == 1 ? QVariant(QStringLiteral("kbase")) : QVariant();
    default:
        return QVariant();
    }
}

bool VeBookTreeModel::isBook(const QModelIndex &index) const
{
    return index.isValid() && isBookId(index.internalId());
}

QModelIndex VeBookTreeModel::indexFromBookId(const QString &id) const
{
    // Searches group by group, so the cost grows with the number of books; an unknown id ends in
    // an invalid index.
    for (size_t k = 0; k < m_positions.size(); ++k) {
        const std::vector<int> &positions = m_positions[k];
        for (size_t p = 0; p < positions.size(); ++p) {
            if (m_books[size_t(positions[p])]._id == id)
                return index(int(p), 0, index(int(k), 0));
        }
    }
    return QModelIndex();
}
