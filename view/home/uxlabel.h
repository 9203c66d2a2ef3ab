#pragma once

#include <QLabel>

// A label that reports a mouse press with its text; a double click yields
// only the one report of its first press.
class Uxlabel : public QLabel
{
    Q_OBJECT
public:
    explicit Uxlabel(QWidget *parent = nullptr);

signals:
    void labelClicked(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
