#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QEvent;
class QMouseEvent;
class QTimer;
class QWidget;

// Resizes a target window from the grip at the owner's bottom-right corner.
// A cursor timer shows the diagonal resize cursor while the pointer is over
// the grip; a left press there starts a resize that follows the cursor.
class UxWidgetSizingHelper : public QObject
{
    Q_OBJECT
public:
    enum Direction {
        None = 0,
        Top = 1,
        Bottom = 2,
        Left = 3,
        Right = 4,
        TopLeft = 5,
        TopRight = 6,
        BottomLeft = 7,
        BottomRight = 8,
    };

    UxWidgetSizingHelper(QWidget *owner, QWidget *target);

    QWidget *owner() const { return m_owner; }
    QWidget *targetWidget() const { return m_target; }
    void setTargetWidget(QWidget *target) { m_target = target; }
    bool sizingEnabled() const { return m_sizingEnabled; }
    void setSizingEnabled(bool enabled);
    int sdirect() const { return m_direction; }
    bool isPressed() const { return m_pressed; }
    bool isResizing() const { return m_resizing; }

    virtual bool handleEvent(QEvent *event);
    virtual void handleMousePressEvent(QMouseEvent *event);
    virtual void handleMouseReleaseEvent(QMouseEvent *event);
    virtual void handleMouseMoveEvent(QMouseEvent *event);

    // Shared by every sizing object: the grip size and the border width.
    static int m_cornerWidth;
    static int m_borderWidth;

protected slots:
    void updateMouseCursor();

private:
    void applyCursor(int direction);

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_target;
    bool m_sizingEnabled = false;
    bool m_pressed = false;
    bool m_resizing = false;
    int m_direction = None;
    int m_previousDirection = None;
    QPoint m_pressPos;
    QRect m_startGeometry;
    QTimer *m_cursorTimer = nullptr;
};
