#pragma once

// The counter thread of the reminder controller as the home-page tests watch
// it: every pass it makes is written down, and one pass can be held inside
// the thread while a test acts around it.

#include "veremindercontroller.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace HomeFixture {

class ReminderPasses
{
public:
    // Makes the controller's pass hook record here; call it before the thread starts.
    void install(VeReminderController *c = VeReminderController::instance())
    {
        c->setPassHook([this](int bits) {
            {
                QMutexLocker lock(&m_mutex);
                m_bits << bits;
            }
            if (m_holdNext.exchange(false)) {
                entered.release();
                released.acquire();
            }
        });
    }
    // The next pass releases `entered`, then waits for `released`.
    void hold() { m_holdNext = true; }
    // The bits of every pass since the last take(), oldest first.
    QList<int> take()
    {
        QMutexLocker lock(&m_mutex);
        QList<int> out;
        out.swap(m_bits);
        return out;
    }

    QSemaphore entered, released;

private:
    QList<int> m_bits;
    QMutex m_mutex;
    std::atomic<bool> m_holdNext{false};
};

// Waits until the counter thread is idle and its results have reached the GUI thread.
inline void settleReminders()
{
    QTRY_VERIFY(VeReminderController::instance()->isIdle());
    QCoreApplication::processEvents();
}

} // namespace HomeFixture
