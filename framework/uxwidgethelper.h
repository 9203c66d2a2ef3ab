#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QEvent;
class QWidget;
class UxSkin;
class UxTitleBarWidget;
class UxWidgetFrame;

// One per frameless window: decides the window flags for the window's class,
// makes its title bar and, for the main window, the outer frame that carries
// it, switches between the framework's frame and the system's decoration when
// the skin changes, and saves and restores the window's geometry.
class UxWidgetHelper : public QObject
{
    Q_OBJECT
public:
    UxWidgetHelper(QWidget *widget, bool hasTitleBar, bool hasFrame, Qt::WindowFlags flags);
    ~UxWidgetHelper() override;

    static Qt::WindowFlags calculateWindowFlags(Qt::WindowFlags flags, const QString &className);

    QWidget *widget() const { return m_widget; }
    QWidget *widgetFrame() const;
    UxWidgetFrame *frame() const;
    UxTitleBarWidget *titleBarWidget() const;
    Qt::WindowFlags windowFlags() const { return m_windowFlags; }
    UxSkin *skin() const { return m_skin; }

    void setDefaultSize(const QSize &size) { m_defaultSize = size; }
    QSize defaultSize() const { return m_defaultSize; }
    void enableRestoreFrameGeometry(bool position, bool size, bool state);
    void setAllWindowTitle(const QString &title);
    void enableUpdateUi(bool enable);
    bool isUpdateUiEnabled() const { return m_updateTimer->isActive(); }

    void restoreFrameGeometry(bool position, bool size, bool state);
    void saveFrameGeometry(bool position, bool size, bool state, bool sync);

    virtual bool handleEvent(QEvent *event);

    // Whether a translucent top-level window shows as translucent here. An X11
    // screen without a compositing manager paints the transparent parts black,
    // so the frame then stays opaque.
    static bool translucencyAvailable();

public slots:
    void setSkin(UxSkin *skin);

private:
    void setFrameTranslucent(bool translucent);

    QPointer<QWidget> m_widget;
    QPointer<UxTitleBarWidget> m_titleBarWidget;
    QPointer<UxWidgetFrame> m_frame;
    Qt::WindowFlags m_windowFlags;
    UxSkin *m_skin = nullptr;
    QTimer *m_updateTimer = nullptr;
    QSize m_defaultSize = QSize(200, 200);
    bool m_restorePosition = true;
    bool m_restoreSize = true;
    bool m_restoreState = true;
};
