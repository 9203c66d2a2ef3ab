/*
 * Keeps one pixmap and the rectangle it is drawn in, and turns mouse positions into signals for
 * the left or right half of the widget. A new picture or a resize goes through computeImageArea,
 * and paintEvent then draws into the stored edges without working them out again. A picture and
 * the waiting animation exclude each other, as setting either one drops the other.
 */
#include "imagepanel.h"

#include "uxskinitemmodel.h"

#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

#include <algorithm>

ImagePanel::ImagePanel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
}

ImagePanel::~ImagePanel() = default;

void ImagePanel::setImage(const QPixmap &pic)
{
    if (waitingMovie) {
        waitingMovie->stop();
        QLabel::setMovie(nullptr);
    }
    waiting = false;
    picture = pic;
    updateGeometry();
    computeImageArea();
    update();
    // The picture can change under a resting mouse, which sends no move event, so the position is
    // reported again here.
    reportMousePosition(mapFromGlobal(QCursor::pos()));
}

void ImagePanel::startWaiting()
{
    picture = QPixmap();
    waiting = true;
    if (!waitingMovie)
        waitingMovie = new QMovie(this);
    waitingMovie->stop();
    // A skin without the animation (or a Qt without the MNG reader) leaves
    // the panel empty while it waits; it still counts as waiting.
    waitingMovie->setFileName(
        UxSkinItemModel::instance()->priorSkinPath(QStringLiteral("imageloading.mng")));
    QLabel::setMovie(waitingMovie);
    waitingMovie->start();
    update();
}

void ImagePanel::setHintSize(const QSize &size)
{
    // The first call replaces the unset -1 values; later calls only grow the hint, so 100x80
    // followed by 60x120 gives 100x120.
    if (hintWidth < 0 || hintHeight < 0) {
        hintWidth = size.width();
        hintHeight = size.height();
    } else {
        hintWidth = std::max(hintWidth, size.width());
        hintHeight = std::max(hintHeight, size.height());
    }
    updateGeometry();
}

QSize ImagePanel::sizeHint() const
{
    if (picture.isNull())
        return QLabel::sizeHint();
    if (hintWidth >= 0 && hintHeight >= 0)
        return QSize(hintWidth, hintHeight);
    return picture.size();
}

void ImagePanel::computeImageArea()
{
    if (picture.isNull() || picture.height() <= 0)
        return;
    const int w = width();
    const int h = height();
    const double r = double(picture.width()) / double(picture.height());
    // A 400x400 picture in a 204x104 widget first gets dw = 200 and dh = 200; that exceeds 100, so
    // both become 100, with left 52, top 2, right 151 and bottom 101.
    int dw = std::max(0, std::min(w - 4, picture.width()));
    int dh = int(dw / r);
    if (dh > h - 4) {
        dh = std::max(0, h - 4);
        dw = int(dh * r);
    }
    top = h / 2 - dh / 2;
    left = w / 2 - dw / 2;
    bottom = top + dh - 1;
    right = left + dw - 1;
}

void ImagePanel::reportMousePosition(const QPoint &pos)
{
    const int w = width();
    // The column at exactly half belongs to neither side: at width 100, x = 50 is reported as
    // outside.
    const int half = w / 2;
    if (pos.y() > 0 && pos.y() < height()) {
        if (pos.x() >= 0 && pos.x() < half) {
            emit mouseInImageArea(true);
            return;
        }
        if (pos.x() > half && pos.x() < w) {
            emit mouseInImageArea(false);
            return;
        }
    }
    emit mouseOutImageArea();
}

void ImagePanel::mousePressEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    const int half = width() / 2;
    if (x >= 0 && x < half)
        emit clickInLeftArea();
    else if (x > half && x < width())
        emit clickInRightArea();
    emit imgclicked();
    QLabel::mousePressEvent(event);
}

void ImagePanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit imgDoubleclicked();
}

void ImagePanel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    reportMousePosition(event->pos());
}

void ImagePanel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    reportMousePosition(mapFromGlobal(QCursor::pos()));
}

void ImagePanel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The edges are inclusive, hence the + 1 to get back the computed width and height.
    painter.drawPixmap(QRect(left, top, right - left + 1, bottom - top + 1), picture);
}

void ImagePanel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    computeImageArea();
}
