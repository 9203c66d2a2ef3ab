#include "mainwindow.h"

#include "imagetrimmer.h"
#include "speaker.h"
#include "mainsheet.h"
#include "veapplication.h"
#include "vesheet.h"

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
    setCentralWidget(m_sheetArea);

    m_homeSheet = new MainSheet(true, m_sheetArea);
    m_homeSheet->setObjectName(QStringLiteral("home"));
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
