#pragma once

#include "uxskin.h"

#include <QObject>
#include <QRect>

class QCloseEvent;
class QMoveEvent;
class QResizeEvent;
class QWidget;

// The process-wide adviser of the frameless windows about their position: the
// rectangle a window fills when the title bar enlarges it, the geometry it had
// before, and whether a window may be moved or resized now.
class UxWidgetPosManager : public QObject
{
    Q_OBJECT
public:
    static UxWidgetPosManager *instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QRect maxRect() const;
    QRect normalRect() const { return m_normalRect; }

    void handleMainWindowMaxBefore(QWidget *widget);
    void handleMainWindowRestoreAfter(QWidget *widget);
    bool isCanWidgetMoveSize(QWidget *widget) const;
    void setEnable(bool enable) { m_enabled = enable; }
    bool isEnabled() const { return m_enabled; }

    bool handleMousePress(QWidget *widget);
    bool handleMouseRelease(QWidget *widget);
    bool handleWigetShowBefore(QWidget *widget);

    // Shadow widths by which an enlarged window reaches beyond the available
    // desktop (left, right, top, bottom); only the updater's skin sets them.
    void setShadowWidths(int left, int right, int top, int bottom);
    // Keeps a copy of the skin and takes the main window's shadow widths from
    // its "mainwindow_shadow_width" (top,right,bottom,left).
    void setSkin(UxSkin skin);
    const UxSkin &skin() const { return m_skin; }
    // The largest area a window may fill, as of the last setSkin.
    QRect maxArea() const { return m_maxArea; }

    virtual bool handle_move_event(QObject *object, QMoveEvent *event);
    virtual bool handle_resize_event(QObject *object, QResizeEvent *event);
    virtual bool handle_close_event(QObject *object, QCloseEvent *event);
    virtual bool handle_WindowStateChange_event(QObject *object, QEvent *event);

private:
    UxWidgetPosManager();

    bool m_enabled = true;
    int m_shadowLeft = 0;
    int m_shadowRight = 0;
    int m_shadowTop = 0;
    int m_shadowBottom = 0;
    QRect m_normalRect;
    QRect m_maxArea;
    UxSkin m_skin;
};
