#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QEvent;
class QMouseEvent;
class QMoveEvent;
class QWidget;

// Moves its target windows by the distance the cursor travelled since a left
// press on the owner. The owner feeds it its mouse events.
class UxWidgetMovingHelper : public QObject
{
    Q_OBJECT
public:
    explicit UxWidgetMovingHelper(QWidget *owner);

    QWidget *owner() const { return m_owner; }
    void setTopWindow(QWidget *window) { m_topWindow = window; }
    QWidget *topWindow() const { return m_topWindow; }
    void addTarget(QWidget *widget);
    QList<QWidget *> targets() const;
    bool movingEnabled() const { return m_movingEnabled; }
    void setMovingEnabled(bool enabled) { m_movingEnabled = enabled; }
    bool isDragging() const { return m_dragging; }

    virtual bool handleEvent(QEvent *event);
    virtual void handleMousePressEvent(QMouseEvent *event);
    virtual void handleMouseReleaseEvent(QMouseEvent *event);
    virtual void handleMouseMoveEvent(QMouseEvent *event);
    virtual void handleMoveEvent(QMoveEvent *event);

    // The application's registered main window as a plain widget, null when
    // there is none.
    static QWidget *applicationMainWindow();

private:
    QPointer<QWidget> m_owner;
    QList<QPointer<QWidget>> m_targets;
    QPointer<QWidget> m_topWindow;
    bool m_movingEnabled = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QMap<QWidget *, QRect> m_startGeometries;
};
