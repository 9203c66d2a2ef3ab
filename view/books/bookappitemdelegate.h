#pragma once

#include <QAbstractItemDelegate>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;

// Paints one catalogue cell: the background picture, the app's picture
// centred on it, the progress bars and the name below, cut to fit. The
// rectangles it painted go back into the model (roles 37 and 38), where the
// view finds them for hit tests.
class BookAppItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit BookAppItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setSize(const QSize &size) { m_size = size; }
    QSize size() const { return m_size; }

    struct Caption
    {
        QRect rect; // where the text goes
        QString text;
        int flags = 0;
    };
    // The box a cell's name may take.
    static QRect captionBox(const QRect &cell);
    // The name as drawn in a cell: whole and centred when it fits its box,
    // else cut at its end and followed by "...".
    static Caption caption(const QFontMetrics &metrics, const QRect &cell, const QString &name);

private:
    QSize m_size = QSize(-1, -1);
};
