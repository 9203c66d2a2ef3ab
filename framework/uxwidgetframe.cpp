#include "uxwidgetframe.h"

#include "uxmargins.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetposmanager.h"
#include "uxwidgetsizinghelper.h"
#include "uxwindowevent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>

UxWidgetFrame::UxWidgetFrame(QWidget *parent, QWidget *child)
    : QFrame(parent, Qt::FramelessWindowHint), m_child(child)
{
    setObjectName(QStringLiteral("uxWidgetFrame"));
    m_sizingHelper = new UxWidgetSizingHelper(this, this);
    m_movingHelper = new UxWidgetMovingHelper(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The carried window's size hints stay hints: a window that asks for more
    // room than its first size still opens at that size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (child)
        layout->addWidget(child);
}

UxWidgetFrame::~UxWidgetFrame()
{
    // The carried window is this frame's child and would go with it anyway; it
    // goes first, while the frame is still whole, because its widget object
    // speaks to the frame on the way out.
    if (m_child && m_child->parent() == this)
        delete m_child.data();
    delete m_sizingHelper;
    // A moving object handed in by setMovingHelper belongs to whoever made it.
    if (m_ownsMovingHelper)
        delete m_movingHelper.data();
}

void UxWidgetFrame::setMovingHelper(UxWidgetMovingHelper *helper)
{
    if (m_movingHelper == helper)
        return;
    if (m_movingHelper)
        m_movingHelper->deleteLater();
    m_movingHelper = helper;
    m_ownsMovingHelper = false;
}

UxWidgetMovingHelper *UxWidgetFrame::movingHelper() const
{
    return m_movingHelper;
}

void UxWidgetFrame::setSizingEnabled(bool enabled)
{
    m_sizingHelper->setSizingEnabled(enabled);
}

void UxWidgetFrame::setSkinMaskImage(const QString &image)
{
    if (image != m_skinMaskImage)
        m_skinMaskImage = image;
}

QString UxWidgetFrame::skinMaskMargin() const
{
    return UxMargins::format(m_maskTop, m_maskRight, m_maskBottom, m_maskLeft);
}

void UxWidgetFrame::setSkinMaskMargin(const QString &margin)
{
    UxMargins::parse(margin, m_maskTop, m_maskRight, m_maskBottom, m_maskLeft);
}

void UxWidgetFrame::sendToChild(int type)
{
    if (!m_child)
        return;
    QEvent e(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(m_child, &e);
}

bool UxWidgetFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        m_sizingHelper->handleEvent(event);
        break;
    case QEvent::Move:
        if (m_movingHelper)
            m_movingHelper->handleEvent(event);
        break;
    case QEvent::Close:
        // The carried window decides whether the window closes; the frame
        // only goes away when that window hides or quits it.
        if (m_child) {
            QCoreApplication::sendEvent(m_child, event);
            event->ignore();
            return true;
        }
        break;
    case QEvent::ActivationChange:
        sendToChild(isActiveWindow() ? UxWindowEvent::MainWindowActivated
                                     : UxWindowEvent::MainWindowDeactivated);
        break;
    case QEvent::WindowStateChange:
        if (isMaximized()) {
            sendToChild(UxWindowEvent::MainWindowMaximized);
        } else if (isFullScreen()) {
            sendToChild(UxWindowEvent::MainWindowFullScreen);
        } else if (!isMinimized()) {
            sendToChild(UxWindowEvent::MainWindowNormal);
            UxWidgetPosManager::instance()->handleMainWindowRestoreAfter(this);
        }
        setCursor(Qt::ArrowCursor);
        break;
    default:
        if (event->type() == UxWindowEvent::eventType(UxWindowEvent::RepaintRequest))
            update();
        break;
    }
    return QFrame::event(event);
}
