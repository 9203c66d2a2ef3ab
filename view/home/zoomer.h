#pragma once

#include "zoomerinfo.h"

#include <qwt_plot_zoomer.h>

// The trend chart's tracker: while the user drags over the canvas it shows the
// values of the bar under the pointer. It never zooms: the axes stay.
class Zoomer : public QwtPlotZoomer
{
public:
    Zoomer(QWidget *canvas, bool doReplot);

    ZoomerInfo info;

protected:
    QwtText trackerTextF(const QPointF &pos) const override;
    void rescale() override;
};
