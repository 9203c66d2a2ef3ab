#pragma once

#include "veabstractbookmodel.h"
#include "vekbase.h"

#include <vector>

// The books of one list type (0 all, 1 favourites, 2 used books) under their
// kbases: kbase rows on top, in the order their first book comes, each with
// its books in list order.
//
// Index ids: a kbase row r carries ~r (negative read as qintptr); a book row
// carries its kbase row in the high 32 bits and its place in the book list in
// the low 32 bits.
class VeBookTreeModel : public VeAbstractBookModel
{
    Q_OBJECT
public:
    explicit VeBookTreeModel(int filter);

    int filter() const { return m_filter; }
    void setFilter(int filter);
    void loadData();
    // The kbase of a kbase row; an empty record for any other index.
    const VeKbase &kbase(const QModelIndex &index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool isBook(const QModelIndex &index) const override;
    QModelIndex indexFromBookId(const QString &bookId) const override;

private:
    static quintptr bookId(int kbaseRow, int position);
    static bool isBookId(quintptr id);

    int m_filter = 0;
    std::vector<VeBook> m_books;
    std::vector<VeKbase> m_kbases;
    std::vector<std::vector<int>> m_positions; // per kbase row: places in m_books
};
