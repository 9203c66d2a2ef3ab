/*
 * Paints a rank picture over the normally drawn row and builds the menus from which a rank is
 * chosen. The table kRanks drives both: a skin change reloads the pictures from it into a shared
 * map, and the menus take their entries and order from it. Painting reads the row's rank under
 * Qt::UserRole + 1 and looks it up in that map. Pictures, icon size, alignment and menus are
 * file-level state, so a change affects all views that use the delegate. rankMenu returns null
 * until initRankMenu has run for that kbase.
 */
#include "dictdelegate.h"

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "vekbases.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>

namespace {

struct RankEntry
{
    int rank;
    // Also the stem of the entry's icon file, to which updateMenuItemByRank adds its ending.
    const char *objectName;
    const char *picture; // relative to the skin folder; null: an empty picture
};

// The rank menu's entries in menu order.
const RankEntry kRanks[] = {
    {5, "rank_known", "rank_known.png"},          {4, "rank_finished", "rank_finished.png"},
    {3, "rank_almost", "rank_almost.png"},        {2, "", nullptr},
    {1, "rank_learning", "rank_learning.png"},    {-1, "rank_ignore", "rank_ignore.png"},
};

int g_alignment = Qt::AlignRight;
QMap<int, QPixmap> g_pixmaps;
QSize g_iconSize(-1, -1);
// One rank menu per kbase, kept until the application object goes.
QMap<QString, QMenu *> g_menus;

// The menus have no parent to delete them. Emptying the map leaves no dangling pointers behind and
// lets the next initRankMenu register this routine again.
void deleteMenus()
{
    qDeleteAll(g_menus);
    g_menus.clear();
}

// With right alignment a row from x = 0 to 199 with its top at 0 gets the icon at (179, 3); with
// another alignment the icon is centred in the row.
QRect iconRect(const QRect &option)
{
    if (g_alignment == Qt::AlignRight)
        return QRect(QPoint(option.right() - 20, option.top() + 3), g_iconSize);
    QRect rect(QPoint(0, 0), g_iconSize);
    rect.moveCenter(option.center());
    return rect;
}

} // namespace

DictDelegate *DictDelegate::instance()
{
    static DictDelegate delegate;
    return &delegate;
}

DictDelegate::DictDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The delegate is created on first use, perhaps after the skin was set, and the signal alone
    // would miss that skin.
    UxSkinItemModel *model = UxSkinItemModel::instance();
    if (model->currentSkin())
        onSkinChanged(model->currentSkin());
    connect(model, &UxSkinItemModel::skinChanged, this, &DictDelegate::onSkinChanged);
}

// Returns the old value so that a caller can put it back. No repaint is requested here.
int DictDelegate::setAligentment(int alignment)
{
    const int previous = g_alignment;
    g_alignment = alignment;
    return previous;
}

QSize DictDelegate::iconSize()
{
    return g_iconSize;
}

void DictDelegate::onSkinChanged(UxSkin *skin)
{
    if (!skin)
        return;
    QMap<int, QPixmap> pixmaps;
    for (const RankEntry &entry : kRanks)
        pixmaps.insert(entry.rank, entry.picture
                                       ? QPixmap(skin->priorPath(QLatin1String(entry.picture)))
                                       : QPixmap());
    initMap(pixmaps);
}

void DictDelegate::initMap(const QMap<int, QPixmap> &pixmaps)
{
    g_pixmaps = pixmaps;
    if (!g_pixmaps.contains(1))
        g_pixmaps.insert(1, QPixmap());
    // Rank 1's picture sets the size for the outline and for centring, whatever size the other
    // pictures have.
    g_iconSize = g_pixmaps.value(1).size();
    // A missing picture has no size: the outline of an unranked row keeps 14 x 14.
    if (g_iconSize.width() <= 0 || g_iconSize.height() <= 0)
        g_iconSize = QSize(14, 14);
}

void DictDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Keeps the style from drawing a focus frame around the current cell; opt is a copy, so the
    // caller's option is unchanged.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    if (!index.isValid() || !index.model())
        return;
    // A row without this data yields 0 and counts as unranked.
    const int rank = index.data(Qt::UserRole + 1).toInt();
    if (rank != 0) {
        const QPixmap pixmap = g_pixmaps.value(rank);
        // A rank without a picture, such as 2, gets neither picture nor outline.
        if (pixmap.isNull())
            return;
        painter->save();
        if (g_alignment == Qt::AlignRight)
            painter->drawPixmap(option.rect.right() - 20, option.rect.top() + 3, pixmap);
        else
            painter->drawPixmap(iconRect(option.rect).topLeft(), pixmap);
        painter->restore();
        return;
    }
    // In column 0 selection alone shows no outline; the mouse must be over the row.
    if ((option.state & QStyle::State_MouseOver) ||
        (index.column() != 0 && (option.state & QStyle::State_Selected))) {
        painter->save();
        painter->setPen(QColor(QStringLiteral("#999999")));
        painter->drawRect(iconRect(option.rect));
        painter->restore();
    }
}

QSize DictDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void DictDelegate::initRankMenu(const QString &kbid)
{
    if (g_menus.contains(kbid))
        return;
    auto *menu = new QMenu;
    menu->setObjectName(QStringLiteral("studyLevelMenu"));
    const QMap<int, QString> names = VeKbases::instance()->rankNames(kbid);
    for (const RankEntry &entry : kRanks) {
        if (!names.contains(entry.rank))
            continue;
        QAction *action = menu->addAction(names.value(entry.rank));
        action->setData(entry.rank);
        action->setObjectName(QLatin1String(entry.objectName));
    }
    // Must be tested before the insert below: an empty map means that the clean-up routine is not
    // yet registered for this set of menus.
    if (g_menus.isEmpty())
        qAddPostRoutine(deleteMenus);
    g_menus.insert(kbid, menu);
}

QMenu *DictDelegate::rankMenu(const QString &kbid)
{
    return g_menus.value(kbid, nullptr);
}

// A menu serves many rows, so its icons must be set again before each popup. For rank 5 the entry
// "rank_known" gets "rank_known_c.png", while "rank_almost" gets "rank_almost.png".
void DictDelegate::updateMenuItemByRank(QMenu *menu, int rank)
{
    if (!menu)
        return;
    UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    for (QAction *action : menu->actions()) {
        const QString file = (action->data().toInt() == rank ? QStringLiteral("%1_c.png")
                                                              : QStringLiteral("%1.png"))
                                 .arg(action->objectName());
        action->setIcon(skin ? QIcon(skin->priorPath(file)) : QIcon());
    }
}
