/*
 * Arranges items in wrapping rows and answers size questions from the same calculation.
 * heightForWidth() and setGeometry() both go through doLayout(), so the height reported for a
 * width follows the wrapping used later, and only setGeometry() moves items. Spacing is resolved
 * on each pass: first the constructor's value, then the parent's, then the item's own style.
 */
#include "flowlayout.h"

#include <QVector>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    itemList.append(item);
}

int FlowLayout::count() const
{
    return itemList.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // return null and not assert.
    return index >= 0 && index < itemList.size() ? itemList.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < itemList.size() ? itemList.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // Takes the greatest width and the greatest height separately, so the box holds any single
    // item; the height of several rows comes from heightForWidth().
    QSize size(0, 0);
    for (const QLayoutItem *item : itemList)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int x0 = area.x();
    int x = x0;
    int y = area.y();
    int lineHeight = 0;
    int totalWidth = 0;
    QVector<QPoint> positions;
    positions.reserve(itemList.size());

    for (QLayoutItem *item : itemList) {
        const QWidget *widget = item->widget();
        int spaceX = horizontalSpacing();
        // -1 means that neither the constructor nor the parent gave a spacing, so the item's style
        // is asked for the gap between two push buttons.
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton,
                                                    QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton,
                                                    QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // The lineHeight test lets an item wider than the area stay in the row it would start,
        // instead of leaving an empty row above it.
        if (x + hint.width() > area.right() && lineHeight > 0) {
            x = x0;
            y += lineHeight + spaceY;
            lineHeight = 0;
        }
        positions.append(QPoint(x, y));
        lineHeight = qMax(lineHeight, hint.height());
        totalWidth += hint.width() + spaceX;
        x += hint.width() + spaceX;
    }

    const int usableWidth = area.right() - x0;
    // Without items there is nothing to spread the width over.
    const bool spread = !itemList.isEmpty() && usableWidth > totalWidth;
    // totalWidth includes a gap after the last item. Three items 50 wide with spacing 10 make 180;
    // with 300 usable, the step is 120 / 3 = 40 and they start at 0, 100 and 200.
    const int step = spread ? (usableWidth - totalWidth) / itemList.size() : 0;
    if (!testOnly) {
        for (int k = 0; k < itemList.size(); ++k) {
            QLayoutItem *item = itemList.at(k);
            item->setGeometry(
                QRect(positions.at(k) + QPoint(k * step, 0), item->sizeHint()));
        }
    }
    return lineHeight + y - rect.y() + m.bottom();
}
