#pragma once

#include "vebook.h"

#include <QTreeView>
#include <vector>

class VeAbstractBookModel;
class VeChangeBookSheetDelegate;

// A book list: the books of one list type under their kbases, the members
// of a collection (m_parentBookId set before start), or books handed over.
// Opening a book asks for its krecords or, for a book with sub-books, for
// its child list; the kbase rows' expanded states are kept per user, kbase
// and list type.
class VeBookListView : public QTreeView
{
    Q_OBJECT
public:
    explicit VeBookListView(QWidget *parent = nullptr);
    ~VeBookListView() override;

    // 0 all, 1 favourite, 2 used books; with m_parentBookId the members of
    // that collection.
    void start(int filter);
    void start(const std::vector<VeBook> &books, const QString &title);
    // A favourites list reads its books again; other lists stay.
    void refreshFavorite();
    // The current book row's id, with hasSubBooks set; empty otherwise.
    QString selectedBook(bool &hasSubBooks) const;

    int filter() const { return m_filter; }
    VeAbstractBookModel *bookModel() const { return m_model; }
    VeChangeBookSheetDelegate *delegate() const { return m_delegate; }
    // The setting that keeps a kbase row's expanded state in this list type.
    QString expandedKey(const QString &kbaseId) const;

    QString m_parentBookId;
    QString m_title;

signals:
    void enterBook(const QString &bookId);
    void showChildBooks(const QString &bookId);
    void selectedBookChanged(const QString &bookId, bool hasSubBooks);
    void syncBookEnd(const QString &bookId);

public slots:
    void onOpenBook();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private slots:
    void onExpandNode(const QModelIndex &index);
    void onNodeExpanded(const QModelIndex &index);

private:
    void setBookModel(VeAbstractBookModel *model);
    void refreshItems();

    int m_filter = 0;
    VeAbstractBookModel *m_model = nullptr;
    VeChangeBookSheetDelegate *m_delegate = nullptr;
};
