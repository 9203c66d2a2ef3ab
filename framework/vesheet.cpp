/*
 * Builds a page with a top bar, room for a centre widget or layout, and a bottom bar of checkable
 * actions. Each sheet reports being shown, hidden and destroyed to the one VeSheetManager through
 * signals. Closing by the back button, OK or Cancel runs through closeByUser(), which marks the
 * sheet with the "user_hide" property, hides it and then emits goBack(). The next show clears the
 * mark.
 */
#include "vesheet.h"

#include "vesheetmanager.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps a bottom-bar button as narrow as its text allows: a tool button's
// size hint adds a space either side of the text, which a bar of ten
// entries in the narrow window cannot spare. Follows the font and padding
// the skin gives the button.
class TightToolButton : public QObject
{
public:
    using QObject::QObject;

    static void fit(QToolButton *button)
    {
        // A button without text has no such spaces to give up and keeps its width.
        if (button->text().isEmpty())
            return;
        button->setMaximumWidth(QWIDGETSIZE_MAX);
        const int spare = 2 * button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // With a space 4 pixels wide and a hint of 60, the limit is 60 - 8 + 2 = 54. qMax() keeps
        // it from falling below 1.
        button->setMaximumWidth(qMax(1, button->sizeHint().width() - spare + 2));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // These events can change the text width or the padding, which makes the earlier limit
        // stale.
        if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish)
            if (auto *button = qobject_cast<QToolButton *>(watched))
                fit(button);
        // The event is only observed; the button still has to handle it itself.
        return false;
    }
};

} // namespace

VeSheet::VeSheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("VeSheet"));
    setFrameShape(QFrame::StyledPanel);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);

    m_topBar = new QFrame(this);
    m_topBar->setObjectName(QStringLiteral("topbar"));
    auto *topLayout = new QHBoxLayout(m_topBar);
    topLayout->setContentsMargins(2, 0, 2, 0);

    auto *left = new QFrame(m_topBar);
    left->setObjectName(QStringLiteral("topbarLeft"));
    left->setFrameShape(QFrame::NoFrame);
    auto *leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_back = new QPushButton(tr("Back"), left);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFocusPolicy(Qt::NoFocus);
    leftLayout->addWidget(m_back);
    leftLayout->addStretch();

    m_title = new QToolButton(m_topBar);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFocusPolicy(Qt::NoFocus);

    auto *right = new QFrame(m_topBar);
    right->setObjectName(QStringLiteral("topbarRight"));
    right->setFrameShape(QFrame::NoFrame);
    auto *rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addStretch();
    m_rightArea = new QFrame(right);
    m_rightArea->setFrameShape(QFrame::NoFrame);
    m_rightArea->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_rightArea);

    // The two equal stretches share the spare width, so the title stands midway between the left
    // and right frames.
    topLayout->addWidget(left);
    topLayout->addStretch();
    topLayout->addWidget(m_title);
    topLayout->addStretch();
    topLayout->addWidget(right);

    m_bottomBar = new QToolBar(this);
    m_bottomBar->setObjectName(QStringLiteral("bottombar"));

    m_mainLayout->addWidget(m_topBar);
    m_mainLayout->addWidget(m_bottomBar);

    connect(m_back, &QPushButton::clicked, this, &VeSheet::slotBackButtonClicked);
    // Connected in the constructor, so that the manager hears of the very first show.
    VeSheetManager *manager = VeSheetManager::instance();
    connect(this, &VeSheet::signalShowEvent, manager, &VeSheetManager::slotShowEvent);
    connect(this, &VeSheet::signalHideEvent, manager, &VeSheetManager::slotHideEvent);
    connect(this, &VeSheet::signalDestroying, manager, &VeSheetManager::slotDestroying);
}

VeSheet::~VeSheet()
{
    // Sent here because the connections still exist until the QObject part is destroyed. Parts of
    // a derived class are already gone, so a receiver can rely on no more than a VeSheet.
    emit signalDestroying(this);
}

void VeSheet::showTopBar(bool show)
{
    m_topBar->setVisible(show);
}

void VeSheet::showBottomBar(bool show)
{
    m_bottomBar->setVisible(show);
}

void VeSheet::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString VeSheet::title() const
{
    return m_title->text();
}

void VeSheet::setBackButtonText(const QString &text)
{
    m_back->setText(text);
}

void VeSheet::setBackButtonTextTip(const QString &tip)
{
    m_back->setToolTip(tip);
}

void VeSheet::setCenterWidget(QWidget *widget)
{
    // Index 1 lies between the top bar at 0 and the bottom bar, and the stretch of 1 gives the
    // centre the spare height. A second call places its widget above the earlier one and does not
    // replace it.
    m_mainLayout->insertWidget(1, widget, 1);
}

void VeSheet::setCenterLayout(QLayout *layout)
{
    m_mainLayout->insertLayout(1, layout, 1);
}

void VeSheet::addToolbarSpacer()
{
    auto *spacer = new QWidget(m_bottomBar);
    // An expanding widget takes up the free room in the toolbar and pushes the actions added after
    // it towards the far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bottomBar->addWidget(spacer);
}

QAction *VeSheet::addBottomBarAction(const QString &text, const QString &objectName, bool checked)
{
    QAction *action = m_bottomBar->addAction(text);
    // No action group is set here, so checking one action does not uncheck the others.
    action->setCheckable(true);
    action->setChecked(checked);
    if (auto *button = qobject_cast<QToolButton *>(m_bottomBar->widgetForAction(action))) {
        button->setObjectName(objectName);
        // One filter serves the buttons of all sheets; it keeps no state of its own and belongs to
        // the application object.
        static TightToolButton *tight = new TightToolButton(qApp);
        button->installEventFilter(tight);
        // The filter reacts only to later changes, so the first fit is made by hand.
        TightToolButton::fit(button);
    }
    return action;
}

void VeSheet::closeByUser()
{
    // Set before hide(), because hide() on a visible sheet runs hideEvent(), and a receiver of
    // signalHideEvent can then already tell a close by the user from other hiding.
    setProperty("user_hide", true);
    hide();
    emit goBack(this);
}

void VeSheet::onOK()
{
    closeByUser();
}

void VeSheet::onCancel()
{
    closeByUser();
}

void VeSheet::slotBackButtonClicked()
{
    // Going back counts as OK, not as Cancel.
    onOK();
}

void VeSheet::onMsgClicked(int)
{
    // sender() is null when this is called directly and not by a signal; nothing happens then.
    QWidget *box = qobject_cast<QWidget *>(sender());
    if (box && box->inherits("UxMessageBox")) {
        box->close();
        // The box is still in the middle of emitting its signal, so deleting it at once would
        // destroy it under its own code.
        box->deleteLater();
    }
}

void VeSheet::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    emit signalShowEvent(this);
    // Cleared only after the signal, so a directly connected receiver still sees how the sheet was
    // last hidden.
    setProperty("user_hide", false);
}

void VeSheet::hideEvent(QHideEvent *event)
{
    emit signalHideEvent(this);
    QFrame::hideEvent(event);
}
