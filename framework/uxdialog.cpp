/*
 * Shows dialogs inside the main window's dialog frame and blocks the page below while one is up.
 * The show path raises the frame, shows and places the dialog, then enters it in a list shared by
 * the dialogs; exec adds a local event loop that hiding the dialog ends. Closing, done and the
 * destructor lead to releaseFrame, which takes the dialog off the list and restores the page when
 * no entry is left.
 */
#include "uxdialog.h"

#include "uxmainwindow.h"
#include "uxmargins.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "uxwidgetposmanager.h"
#include "uxwidgetsizinghelper.h"
#include "uxwindowevent.h"
#include "ve.h"
#include "veapplication.h"
#include "vesheet.h"
#include "vesheetmanager.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QList>
#include <QTimer>
#include <QToolButton>

namespace {

UxMainWindow *mainWindow()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->mainWindow() : nullptr;
}

QWidget *dialogFrameParent()
{
    UxMainWindow *window = mainWindow();
    return window ? window->dlgFrame() : nullptr;
}

// The dialogs that hold the dialog frame open. The frame is put away and the
// page below enabled again only when the last of them goes.
QList<QPointer<UxDialog>> &openDialogs()
{
    static QList<QPointer<UxDialog>> list;
    return list;
}

} // namespace

// The parent is fixed here, so the main window's dialog frame must exist by now; without it the
// dialog becomes a window of its own.
UxDialog::UxDialog(Qt::WindowFlags flags) : QDialog(dialogFrameParent(), flags)
{
    const Qt::WindowFlags helperFlags =
        UxWidgetHelper::calculateWindowFlags(flags, QStringLiteral("UxDialog"));
    m_helper = new UxWidgetHelper(this, true, false, helperFlags);
    if (UxTitleBarWidget *bar = m_helper->titleBarWidget()) {
        bar->setTopWindow(m_helper->widgetFrame());
        bar->addMovedWidget(m_helper->widgetFrame());
        bar->setShowSysIcon(false);
    }
    m_sizing = new UxWidgetSizingHelper(this, this);
    m_helper->enableRestoreFrameGeometry(false, true, false);
    setSizingEnabled(false);
}

UxDialog::~UxDialog()
{
    // A dialog deleted without being closed would otherwise leave the frame up and the page
    // disabled.
    releaseFrame();
    delete m_helper;
    delete m_sizing;
}

int UxDialog::openDialogCount()
{
    openDialogs().removeAll(QPointer<UxDialog>());
    return openDialogs().size();
}

void UxDialog::show()
{
    showInternal(false);
}

int UxDialog::exec()
{
    showInternal(false);
    // Under a hidden parent the dialog does not become visible and no later hide would end the
    // loop, so the wait is skipped.
    if (isVisible()) {
        QEventLoop loop;
        m_loop = &loop;
        QPointer<UxDialog> self(this);
        // A skin switch hides the dialog and shows it again; only a dialog
        // still hidden once the switch is over ends the wait.
        UxSkinItemModel *model = UxSkinItemModel::instance();
        const auto before = connect(model, &UxSkinItemModel::skinChangeBefore, this,
                                    [this] { m_skinSwitching = true; });
        const auto after = connect(model, &UxSkinItemModel::skinChangeAfter, this, [this] {
            m_skinSwitching = false;
            if (m_loop && !isVisible())
                m_loop->quit();
        });
        loop.exec(QEventLoop::DialogExec);
        // The dialog may be deleted while the loop runs, and its members must not be touched then.
        // Both connections have it as context and end with it.
        if (!self)
            return 0;
        disconnect(before);
        disconnect(after);
        m_skinSwitching = false;
        m_loop = nullptr;
    }
    close();
    return 0;
}

void UxDialog::showInternal(bool)
{
    if (UxMainWindow *window = mainWindow()) {
        if (QFrame *frame = window->dlgFrame()) {
            // The frame has to be visible before updateDlgFrame, which ignores a hidden frame, and
            // before the dialog, which cannot appear under a hidden parent.
            frame->raise();
            frame->show();
            window->updateDlgFrame();
        }
    }
    if (layout() && m_helper->titleBarWidget())
        layout()->setMenuBar(m_helper->titleBarWidget());
    m_shownOnce = true;

    UxWidgetPosManager::instance()->handleWigetShowBefore(this);
    // Not show(), which would call this method again.
    setVisible(true);
    // With a main window updatePos sets the final place, so this move counts when there is none.
    if (!isMaximized() && !isFullScreen())
        Ve::moveWindowInDesktop(this);
    updatePos();
    setFocus();
    takeFrame();
}

void UxDialog::takeFrame()
{
    QList<QPointer<UxDialog>> &open = openDialogs();
    open.removeAll(QPointer<UxDialog>());
    // Showing a dialog again adds no second entry.
    if (!open.contains(this))
        open.append(this);

    VeSheet *top = VeSheetManager::instance()->at(0);
    UxMainWindow *window = mainWindow();
    // The central widget is spared because the dialog frame may be its child, and disabling it
    // would disable the dialog too. The property marks the sheet for releaseFrame.
    if (top && (!window || window->centralWidget() != top)) {
        top->setEnabled(false);
        top->setProperty("disabled", true);
    }
}

// Does nothing for a dialog not in the list, so done followed by a close event or the destructor
// releases once. With two dialogs up, the first to go leaves one entry and the frame stays; the
// second puts it away.
void UxDialog::releaseFrame()
{
    QList<QPointer<UxDialog>> &open = openDialogs();
    open.removeAll(QPointer<UxDialog>());
    if (!open.removeAll(this))
        return;
    if (!open.isEmpty())
        return;
    if (UxMainWindow *window = mainWindow()) {
        if (QFrame *frame = window->dlgFrame()) {
            frame->lower();
            frame->hide();
        }
    }
    VeSheetManager *manager = VeSheetManager::instance();
    // Another sheet may be at index 0 by now, so the marked one is searched for.
    for (int i = 0; i < manager->size(); ++i) {
        VeSheet *sheet = manager->at(i);
        if (sheet && sheet->property("disabled").toBool()) {
            sheet->setProperty("disabled", false);
            sheet->setEnabled(true);
            break;
        }
    }
}

void UxDialog::updatePos()
{
    UxMainWindow *window = mainWindow();
    if (!window)
        return;
    int y = 200;
    const QWidget *central = window->centralWidget();
    const int centralWidth = central ? central->width() : window->width();
    const int x = (centralWidth - width()) / 2;
    int titleHeight = 0;
    if (UxWidgetHelper *helper = window->widgetHelper()) {
        if (helper->titleBarWidget())
            titleHeight = helper->titleBarWidget()->height();
    }
    const QWidget *outer = window->widgetFrame();
    const int outerHeight = outer ? outer->height() : window->height();
    // The last 1 leaves a free pixel at the bottom. With an outer height of 750, a hint of 600 and
    // a title bar of 30, overshoot is 200 + 600 + 30 - 750 + 1 = 81, so y becomes 119 and the
    // dialog ends at 749. A dialog too tall even for that starts at 0.
    const int overshoot = y + sizeHint().height() + titleHeight - outerHeight + 1;
    if (overshoot > 0)
        y = qMax(0, y - overshoot);
    QPoint point(x, y);
    // A window is moved in screen coordinates, a child in those of its parent.
    if (isWindow()) {
        const QWidget *from = parentWidget() ? parentWidget() : this;
        point = from->mapToGlobal(point);
    }
    move(point);
}

// Pending events run first so that the size hint reflects them; the second pass 10 ms later
// catches layout changes that settle afterwards.
void UxDialog::adjustSizeV2()
{
    QCoreApplication::processEvents();
    adjustSize();
    QTimer::singleShot(10, this, &UxDialog::on_timer_adjustSizeV2);
}

void UxDialog::on_timer_adjustSizeV2()
{
    adjustSize();
}

void UxDialog::setMyFixedSize(const QSize &size)
{
    setSizingEnabled(false);
    // The title bar counts in the outer size, also before the first show.
    if (layout() && m_helper->titleBarWidget())
        layout()->setMenuBar(m_helper->titleBarWidget());
    m_fixedSize = size;
    // The given size is the outer one: 400 x 300 with a decoration of 2 x 30 fixes the dialog
    // itself at 398 x 270.
    const QSize decoration = frameGeometry().size() - geometry().size();
    setFixedSize(size - decoration);
}

void UxDialog::setSizingEnabled(bool enabled)
{
    setSizeGripEnabled(enabled);
    m_sizing->setSizingEnabled(enabled);
}

QToolButton *UxDialog::closeBtn() const
{
    UxTitleBarWidget *bar = m_helper->titleBarWidget();
    return bar ? bar->titleBar()->closeBtn() : nullptr;
}

void UxDialog::setCloseBtnEnabled(bool enabled)
{
    if (QToolButton *button = closeBtn())
        button->setEnabled(enabled);
}

QString UxDialog::contentMargin() const
{
    return UxMargins::format(m_marginTop, m_marginRight, m_marginBottom, m_marginLeft);
}

// The margin helpers take top, right, bottom, left, while setContentsMargins takes left first.
// Without a layout the values are kept but not applied.
void UxDialog::setContentMargin(const QString &margin)
{
    if (margin == contentMargin())
        return;
    if (!UxMargins::parse(margin, m_marginTop, m_marginRight, m_marginBottom, m_marginLeft))
        return;
    if (layout())
        layout()->setContentsMargins(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom);
}

void UxDialog::done(int result)
{
    // The geometry is saved before QDialog::done hides the dialog; that hide also ends a waiting
    // exec.
    m_helper->saveFrameGeometry(true, true, true, false);
    QDialog::done(result);
    // A dialog put away by accept or reject holds the dialog frame no longer;
    // left open, the frame would cover the page below.
    releaseFrame();
}

void UxDialog::doClose()
{
    m_helper->saveFrameGeometry(true, true, true, false);
    releaseFrame();
}

void UxDialog::updateUiState() {}

// Saved geometry is restored just for a dialog that has not been shown yet; moveCenter then
// decides the position.
void UxDialog::on_timer_exec()
{
    setWindowModality(Qt::WindowModal);
    if (!m_shownOnce) {
        m_helper->restoreFrameGeometry(true, true, true);
        m_shownOnce = true;
    }
    Ve::moveCenter(this);
}

bool UxDialog::event(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        m_sizing->handleEvent(event);
        break;
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
        m_helper->handleEvent(event);
        break;
    case QEvent::KeyPress:
        // Only Escape means something; Return never presses a default button.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            close();
        // Returning here keeps the key from QDialog's own key handling.
        return true;
    case QEvent::KeyRelease:
        event->accept();
        return true;
    case QEvent::Close:
        doClose();
        break;
    case QEvent::Hide:
        if (m_loop && !m_skinSwitching)
            m_loop->quit();
        break;
    case UxWindowEvent::RepaintRequest:
        update();
        break;
    case UxWindowEvent::ShowRequest:
        showInternal(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool UxDialog::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}
