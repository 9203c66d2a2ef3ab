/*
 * Answers the roles of a book row from a VeBook for the models built on it and keeps the current
 * book's mark up to date. The mark itself is not stored: data() compares each book with the
 * current id in AppPref. A change of that id therefore only needs the old and the new cell to be
 * repainted. m_currentBookId remembers which listed book had the mark, so that
 * onCurrentBookChanged() can find the old cell.
 */
#include "veabstractbookmodel.h"

#include "apppref.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"

#include <QHash>
#include <QImage>
#include <QSize>

const int BOOK_ITEM_HEIGHT[5] = {56, 48, 40, 34, 34};

int bookItemHeight(int fontSizeLevel)
{
    // Level 1 gives 56 and level 5 gives 34. The 0 that currentFontSizeLevel() returns without a
    // skin falls outside the range and gives 40.
    if (fontSizeLevel < 1 || fontSizeLevel > 5)
        return BOOK_ITEM_HEIGHT[2];
    return BOOK_ITEM_HEIGHT[fontSizeLevel - 1];
}

namespace {

QString typePicture(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("booktype_normal.png");
    case 1:
        return QStringLiteral("booktype_has_chapter.png");
    case 2:
        return QStringLiteral("booktype_collection.png");
    case 3:
        return QStringLiteral("booktype_chapter.png");
    default:
        return QStringLiteral("booktype_other.png");
    }
}

// Every row of a type shows one picture: read each file once.
QImage typeImage(int type)
{
    static QHash<QString, QImage> cache;
    const QString path = UxSkinItemModel::instance()->priorSkinPath(typePicture(type));
    if (path.isEmpty())
        return QImage();
    // The key is the resolved path, so a skin that supplies another file gets an entry of its own.
    // A file that cannot be read is kept as a null image and not tried again.
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QImage(path));
    return it.value();
}

int currentFontSizeLevel()
{
    UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    return skin ? skin->fontSizeLevel() : 0;
}

} // namespace

VeAbstractBookModel::VeAbstractBookModel() : QAbstractItemModel(nullptr)
{
    // The preferences may signal from the sync thread: the automatic
    // connection then queues the repaint on this model's thread.
    connect(AppPref::instance(), &AppPref::currentBookChanged, this,
            &VeAbstractBookModel::onCurrentBookChanged);
}

QModelIndex VeAbstractBookModel::indexFromBookId(const QString &) const
{
    return QModelIndex();
}

int VeAbstractBookModel::columnCount(const QModelIndex &) const
{
    return 2;
}

bool VeAbstractBookModel::hasChildren(const QModelIndex &) const
{
    return true;
}

bool VeAbstractBookModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

// The parent is not looked at, so a book row gets the same answer as the root;
// VeBookModel::fetchMore() turns a valid parent away itself.
bool VeAbstractBookModel::canFetchMore(const QModelIndex &) const
{
    return m_hasMore;
}

bool VeAbstractBookModel::hasSubBook(int type)
{
    return type == 1 || type == 2;
}

void VeAbstractBookModel::emitDataChanged(const QModelIndex &index)
{
    emit dataChanged(index, index);
}

QVariant VeAbstractBookModel::data(const VeBook &book, int role, int column) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? QVariant(book.name) : QVariant();
    case Qt::DecorationRole:
        return column == 0 ? QVariant(typeImage(book.type)) : QVariant();
    case Qt::SizeHintRole:
        if (column == 0)
            return QSize(0, bookItemHeight(currentFontSizeLevel()));
        return column == 1 ? QVariant(QSize(30, 0)) : QVariant();
    case DescriptionRole: {
        if (column != 0)
            return QVariant();
        QString text = tr("Author:") + QLatin1Char(' ') + book.nick + QStringLiteral(", ") +
                       tr("Item count:") + QStringLiteral(" %1").arg(book.item_count);
        // The second count appears only where it differs: an item_count of 120 with an itemCount()
        // of 118 reads "120 (118)".
        if (!hasSubBook(book.type)) {
            const int items = book.itemCount();
            if (items != book.item_count)
                text += QStringLiteral(" (%1)").arg(items);
        }
        return text;
    }
    // Type and id are answered for either column, so a current index in column 1 still identifies
    // its book.
    case TypeRole:
        return book.type;
    case IconKeyRole:
        if (column != 1)
            return QVariant();
        if (hasSubBook(book.type))
            return QStringLiteral("booklist_arrow");
        if (book._id == AppPref::instance()->currentBookId())
            return QStringLiteral("checkbox_current_book");
        return QVariant();
    case BookIdRole:
        return book._id;
    default:
        return QVariant();
    }
}

QModelIndex VeAbstractBookModel::markCell(const QString &bookId) const
{
    const QModelIndex index = indexFromBookId(bookId);
    if (!index.isValid() || index.column() == 1)
        return index;
    return index.sibling(index.row(), 1);
}

void VeAbstractBookModel::onCurrentBookChanged()
{
    // Runs before m_currentBookId is overwritten below; afterwards the cell that loses the mark
    // could no longer be found.
    if (!m_currentBookId.isEmpty()) {
        const QModelIndex old = markCell(m_currentBookId);
        if (old.isValid())
            emit dataChanged(old, old);
    }
    m_currentBookId = AppPref::instance()->currentBookId();
    const QModelIndex now = markCell(m_currentBookId);
    if (now.isValid())
        emit dataChanged(now, now);
    else
        m_currentBookId.clear();
}
