#pragma once

#include <QObject>
#include <QString>

// The study clock shared by the study, exam and evaluation screens. It counts
// only while the user is active: it ticks once a second and stops by itself
// 30 seconds after the last answer. Time comes from VeClock.
class VeLearnTimer : public QObject
{
    Q_OBJECT
public:
    static VeLearnTimer *instance();

    void startTimer();
    // Seconds since the previous press or start, added to the total; 0 when
    // stopped.
    int pressTimer();
    int stopTimer();
    void reset();

    static QString formatTime(int seconds);

    bool isRunning() const { return lastPress != 0; }
    int totalTime() const { return totalSeconds; }
    // The id of the running object timer, 0 when none runs.
    int activeTimerId() const { return tickId; }

    // Seconds without a press after which the clock stops.
    static constexpr uint kIdleSeconds = 30;

signals:
    void timeChanged(uint seconds);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    VeLearnTimer() = default;
    static uint now();

    uint lastPress = 0;
    uint startTime = 0;
    int tickId = 0;
    int totalSeconds = 0;
};
