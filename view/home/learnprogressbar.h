#pragma once

#include <QColor>
#include <QWidget>

// The thin two-value bar of the current-book panel: finished part in dark
// green, then the learned part, then white. A click asks for the rank chart.
class LearnProgressBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString progressFrameColor READ progressFrameColor WRITE setProgressFrameColor
                   DESIGNABLE true)
    Q_PROPERTY(QString progressRectColor READ progressRectColor WRITE setProgressRectColor
                   DESIGNABLE true)
public:
    explicit LearnProgressBar(QWidget *parent = nullptr);
    ~LearnProgressBar() override;

    void setValue(int learned, int finished);
    int learned() const { return m_learned; }
    int finished() const { return m_finished; }

    QString progressFrameColor() const;
    void setProgressFrameColor(const QString &text);
    QString progressRectColor() const;
    void setProgressRectColor(const QString &text);

    // "r,g,b,a" of a colour, and the colour of such a text (false when the
    // text has fewer than four parts).
    static QString colorText(const QColor &colour);
    static bool parseColor(const QString &text, QColor &colour);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_learned = 0;
    int m_finished = 0;
    QColor m_frameColor{123, 136, 95, 255};
    QColor m_rectColor{154, 208, 37, 255};
};
