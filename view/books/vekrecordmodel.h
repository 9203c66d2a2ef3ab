#pragma once

#include "vekrecord.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

// Row height of the krecord list, in pixels, for a skin font size level: 100,
// 90, 80, 76, 70 for the levels 1 to 5, and 80 for any other level.
int KRECORD_ITEM_HEIGHT(int fontSizeLevel);
// The row height for the current skin's font size level.
int krecordItemHeight();

// The titles of the list's header sections.
extern const char *const KrecordViewTitles[4];

// The krecords of one book with the user's memory rows, three columns (order
// number, card text, rank picture), loaded in pages of 1000 in (ord, id)
// order. Later pages are appended, so the current row, the selection and the
// scroll position stay where they are; a change of the book's krecords
// reloads the first page.
//
// Roles beyond Qt's, from Qt::UserRole + 1 on as in every view of the
// program: the rank, the memory level, the phonetic line ("[...]") and the
// answer line.
class VeKrecordModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum { PageSize = 1000 };
    enum Role {
        RankRole = Qt::UserRole + 1,
        LevelRole = Qt::UserRole + 2,
        PhoneticRole = Qt::UserRole + 3,
        AnswerRole = Qt::UserRole + 4
    };

    explicit VeKrecordModel(QObject *parent = nullptr);

    void setBook(const QString &bookId);
    QString bookId() const { return m_bookId; }
    int krecordCount() const { return m_total; }
    // The row's krecord, or nullptr past the loaded rows.
    const VeKrecord *krecord(int row) const;
    void emitDataChanged(const QModelIndex &index);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private slots:
    void onKrecordChanged(const QString &bookId);

private:
    // Empties the rows, counts the book again and loads its first page, in
    // one reset.
    void reload();
    // The page after the last loaded row.
    int loadPage(std::vector<VeKrecord> &page) const;

    QString m_bookId;
    int m_total = 0;
    int m_loaded = 0;
    bool m_hasMore = false;
    std::vector<VeKrecord> m_krecords;
};
