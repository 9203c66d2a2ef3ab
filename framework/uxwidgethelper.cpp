/*
 * Gives a widget its window dressing: an optional title bar, an optional outer frame and the
 * window flags that suit the current skin. The constructor builds the title bar, then the frame,
 * then applies the skin through setSkin(), which runs again on each skinChanged signal.
 * widgetFrame() returns the outermost widget, and flags, visibility and stored geometry all work
 * on that one. Geometry is kept in the preferences under keys made from the widget's object name.
 */
#include "uxwidgethelper.h"

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidget.h"
#include "uxwidgetframe.h"
#include "uxwindowevent.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QGuiApplication>
#include <QLayout>
#include <QWidget>

#ifdef VELMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Callers clear both hints and then set just one of them: frameless when the skin draws the frame,
// customised when the system does.
const Qt::WindowFlags kDecorationHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

bool currentSkinIsNative()
{
    const UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    return skin && skin->isNative();
}

// Null without a VeApplication. Saving then does nothing, while restoring falls back to the
// default size and the centre.
VePref *pref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

// Stored geometry keeps the byte layout of the data stream of Qt 4.8 so that
// settings written by earlier versions stay readable.
template <typename T> QByteArray encode(const T &value)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << value;
    return bytes;
}

// Gives back the passed value unless the whole read succeeds. A QPoint takes 8 bytes, so an entry
// of 3 bytes ends the stream early and yields the fallback, not a half-read point.
template <typename T> T decode(const QByteArray &bytes, T value)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_4_8);
    T read = value;
    s >> read;
    return s.status() == QDataStream::Ok ? read : value;
}

} // namespace

// The object has no QObject parent, so its creator must delete it, as ~UxWidget() does.
UxWidgetHelper::UxWidgetHelper(QWidget *widget, bool hasTitleBar, bool hasFrame,
                               Qt::WindowFlags flags)
    : QObject(nullptr), m_widget(widget), m_windowFlags(flags)
{
    if (hasTitleBar) {
        // The container is itself a UxWidget with a helper of its own, but it is built without a
        // title bar, so this does not recurse.
        m_titleBarWidget = new UxTitleBarWidget(widget);
        m_titleBarWidget->titleBar()->setTitleBarFlags(flags);
    }

    const bool native = currentSkinIsNative();
    const Qt::WindowFlags hint = native ? Qt::CustomizeWindowHint : Qt::FramelessWindowHint;
    if (hasFrame) {
        m_frame = new UxWidgetFrame(widget->parentWidget(), widget);
        m_frame->setWindowFlags((flags & ~kDecorationHints) | hint);
        if (m_titleBarWidget)
            m_frame->layout()->setMenuBar(m_titleBarWidget);
        setFrameTranslucent(!native);
    } else if (hasTitleBar) {
        widget->setWindowFlags((flags & ~kDecorationHints) | hint);
    }

    connect(UxSkinItemModel::instance(), &UxSkinItemModel::skinChanged, this,
            &UxWidgetHelper::setSkin);
    // The signal reports later changes only, so the present skin is applied by hand. This can show
    // the widget before its m_helper is set.
    setSkin(UxSkinItemModel::instance()->currentSkin());

    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(300);
    // The widget is known only as a QWidget, so the slot is looked up by name; a class without it
    // gets no updates. The timer stays idle until enableUpdateUi(true).
    if (widget->metaObject()->indexOfSlot("updateUiState()") >= 0)
        connect(m_updateTimer, SIGNAL(timeout()), widget, SLOT(updateUiState()));
}

UxWidgetHelper::~UxWidgetHelper()
{
    // The widget is being destroyed at this point, so no further tick may reach it.
    m_updateTimer->stop();
    delete m_titleBarWidget.data();
    if (m_frame) {
        // ~UxWidgetFrame() deletes the child it still carries; clearing it keeps the frame from
        // deleting the widget that is already going.
        m_frame->setWidgetChild(nullptr);
        // The frame may be in the middle of delivering the event that led here.
        m_frame->deleteLater();
    }
}

// Works out the flags from the class name given by the caller. A UxWidget with Qt::Window gains
// the system menu, customise and close hints; one without it becomes simply frameless, whatever
// else was passed. If the caller already set CustomizeWindowHint, its choice of buttons is kept
// and only Qt::Window is added. Unknown class names get their flags back unchanged.
Qt::WindowFlags UxWidgetHelper::calculateWindowFlags(Qt::WindowFlags flags,
                                                     const QString &className)
{
    const bool mainWindow = className == QLatin1String("UxMainWindow");
    if (mainWindow && flags == Qt::WindowFlags()) {
        return Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
               Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    }
    const bool widget = className == QLatin1String("UxWidget");
    if (mainWindow || className == QLatin1String("UxDialog") ||
        (widget && flags.testFlag(Qt::Window))) {
        if (flags.testFlag(Qt::CustomizeWindowHint))
            return flags | Qt::Window;
        return flags | Qt::Window | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
               Qt::WindowCloseButtonHint;
    }
    if (widget)
        return Qt::FramelessWindowHint;
    return flags;
}

UxWidgetFrame *UxWidgetHelper::frame() const
{
    return m_frame;
}

UxTitleBarWidget *UxWidgetHelper::titleBarWidget() const
{
    return m_titleBarWidget;
}

QWidget *UxWidgetHelper::widgetFrame() const
{
    if (m_frame)
        return m_frame;
    return m_widget;
}

// The position and size switches hold for saving and restoring alike; each is combined with the
// matching argument of the call.
void UxWidgetHelper::enableRestoreFrameGeometry(bool position, bool size, bool state)
{
    m_restorePosition = position;
    m_restoreSize = size;
    m_restoreState = state;
}

void UxWidgetHelper::setAllWindowTitle(const QString &title)
{
    if (m_titleBarWidget)
        m_titleBarWidget->setWindowTitle(title);
    if (QWidget *w = widgetFrame())
        w->setWindowTitle(title);
    if (m_widget)
        m_widget->setWindowTitle(title);
}

void UxWidgetHelper::enableUpdateUi(bool enable)
{
    if (enable)
        m_updateTimer->start();
    else
        m_updateTimer->stop();
}

// Asks the X server on a connection of its own, opened and closed on each call; nothing is cached.
// Platforms other than xcb count as able, and an xcb platform without xcb support in the build
// counts as unable.
bool UxWidgetHelper::translucencyAvailable()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
#ifdef VELMORA_HAVE_XCB
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    // xcb_connect() reports failure through an error state on a non-null object, which must still
    // be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    // For screen 0 the name is _NET_WM_CM_S0. The atom is created if it does not exist yet; its
    // selection then has no owner and the answer is false.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool owned = false;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (atom) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        if (owner) {
            owned = owner->owner != XCB_NONE;
            // xcb replies are allocated with malloc and belong to the caller.
            free(owner);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return owned;
#else
    return false;
#endif
}

void UxWidgetHelper::setFrameTranslucent(bool translucent)
{
    if (!m_frame)
        return;
    // Without a compositor a translucent frame would have nothing to blend with, so the request is
    // dropped.
    const bool on = translucent && translucencyAvailable();
    m_frame->setAttribute(Qt::WA_TranslucentBackground, on);
    m_frame->setAttribute(Qt::WA_NoSystemBackground, on);
}

// Rebuilds flags, title bar and visibility for the skin. The order matters: visibility is read
// first, because changing the window flags hides a widget, and it is put back last.
void UxWidgetHelper::setSkin(UxSkin *skin)
{
    if (skin == m_skin)
        return;
    QWidget *w = widgetFrame();
    if (!w) {
        m_skin = skin;
        return;
    }
    const bool framed = UxSkin::frameSkinned(skin);
    // False on the first skin, as there is nothing to compare with.
    const bool nativeChanged = m_skin && skin && m_skin->isNative() != skin->isNative();
    // A child widget that is not explicitly hidden shows with its parent.
    const bool wasShown = !w->isHidden();
    m_skin = skin;

    // Starts from the flags given at construction, not from the current ones, so repeated skin
    // changes do not pile up hints.
    Qt::WindowFlags flags = (m_windowFlags & ~kDecorationHints) |
                            (framed ? Qt::FramelessWindowHint : Qt::CustomizeWindowHint);
    const bool dialog = w->inherits("UxDialog");
    if (dialog) {
        // Framed, a dialog lives as a child of the main window's dialog area.
        if (framed)
            flags &= ~Qt::Window;
        else
            flags |= Qt::Window;
    }
    if (m_frame && framed)
        setFrameTranslucent(true);
    // setWindowFlags() hides the widget and may recreate its native window, so it is called only
    // on a real difference.
    if (w->windowFlags() != flags)
        w->setWindowFlags(flags);

    if (framed) {
        // Without Qt::Window the widget stays embedded in the frame instead of becoming a window
        // of its own.
        if (m_frame && m_widget)
            m_widget->setWindowFlags(Qt::FramelessWindowHint);
        if (m_titleBarWidget) {
            if (QLayout *layout = w->layout())
                layout->setMenuBar(m_titleBarWidget);
            m_titleBarWidget->show();
            m_titleBarWidget->titleBar()->show();
            m_titleBarWidget->relayout();
        }
    } else {
        setFrameTranslucent(false);
        if (m_titleBarWidget)
            m_titleBarWidget->hide();
    }

    // A visible dialog switching between native and drawn decoration is hidden, measured again
    // under the new dressing and then shown.
    if (nativeChanged && dialog && wasShown) {
        w->hide();
        if (w->metaObject()->indexOfMethod("adjustSizeV2()") >= 0)
            QMetaObject::invokeMethod(w, "adjustSizeV2", Qt::DirectConnection);
        else
            w->adjustSize();
        // The dialog's own show runs on this request.
        QEvent show(UxWindowEvent::eventType(UxWindowEvent::ShowRequest));
        QCoreApplication::sendEvent(w, &show);
    } else if (wasShown || (nativeChanged && !w->isWindow() && qobject_cast<UxWidget *>(w))) {
        // The cast matters: UxWidget::show() is not virtual, and through a QWidget pointer its
        // geometry handling would be skipped.
        if (auto *uw = qobject_cast<UxWidget *>(w))
            uw->show();
        else
            w->setVisible(true);
    } else if (!w->isHidden()) {
        w->setVisible(false);
    }
}

// Passes activation and state changes to the title bar when the widget is itself the window. A
// widget inside a frame is not a window and returns early; UxWidgetFrame relays such changes to
// it. The result is always false, so the event is never consumed.
bool UxWidgetHelper::handleEvent(QEvent *event)
{
    if (!m_widget || !m_widget->isWindow() || !m_titleBarWidget)
        return false;
    UxTitleBar *bar = m_titleBarWidget->titleBar();
    switch (event->type()) {
    case QEvent::ActivationChange:
        bar->mainWindowActivationChange(m_widget->isActiveWindow());
        break;
    case QEvent::WindowStateChange: {
        // Stays 0 for a minimised window, and the bar keeps its last state. A window both
        // maximised and full screen is reported as maximised.
        int code = 0;
        if (m_widget->isMaximized())
            code = UxWindowEvent::MainWindowMaximized;
        else if (m_widget->isFullScreen())
            code = UxWindowEvent::MainWindowFullScreen;
        else if (!m_widget->isMinimized())
            code = UxWindowEvent::MainWindowNormal;
        if (code)
            bar->mainWindowStateChange(code);
        bar->makeBugButtonMouseEvent();
        break;
    }
    default:
        break;
    }
    return false;
}

// Keys start with the object name, for example uxWidget_position for the name the UxWidget
// constructor sets. Widgets with the same name share their entries, so the name must be distinct
// and set before the first show().
void UxWidgetHelper::saveFrameGeometry(bool position, bool size, bool state, bool sync)
{
    QWidget *w = widgetFrame();
    VePref *p = pref();
    if (!w || !m_widget || !p)
        return;
    const QString name = m_widget->objectName();
    QRect fg = w->frameGeometry();
    const QRect g = w->geometry();
    bool geometryValid = true;
    if (w->isMaximized() || w->isMinimized() || w->isFullScreen()) {
        const QRect n = w->normalGeometry();
        // An empty QRect has its right edge at -1 and its left at 0, which means no normal
        // geometry is known; position and size then keep their earlier stored values.
        if (n.left() > n.right() || n.top() > n.bottom()) {
            geometryValid = false;
        } else {
            // Moves the decoration offsets over to the normal rectangle. With the frame top at 0,
            // the client top at 30 and a normal top of 200, the stored top is 0 - 30 + 200 = 170.
            fg = QRect(
                QPoint(fg.left() - g.left() + n.left(), fg.top() - g.top() + n.top()),
                QPoint(fg.right() - g.right() + n.right(), fg.bottom() - g.bottom() + n.bottom()));
        }
    }
    if (geometryValid) {
        if (m_restorePosition && position)
            p->setValue(name + QStringLiteral("_position"), encode(fg.topLeft()), sync);
        if (m_restoreSize && size) {
            p->setValue(name + QStringLiteral("_size"), encode(g.size()), sync);
            p->setValue(name + QStringLiteral("_normal_size"), encode(w->normalGeometry()), sync);
        }
    }
    if (m_restoreState && state)
        p->setValue(name + QStringLiteral("_state"), static_cast<uint>(w->windowState()), sync);
}

// Size comes before position, so that centring and the final desktop check see the size the window
// will have.
void UxWidgetHelper::restoreFrameGeometry(bool position, bool size, bool)
{
    QWidget *w = widgetFrame();
    VePref *p = pref();
    if (!w || !m_widget)
        return;
    const QString name = m_widget->objectName();
    if (m_restoreSize && size) {
        const QByteArray bytes =
            p ? p->value(name + QStringLiteral("_size")).toByteArray() : QByteArray();
        if (bytes.isEmpty()) {
            w->resize(m_defaultSize);
        } else {
            // The negative fallback marks an unreadable entry, which is treated like a missing
            // one.
            const QSize stored = decode(bytes, QSize(-1, -1));
            if (stored.width() < 0 || stored.height() < 0) {
                w->resize(m_defaultSize);
            } else {
                // A window that has no native window yet reports a frame one
                // pixel smaller than itself; only a real decoration counts, or
                // every start would grow the window.
                const QSize decoration =
                    (w->frameGeometry().size() - w->geometry().size()).expandedTo(QSize(0, 0));
                w->resize(stored - decoration);
            }
        }
    }
    if (m_restorePosition && position) {
        const QByteArray bytes =
            p ? p->value(name + QStringLiteral("_position")).toByteArray() : QByteArray();
        // The stored point is the frame's corner, which is also what move() expects for a window.
        if (!bytes.isEmpty())
            w->move(decode(bytes, QPoint(0, 0)));
        else
            Ve::moveCenter(w);
    }
    // Runs for stored and centred positions alike, since the screens may have changed since the
    // last save.
    Ve::moveWindowInDesktop(w);
}
