/*
 * Resizes a target window in step with the cursor. The timer slot decides the direction from the
 * pointer position, and the mouse handlers rely on it: a press counts only while a direction is
 * set, so sizing must be enabled for a resize to begin. The press records the starting size, moves
 * derive the new size from it, and the release clears both flags.
 */
#include "uxwidgetsizinghelper.h"

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxwidgetposmanager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int UxWidgetSizingHelper::m_cornerWidth = 12;
int UxWidgetSizingHelper::m_borderWidth = 6;

namespace {

bool isSpecialState(const QWidget *w)
{
    return w->isMaximized() || w->isMinimized() || w->isFullScreen();
}

} // namespace

UxWidgetSizingHelper::UxWidgetSizingHelper(QWidget *owner, QWidget *target)
    : QObject(nullptr), m_owner(owner), m_target(target)
{
}

void UxWidgetSizingHelper::setSizingEnabled(bool enabled)
{
    if (enabled == m_sizingEnabled)
        return;
    m_sizingEnabled = enabled;
    if (!enabled) {
        if (m_cursorTimer)
            m_cursorTimer->stop();
        return;
    }
    // The timer is made at the first enabling and reused afterwards. Polling finds the pointer
    // over the grip even when the owner has no mouse tracking and so gets no move events without a
    // button held.
    if (!m_cursorTimer) {
        m_cursorTimer = new QTimer(this);
        m_cursorTimer->setInterval(100);
        connect(m_cursorTimer, &QTimer::timeout, this, &UxWidgetSizingHelper::updateMouseCursor);
    }
    m_cursorTimer->start();
}

void UxWidgetSizingHelper::applyCursor(int direction)
{
    switch (direction) {
    case Top:
    case Bottom:
        m_owner->setCursor(Qt::SizeVerCursor);
        break;
    case Left:
    case Right:
        m_owner->setCursor(Qt::SizeHorCursor);
        break;
    case TopLeft:
    case BottomRight:
        m_owner->setCursor(Qt::SizeFDiagCursor);
        break;
    case TopRight:
    case BottomLeft:
        m_owner->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        break;
    }
}

void UxWidgetSizingHelper::updateMouseCursor()
{
    // The last direction is kept so that the cursor is unset only on the tick that leaves the
    // grip. Unsetting it on later ticks would wipe a cursor set on the owner by other code.
    m_previousDirection = m_direction;
    // Under a native skin the window system owns the border and its resizing.
    const UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    if (!skin || skin->isNative())
        return;
    if (!m_owner || !m_target)
        return;
    if (!UxWidgetPosManager::instance()->isCanWidgetMoveSize(m_target) ||
        !m_target->isActiveWindow() || isSpecialState(m_target) || m_target->isHidden()) {
        m_direction = None;
        if (m_previousDirection != None)
            m_owner->unsetCursor();
        return;
    }
    // The direction is frozen during a resize. The pointer can leave the grip, for instance when
    // the window has reached its minimum size, and a fresh test would then yield None and make the
    // next move drop the resize.
    if (m_resizing) {
        applyCursor(m_direction);
        return;
    }
    const QPoint p = m_owner->mapFromGlobal(QCursor::pos());
    const int w = m_owner->width();
    const int h = m_owner->height();
    const int c = m_cornerWidth;
    // Both bounds are exclusive. For an owner of 400 by 300 and a corner width of 12, the grip
    // covers x from 389 to 399 and y from 289 to 299.
    if (w - c < p.x() && p.x() < w && h - c < p.y() && p.y() < h) {
        m_direction = BottomRight;
        m_owner->setCursor(Qt::SizeFDiagCursor);
    } else {
        m_direction = None;
        if (m_previousDirection != None)
            m_owner->unsetCursor();
    }
}

// True means that the event went to its handler, even if that handler ignored it, as it does a
// press outside the grip.
bool UxWidgetSizingHelper::handleEvent(QEvent *event)
{
    if (!m_target || isSpecialState(m_target))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        handleMousePressEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        handleMouseReleaseEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        handleMouseMoveEvent(static_cast<QMouseEvent *>(event));
        return true;
    default:
        return false;
    }
}

void UxWidgetSizingHelper::handleMousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_direction == None || !m_target)
        return;
    m_pressed = true;
    m_pressPos = event->globalPos();
    m_startGeometry = m_target->frameGeometry();
}

void UxWidgetSizingHelper::handleMouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_resizing = false;
}

void UxWidgetSizingHelper::handleMouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_target)
        return;
    m_resizing = true;
    const QPoint cursor = event->globalPos();
    const QPoint delta = cursor - m_pressPos;
    QRect area;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!(area.top() < cursor.y() && cursor.y() < area.bottom()))
        return;
    if (m_direction == BottomRight) {
        // A start of 400 by 300 and a travel of (-30,50) ask for 370 by 350; a minimum width of
        // 380 turns that into 380 by 350. The maximum is applied last, so it wins if the limits
        // conflict.
        const QSize wanted(m_startGeometry.width() + delta.x(),
                           m_startGeometry.height() + delta.y());
        m_target->resize(
            wanted.expandedTo(m_target->minimumSize()).boundedTo(m_target->maximumSize()));
    } else if (m_direction < Top || m_direction > BottomRight) {
        m_resizing = false;
    }
}
