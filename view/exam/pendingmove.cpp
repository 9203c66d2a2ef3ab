#include "pendingmove.h"

#include "velearntimer.h"

PendingMove::PendingMove(QObject *parent, std::function<int()> currentIndex)
    : QTimer(parent), m_currentIndex(std::move(currentIndex))
{
    setObjectName(QStringLiteral("pendingMove"));
    setSingleShot(true);
    setInterval(kDelayMs);
    connect(this, &QTimer::timeout, this, &PendingMove::onTimeout);
}

void PendingMove::armAfterAnswer(int index)
{
    // Without the press the clock would stop 30 s after the question was
    // shown and the time written to the history would come out short.
    VeLearnTimer::instance()->pressTimer();
    m_armed = index;
    start();
}

void PendingMove::cancel()
{
    stop();
    m_armed = -1;
}

void PendingMove::onTimeout()
{
    const int armed = m_armed;
    m_armed = -1;
    if (armed >= 0 && m_currentIndex && m_currentIndex() == armed)
        emit moveDue();
}
