/*
 * Paints a grid of numbered cells and reports which one is clicked. start() stores the states, the
 * mode and the selection; relayout() turns the number of states and the current width into
 * rectangles, which painting and hit testing share. Resizing and painting both lay out again, so
 * the rectangles fit the width being drawn.
 */
#include "answercardwidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kBorder(193, 190, 127);
const QColor kSelection(240, 189, 54);
const QColor kWrong(193, 31, 18);
const QColor kRight(34, 156, 11);
const QColor kOpen(160, 148, 148);
const QColor kAnswered(0, 0, 0);

} // namespace

AnswerCardWidget::AnswerCardWidget(QWidget *parent) : QFrame(parent)
{
    setMinimumHeight(41);
}

void AnswerCardWidget::start(const QVector<int> &newStates, bool inReview, int current)
{
    states = newStates;
    review = inReview;
    selected = current;
    relayout();
    update();
}

// With a width of 100, cells 0 and 1 share row 0, and cell 2, which would need 120, opens row 1. A
// QRect built from two points includes both corners, so x from 1 to 40 is 40 pixels.
QList<QRect> AnswerCardWidget::layoutCells(int count, int width)
{
    QList<QRect> rects;
    int column = 0;
    int row = 0;
    for (int k = 0; k < count; ++k) {
        // A cell that does not fit starts the next row; in a card narrower
        // than a cell every cell does, the first one included.
        if ((column + 1) * kCell > width) {
            ++row;
            column = 0;
        }
        rects.append(QRect(QPoint(column * kCell + 1, row * kCell + 1),
                           QPoint(column * kCell + kCell, row * kCell + kCell)));
        ++column;
    }
    return rects;
}

void AnswerCardWidget::relayout()
{
    cells = layoutCells(states.size(), width());
    // With two rows the last top is 41, which gives 41 - 1 + 42 = 82.
    const int height = cells.isEmpty() ? 41 : cells.last().top() - 1 + 42;
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

void AnswerCardWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void AnswerCardWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    relayout();
    QPainter painter(this);
    for (int k = 0; k < cells.size(); ++k) {
        const QRect &cell = cells.at(k);
        painter.setPen(QPen(kBorder, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen makes drawRect cover one pixel more than the rectangle's size; the shrink
        // keeps the outline inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const int state = states.at(k);
        QColor number = kOpen;
        if (review)
            number = state == 2 ? kWrong : state == 1 ? kRight : kOpen;
        else if (state != 0)
            number = kAnswered;
        painter.setPen(number);
        painter.drawText(cell, Qt::AlignCenter, QString::number(k + 1));
    }
    // Drawn after the loop, so no neighbour's border covers the frame. An index of -1 or past the
    // end draws none.
    if (selected >= 0 && selected < cells.size()) {
        painter.setPen(QPen(kSelection, 2));
        painter.drawRect(cells.at(selected).adjusted(1, 1, -1, -1));
    }
}

void AnswerCardWidget::mousePressEvent(QMouseEvent *event)
{
    for (int k = 0; k < cells.size(); ++k) {
        if (cells.at(k).contains(event->pos())) {
            // Set before the signal, so a slot that asks selectedIndex() gets the clicked cell.
            selected = k;
            emit cardSelectionChanged(k);
            update();
            return;
        }
    }
    QFrame::mousePressEvent(event);
}
