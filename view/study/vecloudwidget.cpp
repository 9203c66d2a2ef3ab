/*
 * Lays out and paints numbered text entries as flowing lines, and turns a press on one into a
 * selection. The layout is a product of painting: paintEvent() walks the entries, picks font, line
 * and width for each, and records one rectangle per entry. Mouse handling and sizeHint() read
 * those rectangles, so they describe the last paint, not later changes to the entries. A paint
 * that ends up needing another height asks for a new layout pass through updateGeometry().
 */
#include "vecloudwidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

QMap<int, QColor> VeCloudWidget::m_rankColors;

namespace {
const QString &ellipsis()
{
    static const QString text = QStringLiteral("...");
    return text;
}
constexpr int kLeft = 5;
constexpr int kLineHeight = 39;
constexpr int kGap = 20;
} // namespace

VeCloudWidget::VeCloudWidget(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("cloudWidget"));
    setFontInfo(QStringLiteral("30 28 27 26 25 24 23 22 20 19 18 17 16 15 14 12"));
    setMouseTracking(true);
}

void VeCloudWidget::addItem(const VE_CLOUD_ITEM &item)
{
    items.push_back(item);
    updateGeometry();
    update();
}

void VeCloudWidget::removeItem(int data)
{
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->data != data)
            continue;
        // Erasing invalidates the iterator, so the walk ends here; a second entry with the same
        // key would stay.
        items.erase(it);
        if (currentData == data)
            currentData = -1;
        updateGeometry();
        update();
        return;
    }
}

void VeCloudWidget::clear()
{
    items.clear();
    currentData = -1;
    updateGeometry();
    update();
}

void VeCloudWidget::setItemText(int index, const QString &text)
{
    if (index >= 0 && std::size_t(index) < items.size())
        items[std::size_t(index)].text = text;
}

int VeCloudWidget::itemData(int index) const
{
    if (index < 0 || std::size_t(index) >= items.size())
        return -1;
    return items[std::size_t(index)].data;
}

void VeCloudWidget::setCurrentItemData(int data)
{
    currentData = data;
    updateGeometry();
    update();
}

void VeCloudWidget::setFontInfo(const QString &text)
{
    m_fontInfo = text;
    fontSizes.clear();
    // A part that is no number becomes 0, and paintEvent() then keeps the widget's own font size
    // for that level.
    for (const QString &part : text.split(QLatin1Char(' ')))
        fontSizes.push_back(part.toInt());
    updateGeometry();
    update();
}

void VeCloudWidget::setRankColors(const QMap<int, QColor> &colors)
{
    m_rankColors = colors;
}

QSize VeCloudWidget::sizeHint() const
{
    // Lines are 39 apart and a rectangle reaches 33 below its top, so one line gives 5 + 33 = 38
    // and two give 77.
    if (itemRects.empty())
        return QSize(0, 0);
    return QSize(0, itemRects.back().bottom());
}

QSize VeCloudWidget::minimumSizeHint() const
{
    return sizeHint();
}

void VeCloudWidget::mousePressEvent(QMouseEvent *event)
{
    for (std::size_t i = 0; i < itemRects.size(); ++i) {
        if (!itemRects[i].contains(event->pos()))
            continue;
        // Rectangles are in entry order but may outlast entries removed since the last paint, so
        // the index is checked first. A press on the current entry emits nothing.
        if (i >= items.size() || items[i].data == currentData)
            return;
        currentData = items[i].data;
        update();
        emit selectionChanged(currentData);
        return;
    }
}

void VeCloudWidget::mouseMoveEvent(QMouseEvent *event)
{
    for (const QRect &r : itemRects) {
        if (r.contains(event->pos())) {
            setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

void VeCloudWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen framePen(QColor(240, 189, 54), 1);
    const QPen textPen(QColor(34, 34, 34));
    QFont numberFont = font();
    numberFont.setPixelSize(12);
    const QFontMetrics numberMetrics(numberFont);
    itemRects.clear();

    const int w = width();
    int x = kLeft;
    int y = kLeft;
    for (const VE_CLOUD_ITEM &item : items) {
        // The gap after the previous entry can push x past the edge. The second test ends the loop
        // at the line start, even in a cloud narrower than the margin.
        while (x >= w && x > kLeft) {
            y += kLineHeight;
            x = kLeft;
        }
        const QString number = QStringLiteral("%1.").arg(item.number);
        const int nw = numberMetrics.horizontalAdvance(number) + 2;
        QFont entryFont = font();
        if (!fontSizes.empty()) {
            // Levels out of range are clamped: with the 16 default sizes, index 20 becomes 15 and
            // gives 12 pixels.
            const int index = qBound(0, int(item.fontIndex), int(fontSizes.size()) - 1);
            if (fontSizes[std::size_t(index)] > 0)
                entryFont.setPixelSize(fontSizes[std::size_t(index)]);
        }
        const QFontMetrics metrics(entryFont);
        QString text = item.text;
        int drawn = 0;
        // Fit the entry on this line; an entry that fits nowhere (a very
        // narrow cloud, a text wider than a whole line) is drawn clipped at
        // the start of a line so that the walk always goes on.
        for (;;) {
            const int room = w - x - nw;
            const int tw = metrics.horizontalAdvance(item.text);
            if (tw <= room) {
                text = item.text;
                drawn = tw;
                break;
            }
            const int ew = metrics.horizontalAdvance(ellipsis());
            if (item.text.size() > 10 &&
                metrics.horizontalAdvance(item.text.left(10)) + ew <= room) {
                // The longest prefix of at least 10 characters that fits.
                int lo = 10, hi = item.text.size() - 1;
                while (lo < hi) {
                    // Rounding up keeps the search moving: with lo 10 and hi 11, mid is 11, while
                    // rounding down would give 10 and could repeat forever. The prefix of length
                    // lo is known to fit throughout.
                    const int mid = (lo + hi + 1) / 2;
                    if (metrics.horizontalAdvance(item.text.left(mid)) + ew <= room)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                text = item.text.left(lo) + ellipsis();
                drawn = metrics.horizontalAdvance(item.text.left(lo)) + ew;
                break;
            }
            if (x == kLeft) {
                text = item.text;
                // room is negative when even the number does not fit, hence the floor of 0.
                drawn = qMax(0, qMin(tw, room));
                break;
            }
            y += kLineHeight;
            x = kLeft;
        }

        const QColor numberColor = m_rankColors.value(item.rank, QColor(Qt::black));
        painter.setFont(numberFont);
        painter.setPen(numberColor);
        painter.drawText(QRectF(x, y, nw, 30.0), Qt::AlignLeft | Qt::AlignBottom, number);
        painter.setFont(entryFont);
        painter.setPen(textPen);
        painter.save();
        // The text rectangle below is as wide as the whole text, so this clip is what cuts it at
        // the drawn width; restore() lifts it before the frame is drawn.
        painter.setClipRect(QRectF(x + nw, y, qMax(drawn, 0), 34.0));
        painter.drawText(QRectF(x + nw, y, qMax(metrics.horizontalAdvance(text), drawn), 34.0),
                         Qt::AlignLeft | Qt::AlignBottom, text);
        painter.restore();
        if (item.data == currentData) {
            painter.setPen(framePen);
            painter.drawRect(QRect(QPoint(x - 1, y), QPoint(x + nw + drawn + 3, y + 33)));
        }
        // QRect corners are inclusive, hence the - 1. With x 5, nw 20 and drawn 100 it spans 5 to
        // 124, and the next entry starts at 145.
        itemRects.push_back(QRect(QPoint(x, y), QPoint(x + nw + drawn - 1, y + 33)));
        x += nw + drawn + kGap;
    }
    if (!itemRects.empty() && sizeHint().height() != height())
        updateGeometry();
}
