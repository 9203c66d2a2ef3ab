/*
 * Draws a catalogue cell from the model's role values in layers: background, app picture, progress
 * bars, then caption. The pictures share one centre point, so images of different sizes stay
 * aligned. While painting, it writes the background and caption rectangles back into the model,
 * where they stay until the next paint. The caption is fitted by a static helper that needs only
 * font metrics, and the size hint follows the size last set from outside.
 */
#include "bookappitemdelegate.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

const QSize kDefaultCell(110, 116);
const int kCaptionHeight = 36;

// A bar picture stretched over a share of the background's inner width.
void drawBar(QPainter *painter, const QImage &bar, int x, int y, int height, double percent,
             int innerWidth)
{
    // The fraction is dropped: 50 percent of an inner width of 95 gives 47 pixels, and a tiny
    // share can give 0, which paints nothing.
    const int width = int(percent * innerWidth / 100);
    if (width > 0 && !bar.isNull())
        painter->drawImage(QRect(x, y, width, height), bar, bar.rect());
}

} // namespace

BookAppItemDelegate::BookAppItemDelegate(QObject *parent) : QAbstractItemDelegate(parent) {}

QRect BookAppItemDelegate::captionBox(const QRect &cell)
{
    // The two cases meet without a jump: a cell 102 wide gives 102 - 12 = 90, and wider cells stay
    // at 90.
    const int width = cell.width() < 103 ? cell.width() - 12 : 90;
    return QRect(cell.left() + (cell.width() - width) / 2, cell.bottom() - 37, width,
                 kCaptionHeight);
}

BookAppItemDelegate::Caption BookAppItemDelegate::caption(const QFontMetrics &metrics,
                                                         const QRect &cell, const QString &name)
{
    const QRect box = captionBox(cell);
    Caption result;
    result.flags = Qt::AlignHCenter | Qt::TextWrapAnywhere;
    result.text = name;
    result.rect = metrics.boundingRect(box, result.flags, name);
    // The 6 is a tolerance: a name may exceed its box by up to 5 pixels each way and still count
    // as fitting, so a 90 by 36 box accepts 95 by 41.
    if (result.rect.width() - 6 < box.width() && result.rect.height() - 6 < box.height())
        return result;
    result.flags = Qt::AlignLeft | Qt::TextWrapAnywhere;
    result.rect = metrics.boundingRect(box, result.flags, name);
    QString kept = name;
    // Drops one character per round and measures again with the dots included. An empty name ends
    // the loop, so a box too low for one line still gets "..." alone.
    while (result.rect.height() > box.height() && !kept.isEmpty()) {
        kept.chop(1);
        result.text = kept + QStringLiteral("...");
        result.rect = metrics.boundingRect(box, result.flags, result.text);
    }
    return result;
}

void BookAppItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    auto *model = const_cast<QAbstractItemModel *>(index.model());
    if (!model)
        return;
    painter->save();
    const QRect cell = option.rect;
    const int cx = cell.left() + cell.width() / 2;
    // Keeps 40 pixels free for the caption: a cell 116 high puts the centre 42 below its top.
    const int cy = cell.top() + (cell.height() - 40) / 2 + 4;

    const QImage background =
        index.data((option.state & QStyle::State_Selected) ? 34 : 33).value<QImage>();
    const QRect backgroundRect(cx - background.width() / 2, cy - background.height() / 2,
                               background.width(), background.height());
    if (!background.isNull())
        painter->drawImage(backgroundRect.topLeft(), background);
    // Stored even without a picture: the rectangle is then empty and contains no point, so the
    // cell cannot be hit.
    model->setData(index, backgroundRect, 37);

    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    if (!icon.isNull())
        painter->drawImage(QPoint(cx - icon.width() / 2, cy - icon.height() / 2), icon);

    const double finished = index.data(44).toDouble();
    const double learned = index.data(42).toDouble();
    if (finished > 0.01 || learned > 0.01) {
        const QImage finishedBar = index.data(45).value<QImage>();
        const QImage learnedBar = index.data(43).value<QImage>();
        const int height = finishedBar.height();
        const int x = backgroundRect.left() + 3;
        const int y = cy + background.height() / 2 - height - 1;
        const int inner = background.width() - 6;
        // The finished bar goes on top of the learned one from the same left edge, so with 60
        // learned and 20 finished the last 40 stay visible as learned.
        drawBar(painter, learnedBar, x, y, height, learned, inner);
        drawBar(painter, finishedBar, x, y, height, finished, inner);
    }

    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const Caption text = caption(QFontMetrics(option.font), cell, index.data().toString());
    painter->drawText(text.rect, text.flags, text.text);
    model->setData(index, text.rect, 38);
    painter->restore();
}

QSize BookAppItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_size.width() >= 0 && m_size.height() >= 0 ? m_size : kDefaultCell;
}
