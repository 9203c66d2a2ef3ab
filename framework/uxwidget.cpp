/*
 * Implements the widget base as a thin layer over three objects it owns: one for window dressing
 * and stored geometry, one for moving, one for sizing. The setters delegate to them, and event()
 * hands them input before QFrame sees it. Geometry is restored on the first show() as a window and
 * saved on close and on destruction.
 */
#include "uxwidget.h"

#include "uxmargins.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetposmanager.h"
#include "uxwidgetsizinghelper.h"
#include "uxwindowevent.h"
#include "ve.h"

#include <QCloseEvent>
#include <QLayout>

UxWidget::UxWidget(QWidget *parent, Qt::WindowFlags flags, bool hasTitleBar, bool hasFrame)
    : QFrame(parent, flags)
{
    setObjectName(QStringLiteral("uxWidget"));
    setProperty("uxwidget_is_window", flags.testFlag(Qt::Window));
    m_helper =
        new UxWidgetHelper(this, hasTitleBar, hasFrame,
                           UxWidgetHelper::calculateWindowFlags(flags, QStringLiteral("UxWidget")));
    m_movingHelper = new UxWidgetMovingHelper(this);
    m_sizingHelper = new UxWidgetSizingHelper(this, this);
    if (hasTitleBar) {
        // Dragging the title bar moves this window.
        UxTitleBar *bar = m_helper->titleBarWidget()->titleBar();
        bar->setTopWindow(this);
        bar->addMovedWidget(this);
        bar->setShowMenuButton(false);
    }
    // Inside a frame this widget only fills the layout, so sizing has to act on the frame. Called
    // from a constructor, widgetFrame() resolves to this class's version, not to an override.
    if (hasFrame)
        m_sizingHelper->setTargetWidget(widgetFrame());
}

UxWidget::~UxWidget()
{
    // Must come before the deletes: the helper writes the geometry and still knows the frame.
    if (isWindow())
        m_helper->saveFrameGeometry(true, true, true, false);
    delete m_helper;
    delete m_movingHelper;
    delete m_sizingHelper;
}

// QWidget::show() is not virtual, so a call through a QWidget pointer skips this method and with
// it the restored geometry. Child widgets are just made visible, as is a widget whose helper is
// still being built: setSkin() can call show() before m_helper is assigned.
void UxWidget::show()
{
    if (!m_helper || !isWindow()) {
        setVisible(true);
        return;
    }
    // Only the first show restores; later ones keep the place the user gave the window since.
    if (!m_geometryRestored) {
        m_helper->restoreFrameGeometry(true, true, true);
        m_geometryRestored = true;
    }
    UxWidgetPosManager::instance()->handleWigetShowBefore(this);
    setVisible(true);
    // A maximised or full-screen window takes its place from its state, so it is not shifted.
    if (!isMaximized() && !isFullScreen())
        Ve::moveWindowInDesktop(this);
}

void UxWidget::enableUpdateUi(bool enable)
{
    m_helper->enableUpdateUi(enable);
}

QWidget *UxWidget::widgetFrame() const
{
    return m_helper->widgetFrame();
}

void UxWidget::setTopWindow(QWidget *window)
{
    m_movingHelper->setTopWindow(window);
}

QList<QWidget *> UxWidget::movedWidgets() const
{
    return m_movingHelper->targets();
}

void UxWidget::addMovedWidget(QWidget *widget)
{
    m_movingHelper->addTarget(widget);
}

QWidget *UxWidget::sizedWidget() const
{
    return m_sizingHelper->targetWidget();
}

void UxWidget::setSizedWidget(QWidget *widget)
{
    m_sizingHelper->setTargetWidget(widget);
}

bool UxWidget::movingEnabled() const
{
    return m_movingHelper->movingEnabled();
}

void UxWidget::setMovingEnabled(bool enabled)
{
    m_movingHelper->setMovingEnabled(enabled);
}

bool UxWidget::sizingEnabled() const
{
    return m_sizingHelper->sizingEnabled();
}

void UxWidget::setSizingEnabled(bool enabled)
{
    m_sizingHelper->setSizingEnabled(enabled);
}

void UxWidget::setSkinMaskImage(const QString &image)
{
    if (image != m_skinMaskImage)
        m_skinMaskImage = image;
}

QString UxWidget::skinMaskMargin() const
{
    return UxMargins::format(m_maskTop, m_maskRight, m_maskBottom, m_maskLeft);
}

void UxWidget::setSkinMaskMargin(const QString &margin)
{
    UxMargins::parse(margin, m_maskTop, m_maskRight, m_maskBottom, m_maskLeft);
}

QString UxWidget::contentMargin() const
{
    return UxMargins::format(m_contentTop, m_contentRight, m_contentBottom, m_contentLeft);
}

// Nothing reaches the layout when the string does not parse. Without a layout the values are only
// stored; a layout installed later does not pick them up.
void UxWidget::setContentMargin(const QString &margin)
{
    if (!UxMargins::parse(margin, m_contentTop, m_contentRight, m_contentBottom, m_contentLeft))
        return;
    // Qt takes left, top, right, bottom while the members are kept as top, right, bottom, left: 1,
    // 2, 3, 4 is passed as 4, 1, 2, 3.
    if (QLayout *l = layout())
        l->setContentsMargins(m_contentLeft, m_contentTop, m_contentRight, m_contentBottom);
}

bool UxWidget::event(QEvent *event)
{
    // Events that arrive while the constructor builds the helpers.
    if (!m_helper || !m_movingHelper || !m_sizingHelper)
        return QFrame::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // All three see each mouse event and their results are ignored, so the event still reaches
        // QFrame::event() below.
        m_helper->handleEvent(event);
        m_movingHelper->handleEvent(event);
        m_sizingHelper->handleEvent(event);
        break;
    case QEvent::LanguageChange: {
        // The base class handles the change first, so retranslate() has the last word on the
        // texts.
        const bool result = QFrame::event(event);
        retranslate();
        return result;
    }
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
        m_helper->handleEvent(event);
        break;
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
        UxWidgetPosManager::instance()->handleMouseRelease(this);
        break;
    default:
        // These types come from UxWindowEvent::eventType() at run time, so they cannot be case
        // labels.
        if (event->type() == UxWindowEvent::eventType(UxWindowEvent::RepaintRequest))
            update();
        else if (event->type() == UxWindowEvent::eventType(UxWindowEvent::ShowRequest))
            show();
        break;
    }
    return QFrame::event(event);
}

void UxWidget::closeEvent(QCloseEvent *event)
{
    if (isWindow())
        m_helper->saveFrameGeometry(true, true, true, false);
    QFrame::closeEvent(event);
}

void UxWidget::showEvent(QShowEvent *) {}

void UxWidget::updateUiState() {}

void UxWidget::retranslate() {}

void UxWidget::on_timer_adjustSizeV2()
{
    adjustSize();
}
