#pragma once

#include <QDateTime>
#include <QFrame>

class QLabel;

// A one-line strip that shows the messages of VeAds one after another: each
// slides in from the left, rests for four seconds and slides out to the
// right. A click on a message drops it and shows the next.
class VeScrollAdWidget : public QFrame
{
    Q_OBJECT
public:
    explicit VeScrollAdWidget(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    int state() const { return m_state; }
    int tickId() const { return m_tickId; }

public slots:
    void start();
    void onClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The message now at VeAds' position, without advancing it.
    void showCurrent();

    QLabel *m_label = nullptr;
    int m_state = 0; // 0 idle, 1 sliding in, 2 resting, 3 sliding out
    QDateTime restStart;
    int m_tickId = 0;
};
