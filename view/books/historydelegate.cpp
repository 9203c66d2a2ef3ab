/*
 * Draws a history row in two passes: the styled base painting draws the word, then the answer is
 * added behind it in normal weight, with the close picture on top under the mouse. The picture is
 * loaded once, at construction, and kept for later paints.
 */
#include "historydelegate.h"

#include "uxskinitemmodel.h"

#include <QPainter>

HistoryDelegate::HistoryDelegate(QWidget *parent) : QStyledItemDelegate(parent)
{
    const QString path =
        UxSkinItemModel::instance()->priorSkinPath(QStringLiteral("entry_close_h.png"));
    if (!path.isEmpty())
        m_closePixmap.load(path);
}

// The hint ignores the text, so a long answer cannot widen or heighten a row; paint() elides it
// instead.
QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(200, 25);
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Without the focus state the style draws no focus rectangle around the current row.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    if (!index.isValid() || !index.model())
        return;
    const QString word = index.data(Qt::DisplayRole).toString();
    const QString answer = index.data(Qt::UserRole + 1).toString();
    painter->save();
    const int w = option.fontMetrics.horizontalAdvance(word);
    QFont font = painter->font();
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    const QRect rect = option.rect;
    const QRect answerRect(rect.left() + w + 20, rect.top(), rect.right() - (rect.left() + w + 20),
                           rect.height());
    // With a row 300 wide and a word of 60, the answer starts at 80 and gets 190, so it ends at
    // 270, clear of the picture at 279.
    const QString elided =
        painter->fontMetrics().elidedText(answer, Qt::ElideRight, rect.width() - w - 50);
    painter->drawText(answerRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    if ((option.state & QStyle::State_MouseOver) && !m_closePixmap.isNull())
        painter->drawPixmap(rect.right() - 20, rect.top() + 8, m_closePixmap);
    painter->restore();
}
