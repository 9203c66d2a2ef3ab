/*
 * Paints the three columns of a card table and handles the mouse on the speaker button inside the
 * middle one. Column 0 uses the base painting, column 1 is drawn by hand from top to bottom, and
 * column 2 is passed to the shared DictDelegate. Painting and hit testing derive the button's
 * place from the same question height, so the two must change together. m_hover names the index
 * whose button is under the mouse; editorEvent() updates it and asks the model for repaints, and
 * drawButton() reads it.
 */
#include "krecordsheetdelegate.h"

#include "dictdelegate.h"
#include "uxskinitemmodel.h"
#include "vekrecordmodel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextOption>

QColor KrecordSheetDelegate::m_borderLineColor(173, 170, 91);
QColor KrecordSheetDelegate::m_textColor(Qt::black);

namespace {

// Attributes that the model's font leaves unset are filled in from the view's font.
QFont itemFont(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant value = index.data(Qt::FontRole);
    return value.isValid() ? qvariant_cast<QFont>(value).resolve(option.font) : option.font;
}

// The font a few pixels smaller than `font`.
QFont smaller(const QFont &font, int pixels)
{
    QFont f(font);
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() would
    // return -1. From 16 pixels the phonetic line gets 14 and the answer 12; the floor of 1 is
    // there because Qt rejects sizes of 0 or less.
    f.setPixelSize(qMax(1, QFontInfo(font).pixelSize() - pixels));
    return f;
}

// Cached under the path, so repainting many rows does not read the file again for each one.
QPixmap skinPicture(const QString &path)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

} // namespace

KrecordSheetDelegate::KrecordSheetDelegate(QObject *parent) : QItemDelegate(parent) {}

void KrecordSheetDelegate::setTotalRow(int total)
{
    m_totalRow = total;
}

// Line breaks in the question count, so a question of two lines moves the button down by one line.
int KrecordSheetDelegate::questionHeight(const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    const QFontMetrics metrics(itemFont(option, index));
    return metrics.size(0, index.data(Qt::DisplayRole).toString()).height();
}

// Both corners belong to the rectangle, which makes it 34 by 34. In a cell at (0, 0) with h = 20
// it runs from (16, 23) to (49, 56).
QRect KrecordSheetDelegate::speakerRect(const QRect &cell, int h)
{
    return QRect(QPoint(cell.left() + 16, cell.top() + h + 3),
                 QPoint(cell.left() + 49, cell.top() + h + 36));
}

// The area that reacts to the mouse lies one pixel above the drawn picture.
QRect KrecordSheetDelegate::speakerZone(const QRect &cell, int h)
{
    return speakerRect(cell, h).translated(0, -1);
}

void KrecordSheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    switch (index.column()) {
    case 0:
        QItemDelegate::paint(painter, option, index);
        break;
    case 1:
        paintCard(painter, option, index);
        break;
    case 2: {
        // The alignment is shared by the users of DictDelegate, so the previous value is put back
        // after this cell.
        const int previous = DictDelegate::setAligentment(Qt::AlignHCenter | Qt::AlignVCenter);
        DictDelegate::instance()->paint(painter, option, index);
        DictDelegate::setAligentment(previous);
        break;
    }
    default:
        break;
    }

    const QRect &r = option.rect;
    const int row = index.row();
    // Lines go on top of the rows from 1 on and below the last row. With three rows, rows 1 and 2
    // get a top line and row 2 a bottom line as well; row 0 alone in the table gets just the
    // bottom one.
    if (row < 1 && !(m_totalRow > 0 && m_totalRow == row + 1))
        return;
    painter->save();
    painter->setPen(m_borderLineColor);
    if (row >= 1)
        painter->drawLine(r.left(), r.top(), r.right(), r.top());
    if (m_totalRow > 0 && m_totalRow == row + 1)
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

void KrecordSheetDelegate::paintCard(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // This column bypasses the base class's paint(), so the background has to be drawn here,
    // before the text covers it.
    drawBackground(painter, option, index);
    const QRect &r = option.rect;
    const QFont font = itemFont(option, index);
    const QString question = index.data(Qt::DisplayRole).toString();
    const QSize size = QFontMetrics(font).size(0, question);
    const int h = size.height();

    painter->save();
    painter->setPen(m_textColor);
    painter->drawText(QRect(r.left() + 6, r.top() + 2, size.width(), h), question);
    painter->restore();

    const QRect speaker = speakerRect(r, h);
    drawButton(painter, speaker, QStringLiteral("speaker"), index);

    const QString phonetic = index.data(VeKrecordModel::PhoneticRole).toString();
    if (!phonetic.isEmpty()) {
        painter->save();
        painter->setFont(smaller(font, 2));
        painter->setPen(QColor(118, 118, 118));
        // Starts 7 pixels right of the speaker and shares its height, so the line is centred
        // beside it.
        painter->drawText(QRect(QPoint(r.left() + 56, speaker.top()),
                                QPoint(r.right(), speaker.bottom())),
                          Qt::AlignLeft | Qt::AlignVCenter, phonetic);
        painter->restore();
    }

    const QString answer = index.data(VeKrecordModel::AnswerRole).toString();
    if (!answer.isEmpty()) {
        painter->save();
        painter->setFont(smaller(font, 4));
        painter->setPen(m_textColor);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        // The answer begins two pixels below the speaker's last row, h + 38 against h + 36, and
        // wraps within the rest of the cell.
        painter->drawText(QRectF(QPoint(r.left() + 6, r.top() + h + 38), r.bottomRight()), answer,
                          wrap);
        painter->restore();
    }
}

// Under the mouse the "_h" picture is preferred; if the skin has none, the plain one is used. With
// neither, nothing is drawn.
void KrecordSheetDelegate::drawButton(QPainter *painter, const QRect &rect,
                                      const QString &iconName, const QModelIndex &index) const
{
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    QString path;
    if (index.isValid() && QPersistentModelIndex(index) == m_hover)
        path = skins->priorSkinPath(iconName + QStringLiteral("_h.png"));
    if (path.isEmpty())
        path = skins->priorSkinPath(iconName + QStringLiteral(".png"));
    if (path.isEmpty())
        return;
    const QPixmap pixmap = skinPicture(path);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(rect, pixmap);
    painter->restore();
}

// Returns false throughout, so the view still does its own selection and click handling. Move
// events arrive without a pressed button because the sheet turns on mouse tracking.
bool KrecordSheetDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                       const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return false;
    const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
    const bool inside = index.column() == 1 &&
                        speakerZone(option.rect, questionHeight(option, index)).contains(pos);
    if (type == QEvent::MouseButtonPress) {
        if (inside)
            emit itemClicked(index);
        return false;
    }
    const QModelIndex hit = inside ? index : QModelIndex();
    // Moving on within the same button, or outside it, changes nothing and triggers no repaint.
    if (QPersistentModelIndex(hit) == m_hover)
        return false;
    const QModelIndex old = m_hover;
    // The new value must be in place before the signals below, since the repaints they cause
    // compare against it. Both the cell left and the cell entered need one.
    m_hover = hit;
    if (old.isValid())
        if (auto *model = qobject_cast<VeKrecordModel *>(const_cast<QAbstractItemModel *>(old.model())))
            model->emitDataChanged(old);
    if (hit.isValid())
        if (auto *model = qobject_cast<VeKrecordModel *>(const_cast<QAbstractItemModel *>(hit.model())))
            model->emitDataChanged(hit);
    return false;
}

// Empty on purpose: the base painting calls this for the focus frame, and the table shows none.
void KrecordSheetDelegate::drawFocus(QPainter *, const QStyleOptionViewItem &, const QRect &) const {}
