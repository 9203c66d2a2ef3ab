#pragma once

#include <QAbstractItemModel>
#include <QImage>
#include <QMap>
#include <QString>

class BookAppItem;

// The book-app catalogue as a tree: the edition's root app as the invisible
// root, folders inside, apps as leaves. Folder levels are read when a view
// enters them. One model serves every catalogue view; it rebuilds when the
// user changes or the catalogue sync asks, and refreshes the apps' books when
// a book-list sync ends.
//
// Roles: 0 and 3 name, 1 app picture, 33/34 normal/selected background,
// 35 folder, 36 flag, 37 background rectangle, 38 caption rectangle (both as
// last painted), 39 related books (QVector<QString>), 40 session count,
// 41 shortcut, 42 learned and 44 finished percentage (never below 0),
// 43/45 their bar pictures.
class BookAppModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static BookAppModel *instance();
    ~BookAppModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Keeps the painted rectangles (roles 37, 38) for hit tests; it changes
    // nothing a view shows, so it reports false and signals nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    BookAppItem *itemFromIndex(const QModelIndex &index) const;
    void loadChildren(const QModelIndex &index);
    // Builds the tree afresh from the tables, as one model reset.
    void appsChanged();
    // Study ends here; the catalogue keeps no study figures of its own.
    void resetMemInfo(const QModelIndex &index);

    // Loaded pictures by file path, for every item; emptied at each rebuild.
    static QMap<QString, QImage> m_icons;

public slots:
    void onLoginSucceed();
    void onGetRelatedBooks();

private:
    BookAppModel();
    static BookAppItem *buildRoot();
    static QVariant picture(const QString &path);
    static QVariant skinPicture(const char *name);

    BookAppItem *m_root = nullptr;
};
