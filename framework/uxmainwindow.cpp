/*
 * Sets up the main window inside its skinned outer frame and handles it from first show to exit.
 * The constructor builds the helper first, since the frame, title bar and outer widget come from
 * it. initialize then restores the saved geometry and dock layout and starts the update timer, and
 * closeEvent saves both before quitting or hiding. Outer size and visibility go through
 * widgetFrame(), while event() passes mouse, activation and state changes to the helpers and the
 * title bar.
 */
#include "uxmainwindow.h"

#include "uxmargins.h"
#include "uxmenuex.h"
#include "uxmessagebox.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxupdatewindow.h"
#include "uxwidgetframe.h"
#include "uxwidgethelper.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetsizinghelper.h"
#include "uxwindowevent.h"
#include "veapplication.h"
#include "veclock.h"
#include "vepref.h"
#include "vesheetmanager.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "uxmainwindowprefs_p.h"

using namespace UxMainWindowPrefs;

namespace {

const char kDateFormat[] = "yyyy-MM-dd";
// Two minutes, counted from initialize; the timer is single-shot, so one start gives one automatic
// check.
const int kCheckUpdateDelayMs = 120000;

} // namespace

UxMainWindow::UxMainWindow(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // The name is part of the preference key of the dock layout, mainwindow_layout; under another
    // name the saved layout is not found.
    setObjectName(QStringLiteral("mainwindow"));
    m_skinGroup = new QActionGroup(this);
    m_fontSizeGroup = new QActionGroup(this);

    const Qt::WindowFlags helperFlags =
        UxWidgetHelper::calculateWindowFlags(flags, QStringLiteral("UxMainWindow"));
    m_helper = new UxWidgetHelper(this, true, true, helperFlags);
    VePref *p = pref();
    m_helper->setAllWindowTitle(p ? p->appName() : QString());

    UxWidgetFrame *frame = m_helper->frame();
    if (frame) {
        m_sizer = frame->sizingHelper();
        frame->setSizingEnabled(true);
    }
    QWidget *outer = m_helper->widgetFrame();
    if (UxTitleBarWidget *bar = m_helper->titleBarWidget()) {
        bar->setTopWindow(outer);
        bar->addMovedWidget(outer);
    }
    m_mover = new UxWidgetMovingHelper(outer);
    // The frame only borrows it (setMovingHelper): the window owns it.
    m_mover->setParent(this);
    m_mover->setTopWindow(outer);
    if (frame)
        frame->setMovingHelper(m_mover);

    int height = 750;
    // Leaves 140 pixels free on a low screen: a height of 768 gives 628, while 1080 gives the full
    // 750.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        height = qMin(750, screen->geometry().height() - 140);
    m_helper->setDefaultSize(QSize(528, height));

    outer->setProperty("maximized_mainwindow", true);
    if (UxTitleBarWidget *bar = m_helper->titleBarWidget()) {
        bar->setProperty("maximized_titlebarwidget", true);
        bar->titleBar()->setProperty("maximized_titlebar", true);
    }

    // Only the single-instance application object carries the command channel.
    if (qApp && qApp->metaObject()->indexOfSignal("messageCmd(QString)") >= 0)
        connect(qApp, SIGNAL(messageCmd(QString)), this, SLOT(onMessageReceived(QString)));
    // The dialog frame's geometry depends on whether the skin is native, so a switch has to
    // recompute it.
    connect(UxSkinItemModel::instance(), &UxSkinItemModel::skinChanged, this,
            &UxMainWindow::updateDlgFrame);

    m_checkUpdateTimer = new QTimer(this);
    m_checkUpdateTimer->setObjectName(QStringLiteral("checkUpdateTimer"));
    m_checkUpdateTimer->setSingleShot(true);
    m_checkUpdateTimer->setInterval(kCheckUpdateDelayMs);
    connect(m_checkUpdateTimer, &QTimer::timeout, this, &UxMainWindow::on_checkUpdate_timeout);
}

UxMainWindow::~UxMainWindow()
{
    m_recentFontFamilies.clear();
    // The menus have no parent (on the Mac they belong to the menu bar of the
    // application), so the window that made them deletes them.
    delete m_menuBar;
    delete m_skinMenu;
    delete m_fontMenu;
    delete m_helpMenu;
    delete m_updateWindow;
    // Dialogs reach the main window through the application object, and a pointer left there would
    // dangle. If another window has been registered since, it stays.
    if (VeApplication *app = VeApplication::veInstance()) {
        if (app->mainWindow() == this)
            app->setMainWindow(nullptr);
    }
    delete m_helper;
    m_helper = nullptr;
}

bool UxMainWindow::initialize()
{
    // From here on closing the window quits the program instead of hiding it.
    m_quitOnClose = true;
    m_helper->restoreFrameGeometry(true, true, true);
    const QByteArray layout = prefValue(objectName() + QStringLiteral("_layout")).toByteArray();
    // restoreState uses its default version 0, which has to agree with the saveState(0) in
    // closeEvent or the layout is refused.
    if (!layout.isEmpty())
        restoreState(layout);
    if (centralWidget())
        centralWidget()->setContentsMargins(0, 0, 0, 0);
    setCustomTitleButtonMenu();
    m_checkUpdateTimer->start();
    return true;
}

// Call it after the central widget is set, otherwise the frame becomes a child of the window
// itself. It stays hidden until a dialog shows it.
void UxMainWindow::initDlgFrame()
{
    if (m_dlgFrame)
        return;
    m_dlgFrame = new QFrame(centralWidget() ? centralWidget() : this);
    m_dlgFrame->setObjectName(QStringLiteral("dlgfm"));
    m_dlgFrame->hide();
}

void UxMainWindow::updateDlgFrame()
{
    if (!m_dlgFrame || !m_dlgFrame->isVisible())
        return;
    const UxSkin *skin = UxSkinItemModel::instance()->currentSkin();
    if (skin && skin->isNative()) {
        m_dlgFrame->setGeometry(-10, 0, width() + 200, height() + 100);
    } else {
        const QWidget *central = centralWidget();
        const QSize size = central ? central->size() : this->size();
        // The frame reaches one pixel past each side: a central width of 528 gives a frame 530
        // wide starting at -1.
        m_dlgFrame->setGeometry(-1, 0, size.width() + 2, size.height());
    }
}

// False is ignored, not taken as a request to hide. With a separate outer frame the window needs
// its own setVisible, since showing a parent does not show a child that was hidden explicitly.
void UxMainWindow::show(bool visible)
{
    if (!visible)
        return;
    QWidget *outer = widgetFrame();
    if (outer != this)
        setVisible(true);
    outer->show();
}

QWidget *UxMainWindow::widgetFrame() const
{
    return m_helper ? m_helper->widgetFrame() : const_cast<UxMainWindow *>(this);
}

void UxMainWindow::setMyFixedSize(const QSize &size)
{
    m_fixedSize = size;
    QWidget *outer = widgetFrame();
    if (sizingHelper()) {
        if (UxWidgetFrame *frame = m_helper->frame())
            frame->setSizingEnabled(false);
    }
    // The given size includes the decoration: 528 x 750 with a decoration of 2 x 30 fixes 526 x
    // 720, while m_fixedSize keeps the full size.
    const QSize decoration = outer->frameGeometry().size() - outer->geometry().size();
    outer->setFixedSize(size - decoration);
}

void UxMainWindow::setTitleShowMenu(bool show)
{
    m_showMenu = show;
    if (UxTitleBarWidget *bar = m_helper->titleBarWidget())
        bar->titleBar()->setShowMenuButton(show);
}

QString UxMainWindow::contentMargin() const
{
    return UxMargins::format(m_marginTop, m_marginRight, m_marginBottom, m_marginLeft);
}

// The margins go to the layout of the central widget; until that layout exists they are stored but
// not applied.
void UxMainWindow::setContentMargin(const QString &margin)
{
    if (margin == contentMargin())
        return;
    if (!UxMargins::parse(margin, m_marginTop, m_marginRight, m_marginBottom, m_marginLeft))
        return;
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->setContentsMargins(m_marginLeft, m_marginTop, m_marginRight,
                                                      m_marginBottom);
}

int UxMainWindow::borderWidth() const
{
    return UxWidgetSizingHelper::m_borderWidth;
}

// The width is a static value of the sizing helper class, as is the corner width, so a change
// reaches the other windows and dialogs that use the class.
void UxMainWindow::setBorderWidth(int width)
{
    UxWidgetSizingHelper::m_borderWidth = width;
}

int UxMainWindow::cornerWidth() const
{
    return UxWidgetSizingHelper::m_cornerWidth;
}

void UxMainWindow::setCornerWidth(int width)
{
    UxWidgetSizingHelper::m_cornerWidth = width;
}

int UxMainWindow::autoCheckUpdateInterval() const
{
    return prefValue(QStringLiteral("auto_check_update_interval"), 1).toInt();
}

// A missing or unreadable date counts as due. With an interval of 1, a check made today gives 0
// days and waits, and one made yesterday gives 1 and is due. A last date in the future gives a
// negative count, so a positive interval waits.
bool UxMainWindow::isUpdateCheckDue(const QString &lastCheck, int intervalDays, const QDate &today)
{
    const QDate last = QDate::fromString(lastCheck, QLatin1String(kDateFormat));
    if (lastCheck.isEmpty() || !last.isValid())
        return true;
    return last.daysTo(today) >= intervalDays;
}

// Creates the window on first use and keeps it; Init runs on each call, so the window gets the
// current product data. On false there is no window and callers must not use m_updateWindow.
bool UxMainWindow::ensureUpdateWindow()
{
    if (!m_updateWindow)
        m_updateWindow = UxUpdateWindow::create(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint |
                                                             Qt::WindowCloseButtonHint);
    if (!m_updateWindow)
        return false;
    VePref *p = pref();
    if (p)
        m_updateWindow->Init(p->serviceProductKey(), p->appVersion(), p->appName(), p->updateUrl());
    else
        m_updateWindow->Init(QString(), QString(), QString(), QString());
    return true;
}

void UxMainWindow::on_checkUpdate_timeout()
{
    const QDate today = VeClock::currentDateTime().date();
    const QString last = prefValue(QStringLiteral("auto_check_update_last")).toString();
    if (!isUpdateCheckDue(last, autoCheckUpdateInterval(), today))
        return;
    if (prefValue(QStringLiteral("update_enable"), true).toBool()) {
        if (ensureUpdateWindow())
            m_updateWindow->checkUpate(false);
    }
    // The day is stored whenever a check was due, also with update_enable off or no update window,
    // so the next interval counts from today.
    setPrefValue(QStringLiteral("auto_check_update_last"),
                 today.toString(QLatin1String(kDateFormat)));
}

// A check asked for by hand consults neither the interval nor update_enable and leaves the stored
// day unchanged.
void UxMainWindow::on_helpCheckUpdate()
{
    if (ensureUpdateWindow())
        m_updateWindow->checkUpate(true);
}

void UxMainWindow::on_aboutPage()
{
    VePref *p = pref();
    // The values come from the edition file: shown as text, never as markup.
    const QString name = p ? p->appName().toHtmlEscaped() : QString();
    const QString key = p ? p->appKey().toHtmlEscaped() : QString();
    const QString version = p ? p->appVersion().toHtmlEscaped() : QString();
    const QStringList lines = {tr("Product Name:") + name, tr("Product Code:") + key,
                               tr("Version:") + version};
    UxMessageBox::messageEx(lines.join(QStringLiteral("<br>")), tr("About"), 200, true);
}

QString UxMainWindow::officialWebsite()
{
    return QStringLiteral("https://www.velmora.example/");
}

void UxMainWindow::on_openServer()
{
    openUrl(officialWebsite());
}

void UxMainWindow::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void UxMainWindow::quitApplication()
{
    QCoreApplication::quit();
}

void UxMainWindow::updateUiState() {}
void UxMainWindow::on_helpAbout() {}
void UxMainWindow::on_titlebar_menu_aboutToShow() {}
void UxMainWindow::on_helptopics() {}
void UxMainWindow::on_helpsupport() {}
void UxMainWindow::on_helpReadme() {}
// The constructor connects this slot by its text signature, so a rename or another parameter type
// breaks the link at run time, not when compiling.
void UxMainWindow::onMessageReceived(const QString &) {}

void UxMainWindow::on_fileExit()
{
    quitApplication();
}

// Calls the handler directly so that geometry and layout are saved as on a normal close; the
// handler does not use its argument, so a local event will do.
void UxMainWindow::onExit()
{
    QCloseEvent event;
    closeEvent(&event);
}

void UxMainWindow::on_timer_adjustSizeV2()
{
    QWidget *outer = widgetFrame();
    outer->resize(outer->sizeHint());
}

void UxMainWindow::closeEvent(QCloseEvent *)
{
    m_helper->saveFrameGeometry(true, true, true, false);
    setPrefValue(objectName() + QStringLiteral("_layout"), saveState(0));
    if (m_quitOnClose)
        quitApplication();
    else
        widgetFrame()->hide();
}

bool UxMainWindow::event(QEvent *event)
{
    UxTitleBar *bar =
        m_helper && m_helper->titleBarWidget() ? m_helper->titleBarWidget()->titleBar() : nullptr;
    switch (static_cast<int>(event->type())) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        m_helper->handleEvent(event);
        m_mover->handleEvent(event);
        break;
    case QEvent::Move:
        m_mover->handleEvent(event);
        break;
    case QEvent::Resize:
        if (m_dlgFrame)
            updateDlgFrame();
        // Sheets are told the size of the central area; the window's own size stands in while no
        // central widget is set.
        VeSheetManager::instance()->mainWindowSizeChanged(centralWidget() ? centralWidget()->size()
                                                                          : size());
        break;
    case UxWindowEvent::MainWindowActivated:
    case UxWindowEvent::MainWindowDeactivated:
        // One call serves both events: the comparison gives true for activated and false for
        // deactivated.
        if (bar)
            bar->mainWindowActivationChange(
                event->type() == UxWindowEvent::eventType(UxWindowEvent::MainWindowActivated));
        break;
    case UxWindowEvent::MainWindowMaximized:
    case UxWindowEvent::MainWindowFullScreen:
    case UxWindowEvent::MainWindowNormal:
        if (bar) {
            bar->mainWindowStateChange(event->type());
            bar->makeBugButtonMouseEvent();
        }
        break;
    default:
        break;
    }
    // No case above returns, so each event also goes on to the base class.
    return QMainWindow::event(event);
}

// A window state change stops here and does not reach QMainWindow; other changes do.
void UxMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        return;
    QMainWindow::changeEvent(event);
}

// Keys other than F1 have no effect here and are not handed to the base class.
void UxMainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1)
        on_helptopics();
}
