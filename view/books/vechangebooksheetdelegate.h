#pragma once

#include <QItemDelegate>
#include <QPersistentModelIndex>

// Paints the rows of the book lists: a book as its type picture, name and
// grey description, a kbase as a bold name, and the state icon of column 1
// (the sub-book arrow, the current book's tick, a kbase's expand or collapse
// button). A press on an icon becomes itemClicked; the icon under the mouse
// shows its "_h" picture.
class VeChangeBookSheetDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit VeChangeBookSheetDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void drawButton(QPainter *painter, const QRect &rect, const QString &iconName,
                    const QModelIndex &index) const;

    // The rectangle a press must hit on the cell; empty when it has none.
    QRect pressZone(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QModelIndex hoverIndex() const { return m_hover; }

    // Pixel sizes of kbase names and book descriptions in every book list,
    // set through the book list sheet's style properties.
    static int m_kbaseFontSize;
    static int m_descFontSize;

signals:
    void itemClicked(const QModelIndex &index);

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;

private:
    QPersistentModelIndex m_hover;
};
