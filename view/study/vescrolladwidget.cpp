/*
 * Runs a label across the strip as a small state machine driven by one 100 ms timer. start() moves
 * on to the next message in VeAds and showCurrent() puts it at the left edge; timerEvent() then
 * moves it in, waits, moves it out and calls start() again. With no message left the state goes to
 * 0 and the next tick stops the timer.
 */
#include "vescrolladwidget.h"

#include "veads.h"
#include "veclock.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTimerEvent>

VeScrollAdWidget::VeScrollAdWidget(QWidget *parent) : QFrame(parent)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelAd"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->hide();
    m_label->installEventFilter(this);
    connect(VeAds::instance(), &VeAds::currentChanged, this, &VeScrollAdWidget::start);
}

void VeScrollAdWidget::start()
{
    VeAds *ads = VeAds::instance();
    if (ads->messages.isEmpty()) {
        m_state = 0;
        m_label->hide();
        return;
    }
    // From -1 or after the last message the position returns to 0: with three messages it runs 0,
    // 1, 2, 0.
    if (ads->current == -1 || ads->current >= ads->messages.size() - 1)
        ads->current = 0;
    else
        ++ads->current;
    showCurrent();
}

void VeScrollAdWidget::showCurrent()
{
    VeAds *ads = VeAds::instance();
    if (ads->messages.isEmpty() || ads->current < 0 || ads->current >= ads->messages.size()) {
        m_state = 0;
        m_label->hide();
        return;
    }
    m_label->setText(ads->messages.at(ads->current));
    m_label->adjustSize();
    m_label->resize(m_label->width(), height());
    m_label->move(3 - m_label->width(), 0);
    m_label->show();
    m_state = 1;
    // A running timer is kept; a second one would overwrite the id and leave the first running
    // with nothing to stop it.
    if (m_tickId == 0)
        m_tickId = startTimer(100);
}

void VeScrollAdWidget::onClicked()
{
    // popMsg() already moved the position onto the following message, so
    // it is shown as it stands.
    VeAds::instance()->popMsg();
    showCurrent();
}

bool VeScrollAdWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress)
        onClicked();
    return QFrame::eventFilter(watched, event);
}

void VeScrollAdWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tickId) {
        QFrame::timerEvent(event);
        return;
    }
    switch (m_state) {
    case 0:
        killTimer(m_tickId);
        m_tickId = 0;
        break;
    case 1: {
        const int x = m_label->x();
        // The test below uses x from before this move: a label 200 wide starts at -197, reaches 3
        // after 40 ticks and rests at 8 after the 41st.
        m_label->move(x + 5, 0);
        if (x >= 3) {
            m_state = 2;
            restStart = VeClock::currentDateTime();
        }
        break;
    }
    case 2:
        if (restStart.secsTo(VeClock::currentDateTime()) > 4)
            m_state = 3;
        break;
    case 3: {
        const int x = m_label->x();
        m_label->move(x + 5, 0);
        if (x >= width())
            start();
        break;
    }
    default:
        break;
    }
}

void VeScrollAdWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_label->resize(m_label->width(), event->size().height());
}
