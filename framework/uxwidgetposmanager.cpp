/*
 * Holds the shared facts about how far a window may spread and where it stood before it was
 * enlarged. setSkin reads four shadow widths and stores the area that follows from them, while
 * maxRect works the area out anew from the current widths. Most of the hooks for mouse and window
 * events give a fixed answer; handle_move_event follows the enable flag.
 */
#include "uxwidgetposmanager.h"

#include "writelog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

UxWidgetPosManager::UxWidgetPosManager() : QObject(nullptr) {}

UxWidgetPosManager *UxWidgetPosManager::instance()
{
    // Lives until the process ends: windows consult it up to their last event.
    static UxWidgetPosManager *manager = new UxWidgetPosManager;
    return manager;
}

bool UxWidgetPosManager::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

QRect UxWidgetPosManager::maxRect() const
{
    // Computed at each call so that a moved panel or dock is followed.
    QRect r;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        r = screen->availableGeometry();
    // Each setter moves one edge and leaves the opposite one in place. An available area of 1920
    // by 1040 at (0,0) with four widths of 8 becomes 1936 by 1056 at (-8,-8).
    r.setLeft(r.left() - m_shadowLeft);
    r.setTop(r.top() - m_shadowTop);
    r.setRight(r.right() + m_shadowRight);
    r.setBottom(r.bottom() + m_shadowBottom);
    return r;
}

void UxWidgetPosManager::setSkin(UxSkin skin)
{
    m_skin = skin;
    const QStringList parts = m_skin.property(QStringLiteral("mainwindow_shadow_width"))
                                  .split(QLatin1Char(','));
    // The order here is top, right, bottom, left, unlike the parameters of setShadowWidths. A part
    // that is no number counts as 0; with any other count of parts the previous widths stay in
    // force.
    if (parts.size() == 4) {
        m_shadowTop = parts.at(0).trimmed().toInt();
        m_shadowRight = parts.at(1).trimmed().toInt();
        m_shadowBottom = parts.at(2).trimmed().toInt();
        m_shadowLeft = parts.at(3).trimmed().toInt();
    } else {
        WriteLogRecord("uxwidgetposmanager", 517,
                       QStringLiteral("mainwindow_shadow_width needs four widths"));
    }
    // Must follow the width assignments, since maxRect reads them.
    m_maxArea = maxRect();
}

void UxWidgetPosManager::handleMainWindowMaxBefore(QWidget *widget)
{
    if (widget)
        m_normalRect = widget->geometry();
}

void UxWidgetPosManager::handleMainWindowRestoreAfter(QWidget *) {}

bool UxWidgetPosManager::isCanWidgetMoveSize(QWidget *) const
{
    // The moving helper asks this before it moves a target and the sizing helper at its cursor
    // ticks, so a false here would hold back both.
    return true;
}

bool UxWidgetPosManager::handleMousePress(QWidget *)
{
    return false;
}

bool UxWidgetPosManager::handleMouseRelease(QWidget *)
{
    return false;
}

bool UxWidgetPosManager::handleWigetShowBefore(QWidget *)
{
    return false;
}

void UxWidgetPosManager::setShadowWidths(int left, int right, int top, int bottom)
{
    m_shadowLeft = left;
    m_shadowRight = right;
    m_shadowTop = top;
    m_shadowBottom = bottom;
}

bool UxWidgetPosManager::handle_move_event(QObject *, QMoveEvent *)
{
    if (!m_enabled)
        return false;
    qDebug("subwindow: UxWidgetPosManager::handle_move_event---------------");
    return true;
}

bool UxWidgetPosManager::handle_resize_event(QObject *, QResizeEvent *)
{
    return false;
}

bool UxWidgetPosManager::handle_close_event(QObject *, QCloseEvent *)
{
    return false;
}

bool UxWidgetPosManager::handle_WindowStateChange_event(QObject *, QEvent *)
{
    return false;
}
