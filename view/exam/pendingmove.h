#pragma once

#include <QTimer>

#include <functional>

// The one delayed move of the exam and evaluation screens: an answer arms it
// for the question on screen, and a second later it asks the screen to move
// on, but only when that question is still the current one. Anything else
// that moves (Next, Previous, a hot key, the answer card, a second press),
// the hand-in, a restart and closing cancel it. A child QTimer named
// "pendingMove" of the screen, so that tests can find it.
class PendingMove : public QTimer
{
    Q_OBJECT
public:
    // currentIndex tells which question is on screen now.
    PendingMove(QObject *parent, std::function<int()> currentIndex);

    // An answer was given on the question at index: the study clock counts
    // its idle time from now and the move is armed for a second from now.
    void armAfterAnswer(int index);
    void cancel();
    bool isPending() const { return isActive(); }
    int armedIndex() const { return m_armed; }

    static constexpr int kDelayMs = 1000;

signals:
    // The armed question is still current when the delay ran out.
    void moveDue();

private:
    void onTimeout();

    std::function<int()> m_currentIndex;
    int m_armed = -1;
};
