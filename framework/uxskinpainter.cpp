/*
 * Tints pictures for a skin colour. colorize() turns the picture into 32-bit pixels, has
 * grayscale() fill a second image of the same size, screens the colour over it and, for pictures
 * with an alpha channel, calls copyAlpha() to bring the transparency back before drawing.
 */
#include "uxskinpainter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

bool is32Bit(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The weights add up to 32, so the result stays within 0 to 255, and for a premultiplied pixel it
// cannot exceed the alpha. Red 200, green 100, blue 50 give (2200 + 1600 + 250) / 32 = 126.
inline QRgb grayOf(QRgb p)
{
    const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
    return qRgba(g, g, g, qAlpha(p));
}

} // namespace

// Gives every pixel of dst the alpha of the same pixel of src, keeping dst's
// colour. Both are premultiplied, so the colour is scaled to the new alpha.
void UxSkinPainter::copyAlpha(QImage &dst, const QImage &source)
{
    if (dst.size() != source.size())
        return;
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    dst = dst.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < dst.height(); ++y) {
        QRgb *d = reinterpret_cast<QRgb *>(dst.scanLine(y));
        const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < dst.width(); ++x) {
            const int alpha = qAlpha(s[x]);
            // The old alpha must be divided out before the new one is applied. An opaque channel
            // of 180 that receives alpha 128 is stored as about 90.
            const QRgb plain = qUnpremultiply(d[x]);
            d[x] = qPremultiply(qRgba(qRed(plain), qGreen(plain), qBlue(plain), alpha));
        }
    }
}

void UxSkinPainter::colorize(QPainter *painter, const QColor &color, const QPoint &position,
                             const QPixmap &pixmap, const QRect &rect)
{
    if (!painter)
        return;
    QImage source = (rect.width() != 0 || rect.height() != 0)
                        ? pixmap.copy(rect.intersected(pixmap.rect())).toImage()
                        : pixmap.toImage();
    if (source.isNull())
        return;
    const bool alpha = source.hasAlphaChannel();
    source =
        source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The new image starts with undefined pixels; grayscale() writes all of them because the sizes
    // match and no rectangle is passed.
    QImage destination(source.size(), source.format());
    grayscale(source, destination);

    QPainter tint(&destination);
    // Screen lightens: black grey becomes the colour itself and white stays white. Grey 126 under
    // a channel of 100 gives 126 + 100 - 126 * 100 / 255, about 177.
    tint.setCompositionMode(QPainter::CompositionMode_Screen);
    tint.fillRect(destination.rect(), color);
    tint.end();

    // An opaque fill makes even transparent pixels opaque, so the picture's alpha has to be put
    // back from the source.
    if (alpha)
        copyAlpha(destination, source);
    painter->drawImage(position, destination);
}

void UxSkinPainter::grayscale(const QImage &source, QImage &destination, const QRect &rect)
{
    if (source.isNull() || destination.isNull())
        return;
    const bool sameImage = &source == &destination;
    const QImage src = is32Bit(source) || sameImage
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!is32Bit(destination))
        destination = destination.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = rect.isNull() ? destination.rect() : rect;

    if (src.size() == destination.size() && area == src.rect()) {
        for (int y = 0; y < src.height(); ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            QRgb *d = reinterpret_cast<QRgb *>(destination.scanLine(y));
            for (int x = 0; x < src.width(); ++x)
                d[x] = grayOf(s[x]);
        }
        return;
    }
    // Between two images the clipped area lands at the destination's top left corner: with a
    // rectangle starting at (10, 20), source pixel (15, 22) goes to (5, 2). Within one image
    // pixels keep their place. Anything beyond the destination is skipped.
    const QRect clipped = area.intersected(src.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const int dy = sameImage ? y : y - clipped.top();
        if (dy < 0 || dy >= destination.height())
            continue;
        const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *d = reinterpret_cast<QRgb *>(destination.scanLine(dy));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const int dx = sameImage ? x : x - clipped.left();
            if (dx >= 0 && dx < destination.width())
                d[dx] = grayOf(s[x]);
        }
    }
}
