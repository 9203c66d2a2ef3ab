#pragma once

#include <QMap>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVector>

// One node of the book-app catalogue: the invisible root (the edition's root
// app), a folder or an app, an ordered set of books studied as one unit. A
// node owns its children; a folder's children are read from the catalogue
// tables once, when a view first enters it.
class BookAppItem
{
public:
    enum AppType { Root = 0, App = 1, Container = 2, Folder = 3 };

    BookAppItem(const QString &name, const QString &id, AppType type, BookAppItem *parent);
    ~BookAppItem();
    BookAppItem(const BookAppItem &) = delete;
    BookAppItem &operator=(const BookAppItem &) = delete;

    // Position -1 appends; any other position inside 0..count inserts there.
    bool insert(int position, BookAppItem *child);
    // Whether loadChildren() would still read the tables.
    bool needsChildren() const;
    void loadChildren();
    // Adds one child per catalogue record ("id", "name", "type",
    // "session_count", "shortcut") and marks the children loaded.
    void addChildren(const QVector<QMap<QString, QVariant>> &records);
    // Refreshes the related books of every app at or below this node.
    void reGettRelatedBooks();
    QVector<QString> relatedBooks() const { return related; }
    void setRelatedBooks(const QVector<QString> &books) { related = books; }
    // The first related book with items not learned yet, or empty. `missing`
    // gets the first related book that still has to come from the server.
    QString bookForStudy(QString &missing) const;
    // The app's own picture when one was downloaded, else the skin's default.
    QString appIcon() const;
    int row() const;

    QVector<BookAppItem *> children;
    QString name;
    QString id;
    AppType type;
    bool flag = true;
    BookAppItem *parent;
    bool childrenLoaded = false;
    QVector<QString> related;
    int sessionCount = 10;
    double learnedPercentage = -1;
    double finishedPercentage = -1;
    bool shortcut = false;
    QRect backgroundRect;
    QRect captionRect;
};
