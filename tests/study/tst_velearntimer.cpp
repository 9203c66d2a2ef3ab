/*
 * Checks how the study timer counts seconds, stops itself when idle and formats a duration. The
 * clock is fixed and moved by hand, and ticks are sent as events, so no case has to wait for real
 * time. Pressing or stopping adds the seconds since the last press to the total, while a tick only
 * announces the running time and ends the count after 30 idle seconds. The timer is a singleton,
 * so its state is cleared before each case.
 */
#include "velearntimer.h"
#include "vetestmain.h"

#include "veclock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTimerEvent>

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// Delivers one tick of the running object timer without waiting for it.
void tick(VeLearnTimer *timer)
{
    // Uses the id of the running object timer, because the timer ignores events that carry another
    // id. sendEvent delivers at once, so its effects can be checked on the next line.
    QTimerEvent event(timer->activeTimerId());
    QCoreApplication::sendEvent(timer, &event);
}

} // namespace

class TestLearnTimer : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        VeClock::setFixedTime(kStart);
        VeLearnTimer *timer = VeLearnTimer::instance();
        // Stopping comes first because it adds the open seconds to the total, which reset() then
        // clears.
        timer->stopTimer();
        timer->reset();
    }
    void cleanupTestCase() { VeClock::setFixedTime(QDateTime()); }

    void pressCountsSecondsSinceLastPress();
    void idleStopsAfterThirtySeconds();
    void startWhileRunningKeepsStart();
    void stopWithoutTimerCountsNothing();
    void foreignTimerIdsAreIgnored();
    void formatTime_data();
    void formatTime();
};

void TestLearnTimer::pressCountsSecondsSinceLastPress()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    QSignalSpy changed(timer, &VeLearnTimer::timeChanged);
    timer->startTimer();
    QVERIFY(timer->activeTimerId() != 0);
    VeClock::advance(12);
    QCOMPARE(timer->pressTimer(), 12);
    QCOMPARE(changed.takeFirst().at(0).toUInt(), 12u);
    VeClock::advance(3);
    tick(timer);
    // The announced time is the 12 seconds already counted plus the 3 since the press; the total
    // itself stays at 12.
    QCOMPARE(changed.takeFirst().at(0).toUInt(), 15u);
    QCOMPARE(timer->totalTime(), 12);
    VeClock::advance(4);
    // The tick did not count as a press, so stopping adds 3 + 4 = 7 seconds.
    QCOMPARE(timer->stopTimer(), 7);
    QCOMPARE(timer->totalTime(), 19);
    QVERIFY(!timer->isRunning());
    QCOMPARE(timer->activeTimerId(), 0);
}

void TestLearnTimer::idleStopsAfterThirtySeconds()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    QSignalSpy changed(timer, &VeLearnTimer::timeChanged);
    timer->startTimer();
    VeClock::advance(5);
    timer->pressTimer();
    changed.clear();

    // At 29 seconds without a press the timer still runs and announces 5 + 29 = 34.
    VeClock::advance(29);
    tick(timer);
    QVERIFY(timer->isRunning());
    QCOMPARE(changed.takeFirst().at(0).toUInt(), 34u);

    VeClock::advance(1);
    tick(timer);
    QCOMPARE(changed.takeFirst().at(0).toUInt(), 35u);
    QVERIFY(!timer->isRunning());
    QCOMPARE(timer->activeTimerId(), 0);
    QCOMPARE(timer->totalTime(), 35); // the idle half minute is counted

    VeClock::advance(10);
    // A press on a stopped timer counts nothing and does not start it again.
    QCOMPARE(timer->pressTimer(), 0);
    QCOMPARE(timer->totalTime(), 35);
    timer->startTimer();
    VeClock::advance(2);
    QCOMPARE(timer->pressTimer(), 2);
    QCOMPARE(timer->totalTime(), 37);
}

void TestLearnTimer::startWhileRunningKeepsStart()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    timer->startTimer();
    const int id = timer->activeTimerId();
    VeClock::advance(8);
    timer->startTimer();
    QCOMPARE(timer->activeTimerId(), id);
    VeClock::advance(2);
    // The second start neither replaced the object timer nor moved the starting point, so both
    // steps count: 8 + 2.
    QCOMPARE(timer->pressTimer(), 10);
}

void TestLearnTimer::stopWithoutTimerCountsNothing()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    QSignalSpy changed(timer, &VeLearnTimer::timeChanged);
    QCOMPARE(timer->stopTimer(), 0);
    QCOMPARE(timer->totalTime(), 0);
    QVERIFY(changed.isEmpty());

    // After reset the running object timer dies on its next tick.
    timer->startTimer();
    VeClock::advance(3);
    timer->reset();
    tick(timer);
    QCOMPARE(timer->activeTimerId(), 0);
    QVERIFY(changed.isEmpty());
    QCOMPARE(timer->totalTime(), 0);
}

void TestLearnTimer::foreignTimerIdsAreIgnored()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    QSignalSpy changed(timer, &VeLearnTimer::timeChanged);
    timer->startTimer();
    // 40 seconds are past the idle limit, so the timer would stop here if it took the foreign
    // event for its own tick.
    VeClock::advance(40);
    QTimerEvent other(timer->activeTimerId() + 1000);
    QCoreApplication::sendEvent(timer, &other);
    QVERIFY(changed.isEmpty());
    QVERIFY(timer->isRunning());
}

void TestLearnTimer::formatTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("one of each") << 3725 << "01:02:05";
    QTest::newRow("just under a day") << 86399 << "23:59:59";
    // 360000 / 3600 = 100: hours are neither wrapped into days nor cut to two digits.
    QTest::newRow("hours beyond two digits") << 360000 << "100:00:00";
}

void TestLearnTimer::formatTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(VeLearnTimer::formatTime(seconds), text);
}

VE_TEST_MAIN(TestLearnTimer)
#include "tst_velearntimer.moc"
