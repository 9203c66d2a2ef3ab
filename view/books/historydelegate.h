#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// Paints a history entry: its word in bold, the answer elided after it, and
// the close picture at the right end under the mouse.
class HistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HistoryDelegate(QWidget *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap m_closePixmap;
};
