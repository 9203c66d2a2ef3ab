#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

class QImage;
class QPainter;
class QPixmap;

// The picture work behind a skin colour: a grey copy of a picture, tinted with
// the colour in "screen" composition, keeping the picture's own transparency.
class UxSkinPainter
{
public:
    static void colorize(QPainter *painter, const QColor &color, const QPoint &position,
                         const QPixmap &pixmap, const QRect &rect = QRect());
    // grey = (11 red + 16 green + 5 blue) / 32 in every colour channel, alpha kept.
    static void grayscale(const QImage &source, QImage &destination, const QRect &rect = QRect());
    // Gives every pixel of dst the alpha of the same pixel of source (same size only).
    static void copyAlpha(QImage &dst, const QImage &source);
};
