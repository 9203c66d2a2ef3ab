#include "mainwindow.h"

#include "apppref.h"
#include "imagetrimmer.h"
#include "learnsheet.h"
#include "speaker.h"
#include "mainsheet.h"
#include "settingsheetview.h"
#include "studyoptionsheet.h"
#include "veapplication.h"
#include "vedatasynccontroller.h"
#include "velicensesheet.h"
#include "velogsheet.h"
#include "vesheet.h"
#include "vetrendpatternsheet.h"
#include "veuserinfostat.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolBar>

MainWindow::MainWindow(QWidget *parent) : UxMainWindow(parent)
{
    // Dialogs made from here on find their frame through the application.
    if (VeApplication *app = VeApplication::veInstance())
        app->setMainWindow(this);

    m_sheetArea = new QWidget(this);
    m_sheetArea->setObjectName(QStringLiteral("sheetArea"));
    auto *stack = new QStackedLayout(m_sheetArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_stack = stack;
    setCentralWidget(m_sheetArea);

    m_homeSheet = new MainSheet(true, m_sheetArea);
    m_homeSheet->setObjectName(QStringLiteral("home"));
    connect(m_homeSheet, &MainSheet::learnClicked, this, &MainWindow::onLearn);
    m_homeSheet->addToolbarSpacer();
    QAction *settings =
        m_homeSheet->addBottomBarAction(tr("Settings"), QStringLiteral("settingsBtn"), false);
    connect(settings, &QAction::triggered, this, &MainWindow::onSettings);
    connect(m_homeSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    stack->addWidget(m_homeSheet);

    QAction *stat = m_homeSheet->addBottomBarAction(tr("Stat"), QStringLiteral("statBtn"), false);
    connect(stat, &QAction::triggered, this, &MainWindow::onStat);
    if (VeUserinfoStat *panel = m_homeSheet->findChild<VeUserinfoStat *>())
        connect(panel, &VeUserinfoStat::showTrendDialog, this, &MainWindow::onStat);
    QAction *prefs =
        m_homeSheet->addBottomBarAction(tr("settings"), QStringLiteral("settingSheetBtn"), false);
    connect(prefs, &QAction::triggered, this, &MainWindow::onSettingSheet);
    m_settingSheet = new SettingSheetView(m_sheetArea);
    connect(m_settingSheet, &SettingSheetView::viewLicense, this, &MainWindow::onViewLicense);
    connect(m_settingSheet, &SettingSheetView::doProductUpdate, this,
            &MainWindow::onDoProductUpdate);
    connect(m_settingSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    stack->addWidget(m_settingSheet);
    m_settingSheet->hide();
    if (AppPref::instance()->value(QStringLiteral("show_log"), false).toBool()) {
        QAction *log = m_homeSheet->addBottomBarAction(tr("Log"), QStringLiteral("logBtn"), false);
        connect(log, &QAction::triggered, this, &MainWindow::onLog);
        m_logSheet = new VeLogSheet(m_sheetArea);
        connect(m_logSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        stack->addWidget(m_logSheet);
        m_logSheet->hide();
    }

    initDlgFrame();
    setTitleShowMenu(true);
    initialize();
}

MainWindow::~MainWindow()
{
    // The thumbnail thread ends and the pronunciation player goes with the
    // window, before the program releases what they use.
    ImageTrimmer *trimmer = ImageTrimmer::instance();
    trimmer->quit();
    while (trimmer->isRunning())
        trimmer->wait();
    Speaker::destroyInstance();
}

void MainWindow::onSettings()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (action)
        action->setChecked(false);
    QMenu *menu = settingsMenu();
    if (!menu)
        return;
    QWidget *button = action ? m_homeSheet->bottomBar()->widgetForAction(action) : nullptr;
    const QPoint at = button ? button->mapToGlobal(QPoint(0, 0)) : QCursor::pos();
    menu->popup(QPoint(at.x(), at.y() - menu->sizeHint().height()));
}

void MainWindow::onSheetClosed(VeSheet *) {}

void MainWindow::showSheet(VeSheet *sheet)
{
    if (!sheet)
        return;
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    sheet->setGeometry(0, 0, m_sheetArea->width(), m_sheetArea->height());
    sheet->show();
    sheet->raise();
}

void MainWindow::onStat()
{
    if (!m_trendSheet) {
        m_trendSheet = new VeTrendPatternSheet(m_sheetArea);
        m_trendSheet->resize(m_sheetArea->size());
        connect(m_trendSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        m_stack->addWidget(m_trendSheet);
    }
    const VeUserinfoStat *panel = m_homeSheet->findChild<VeUserinfoStat *>();
    showSheet(m_trendSheet);
    m_trendSheet->start(panel ? panel->getKbaseId() : QString());
}

void MainWindow::onSettingSheet()
{
    showSheet(m_settingSheet);
    m_settingSheet->start();
}

void MainWindow::onLog()
{
    if (m_logSheet)
        showSheet(m_logSheet);
}

void MainWindow::onViewLicense()
{
    if (!m_licenseSheet) {
        // In the sheet stack, so that it lies over the settings sheet too.
        m_licenseSheet = new VeLicenseSheet(m_sheetArea);
        m_stack->addWidget(m_licenseSheet);
    }
    m_licenseSheet->show();
    m_licenseSheet->raise();
}

void MainWindow::onDoProductUpdate()
{
    on_helpCheckUpdate();
}

void MainWindow::initLearnSheet()
{
    if (m_learnSheet)
        return;
    auto *stack = static_cast<QStackedLayout *>(m_sheetArea->layout());
    m_learnSheet = new LearnSheet(m_sheetArea);
    m_learnSheet->setObjectName(QStringLiteral("learnSheet"));
    m_learnSheet->hide();
    m_studyOptionSheet = new StudyOptionSheet(m_sheetArea);
    m_studyOptionSheet->setObjectName(QStringLiteral("studyOptionSheet"));
    m_studyOptionSheet->hide();
    // The study sheet connects first, so its start runs before onStudyOption.
    m_learnSheet->setOptionSheet(m_studyOptionSheet);
    stack->addWidget(m_learnSheet);
    stack->addWidget(m_studyOptionSheet);
    connect(m_learnSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_learnSheet, &LearnSheet::learnFinished, this, &MainWindow::onLearnFinished);
    connect(m_studyOptionSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_studyOptionSheet, &StudyOptionSheet::learn, this, &MainWindow::onStudyOption);
}

void MainWindow::onLearn()
{
    const QString bookId = AppPref::instance()->currentBookId();
    // Without a current book there is nothing to study yet: the book list
    // that lets the user pick one comes with the books.
    if (bookId.isEmpty())
        return;
    initLearnSheet();
    showSheet(m_studyOptionSheet);
    setProperty("select_book_for_learn", false);
    m_studyOptionSheet->start(bookId);
}

void MainWindow::onStudyOption()
{
    showSheet(m_learnSheet);
}

void MainWindow::onLearnFinished()
{
    VeDataSyncController *sync = VeDataSyncController::instance();
    sync->syncMems();
    sync->syncUserExtendInfo();
}
