/*
 * Paints a thin two-part bar, finished first and the rest of learned after it, and reports mouse
 * presses as clicks. The setters repaint only when something may have changed. Values are stored
 * as given and limited while painting; colours go in and out as "r,g,b,a" text.
 */
#include "learnprogressbar.h"

#include <QPainter>

#include <algorithm>

LearnProgressBar::LearnProgressBar(QWidget *parent) : QWidget(parent) {}

LearnProgressBar::~LearnProgressBar() = default;

void LearnProgressBar::setValue(int learned, int finished)
{
    if (learned == m_learned && finished == m_finished)
        return;
    m_learned = learned;
    m_finished = finished;
    update();
}

QString LearnProgressBar::colorText(const QColor &c)
{
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

bool LearnProgressBar::parseColor(const QString &text, QColor &colour)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Too few parts leave the colour as it was; parts after the fourth are ignored, and a part
    // that is no number reads as 0.
    if (parts.size() < 4)
        return false;
    colour = QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(),
                    parts[2].trimmed().toInt(), parts[3].trimmed().toInt());
    return true;
}

QString LearnProgressBar::progressFrameColor() const
{
    return colorText(m_frameColor);
}

void LearnProgressBar::setProgressFrameColor(const QString &text)
{
    if (text.isEmpty() || text == progressFrameColor())
        return;
    if (parseColor(text, m_frameColor))
        update();
}

QString LearnProgressBar::progressRectColor() const
{
    return colorText(m_rectColor);
}

void LearnProgressBar::setProgressRectColor(const QString &text)
{
    if (text.isEmpty() || text == progressRectColor())
        return;
    if (parseColor(text, m_rectColor))
        update();
}

void LearnProgressBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Emitted on the press, not the release, and for any mouse button.
    emit clicked();
}

void LearnProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width();
    p.setPen(QPen(m_frameColor, 1));
    p.setBrush(Qt::NoBrush);
    // A one pixel pen draws one pixel beyond the rectangle to the right and below, hence the -1
    // adjustments.
    p.drawRect(QRect(QPoint(0, 2), QPoint(W - 9, 7)).adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    // The width of the white track, from x = 2 to W - 10 inclusive.
    const int w = W - 11;
    p.fillRect(QRect(QPoint(2, 4), QPoint(W - 10, 6)), Qt::white);
    if (w <= 0)
        return;
    // Stale item counts can give values past 100: paint them clamped, with
    // the finished part never longer than the learned one.
    const int learned = std::clamp(m_learned, 0, 100);
    const int finished = std::min(std::clamp(m_finished, 0, 100), learned);
    const int finishedWidth = w * finished / 100;
    if (finished > 0) {
        // Below 100 one white pixel is left after the finished part as a divider. With w = 200,
        // finished 20 and learned 50, the first fill is 39 wide from x = 2, and the second is 60
        // wide from x = 42.
        const int fill = finished < 100 ? finishedWidth - 1 : finishedWidth;
        if (fill > 0)
            p.fillRect(QRect(2, 4, fill, 3), QColor(114, 153, 28, 255));
    }
    if (learned > finished) {
        const int fill = (learned - finished) * w / 100;
        if (fill > 0)
            p.fillRect(QRect(2 + finishedWidth, 4, fill, 3), m_rectColor);
    }
}
