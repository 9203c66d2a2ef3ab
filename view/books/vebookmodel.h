#pragma once

#include "veabstractbookmodel.h"
#include "vebooks.h"

#include <deque>
#include <vector>

// A flat list of books: the members of one collection, read in pages of
// 1000 as the view scrolls, or the books a caller hands over. Rows carry
// their book record as internal pointer; appending a page keeps the records
// of the rows already shown in place.
class VeBookModel : public VeAbstractBookModel
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 1000;

    explicit VeBookModel(const QString &parentBookId = QString());

    QString parentBookId() const { return m_parentBookId; }
    void setParentBookId(const QString &id);
    // Replaces the rows without a reset: set them before a view shows them.
    void setBooks(const std::vector<VeBook> &books);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool isBook(const QModelIndex &index) const override;
    QModelIndex indexFromBookId(const QString &bookId) const override;

private slots:
    void onBookChanged(const QString &bookId);

private:
    void loadFirstPage();
    // Reads the next page; returns its books.
    std::vector<VeBook> readPage();

    QString m_parentBookId;
    VeChildBookKey m_next;
    std::deque<VeBook> m_books;
};
