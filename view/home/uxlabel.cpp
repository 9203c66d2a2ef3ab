/*
 * Turns a mouse press into a signal carrying the label's current text, then passes the event to
 * QWidget.
 */
#include "uxlabel.h"

#include <QMouseEvent>

Uxlabel::Uxlabel(QWidget *parent) : QLabel(parent) {}

void Uxlabel::mousePressEvent(QMouseEvent *event)
{
    emit labelClicked(text());
    QWidget::mousePressEvent(event);
}

void Uxlabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}
