/*
 * Drags a set of windows along with the cursor. A left press on the owner records the cursor
 * position and the frame rectangle of each live target; later moves place a target at its recorded
 * corner plus the total cursor travel, and a left release ends the drag. The position manager is
 * told of the press and the release and is asked for consent before a target moves.
 */
#include "uxwidgetmovinghelper.h"

#include "uxwidgetposmanager.h"
#include "veapplication.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

// The main window class lives in the same library but may be built later
// than this file's users; without it there is no main window to test against.
#if __has_include("uxmainwindow.h")
#include "uxmainwindow.h"
#define UX_HAVE_MAIN_WINDOW 1
#endif

namespace {

// These are the four shapes that UxWidgetSizingHelper::applyCursor can set. A shape added there
// belongs here too, or handleEvent would take its presses for drags.
bool isResizeCursor(Qt::CursorShape shape)
{
    return shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor ||
           shape == Qt::SizeBDiagCursor || shape == Qt::SizeFDiagCursor;
}

// Without a screen this is a null rectangle with top 0 and bottom -1. No cursor position lies
// between the two, so handleMouseMoveEvent then moves nothing.
QRect availableDesktop()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect();
}

} // namespace

UxWidgetMovingHelper::UxWidgetMovingHelper(QWidget *owner) : QObject(nullptr), m_owner(owner) {}

QWidget *UxWidgetMovingHelper::applicationMainWindow()
{
#ifdef UX_HAVE_MAIN_WINDOW
    if (VeApplication *app = VeApplication::veInstance())
        return app->mainWindow();
#endif
    return nullptr;
}

void UxWidgetMovingHelper::addTarget(QWidget *widget)
{
    if (!widget)
        return;
    for (const QPointer<QWidget> &t : qAsConst(m_targets)) {
        if (t == widget)
            return;
    }
    m_targets.append(widget);
}

// Entries whose window was destroyed read as null and are skipped, not removed, so callers can use
// the returned pointers unchecked.
QList<QWidget *> UxWidgetMovingHelper::targets() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &t : m_targets) {
        if (t)
            list.append(t);
    }
    return list;
}

bool UxWidgetMovingHelper::handleEvent(QEvent *event)
{
    if (targets().isEmpty() || !m_owner)
        return false;
    // While the sizing object shows a resize cursor on the same owner, a press
    // belongs to the resize, never to a drag.
    if (isResizeCursor(m_owner->cursor().shape()))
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

void UxWidgetMovingHelper::handleMousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->globalPos();
    m_dragging = true;
    // Start rectangles are taken once per press. Clearing first drops keys of windows that are
    // gone, and a target added in mid-drag has no entry, so it stays put until the next press.
    m_startGeometries.clear();
    for (QWidget *t : targets()) {
        m_startGeometries.insert(t, t->frameGeometry());
        UxWidgetPosManager::instance()->handleMousePress(t);
    }
}

void UxWidgetMovingHelper::handleMouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    for (QWidget *t : targets())
        UxWidgetPosManager::instance()->handleMouseRelease(t);
}

void UxWidgetMovingHelper::handleMouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QRect area = availableDesktop();
    const QPoint cursor = event->globalPos();
    for (QWidget *t : targets()) {
        if (t->isMaximized() || t->isMinimized() || t->isFullScreen())
            continue;
        if (!UxWidgetPosManager::instance()->isCanWidgetMoveSize(t))
            continue;
        if (t->windowType() != Qt::Window) {
            // Dialogs and child windows stay over the main window.
            if (QWidget *main = applicationMainWindow()) {
                if (!main->rect().contains(main->mapFromGlobal(cursor)))
                    continue;
            }
        }
        // The comparison is strict: with an area from 0 to 1039, a cursor at 0 or at 1039 moves
        // nothing. Only the vertical position is limited.
        if (!(area.top() < cursor.y() && cursor.y() < area.bottom()))
            continue;
        const auto start = m_startGeometries.constFind(t);
        if (start == m_startGeometries.constEnd())
            continue;
        // Travel counts from the press, not from the last event, so skipped moves add no drift.
        // With a press at (500,300), a frame corner at (100,80) and the cursor now at (530,290),
        // the window goes to (130,70).
        const QPoint pos = start->topLeft() + (cursor - m_pressPos);
        if (pos.y() <= area.top())
            continue;
        t->move(pos);
    }
}

void UxWidgetMovingHelper::handleMoveEvent(QMoveEvent *) {}
