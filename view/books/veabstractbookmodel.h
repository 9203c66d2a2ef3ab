#pragma once

#include "vebook.h"

#include <QAbstractItemModel>
#include <QString>

// Heights in pixels of a book row by the skin's font size level 1 to 5; any
// other level takes the middle one.
extern const int BOOK_ITEM_HEIGHT[5];
int bookItemHeight(int fontSizeLevel);

// The base of the book list models: every per-book role answered from one
// VeBook, and the current book's mark in column 1 repainted when the current
// book changes. Column 0 carries the texts, column 1 the state icon key.
class VeAbstractBookModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Extra roles from Qt::UserRole + 1.
    enum Role {
        DescriptionRole = Qt::UserRole + 1, // 33: "Author: ..., Item count: ..."
        TypeRole = Qt::UserRole + 3,        // 35: the book's type
        IconKeyRole = Qt::UserRole + 5,     // 37: skin picture of column 1
        BookIdRole = Qt::UserRole + 6,      // 38: the book's object id
    };

    VeAbstractBookModel();

    // The column-0 index of a book's row; invalid when it is not listed.
    virtual QModelIndex indexFromBookId(const QString &bookId) const;
    virtual bool isBook(const QModelIndex &index) const = 0;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;

    // Types 1 (with chapters) and 2 (collection) open as lists of books.
    static bool hasSubBook(int type);
    // Repaints one cell.
    void emitDataChanged(const QModelIndex &index);

protected:
    QVariant data(const VeBook &book, int role, int column) const;

    bool m_hasMore = false;

protected slots:
    void onCurrentBookChanged();

private:
    QModelIndex markCell(const QString &bookId) const;

    QString m_currentBookId;
};
