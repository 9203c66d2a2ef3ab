#pragma once

#include <QColor>
#include <QItemDelegate>
#include <QPersistentModelIndex>

// Draws the krecord list: the order number, the card (question, a speaker
// button, the phonetic line and the answer), the rank picture through the
// dictionary's delegate, and the separator lines between rows. A press on a
// speaker button becomes itemClicked; the button under the mouse shows its
// hover picture.
class KrecordSheetDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit KrecordSheetDelegate(QObject *parent = nullptr);

    void setTotalRow(int total);
    int totalRow() const { return m_totalRow; }
    QModelIndex hoverIndex() const { return m_hover; }

    // The speaker square of a card cell: the picture's rectangle and the
    // press zone, one pixel higher.
    static QRect speakerRect(const QRect &cell, int questionHeight);
    static QRect speakerZone(const QRect &cell, int questionHeight);
    // The height of the question line of a card cell.
    static int questionHeight(const QStyleOptionViewItem &option, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    void drawButton(QPainter *painter, const QRect &rect, const QString &iconName,
                    const QModelIndex &index) const;

    // Set through the sheet's properties, which the skin's style sheet sets;
    // shared by every delegate of the class.
    static QColor m_borderLineColor;
    static QColor m_textColor;

signals:
    void itemClicked(const QModelIndex &index);

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;

private:
    void paintCard(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    int m_totalRow = -1;
    QPersistentModelIndex m_hover;
};
