/*
 * Serves the krecords of one book to a view, page by page. Choosing a book, or a change signal for
 * the current one, leads to reload(), which reads the first page inside a model reset; fetchMore()
 * then appends pages as the view asks for them. Both use loadPage(), which continues after the
 * last row held, so m_krecords is at once the data shown and the reading position. data() answers
 * from these rows, and setData() changes a memory level in them.
 */
#include "vekrecordmodel.h"

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "vekbases.h"
#include "vekrecords.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QSize>

// The macro only marks the texts for translation; headerData() translates them when asked. The
// context has to be the class name, because tr() looks them up under it.
const char *const KrecordViewTitles[4] = {QT_TRANSLATE_NOOP("VeKrecordModel", ""),
                                          QT_TRANSLATE_NOOP("VeKrecordModel", "Question"),
                                          QT_TRANSLATE_NOOP("VeKrecordModel", "Answer"),
                                          QT_TRANSLATE_NOOP("VeKrecordModel", "Phonetic")};

int KRECORD_ITEM_HEIGHT(int fontSizeLevel)
{
    static const int heights[] = {100, 90, 80, 76, 70};
    if (fontSizeLevel < 1 || fontSizeLevel > 5)
        return 80;
    return heights[fontSizeLevel - 1];
}

int krecordItemHeight()
{
    const UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    // Without a current skin, level 0 falls outside the table and gives the default height of 80.
    return KRECORD_ITEM_HEIGHT(skin ? skin->fontSizeLevel() : 0);
}

VeKrecordModel::VeKrecordModel(QObject *parent) : QAbstractItemModel(parent)
{
    // The sync thread resets the krecord caches: the automatic connection
    // brings the reload onto this model's thread.
    connect(VeKrecords::instance(), &VeKrecords::krecordChanged, this,
            &VeKrecordModel::onKrecordChanged);
}

void VeKrecordModel::setBook(const QString &bookId)
{
    // A repeated id does not read the book again. The id starts empty, so an empty id on a new
    // model loads nothing either.
    if (bookId == m_bookId)
        return;
    m_bookId = bookId;
    reload();
}

void VeKrecordModel::onKrecordChanged(const QString &bookId)
{
    if (bookId == m_bookId)
        reload();
}

void VeKrecordModel::reload()
{
    beginResetModel();
    // Must come before loadPage(), which takes an empty vector as the sign to read from the start.
    m_krecords.clear();
    m_loaded = 0;
    m_total = VeKrecords::instance()->krecordsCount(m_bookId, false);
    std::vector<VeKrecord> page;
    const int n = loadPage(page);
    m_krecords.swap(page);
    m_loaded = n;
    // A full page means there may be more. A book of 2500 records gives pages of 1000, 1000 and
    // 500, and the last ends the loading; one of exactly 2000 needs a third, empty read to find
    // the end.
    m_hasMore = n == PageSize;
    endResetModel();
}

int VeKrecordModel::loadPage(std::vector<VeKrecord> &page) const
{
    page.reserve(PageSize);
    const bool fromStart = m_krecords.empty();
    // Copies the last row, whose ord and id mark where the next page begins. Continuing from a key
    // and not from a row offset keeps the pages joined when the number of earlier records changes.
    const VeKrecord last = fromStart ? VeKrecord() : m_krecords.back();
    return VeKrecords::instance()->getKrecordsPage(m_bookId, page, fromStart, last.ord, last.id,
                                                  PageSize);
}

void VeKrecordModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_hasMore)
        return;
    std::vector<VeKrecord> page;
    // Read before beginInsertRows(), which needs the exact row range in advance. The count
    // returned must equal the size of the page, or the model would announce rows it does not have.
    const int n = loadPage(page);
    m_hasMore = n == PageSize;
    // An empty page must not be announced: the range would end before it starts. m_hasMore is
    // already false here, so the view stops asking.
    if (n <= 0)
        return;
    const int first = int(m_krecords.size());
    // With 1000 rows held and 500 read, the new rows are 1000 to 1499.
    beginInsertRows(QModelIndex(), first, first + n - 1);
    m_krecords.insert(m_krecords.end(), std::make_move_iterator(page.begin()),
                      std::make_move_iterator(page.end()));
    m_loaded += n;
    endInsertRows();
}

bool VeKrecordModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_hasMore;
}

const VeKrecord *VeKrecordModel::krecord(int row) const
{
    if (row < 0 || row >= int(m_krecords.size()))
        return nullptr;
    // Points into the vector, so it is good only until the next page or reload; callers should not
    // keep it.
    return &m_krecords[size_t(row)];
}

void VeKrecordModel::emitDataChanged(const QModelIndex &index)
{
    emit dataChanged(index, index);
}

int VeKrecordModel::columnCount(const QModelIndex &) const
{
    return 3;
}

int VeKrecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_krecords.size());
}

// Indexes carry their row only: the rows live in a vector that grows with
// every page, so a pointer kept in a persistent index would dangle.
QModelIndex VeKrecordModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex VeKrecordModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

bool VeKrecordModel::hasChildren(const QModelIndex &parent) const
{
    // Only the root has children, and it says so even while no rows are loaded.
    return !parent.isValid();
}

Qt::ItemFlags VeKrecordModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant VeKrecordModel::data(const QModelIndex &index, int role) const
{
    // krecord() checks the row range, so an index past the loaded rows gives an empty value.
    const VeKrecord *k = index.isValid() ? krecord(index.row()) : nullptr;
    if (!k)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return k->ord;
        if (column == 1)
            return k->question;
        break;
    case Qt::ToolTipRole:
        if (column == 0)
            return k->ord;
        break;
    case Qt::FontRole:
        if (column == 1) {
            QFont font = QApplication::font();
            font.setUnderline(true);
            return font;
        }
        break;
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignRight | Qt::AlignVCenter)
                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column == 1)
            return QBrush(Qt::blue);
        break;
    case Qt::SizeHintRole:
        return QSize(0, krecordItemHeight());
    case RankRole:
        // The rank is worked out from the level at each call and not stored, so it follows a level
        // set through setData().
        return VeKbases::instance()->rankFromLevel(k->kbid, k->mem.level);
    case LevelRole:
        return k->mem.level;
    case PhoneticRole:
        // A record without phonetics gives no value, which spares the view an empty pair of
        // brackets.
        if (column == 1 && !k->notes1.isEmpty())
            return QStringLiteral("[%1]").arg(k->notes1);
        break;
    case AnswerRole:
        if (column == 1)
            return k->answer;
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant VeKrecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The upper bound guards the table of four titles.
    if (orientation != Qt::Horizontal || section < 0 || section > 3)
        return QVariant();
    if (role == Qt::DisplayRole)
        return tr(KrecordViewTitles[section]);
    if (role == Qt::SizeHintRole)
        return section == 1 ? QSize(250, 30) : QSize(36, 30);
    return QVariant();
}

bool VeKrecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the memory level can be set; other roles, Qt::EditRole among them, are refused.
    if (role != LevelRole || !index.isValid() || index.row() >= int(m_krecords.size()))
        return false;
    // Changes the row held here and writes nothing to storage, so a reload replaces it with the
    // stored level. A value that is not a number counts as 0.
    m_krecords[size_t(index.row())].mem.level = value.toInt();
    emit dataChanged(index, index);
    return true;
}
