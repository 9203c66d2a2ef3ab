/*
 * Builds the home page from its form and joins the panels to the services that feed them. The
 * constructor creates the widgets, puts one navigation view into the folder frame, starts the
 * counter and makes the connections; after that the page is driven by signals. Login and sync end
 * lead to initPanel(), which refreshes the panels and asks the counter for new figures, while user
 * and book changes touch only the panels concerned. What a panel or the navigation view requests
 * leaves as one of the page's own signals.
 */
#include "mainframe.h"

#include "apppref.h"
#include "bookappview.h"
#include "ui_mainframe.h"
#include "veabstractbookmodel.h"
#include "vebooklistview.h"
#include "vebooks.h"
#include "vedatasynccontroller.h"
#include "vemem.h"
#include "veremindercontroller.h"
#include "vesessioncontroller.h"
#include "vevelmora.h"

#include <QVBoxLayout>

MainFrame::MainFrame(bool showNavigation, QWidget *parent) : QWidget(parent), ui(new Ui_mainFrame)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("mainFrame"));
    // The panels' constructors already ask the counter thread for work; it
    // keeps the requests until it starts below.
    ui->setupUi(this);
    // setLayout() below hands this parentless layout to folderFrame, which then owns it. The
    // navigation view is created with folderFrame as its parent, so setupUi() must have run first.
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigation = navigationView();
    layout->addWidget(m_navigation);
    // A hidden view is still built and connected; onLoginSucceed() shows it later without creating
    // anything.
    m_navigation->setVisible(showNavigation);
    ui->folderFrame->setLayout(layout);

    connect(ui->currentBookWidget, &CurrentBookWidget::showBookSheet, this,
            &MainFrame::showBookSheet);
    connect(ui->currentBookWidget, &CurrentBookWidget::learnClicked, this,
            &MainFrame::learnClicked);
    AppPref *pref = AppPref::instance();
    connect(pref, &AppPref::currentUserChanged, this, &MainFrame::onUserChanged);
    connect(pref, &AppPref::currentBookChanged, this, &MainFrame::onCurrentBookChanged);
    connect(VeBooks::instance(), &VeBooks::booksChanged, this, &MainFrame::onKrecordChanged);
    VeReminderController *counter = VeReminderController::instance();
    counter->startController();
    connect(counter, &VeReminderController::taskInfoChanged, ui->userReminderWidget,
            &VeUserRemind::onTaskInfoChanged);
    connect(counter, &VeReminderController::learnInfoChanged, ui->userInfoFrame,
            &VeUserinfoStat::onLearnInfoChanged);
    connect(VeSessionController::instance(), &VeSessionController::loginSucceed, this,
            &MainFrame::onLoginSucceed);
    connect(VeDataSyncController::instance(), &VeDataSyncController::syncEnded, this, &MainFrame::initPanel);
}

MainFrame::~MainFrame()
{
    // The form object is no QWidget and has no parent, so it is deleted by hand; the widgets it
    // points to are children of the page and go with it.
    delete ui;
}

VeUserBanner *MainFrame::getUserBanner() const
{
    return ui->userBannerFrame;
}

VeUserinfoStat *MainFrame::getUserInfoView() const
{
    return ui->userInfoFrame;
}

VeUserRemind *MainFrame::getUserRemind() const
{
    return ui->userReminderWidget;
}

CurrentBookWidget *MainFrame::currentBookWidget() const
{
    return ui->currentBookWidget;
}

// Builds the one navigation view of the page. A missing edition, an id of -1, an empty bkid or a
// root book whose type holds no sub-books all lead to the catalogue.
QWidget *MainFrame::navigationView()
{
    // The edition's own book, when it holds books, lists them; otherwise the
    // book-app catalogue.
    const VelmoraData *edition = VeVelmora::instance()->velmora();
    if (edition && edition->id != -1 && !edition->bkid.isEmpty()) {
        const VeBook root = VeBooks::instance()->bookById(edition->bkid);
        if (VeAbstractBookModel::hasSubBook(root.type)) {
            auto *view = new VeBookListView(ui->folderFrame);
            view->setObjectName(QStringLiteral("navigationView"));
            // Connected before start(0), so that a signal sent while the list starts already
            // reaches the page.
            connect(view, &VeBookListView::enterBook, this, &MainFrame::enterBook);
            connect(view, &VeBookListView::showChildBooks, this, &MainFrame::showChildBooks);
            view->m_parentBookId = edition->bkid;
            view->start(0);
            return view;
        }
    }
    auto *apps = new BookAppView(ui->folderFrame);
    apps->setObjectName(QStringLiteral("navigationView"));
    connect(apps, &BookAppView::learnBook, this, &MainFrame::onLearnAppBook);
    connect(apps, &BookAppView::enterAppShortCut, this, &MainFrame::enterAppShortCut);
    connect(apps, &BookAppView::bookNotExist, this, &MainFrame::bookNotExist);
    connect(apps, &BookAppView::enterSubApp, this, &MainFrame::enterSubApp);
    return apps;
}

// Refreshes three panels, then asks for both counts in a single wake by joining the flags. The
// figures come back through taskInfoChanged and learnInfoChanged, which the constructor connected
// to the reminder and statistics panels.
void MainFrame::initPanel()
{
    ui->userBannerFrame->initPanel();
    ui->userInfoFrame->initPanel();
    ui->userReminderWidget->initPanel();
    VeReminderController::instance()->wakeOne(VeReminderController::TaskInfo |
                                              VeReminderController::LearnInfo);
}

void MainFrame::onLoginSucceed()
{
    m_navigation->show();
    initPanel();
}

void MainFrame::onUserLearnInfoChanged()
{
    // Offline no sync follows the study; a visitor's syncs are refused, so
    // no sync end would refresh the page either.
    VeSessionController *session = VeSessionController::instance();
    // State 3 or visitor mode refreshes here at once. In other states the method stops, and the
    // sync end calls initPanel() instead.
    if (session->loginState() != 3 && !VeSessionController::isVisitorMode())
        return;
    ui->currentBookWidget->onCurrentBookChanged();
    initPanel();
    VeMem::instance()->reset();
}

// Only resets the reminder and the statistics panel's base id; new figures are requested by
// initPanel(), on login or sync end.
void MainFrame::onUserChanged()
{
    ui->userReminderWidget->reset();
    ui->userInfoFrame->initKbaseId();
}

void MainFrame::onCurrentBookChanged()
{
    ui->currentBookWidget->onCurrentBookChanged();
}

void MainFrame::onKrecordChanged(const QString &bookId)
{
    // Changes to other books are dropped here, as the panel shows the current book only.
    if (bookId == AppPref::instance()->currentBookId())
        ui->currentBookWidget->onCurrentBookChanged();
}

void MainFrame::onLearnBook(const QString &bookId)
{
    AppPref *pref = AppPref::instance();
    // The current book is set before learnClicked goes out, because the signal carries no id and a
    // receiver has to look the book up.
    if (bookId != pref->currentBookId())
        pref->setCurrentBookId(bookId);
    emit learnClicked();
}

// Passes the request on with its count and, unlike onLearnBook(), leaves the current book as it
// is.
void MainFrame::onLearnAppBook(const QString &bookId, int count)
{
    emit learnAppBook(bookId, count);
}
