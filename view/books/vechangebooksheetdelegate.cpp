/*
 * Draws the cells of a book list by hand and turns mouse events on them into clicks and hover
 * pictures. paint() lays out column 0 itself and passes the icon of column 1 to drawButton().
 * editorEvent() asks pressZone() whether the mouse is on an icon, then emits itemClicked or moves
 * the hover index. That hover index is the state both sides share: drawButton() reads it to choose
 * the picture, so a change of it has to be followed by a repaint of the old and the new cell.
 */
#include "vechangebooksheetdelegate.h"

#include "uxskinitemmodel.h"
#include "veabstractbookmodel.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextOption>
#include <QTreeView>

int VeChangeBookSheetDelegate::m_kbaseFontSize = 22;
int VeChangeBookSheetDelegate::m_descFontSize = 10;

namespace {

// Sets a pixel size only when it is one: a style sheet text without a number
// leaves the font as it is.
void setPixelSizeIf(QFont &font, int pixels)
{
    if (pixels > 0)
        font.setPixelSize(pixels);
}

} // namespace

VeChangeBookSheetDelegate::VeChangeBookSheetDelegate(QObject *parent) : QItemDelegate(parent) {}

void VeChangeBookSheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(cell, QColor(234, 232, 181));

    if (index.column() == 0) {
        int textX = cell.left() + 6;
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.isValid()) {
            // An image is converted here; other kinds of decoration go through the base class,
            // which also handles icons and colours.
            const QPixmap pixmap = decoration.type() == QVariant::Image
                                       ? QPixmap::fromImage(decoration.value<QImage>())
                                       : QItemDelegate::decoration(option, decoration);
            // Centred vertically: a picture 24 high in a cell 40 high starts 8 pixels below the
            // top.
            if (!pixmap.isNull())
                painter->drawPixmap(cell.left() + 6,
                                    cell.top() + (cell.height() - pixmap.height()) / 2, pixmap);
            // The text moves right even when the pixmap turns out null, so names stay aligned with
            // those of other decorated rows.
            textX = cell.left() + 42;
        }
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString description = index.data(VeAbstractBookModel::DescriptionRole).toString();
        // Leaves before save(), so the painter's state stack stays balanced.
        if (name.isEmpty())
            return;
        painter->save();
        // The missing description selects the large bold look, not the row's level in the tree: a
        // book without a description is drawn this way too.
        if (description.isEmpty()) {
            QFont font = option.font;
            font.setWeight(75);
            setPixelSizeIf(font, m_kbaseFontSize);
            painter->setFont(font);
            painter->drawText(QRect(QPoint(textX, cell.top()), QPoint(cell.right(), cell.bottom())),
                              Qt::AlignLeft | Qt::AlignVCenter, name);
        } else {
            const QFontMetrics metrics(option.font);
            const int w = metrics.horizontalAdvance(name);
            const int h = metrics.height();
            // In the font it was measured in and on one line: a wrapped name
            // would run into the description below it.
            painter->setFont(option.font);
            QTextOption oneLine;
            oneLine.setWrapMode(QTextOption::NoWrap);
            painter->drawText(QRectF(textX, cell.top() + 2, w, cell.height()), name, oneLine);
            QFont font = option.font;
            font.setWeight(50);
            setPixelSizeIf(font, m_descFontSize);
            painter->setFont(font);
            painter->setPen(QColor(118, 118, 118));
            // Starts one text height below the name: with h = 16 the name begins at top + 2 and
            // the description at top + 18. The default text option wraps at words, so a long
            // description may take several lines down to the cell's bottom.
            painter->drawText(
                QRectF(QPointF(textX, cell.top() + h + 2), QPointF(cell.right(), cell.bottom())),
                description, QTextOption());
        }
        painter->restore();
        return;
    }

    if (index.column() == 1) {
        QString icon = index.data(VeAbstractBookModel::IconKeyRole).toString();
        if (icon == QLatin1String("kbase")) {
            // The tree tracks expansion on the index of column 0, so the sibling there is asked,
            // not this cell. Without a QTreeView as parent the key stays "kbase" and is used as
            // the picture name.
            if (auto *tree = qobject_cast<QTreeView *>(parent()))
                icon = tree->isExpanded(index.sibling(index.row(), 0)) ? QStringLiteral("collapse")
                                                                       : QStringLiteral("expand");
        }
        if (!icon.isEmpty())
            drawButton(painter, cell, icon, index);
    }
}

void VeChangeBookSheetDelegate::drawButton(QPainter *painter, const QRect &rect,
                                           const QString &iconName, const QModelIndex &index) const
{
    QStyleOptionButton button;
    button.rect = rect;
    button.state = QStyle::State_Enabled;
    // Only the picture shows: no bevel under it.
    button.features = QStyleOptionButton::Flat;
    button.iconSize = index.column() == 0 ? QSize(22, 22) : QSize(24, 24);
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    QString path;
    // The hover picture is optional: when the skin has no path for it, the plain picture below is
    // used. The validity check keeps an invalid index from matching an empty hover index.
    if (index.isValid() && index == m_hover)
        path = skins->priorSkinPath(iconName + QStringLiteral("_h.png"));
    if (path.isEmpty())
        path = skins->priorSkinPath(iconName + QStringLiteral(".png"));
    button.icon = QIcon(path);
    QWidget *widget = qobject_cast<QWidget *>(parent());
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

void VeChangeBookSheetDelegate::drawFocus(QPainter *, const QStyleOptionViewItem &,
                                          const QRect &) const
{
}

QRect VeChangeBookSheetDelegate::pressZone(const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const QRect cell = option.rect;
    if (index.column() == 1) {
        if (index.data(VeAbstractBookModel::IconKeyRole).toString().isEmpty())
            return QRect();
        // A 24 by 24 square in the middle of the cell. In a cell from x = 100 to 131 the centre is
        // 115 and the zone runs from 104 to 127.
        QRect zone(0, 0, 24, 24);
        zone.moveCenter(QPoint((cell.left() + cell.right()) / 2, (cell.top() + cell.bottom()) / 2));
        return zone;
    }
    if (index.column() == 0 && index.parent().isValid()) {
        const int w = QFontMetrics(option.font).horizontalAdvance(index.data().toString());
        // Only child rows have a zone in column 0, and it is 22 by 22 pixels, the icon size
        // drawButton() uses there. Names of decorated rows start at 42, so it begins 6 pixels
        // after the name: a width of 100 gives left + 148 to left + 169.
        return QRect(QPoint(cell.left() + w + 48, cell.top() + 2),
                     QPoint(cell.left() + w + 69, cell.top() + 23));
    }
    return QRect();
}

bool VeChangeBookSheetDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option,
                                            const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->pos();
    // Outside the zone the hit is invalid. For a press this means no signal; for a move it clears
    // the hover of the icon just left.
    const QModelIndex hit = pressZone(option, index).contains(at) ? index : QModelIndex();
    if (event->type() == QEvent::MouseButtonPress) {
        if (hit.isValid())
            emit itemClicked(hit);
        // Returning false leaves the event to the view, so a press on an icon can still select the
        // row.
        return false;
    }
    auto *books = qobject_cast<VeAbstractBookModel *>(model);
    // Moves within the same zone end here, so they cause no repaints.
    if (!books || QModelIndex(m_hover) == hit)
        return false;
    // The hover index may still belong to a model the view showed before; such an index must not
    // be passed to this one.
    if (m_hover.isValid() && m_hover.model() == books)
        books->emitDataChanged(m_hover);
    m_hover = hit;
    if (hit.isValid())
        books->emitDataChanged(hit);
    return false;
}
