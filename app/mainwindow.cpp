#include "mainwindow.h"

#include "apppref.h"
#include "currentbookstrip.h"
#include "imagetrimmer.h"
#include "learnsheet.h"
#include "speaker.h"
#include "studyoptionsheet.h"
#include "veapplication.h"
#include "vedatasynccontroller.h"
#include "vesheet.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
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
    setCentralWidget(m_sheetArea);

    m_homeSheet = new VeSheet(m_sheetArea);
    m_homeSheet->setObjectName(QStringLiteral("homeSheet"));
    m_homeSheet->setTitle(tr("Home"));
    m_homeSheet->backButton()->hide();
    m_currentBook = new CurrentBookStrip(m_homeSheet);
    connect(m_currentBook, &CurrentBookStrip::learnClicked, this, &MainWindow::onLearn);
    m_homeSheet->setCenterWidget(m_currentBook);
    m_homeSheet->addToolbarSpacer();
    QAction *settings =
        m_homeSheet->addBottomBarAction(tr("Settings"), QStringLiteral("settingsBtn"), false);
    connect(settings, &QAction::triggered, this, &MainWindow::onSettings);
    connect(m_homeSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    stack->addWidget(m_homeSheet);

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
    sheet->setGeometry(0, 0, m_sheetArea->width(), m_sheetArea->height());
    sheet->setVisible(true);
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
    // Without a current book the stand-in's Learn button is disabled; the
    // book list that lets the user pick one comes with the books.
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
