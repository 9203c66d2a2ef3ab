/*
 * Forms the tree of folders and apps, filled level by level from the app store's records. A folder
 * reads its children when loadChildren() is first called, and an app carries the ids of its
 * related books. From those ids bookForStudy() picks the book to open.
 */
#include "bookappitem.h"

#include "apppref.h"
#include "uxskinitemmodel.h"
#include "vebookapps.h"
#include "vebooks.h"
#include "vemem.h"
#include "vesqlutil.h"

BookAppItem::BookAppItem(const QString &name, const QString &id, AppType type, BookAppItem *parent)
    : name(name), id(id), type(type), parent(parent)
{
    if (parent)
        parent->insert(-1, this);
}

BookAppItem::~BookAppItem()
{
    // The parent owns its children. Nothing here takes an item out of its parent's list, so a
    // child deleted on its own must be removed from that list first.
    qDeleteAll(children);
}

bool BookAppItem::insert(int position, BookAppItem *child)
{
    // -1 appends. Otherwise 0 up to and including the size is valid; a false result means the
    // child was not taken and still belongs to the caller.
    if (position == -1) {
        children.append(child);
        return true;
    }
    if (position < 0 || position > children.size())
        return false;
    children.insert(position, child);
    return true;
}

bool BookAppItem::needsChildren() const
{
    return type != App && !childrenLoaded;
}

void BookAppItem::loadChildren()
{
    if (needsChildren())
        addChildren(VeBookapps::instance()->getApps(id));
}

void BookAppItem::addChildren(const QVector<QMap<QString, QVariant>> &records)
{
    VeBookapps *apps = VeBookapps::instance();
    for (const QMap<QString, QVariant> &record : records) {
        const int kind = record.value(QStringLiteral("type")).toInt();
        const QString childId = record.value(QStringLiteral("id")).toString();
        // The constructor appends the new item to this one, so no insert() is needed. Type 0 is an
        // app, other values make a folder.
        auto *child = new BookAppItem(record.value(QStringLiteral("name")).toString(), childId,
                                      kind != 0 ? Folder : App, this);
        child->shortcut = record.value(QStringLiteral("shortcut")).toInt() != 0;
        if (kind == 0) {
            child->related = apps->getRelatedBooks(childId);
            child->sessionCount = record.value(QStringLiteral("session_count")).toInt();
        }
    }
    // Set even when there were no records, so an empty folder is not queried again.
    childrenLoaded = true;
}

void BookAppItem::reGettRelatedBooks()
{
    if (type == App) {
        related = VeBookapps::instance()->getRelatedBooks(id);
        return;
    }
    // Reaches only children already loaded; a folder not yet opened reads its related books when
    // it loads.
    for (BookAppItem *child : qAsConst(children))
        child->reGettRelatedBooks();
}

QString BookAppItem::bookForStudy(QString &missing) const
{
    missing.clear();
    const QString user = AppPref::instance()->userId();
    VeBooks *books = VeBooks::instance();
    for (const QString &bookId : related) {
        const VeBook book = books->bookById(bookId);
        // Only the first such book is reported, and the search goes on. With A on the server and B
        // ready for study, the result is B while missing still names A.
        if (book.on_server != 0) {
            if (missing.isEmpty())
                missing = bookId;
            continue;
        }
        if (book._id != bookId)
            continue;
        const RANK_COUNT_MAP ranks = VeMem::instance()->bookRankCount(user, bookId, book.kbid);
        // A book qualifies only if its rank 0 has a count above zero; the first one in the order
        // of the related list wins.
        if (ranks.value(0).count > 0)
            return bookId;
    }
    return QString();
}

QString BookAppItem::appIcon() const
{
    // The id names a file: only the server's id form may do that.
    if (VeSqlUtil::isObjectId(id)) {
        const QString path = AppPref::filePath(
            AppPref::instance()->appImgDirForRead(),
            QStringLiteral("/artwork_book_%1.png").arg(id));
        if (!path.isEmpty())
            return path;
    }
    return UxSkinItemModel::instance()->priorSkinPath(QStringLiteral("app_default_icon.png"));
}

int BookAppItem::row() const
{
    // An item without a parent reports row 0. The const_cast is needed only because the list holds
    // non-const pointers; nothing is changed.
    return parent ? int(parent->children.indexOf(const_cast<BookAppItem *>(this))) : 0;
}
