/*
 * Draws a window's own title bar: the window buttons, an elided title, a spacer and an optional
 * menu button. The constructor creates the parts and relayout() arranges them, so relayout() needs
 * all of them to exist. Button clicks arrive in the slots here, which act on the window that
 * targetWindow() gets from the moving helper. The full title and the window flags are kept as
 * members, so that a resize or a new arrangement can apply them again.
 */
#include "uxtitlebar.h"

#include "uxmactitlebutton.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetposmanager.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QToolButton>

namespace {

// Both sheets make the button transparent without pictures; they differ in size alone, 1 pixel
// here and 0 in the other.
const char kBugButtonCssOn[] =
    "border-image: url();background-image:url();background-color:rgba(0,0,0,0);"
    "min-width: 1px;min-height: 1px;max-width: 1px;max-height: 1px;padding:0px;";
const char kBugButtonCssOff[] =
    "border-image: url();background-image:url();background-color:rgba(0,0,0,0);"
    "min-width: 0px;min-height: 0px;max-width: 0px;max-height: 0px;padding:0px;";
const char kTrailingSpaces[] = "   ";

} // namespace

UxTitleBar::UxTitleBar(QWidget *parent) : UxWidget(parent)
{
    setObjectName(QStringLiteral("uxTitleBar"));
    setContentsMargins(0, 0, 0, 0);

    // A layout that the base class has already set is reused, since a widget can hold one layout;
    // otherwise the new one is installed further down.
    m_mainLayout = layout();
    if (!m_mainLayout)
        m_mainLayout = new QHBoxLayout;
    m_buttonsLayout = new QHBoxLayout;

    m_titleLabel = new QLabel(this);
    m_menuButton = new QToolButton(this);
    m_bugButton = new QToolButton(this);
    m_separator = new QFrame(this);
    m_sysIconLabel = new QLabel(this);
    m_macButtons = new UxMacTitleButton(this);
    m_rightSpacer = new QSpacerItem(60, 0, QSizePolicy::Preferred, QSizePolicy::Minimum);

    connect(m_macButtons->minButton(), &QToolButton::clicked, this, &UxTitleBar::minClicked);
    connect(m_macButtons->maxButton(), &QToolButton::clicked, this, &UxTitleBar::maxClicked);
    connect(m_macButtons->closeButton(), &QToolButton::clicked, this, &UxTitleBar::closeClicked);

    // eventFilter() waits for the label's resize events to elide the title again.
    m_titleLabel->installEventFilter(this);
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    m_bugButton->setFocusPolicy(Qt::NoFocus);
    m_titleLabel->setObjectName(QStringLiteral("titleText"));
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_bugButton->setObjectName(QStringLiteral("bugButton123"));
    m_separator->setObjectName(QStringLiteral("titleseperator"));
    m_sysIconLabel->setObjectName(QStringLiteral("sysIconLabel"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The label's width comes from the bar, not from its text, so that a long
    // title is elided instead of widening the window.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_separator->hide();
    m_menuButton->hide();
    if (!layout())
        setLayout(m_mainLayout);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    relayout();
    enableUpdateUi(true);
}

QWidget *UxTitleBar::targetWindow() const
{
    return movingHelper()->topWindow();
}

// Keeps the full text in m_title, so a title cut short can grow back when the label widens. With a
// label 200 wide and spaces 12 wide, a title of 185 is shown with the spaces, one of 195 is shown
// whole without them and one of 230 is elided to 200.
void UxTitleBar::setText(const QString &text)
{
    m_title = text;
    const QFontMetrics fm(m_titleLabel->font());
    const int room = fm.horizontalAdvance(QLatin1String(kTrailingSpaces));
    const int width = m_titleLabel->width();
    // The spaces keep a title that fits clear of the right edge.
    if (fm.elidedText(text, Qt::ElideRight, width - room) == text)
        m_titleLabel->setText(text + QLatin1String(kTrailingSpaces));
    else
        m_titleLabel->setText(fm.elidedText(text, Qt::ElideRight, width));
    m_titleLabel->setAlignment(Qt::AlignCenter);
}

// Buttons whose flag is missing are disabled, not hidden. The flags are stored because relayout()
// applies them again.
void UxTitleBar::setTitleBarFlags(Qt::WindowFlags flags)
{
    m_titleBarFlags = flags;
    m_macButtons->closeButton()->setEnabled(flags.testFlag(Qt::WindowCloseButtonHint));
    m_macButtons->minButton()->setEnabled(flags.testFlag(Qt::WindowMinimizeButtonHint));
    m_macButtons->maxButton()->setEnabled(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

QToolButton *UxTitleBar::closeBtn() const
{
    return m_macButtons->closeButton();
}

void UxTitleBar::mainWindowActivationChange(bool active)
{
    m_macButtons->setMainWindowActiveState(active);
}

void UxTitleBar::mainWindowStateChange(int) {}

void UxTitleBar::makeBugButtonMouseEvent()
{
    // A synthetic click after a window-state change makes the style engine
    // drop the pressed and hover looks that the change left behind.
    m_bugButton->setStyleSheet(QLatin1String(kBugButtonCssOn));
    // sendEvent() delivers before it returns, so the events can live on the stack and both are
    // handled before the style sheet changes again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), QPointF(0, 0),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bugButton, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), QPointF(0, 0),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bugButton, &release);
    m_bugButton->setStyleSheet(QLatin1String(kBugButtonCssOff));
}

void UxTitleBar::setShowSysIcon(bool)
{
    m_sysIconLabel->hide();
}

void UxTitleBar::setShowMenuButton(bool show)
{
    m_showMenuButton = show;
    m_menuButton->setVisible(show);
}

void UxTitleBar::setMenuButtonMenu(QMenu *menu)
{
    m_menuButton->setMenu(menu);
}

// Can be called repeatedly: it takes every item out before adding it again, so nothing is listed
// twice. Removing an item from a layout does not delete it, which is why the same spacer and
// widgets can be reused.
void UxTitleBar::relayout()
{
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonsLayout->setSpacing(0);

    m_buttonsLayout->removeWidget(m_menuButton);
    m_buttonsLayout->removeWidget(m_separator);
    m_buttonsLayout->removeWidget(m_bugButton);
    m_mainLayout->removeWidget(m_titleLabel);
    m_mainLayout->removeWidget(m_sysIconLabel);
    m_mainLayout->removeItem(m_buttonsLayout);
    m_mainLayout->removeItem(m_rightSpacer);
    m_mainLayout->removeWidget(m_menuButton);
    // A layout that still has a parent cannot be added to another, so the buttons layout must be
    // parentless before it goes back in.
    if (m_buttonsLayout->parent())
        m_buttonsLayout->setParent(nullptr);

    m_sysIconLabel->hide();
    m_menuButton->hide();
    m_bugButton->hide();
    m_separator->hide();

    m_buttonsLayout->removeWidget(m_macButtons);
    m_buttonsLayout->addWidget(m_macButtons);

    if (auto *box = qobject_cast<QBoxLayout *>(m_mainLayout)) {
        box->addLayout(m_buttonsLayout);
        // The stretch factor of 1 gives the title the spare width, which it needs because its size
        // policy ignores the width of its text.
        box->addWidget(m_titleLabel, 1);
        box->addItem(m_rightSpacer);
        box->addWidget(m_menuButton);
    } else {
        m_mainLayout->addItem(m_buttonsLayout);
        m_mainLayout->addWidget(m_titleLabel);
        m_mainLayout->addItem(m_rightSpacer);
        m_mainLayout->addWidget(m_menuButton);
    }
    m_menuButton->setVisible(m_showMenuButton);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    setTitleBarFlags(m_titleBarFlags);
}

QSize UxTitleBar::sizeHint() const
{
    return QFrame::sizeHint();
}

void UxTitleBar::minClicked()
{
    if (QWidget *w = targetWindow())
        w->showMinimized();
}

// Toggles between two rectangles. A window at (100, 100) sized 800 x 600 first goes to maxRect(),
// and the next click returns it to (100, 100) and 800 x 600. If it was moved or resized in
// between, its geometry no longer equals m_enlargedRect, so the click records the new geometry and
// enlarges again.
void UxTitleBar::maxClicked()
{
    QWidget *w = targetWindow();
    if (!w)
        return;
    UxWidgetPosManager *manager = UxWidgetPosManager::instance();
    if (w->isMaximized()) {
        // A window in the real maximised state is outside the click pair, so the flag is cleared
        // and the next click starts a new pair.
        m_enlarged = false;
        const QRect r = manager->normalRect();
        if (r.isNull())
            w->showNormal();
        else
            w->setGeometry(r);
        return;
    }
    // The button enlarges without the maximised state, so the second click of
    // a pair gives the window back the geometry the first one recorded.
    if (m_enlarged && w->geometry() == m_enlargedRect) {
        m_enlarged = false;
        w->setGeometry(m_beforeEnlargeRect);
        return;
    }
    // The manager is called while the window still has its old geometry, and that geometry must
    // also be recorded before setGeometry() replaces it.
    manager->handleMainWindowMaxBefore(w);
    m_beforeEnlargeRect = w->geometry();
    m_enlargedRect = manager->maxRect();
    w->setGeometry(m_enlargedRect);
    m_enlarged = true;
}

void UxTitleBar::restoreClicked()
{
    if (QWidget *w = targetWindow())
        w->showNormal();
}

// close() sends a close event, so the window can still refuse.
void UxTitleBar::closeClicked()
{
    if (QWidget *w = targetWindow())
        w->close();
}

// The label already has its new width when the resize event arrives, so setText() measures against
// the right value. The event is passed on, not consumed.
bool UxTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleLabel && event->type() == QEvent::Resize)
        setText(m_title);
    return UxWidget::eventFilter(watched, event);
}

// Goes straight to QWidget, bypassing any handler in UxWidget; the QWidget version ignores an
// ordinary press, which lets it travel on to the parent widget.
void UxTitleBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void UxTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

// A double click minimises the window. Accepting the event, even when there is no window, keeps it
// from reaching the parent widget.
void UxTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (QWidget *w = targetWindow())
        w->showMinimized();
    event->accept();
}

void UxTitleBar::retranslate() {}

void UxTitleBar::updateUiState() {}

void UxTitleBar::on_time_dbclick() {}
