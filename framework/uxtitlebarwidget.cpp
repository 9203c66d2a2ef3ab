/*
 * Wraps one title bar in a zero-margin layout and passes the set-up calls on to it. The moving and
 * sizing setters act twice, once on this widget's own helper objects and once on the bar's, so
 * both get the same targets and switches. UxWidgetHelper::setSkin() calls relayout() when it
 * applies a framed skin.
 */
#include "uxtitlebarwidget.h"

#include "uxtitlebar.h"
#include "uxwidgetmovinghelper.h"

#include <QEvent>
#include <QVBoxLayout>

UxTitleBarWidget::UxTitleBarWidget(QWidget *parent) : UxWidget(parent)
{
    setObjectName(QStringLiteral("uxTitleBarWidget"));
    m_titleBar = new UxTitleBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar->widgetFrame());
    // Takes all the width on offer but keeps the height of its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    enableUpdateUi(true);
}

void UxTitleBarWidget::setWindowTitle(const QString &title)
{
    m_titleBar->setText(title);
}

void UxTitleBarWidget::setShowSysIcon(bool show)
{
    m_titleBar->setShowSysIcon(show);
}

void UxTitleBarWidget::relayout()
{
    QLayout *l = layout();
    // A contentMargin set from a style sheet writes to this same layout, so the margins must go
    // back to zero here.
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->removeWidget(m_titleBar);
    l->addWidget(m_titleBar);
    m_titleBar->relayout();
}

void UxTitleBarWidget::setTopWindow(QWidget *window)
{
    UxWidget::setTopWindow(window);
    m_titleBar->setTopWindow(window);
}

void UxTitleBarWidget::addMovedWidget(QWidget *widget)
{
    UxWidget::addMovedWidget(widget);
    m_titleBar->addMovedWidget(widget);
}

void UxTitleBarWidget::setSizedWidget(QWidget *widget)
{
    UxWidget::setSizedWidget(widget);
    m_titleBar->setSizedWidget(widget);
}

void UxTitleBarWidget::setMovingEnabled(bool enabled)
{
    UxWidget::setMovingEnabled(enabled);
    m_titleBar->setMovingEnabled(enabled);
}

void UxTitleBarWidget::setSizingEnabled(bool enabled)
{
    UxWidget::setSizingEnabled(enabled);
    m_titleBar->setSizingEnabled(enabled);
}

// Calls QFrame::event() directly, so what UxWidget::event() adds, such as retranslate(), does not
// run for this container.
bool UxTitleBarWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
        movingHelper()->handleEvent(event);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // The bar already moved the window; the press goes on to the window.
        return false;
    default:
        break;
    }
    return QFrame::event(event);
}

void UxTitleBarWidget::updateUiState() {}
