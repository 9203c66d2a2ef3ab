/*
 * Labels the pointer's position with text from TrendAxis, using just the x value, and keeps the
 * axes fixed.
 */
#include "zoomer.h"

#include "trendaxis.h"

#include <QBrush>
#include <QColor>
#include <QWidget>

Zoomer::Zoomer(QWidget *canvas, bool doReplot) : QwtPlotZoomer(canvas, doReplot) {}

QwtText Zoomer::trackerTextF(const QPointF &pos) const
{
    QwtText text(TrendAxis::trackerText(info, pos.x()));
    text.setBackgroundBrush(QBrush(QColor(160, 160, 164, 200)));
    text.setFont(canvas()->font());
    return text;
}

// Left empty so that a selection does not change the axes.
void Zoomer::rescale() {}
