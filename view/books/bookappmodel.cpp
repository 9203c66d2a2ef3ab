/*
 * Serves the catalogue to item views as a tree of BookAppItem nodes, each model index carrying a
 * pointer to its node. A folder's level stays unread until loadChildren() is called for it, and
 * its records then arrive as inserted rows. A user change or the catalogue hook replaces the whole
 * tree within a model reset, while a finished book sync refreshes the related books in place.
 * Pictures are read from disk on first use and kept in a static cache that each rebuild empties.
 */
#include "bookappmodel.h"

#include "apppref.h"
#include "bookappitem.h"
#include "uxskinitemmodel.h"
#include "vebookapps.h"
#include "vedatasynccontroller.h"
#include "vevelmora.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRect>
#include <QVector>

QMap<QString, QImage> BookAppModel::m_icons;

namespace {

BookAppModel *s_model = nullptr;

// Runs as a post routine while the application object is being destroyed, so the model and its
// images do not outlive it until static destruction.
void destroyModel()
{
    delete s_model;
    s_model = nullptr;
}

} // namespace

BookAppModel *BookAppModel::instance()
{
    if (!s_model) {
        s_model = new BookAppModel;
        qAddPostRoutine(destroyModel);
    }
    return s_model;
}

BookAppModel::BookAppModel() : QAbstractItemModel(nullptr)
{
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    m_root = buildRoot();
    connect(AppPref::instance(), &AppPref::currentUserChanged, this, &BookAppModel::onLoginSucceed);
    connect(VeDataSyncController::instance(), &VeDataSyncController::syncBookFinished, this,
            &BookAppModel::onGetRelatedBooks);
    // The catalogue sync stores new apps on the sync thread; the hook runs on
    // the GUI thread, where this model lives.
    QPointer<BookAppModel> self(this);
    VeBookapps::instance()->setAppsChangedHook([self] {
        if (self)
            self->appsChanged();
    });
}

BookAppModel::~BookAppModel()
{
    // The hook is taken out before the tree is deleted, so no rebuild can be requested on a model
    // that is half gone.
    VeBookapps::instance()->setAppsChangedHook({});
    delete m_root;
    m_icons.clear();
}

BookAppItem *BookAppModel::buildRoot()
{
    auto *root = new BookAppItem(QString(), VeVelmora::instance()->rootAppId(),
                                 BookAppItem::Root, nullptr);
    // The top level is read at once, because loadChildren() on the model ignores the invalid index
    // that stands for the root.
    root->loadChildren();
    return root;
}

BookAppItem *BookAppModel::itemFromIndex(const QModelIndex &index) const
{
    // An index of another model carries a foreign internal pointer, so it must be refused before
    // the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<BookAppItem *>(index.internalPointer());
}

QModelIndex BookAppModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    BookAppItem *parentItem = parent.isValid() ? itemFromIndex(parent) : m_root;
    if (!parentItem || row >= parentItem->children.size())
        return QModelIndex();
    return createIndex(row, 0, parentItem->children.at(row));
}

QModelIndex BookAppModel::parent(const QModelIndex &index) const
{
    BookAppItem *item = itemFromIndex(index);
    // The root itself has no index, so its direct children report an invalid parent, just like an
    // index that has no node.
    if (!item || !item->parent || item->parent == m_root)
        return QModelIndex();
    return createIndex(item->parent->row(), 0, item->parent);
}

int BookAppModel::rowCount(const QModelIndex &parent) const
{
    // By the item model convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const BookAppItem *item = parent.isValid() ? itemFromIndex(parent) : m_root;
    return item ? int(item->children.size()) : 0;
}

int BookAppModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant BookAppModel::picture(const QString &path)
{
    if (path.isEmpty())
        return QVariant();
    auto it = m_icons.find(path);
    // A file that fails to load is cached as a null image too: it yields an empty variant and is
    // not tried again until the cache is emptied.
    if (it == m_icons.end())
        it = m_icons.insert(path, QImage(path));
    return it->isNull() ? QVariant() : QVariant(*it);
}

QVariant BookAppModel::skinPicture(const char *name)
{
    return picture(UxSkinItemModel::instance()->priorSkinPath(QLatin1String(name)));
}

QVariant BookAppModel::data(const QModelIndex &index, int role) const
{
    const BookAppItem *item = itemFromIndex(index);
    if (!item)
        return QVariant();
    const bool folder = item->type == BookAppItem::Folder;
    // The margin below 100 absorbs rounding in the percentage. The initial -1 counts as
    // unfinished.
    const bool finished = item->finishedPercentage >= 99.999;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->name;
    case Qt::DecorationRole:
        return picture(item->appIcon());
    case 33:
        return skinPicture(folder ? (finished ? "app_floder_c.png" : "app_floder.png")
                                  : (finished ? "app_bg_c.png" : "app_bg.png"));
    case 34:
        return skinPicture(folder ? (finished ? "app_floder_c_h.png" : "app_floder_h.png")
                                  : (finished ? "app_bg_c_h.png" : "app_bg_h.png"));
    case 35:
        return folder;
    case 36:
        return item->flag;
    case 37:
        return item->backgroundRect;
    case 38:
        return item->captionRect;
    case 39:
        return QVariant::fromValue(item->related);
    case 40:
        return item->sessionCount;
    case 41:
        return item->shortcut;
    case 42:
        // A figure not known yet is held as -1 and goes out as 0, so the delegate draws no bar for
        // it.
        return qMax(0.0, item->learnedPercentage);
    case 43:
        return skinPicture("book_learned.png");
    case 44:
        return qMax(0.0, item->finishedPercentage);
    case 45:
        return skinPicture("book_finished.png");
    default:
        return QVariant();
    }
}

bool BookAppModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    BookAppItem *item = itemFromIndex(index);
    if (!item)
        return false;
    // Called by the delegate during a paint. A dataChanged signal here would ask for another
    // paint, which would store the rectangles again, and so on.
    if (role == 37)
        item->backgroundRect = value.toRect();
    else if (role == 38)
        item->captionRect = value.toRect();
    return false;
}

void BookAppModel::loadChildren(const QModelIndex &index)
{
    BookAppItem *item = itemFromIndex(index);
    if (!item || !item->needsChildren())
        return;
    // The records are read before the insertion is announced, because beginInsertRows() needs the
    // final range: three records are rows 0 to 2.
    const QVector<QMap<QString, QVariant>> records = VeBookapps::instance()->getApps(item->id);
    if (records.isEmpty()) {
        // An empty folder is still marked as loaded, but without a row signal, since its range
        // would be 0 to -1.
        item->addChildren(records);
        return;
    }
    beginInsertRows(index, 0, int(records.size()) - 1);
    item->addChildren(records);
    endInsertRows();
}

void BookAppModel::appsChanged()
{
    // The new tree is complete before the reset starts, so views never see a half-built one.
    BookAppItem *fresh = buildRoot();
    beginResetModel();
    BookAppItem *old = m_root;
    m_root = fresh;
    // Pictures written by the sync since the last build are read again.
    m_icons.clear();
    endResetModel();
    // The old nodes go last: until the reset has ended, views may hold persistent indexes that
    // point into them.
    delete old;
}

void BookAppModel::resetMemInfo(const QModelIndex &) {}

void BookAppModel::onLoginSucceed()
{
    appsChanged();
}

void BookAppModel::onGetRelatedBooks()
{
    // A book-list sync changes which of the apps' books are present; only
    // catalogue writes drop the related-books cache by themselves.
    VeBookapps::instance()->reloadAllRelatedBooks();
    // No reset happens here, so a view stays in the folder it shows. The nodes are refreshed after
    // the cache is dropped so that they do not pick up lists from before the sync.
    if (m_root)
        m_root->reGettRelatedBooks();
}
