#pragma once

#include <QFrame>
#include <QList>
#include <QRect>
#include <QVector>

// The exam's grid of numbered 40 px cells, one per question: answered
// numbers black and unanswered grey while the exam runs, right green, wrong
// red and unanswered grey in review, the current question framed. A click on
// a cell asks for that question.
class AnswerCardWidget : public QFrame
{
    Q_OBJECT
public:
    explicit AnswerCardWidget(QWidget *parent = nullptr);

    void start(const QVector<int> &states, bool review, int selected);

    // The cell rectangles of the last layout, one per question.
    QList<QRect> cellRects() const { return cells; }
    int selectedIndex() const { return selected; }
    // Lays the cells out for a width and returns them.
    static QList<QRect> layoutCells(int count, int width);

    static constexpr int kCell = 40;

signals:
    void cardSelectionChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QVector<int> states;
    int selected = -1;
    bool review = false;
    QList<QRect> cells;
};
