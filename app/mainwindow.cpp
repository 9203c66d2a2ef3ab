/*
 * Runs the main window as a home sheet with full-size sheets laid over it. Signals from the home
 * sheet, the bottom bar and other sheets reach a handler here, which gets its sheet, often made on
 * first use, starts it with a book or kbase and raises it through showSheet. Closed sheets report
 * back to onSheetClosed. The window also ties login to synchronisation, passes study results on to
 * the sync controller and can hold back its own closing for a last sync. Dynamic properties carry
 * the pending state from one handler to a later one.
 */
#include "mainwindow.h"

#include "booktextsheet.h"
#include "detailkrecordsheet.h"
#include "bookappsheet.h"
#include "dictsheet.h"
#include "examoptionsheet.h"
#include "examsheet.h"
#include "krecordsheet.h"

#include "apppref.h"
#include "evaluateoptionsheet.h"
#include "evaluatesheet.h"
#include "imagetrimmer.h"
#include "learnsheet.h"
#include "loginsheet.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "registersheet.h"
#include "settingsheetview.h"
#include "speaker.h"
#include "studyoptionsheet.h"
#include "uxmessagebox.h"
#include "veapplication.h"
#include "vebooklistsheet.h"
#include "vebooks.h"
#include "vedatasynccontroller.h"
#include "velearncontroller.h"
#include "velicensesheet.h"
#include "velogsheet.h"
#include "vesessioncontroller.h"
#include "veuser.h"
#include "vevisitoralertdialog.h"
#include "uxskinitemmodel.h"
#include "vememstat.h"
#include "verandom.h"
#include "vesheet.h"
#include "vesheetmanager.h"
#include "vetrendpatternsheet.h"
#include "veuserbanner.h"
#include "veuserinfostat.h"
#include "veuserremind.h"
#include "vefavbook.h"
#include "velog.h"
#include "vemem.h"
#include "vememsave.h"
#include "vesheetmanager.h"
#include "veuserprefs.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QTextDocumentFragment>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// Only the home sheet, the settings sheet and, with show_log set, the log sheet are made here. The
// others wait for their first use, so code that touches them must call their init method or test
// the pointer first.
MainWindow::MainWindow(bool showNavigation, QWidget *parent) : UxMainWindow(parent)
{
    // Dialogs made from here on find their frame through the application.
    if (VeApplication *app = VeApplication::veInstance())
        app->setMainWindow(this);

    m_homeSheet = new MainSheet(showNavigation, this);
    m_homeSheet->setObjectName(QStringLiteral("home"));
    setCentralWidget(m_homeSheet);
    // The sheets laid over the home sheet follow its size.
    m_homeSheet->installEventFilter(this);
    initDlgFrame();

    connect(m_homeSheet, &MainSheet::learnClicked, this, &MainWindow::onLearn);
    connect(m_homeSheet, &MainSheet::learnAppBook, this, &MainWindow::onLearnAppBook);
    connect(m_homeSheet, &MainSheet::bookNotExist, this, &MainWindow::onBookNotExist);
    connect(m_homeSheet, &MainSheet::enterAppShortCut, this, &MainWindow::onEnterAppShortCut);
    connect(m_homeSheet, &MainSheet::enterSubApp, this, &MainWindow::onEnterSubApp);
    connect(m_homeSheet, &MainSheet::showBookSheet, this, &MainWindow::onShowBookList);
    connect(m_homeSheet, &MainSheet::enterBook, this, &MainWindow::onShowKrecord);
    connect(m_homeSheet, &MainSheet::showChildBooks, this, &MainWindow::onShowChildBook);
    connect(m_homeSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    MainFrame *frame = m_homeSheet->getMainView();
    connect(frame->getUserInfoView(), &VeUserinfoStat::showTrendDialog, this,
            &MainWindow::doShowTrendDialog);
    connect(frame->getUserRemind(), &VeUserRemind::reviewKbase, this, &MainWindow::onReviewKbase);
    connect(frame->getUserBanner(), &VeUserBanner::logoutFromUserinfo, this, &MainWindow::onLogout);

    m_settingSheet = new SettingSheetView(m_homeSheet);
    m_settingSheet->setObjectName(QStringLiteral("settingSheet"));
    m_settingSheet->hide();
    connect(m_settingSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_settingSheet, &SettingSheetView::viewLicense, this, &MainWindow::onViewLicense);
    connect(m_settingSheet, &SettingSheetView::doProductUpdate, this,
            &MainWindow::onDoProductUpdate);

    // The bottom tool bar. Pages the program does not have yet (sync)
    // keep their entries, disabled.
    AppPref *pref = AppPref::instance();
    const QString appKey = pref->appKey();
    const bool fullEdition =
        appKey == QLatin1String("velmora") || appKey == QLatin1String("kestrian");
    m_homeSheet->addBottomBarAction(tr("Home"), QStringLiteral("home"), true);
    QAction *bookList = m_homeSheet->addBottomBarAction(tr("Book List"), QStringLiteral("bookList"), false);
    connect(bookList, &QAction::triggered, this, &MainWindow::onChangeBook);
    QAction *bookMenu = m_homeSheet->addBottomBarAction(QString(), QStringLiteral("bookListMenu"), false);
    connect(bookMenu, &QAction::triggered, this, &MainWindow::onShowBookMenu);
    QAction *exam = m_homeSheet->addBottomBarAction(tr("exam"), QStringLiteral("exam"), false);
    connect(exam, &QAction::triggered, this, &MainWindow::onExam);
    // Other editions get neither entry, so their bottom bar offers no way to the evaluation and
    // the dictionary.
    if (fullEdition) {
        QAction *evaluate =
            m_homeSheet->addBottomBarAction(tr("evaluate"), QStringLiteral("evaluate"), false);
        connect(evaluate, &QAction::triggered, this, &MainWindow::onEvaluate);
        QAction *dict = m_homeSheet->addBottomBarAction(tr("dict"), QStringLiteral("dict"), false);
        connect(dict, &QAction::triggered, this, &MainWindow::onOpenDict);
    }
    QAction *stat = m_homeSheet->addBottomBarAction(tr("Stat"), QStringLiteral("stat"), false);
    connect(stat, &QAction::triggered, this, &MainWindow::doShowTrendDialog);
    // Read once, while the window is built: a change of show_log takes effect with the next
    // window. Without it m_logSheet stays null and no entry leads to onLog.
    if (pref->value(QStringLiteral("show_log"), false).toBool()) {
        m_logSheet = new VeLogSheet(m_homeSheet);
        m_logSheet->hide();
        connect(m_logSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        QAction *log = m_homeSheet->addBottomBarAction(tr("Log"), QStringLiteral("log"), false);
        connect(log, &QAction::triggered, this, &MainWindow::onLog);
    }
    m_homeSheet->addToolbarSpacer();
    QAction *sync = m_homeSheet->addBottomBarAction(tr("Sync"), QStringLiteral("sync"), false);
    connect(sync, &QAction::triggered, this, &MainWindow::onSync);
    QAction *settings = m_homeSheet->addBottomBarAction(tr("settings"), QStringLiteral("settings"), false);
    connect(settings, &QAction::triggered, this, &MainWindow::onOpenSettings);

    m_bookListMenu = new QMenu(this);
    m_allBooks = m_bookListMenu->addAction(tr("All Books"));
    m_favoriteBooks = m_bookListMenu->addAction(tr("Favarite Books"));
    m_usedBooks = m_bookListMenu->addAction(tr("Used Books"));
    // The three entries share one slot, which tells them apart by sender().
    for (QAction *entry : {m_allBooks, m_favoriteBooks, m_usedBooks})
        connect(entry, &QAction::triggered, this, &MainWindow::onChangeBook);

    restorePlacementFirst();
    setWindowTitle(tr("Velmora"));
    // After the home page, the sync controller and the log sheet connected
    // theirs: on a login or at a sync's end they run first.
    VeSessionController *session = VeSessionController::instance();
    connect(session, &VeSessionController::loginFailed, this, &MainWindow::onLoginFailed);
    connect(session, &VeSessionController::loginSucceed, this, &MainWindow::onLoginSucceed);
    VeDataSyncController *syncer = VeDataSyncController::instance();
    connect(syncer, &VeDataSyncController::syncStarted, this, &MainWindow::onSyncStarted);
    connect(syncer, &VeDataSyncController::syncEnded, this, &MainWindow::onSyncEnded);
    restorePlacementSecond();
    initialize();
    setTitleShowMenu(true);
    // The zero timer puts this off until the event loop runs, when the constructor has finished.
    if (pref->isNormalSyncMode())
        QTimer::singleShot(0, this, &MainWindow::initVisitorDlg);
    // Queued, so that a line logged from another thread, or in the middle of some other work,
    // changes the message boxes later and on the window's own thread.
    connect(VeLog::instance(), &VeLog::newLog, this, &MainWindow::onNewLog, Qt::QueuedConnection);

    // Both flags tell onSyncEnded what was waiting for the sync: the box put up after a first
    // login, or the closing of the window.
    setProperty("firstLogin", false);
    setProperty("syncBeforeClose", false);
}

MainWindow::~MainWindow()
{
    // The thumbnail thread ends and the pronunciation player goes with the
    // window, before the program releases what they use. Each step may have
    // run already in the shutdown routine.
    ImageTrimmer *trimmer = ImageTrimmer::instance();
    trimmer->quit();
    while (trimmer->isRunning())
        trimmer->wait();
    Speaker::destroyInstance();
    const QString temp = AppPref::instance()->appTempDir();
    if (!temp.isEmpty())
        VePref::removeDir(temp);
    storePlacement();
}

// Takes a placement stored as a plain rectangle and a numeric window state. The byte arrays that
// storePlacement writes do not convert to QRect, so their geometry is left to
// restorePlacementSecond.
void MainWindow::restorePlacementFirst()
{
    AppPref *pref = AppPref::instance();
    const QVariant geometry = pref->value(QStringLiteral("mw_geometry"));
    if (geometry.canConvert<QRect>()) {
        const QRect rect = geometry.toRect();
        // An empty rectangle is refused, as the window would come up without a visible area. With
        // left 10 and width 0, right is 9, so left <= right fails.
        if (rect.left() <= rect.right() && rect.top() <= rect.bottom() && !rect.isNull())
            widgetFrame()->setGeometry(rect);
    }
    const QVariant state = pref->value(QStringLiteral("mw_state"));
    // A byte array here is toolbar and dock state, not a number, so the frame just gets the normal
    // window state.
    if (state.isValid())
        widgetFrame()->setWindowState(state.type() == QVariant::ByteArray ? Qt::WindowNoState
                                                           : Qt::WindowStates(state.toInt()));
}

// Runs after the constructor has filled the window, because restoreState can only place tool bars
// and docks that exist already. Both values must be present; a lone one is ignored.
void MainWindow::restorePlacementSecond()
{
    AppPref *pref = AppPref::instance();
    const QVariant geometry = pref->value(QStringLiteral("mw_geometry"));
    const QVariant state = pref->value(QStringLiteral("mw_state"));
    if (geometry.isValid() && state.isValid()) {
        widgetFrame()->restoreGeometry(geometry.toByteArray());
        // The version 0 must match the one given to saveState in storePlacement, or Qt refuses the
        // stored state.
        restoreState(state.toByteArray(), 0);
    }
}

void MainWindow::storePlacement()
{
    if (m_placementStored)
        return;
    // Set even when nothing gets stored below: the first call decides, and a later one during
    // destruction leaves the preferences alone.
    m_placementStored = true;
    // The placement is the outer frame's, which carries this window.
    QWidget *outer = widgetFrame();
    // A maximised or minimised frame keeps the values stored earlier.
    if (outer->isMaximized() || outer->isMinimized())
        return;
    AppPref *pref = AppPref::instance();
    pref->setValue(QStringLiteral("mw_geometry"), outer->saveGeometry());
    pref->setValue(QStringLiteral("mw_state"), saveState(0));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only direct children count, since a sheet nested deeper is laid out by its own parent.
    // Hidden sheets are skipped, as showSheet sizes a sheet when it brings it up. The event still
    // goes on to the home sheet.
    if (watched == m_homeSheet && event->type() == QEvent::Resize) {
        for (VeSheet *sheet : m_homeSheet->findChildren<VeSheet *>(QString(), Qt::FindDirectChildrenOnly))
            if (sheet->isVisible())
                placeSheet(sheet);
    }
    return UxMainWindow::eventFilter(watched, event);
}

void MainWindow::placeSheet(VeSheet *sheet)
{
    sheet->setGeometry(0, 0, m_homeSheet->width(), m_homeSheet->height());
}

// Only brings the sheet to the front. Filling it is up to the caller, which calls the sheet's
// start or enter before or after this.
void MainWindow::showSheet(VeSheet *sheet)
{
    if (!sheet)
        return;
    // The sheet may have missed a resize of the home sheet while it was hidden, because
    // eventFilter follows visible sheets only.
    placeSheet(sheet);
    // The home page lies below: a sheet over it covers it whole.
    sheet->setAutoFillBackground(true);
    sheet->setVisible(true);
    sheet->raise();
}

void MainWindow::infoBox(const QString &text)
{
    UxMessageBox *box = UxMessageBox::info(text, QString(), true);
    // The box is its own receiver, so the connection ends together with it.
    connect(box, &UxMessageBox::clicked, box, &QWidget::close);
}

void MainWindow::initLearnSheet()
{
    // The two sheets are made together, so testing one pointer answers for both.
    if (m_learnSheet)
        return;
    m_learnSheet = new LearnSheet(m_homeSheet);
    m_learnSheet->setObjectName(QStringLiteral("learnSheet"));
    m_learnSheet->hide();
    m_studyOptionSheet = new StudyOptionSheet(m_homeSheet);
    m_studyOptionSheet->setObjectName(QStringLiteral("studyOptionSheet"));
    m_studyOptionSheet->hide();
    // The study sheet connects first, so its start runs before onStudyOption.
    m_learnSheet->setOptionSheet(m_studyOptionSheet);
    connect(m_learnSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_learnSheet, &LearnSheet::learnFinished, this, &MainWindow::onLearnFinished);
    connect(m_studyOptionSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_studyOptionSheet, &StudyOptionSheet::learn, this, &MainWindow::onStudyOption);
}

// May run twice for one request. Without a current book it sets select_book_for_learn and opens
// the book list; when that list closes with a book chosen, onSheetClosed calls this method again,
// and now the option sheet starts.
void MainWindow::onLearn()
{
    const QString bookId = AppPref::instance()->currentBookId();
    if (bookId.isEmpty()) {
        setProperty("select_book_for_learn", true);
        onShowBookList(0, false);
        return;
    }
    initLearnSheet();
    showSheet(m_studyOptionSheet);
    // The request is met. Left set, the flag would start another study run the next time the main
    // book list closes.
    setProperty("select_book_for_learn", false);
    m_studyOptionSheet->start(bookId);
}

void MainWindow::onStudyOption()
{
    // The study sheet was started by its own connection to the same signal, so it only needs to be
    // shown.
    showSheet(m_learnSheet);
}

void MainWindow::onRemindLearn(int mode, int count, const QString &bookId)
{
    if (bookId.isEmpty()) {
        infoBox(tr("No default book for this kbase"));
        return;
    }
    initLearnSheet();
    // The option sheet is used without being shown: it gets mode, count and book directly instead
    // of from the user.
    m_studyOptionSheet->learnBook(mode, count, bookId);
}

void MainWindow::onLearnAppBook(const QString &bookId, int count)
{
    if (bookId.isEmpty()) {
        infoBox(tr("No new item need to study"));
        return;
    }
    AppPref *pref = AppPref::instance();
    // The book of the run becomes the current one, so a later onLearn starts from it, and
    // onReviewKbase puts its kbase first.
    if (pref->currentBookId() != bookId)
        pref->setCurrentBookId(bookId);
    initLearnSheet();
    showSheet(m_learnSheet);
    // A run over a book passes the book id and leaves the kbase id empty. onReviewKbase does the
    // reverse, with 1 as the first argument and its count in third place.
    m_learnSheet->start(0, count, 0, bookId, QString());
}

void MainWindow::onBookNotExist(const QString &bookId)
{
    if (bookId.isEmpty()) {
        infoBox(tr("The book need download from server"));
        return;
    }
    const VeBook book = VeBooks::instance()->bookById(bookId);
    const QString name = book.full_name.isEmpty() ? book.name : book.full_name;
    // The boxes show rich text, so the name is turned into plain text first; otherwise markup
    // characters in a title would be read as formatting.
    infoBox(tr("The book %1 need download from server").arg(UxMessageBox::plainText(name)));
}

void MainWindow::onEnterSubApp(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    // Made and connected once, then used again for each app; onEnterApp below gives it the new
    // content.
    if (!m_bookAppSheet) {
        m_bookAppSheet = new BookAppSheet(m_homeSheet);
        m_bookAppSheet->setObjectName(QStringLiteral("bookAppSheet"));
        m_bookAppSheet->hide();
        connect(m_bookAppSheet, &BookAppSheet::learnBook, this, &MainWindow::onLearnAppBook);
        connect(m_bookAppSheet, &BookAppSheet::bookNotExist, this, &MainWindow::onBookNotExist);
        connect(m_bookAppSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        connect(m_bookAppSheet, &BookAppSheet::enterAppShortCut, this,
                &MainWindow::onEnterAppShortCut);
    }
    m_bookAppSheet->onEnterApp(index);
    showSheet(m_bookAppSheet);
}

void MainWindow::onEnterAppShortCut(const QVector<QString> &bookIds, const QString &title)
{
    if (bookIds.isEmpty())
        return;
    // A single plain book opens as its krecord list, a collection or several
    // books as a book list.
    if (bookIds.size() == 1) {
        const int type = VeBooks::instance()->bookById(bookIds.first()).type;
        if (type != 1 && type != 2) {
            onShowKrecord(bookIds.first());
            return;
        }
    }
    // A single collection becomes the parent of the new list, while several books get an empty
    // parent id. So one id A of type 2 gives parent A, and the ids A and B give none. The sheet is
    // not kept in a member: onSheetClosed deletes it.
    VeBookListSheet *sheet =
        createBookListSheet(bookIds.size() == 1 ? bookIds.first() : QString());
    sheet->enter(bookIds, title);
    showSheet(sheet);
}

// Shuffles the kbases but puts firstKbase in front if it is among them. With a, b, c, d and c as
// the first, c is taken out, a, b, d are shuffled, and c goes back to the front, for example c, d,
// a, b. If firstKbase is empty or not in the list, the whole list is shuffled. The list is passed
// by value, so the caller's copy keeps its order.
std::vector<QString> MainWindow::reviewOrder(std::vector<QString> ids, const QString &firstKbase)
{
    if (ids.size() < 2)
        return ids;
    const auto first = std::find(ids.begin(), ids.end(), firstKbase);
    const bool lead = !firstKbase.isEmpty() && first != ids.end();
    if (lead)
        ids.erase(first);
    // Fisher-Yates over the program's one random source.
    for (int i = int(ids.size()) - 1; i > 0; --i)
        std::swap(ids[size_t(i)], ids[size_t(VeRandom::bounded(i + 1))]);
    if (lead)
        ids.insert(ids.begin(), firstKbase);
    return ids;
}

void MainWindow::onReviewKbase(const QString &kbaseId)
{
    initLearnSheet();
    showSheet(m_learnSheet);
    VeUserRemind *remind = m_homeSheet->getMainView()->getUserRemind();
    // An empty id asks for a review across kbases. The reminder view names them; if it has none,
    // the kbases that VeMemStat knows for the user take their place.
    if (kbaseId.isEmpty()) {
        std::vector<QString> ids = remind->reviewKbaseIds();
        AppPref *pref = AppPref::instance();
        if (ids.empty())
            ids = VeMemStat::instance()->kbaseIds(pref->userId());
        const QString bookKbase = VeBooks::instance()->bookById(pref->currentBookId()).kbid;
        // The list has to be in the controller before the sheet starts, because start is given
        // only the empty kbase id in this case. The kbase of the current book leads, the others
        // follow at random.
        VeLearnController::instance()->setKbaseIds(reviewOrder(ids, bookKbase));
    }
    m_learnSheet->start(1, 0, remind->reviewCount(kbaseId), QString(), kbaseId);
}

void MainWindow::onShowBookMenu()
{
    auto *button = m_homeSheet->findChild<QToolButton *>(QStringLiteral("bookList"));
    // A click on a checkable entry toggles it. It is switched back, as opening a menu or a sheet
    // is an action and not a lasting state; the other bar handlers do the same.
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    if (!button)
        return;
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    // Opens the menu upwards from the bottom bar. With the button's top at y 700 and a menu 90
    // high, the menu starts at 610 and ends where the button begins.
    m_bookListMenu->popup(QPoint(at.x(), at.y() - m_bookListMenu->sizeHint().height()));
}

void MainWindow::onChangeBook()
{
    auto *action = qobject_cast<QAction *>(sender());
    // Serves the Book List button as well as the menu. Whatever is not the favourites or the used
    // entry, the button included, keeps filter 0 and lists all books.
    int filter = 0;
    if (action == m_favoriteBooks)
        filter = 1;
    else if (action == m_usedBooks)
        filter = 2;
    if (action && action->isCheckable())
        action->setChecked(false);
    onShowBookList(filter, true);
}

// Makes a new sheet on each call. While the main list itself is being made, m_bookListSheet is
// still null, so the favourites connection at the end is skipped and the list is not connected to
// itself.
VeBookListSheet *MainWindow::createBookListSheet(const QString &parentId)
{
    auto *sheet = new VeBookListSheet(m_homeSheet, parentId);
    sheet->hide();
    connect(sheet, &VeBookListSheet::enterBook, this, &MainWindow::onShowKrecord);
    connect(sheet, &VeBookListSheet::showChildBooks, this, &MainWindow::onShowChildBook);
    connect(sheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(sheet, &VeBookListSheet::learn, this, &MainWindow::onLearn);
    connect(sheet, &VeBookListSheet::showMenu, this, &MainWindow::onShowBookList);
    // A favourite added in a child list shows in the main favourites list.
    if (m_bookListSheet)
        connect(sheet, &VeBookListSheet::addFavorite, m_bookListSheet,
                &VeBookListSheet::onRefreshFavorite);
    return sheet;
}

void MainWindow::onShowBookList(int filter, bool studyMode)
{
    if (!m_bookListSheet) {
        m_bookListSheet = createBookListSheet(QString());
        m_bookListSheet->setObjectName(QStringLiteral("bookListSheet"));
        // The list's own title menu takes over the texts of the window's menu by position, so both
        // must keep the order all, favourites, used. The loop stops at the shorter of the two.
        const QList<QAction *> entries = m_bookListSheet->titleMenu()->actions();
        const QAction *names[] = {m_allBooks, m_favoriteBooks, m_usedBooks};
        for (int i = 0; i < 3 && i < entries.size(); ++i)
            entries.at(i)->setText(names[i]->text());
    }
    m_bookListSheet->enter(filter, studyMode);
    showSheet(m_bookListSheet);
}

void MainWindow::onShowChildBook(const QString &parentId)
{
    VeBookListSheet *sheet = createBookListSheet(parentId);
    // A child list keeps the mode of the list it was opened from.
    auto *top = qobject_cast<VeBookListSheet *>(VeSheetManager::instance()->at(0));
    // Filter 3 goes with the parent id given to the constructor, whereas onChangeBook uses 0 to 2.
    // If the sheet at place 0 of the stack is not a book list, study mode is taken.
    sheet->enter(3, top ? top->forStudy() : true);
    showSheet(sheet);
}

// Does the follow-up work for a closed sheet: it enables the login sheet again after registration,
// deletes child book lists, and resumes a study request that was waiting for a book. Other sheets
// need nothing and are kept for their next use.
void MainWindow::onSheetClosed(VeSheet *sheet)
{
    // The sheet stack has shown the sheet below already.
    if (sheet && sheet == m_registerSheet && m_loginSheet)
        m_loginSheet->setEnabled(true);
    auto *books = qobject_cast<VeBookListSheet *>(sheet);
    if (!books)
        return;
    // Child lists serve once. deleteLater is needed because this slot runs inside the sheet's own
    // goBack signal, where deleting it at once would pull the object away from under its caller.
    if (books != m_bookListSheet) {
        books->deleteLater();
        return;
    }
    if (!property("select_book_for_learn").toBool())
        return;
    // Closing the list without a book gives the request up, so the flag is cleared. With a book,
    // onLearn runs again a moment later and clears the flag itself.
    if (AppPref::instance()->currentBookId().isEmpty())
        setProperty("select_book_for_learn", false);
    else
        QTimer::singleShot(100, this, &MainWindow::onLearn);
}

void MainWindow::onOpenSettings()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    showSheet(m_settingSheet);
    m_settingSheet->start();
}

void MainWindow::onViewLicense()
{
    if (!m_licenseSheet) {
        m_licenseSheet = new VeLicenseSheet(m_homeSheet);
        m_licenseSheet->setObjectName(QStringLiteral("licenseSheet"));
    }
    showSheet(m_licenseSheet);
}

void MainWindow::onDoProductUpdate()
{
    on_helpCheckUpdate();
}

void MainWindow::onLog()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    showSheet(m_logSheet);
}

void MainWindow::doShowTrendDialog()
{
    // This slot is also reached from the user info view, whose sender is no action; the cast then
    // gives null and nothing is unchecked.
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    if (!m_trendSheet) {
        m_trendSheet = new VeTrendPatternSheet(m_homeSheet);
        m_trendSheet->setObjectName(QStringLiteral("trendSheet"));
        m_trendSheet->hide();
        connect(m_trendSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    }
    showSheet(m_trendSheet);
    // The trend opens for the kbase that the home page is showing at the moment.
    m_trendSheet->start(m_homeSheet->getMainView()->getUserInfoView()->getKbaseId());
}

void MainWindow::onOpenDict()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    if (!m_dictSheet) {
        m_dictSheet = new DictSheet(m_homeSheet);
        m_dictSheet->setObjectName(QStringLiteral("dictSheet"));
        m_dictSheet->hide();
        connect(m_dictSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        // Words marked in the dictionary go up like a study run's results.
        connect(m_dictSheet, &DictSheet::dictFinished, this, &MainWindow::onLearnFinished);
    }
    showSheet(m_dictSheet);
    m_dictSheet->start();
}

void MainWindow::initEvaluateSheet()
{
    if (m_evaluateSheet)
        return;
    m_evaluateSheet = new EvaluateSheet(m_homeSheet);
    m_evaluateSheet->setObjectName(QStringLiteral("evaluateSheet"));
    m_evaluateSheet->hide();
    m_evaluateOptionSheet = new EvaluateOptionSheet(m_homeSheet);
    m_evaluateOptionSheet->setObjectName(QStringLiteral("evaluateOptionSheet"));
    m_evaluateOptionSheet->hide();
    // The evaluation sheet connects first: the evaluation is set up before
    // onEvaluateStart shows it.
    m_evaluateSheet->setOptionSheet(m_evaluateOptionSheet);
    connect(m_evaluateSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_evaluateSheet, &EvaluateSheet::learnFinished, this, &MainWindow::onLearnFinished);
    connect(m_evaluateOptionSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    connect(m_evaluateOptionSheet, &EvaluateOptionSheet::evaluate, this,
            &MainWindow::onEvaluateStart);
}

void MainWindow::onEvaluate()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    // The evaluation, like the exam, starts from the kbase selected in the user info view, so the
    // home page decides what is offered first.
    const QString kbaseId = m_homeSheet->getMainView()->getUserInfoView()->getKbaseId();
    initEvaluateSheet();
    showSheet(m_evaluateOptionSheet);
    m_evaluateOptionSheet->start(kbaseId);
}

void MainWindow::onEvaluateStart()
{
    // Only shows the sheet, since the evaluation was already set up by the connection made in
    // setOptionSheet.
    showSheet(m_evaluateSheet);
}

void MainWindow::initExamSheet()
{
    if (m_examOptionSheet)
        return;
    m_examSheet = new ExamSheet(m_homeSheet);
    m_examSheet->setObjectName(QStringLiteral("examSheet"));
    m_examOptionSheet = new ExamOptionSheet(m_homeSheet);
    m_examOptionSheet->setObjectName(QStringLiteral("examOptionSheet"));
    // Before the window's own connections: the option sheet hears that the
    // exam started before the exam sheet is shown.
    m_examSheet->setOptionSheet(m_examOptionSheet);
    // The casts give both pointers the one type that the braced list needs. The sheets are hidden
    // until onExam or onShowExam brings them up.
    for (VeSheet *sheet : {static_cast<VeSheet *>(m_examSheet),
                           static_cast<VeSheet *>(m_examOptionSheet)}) {
        sheet->hide();
        connect(sheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    }
    // Queued, so the option sheet has finished the work in which it sent the signal before the
    // book list is laid over it.
    connect(m_examOptionSheet, &ExamOptionSheet::showBookSheet, this, &MainWindow::onShowBookList,
            Qt::QueuedConnection);
    connect(m_examSheet, &ExamSheet::getKrecordsSucceed, this, &MainWindow::onShowExam);
    connect(m_examSheet, &ExamSheet::learnFinished, this, &MainWindow::onLearnFinished);
}

void MainWindow::onExam()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
    const QString kbaseId = m_homeSheet->getMainView()->getUserInfoView()->getKbaseId();
    initExamSheet();
    showSheet(m_examOptionSheet);
    m_examOptionSheet->start(kbaseId);
}

// The exam sheet comes up only once its records have been fetched. On failure nothing changes
// here, and the sheet in front stays.
void MainWindow::onShowExam(bool ok)
{
    if (ok)
        showSheet(m_examSheet);
}

void MainWindow::onShowKrecord(const QString &bookId)
{
    // One sheet serves all books: it is connected once, and start below loads the book asked for
    // each time.
    if (!m_krecordSheet) {
        m_krecordSheet = new KrecordSheet(m_homeSheet);
        m_krecordSheet->setObjectName(QStringLiteral("krecordSheet"));
        m_krecordSheet->hide();
        connect(m_krecordSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        connect(m_krecordSheet, &KrecordSheet::enterKrecordItem, this,
                &MainWindow::onEnterDetailSheet);
        connect(m_krecordSheet, &KrecordSheet::readBook, this, &MainWindow::onReadBook);
        // onLearn takes no book from this sheet; it reads the current book id from AppPref.
        connect(m_krecordSheet, &KrecordSheet::learn, this, &MainWindow::onLearn);
        // Cards marked in the list go up like a study run's results.
        connect(m_krecordSheet, &KrecordSheet::markFinished, this, &MainWindow::onLearnFinished);
    }
    m_krecordSheet->start(bookId);
    showSheet(m_krecordSheet);
}

void MainWindow::onEnterDetailSheet(const QString &bookId, int krecordId, int firstShow,
                                    bool showProgress)
{
    if (!m_detailSheet) {
        m_detailSheet = new DetailKrecordSheet(m_homeSheet);
        m_detailSheet->setObjectName(QStringLiteral("detailKrecordSheet"));
        m_detailSheet->hide();
        connect(m_detailSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    }
    // Filled before it is shown, so that the card of an earlier visit does not appear first.
    m_detailSheet->enter(bookId, krecordId, firstShow, showProgress);
    showSheet(m_detailSheet);
}

void MainWindow::onReadBook(const QString &bookId)
{
    if (!m_bookTextSheet) {
        m_bookTextSheet = new BookTextSheet(m_homeSheet);
        m_bookTextSheet->setObjectName(QStringLiteral("bookTextSheet"));
        m_bookTextSheet->hide();
        connect(m_bookTextSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
    }
    m_bookTextSheet->enter(bookId);
    showSheet(m_bookTextSheet);
}

void MainWindow::onLearnFinished()
{
    // The figures on the home page are refreshed even while the window is closing; only the syncs
    // below are left out then, and closeEvent sees to them.
    m_homeSheet->getMainView()->onUserLearnInfoChanged();
    if (m_closing)
        return;
    VeDataSyncController *sync = VeDataSyncController::instance();
    sync->syncMems();
    sync->syncUserExtendInfo();
}

void MainWindow::initLoginSheet()
{
    if (m_loginSheet)
        return;
    m_loginSheet = new LoginSheet(m_homeSheet);
    m_loginSheet->setObjectName(QStringLiteral("loginSheet"));
    m_loginSheet->hide();
    connect(m_loginSheet, &LoginSheet::registerClicked, this, &MainWindow::onRegister);
    connect(m_loginSheet, &LoginSheet::firstLoginSucceed, this, &MainWindow::onFirstLoginSucceed);
}

// Returns true when the caller may go on: no sync is running, or the user agreed and it was
// stopped. With onlyWithServerLogin, a sync that has no server login is left running and nothing
// is asked.
bool MainWindow::askStopSync(bool onlyWithServerLogin)
{
    VeDataSyncController *sync = VeDataSyncController::instance();
    if (!sync->isSyncing() || (onlyWithServerLogin && !sync->hasServerLogin()))
        return true;
    const int answer = UxMessageBox::questionEx(
        tr("It's syncing with server, Are you sure to logout?"), tr("Error"), 160,
        QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
    // Only a clear Yes stops the sync; No and any other answer count as a refusal.
    if (answer != QDialogButtonBox::Yes)
        return false;
    sync->stopSync();
    return true;
}

void MainWindow::onLogin()
{
    if (!askStopSync(true))
        return;
    // Tells a request from the session apart from other callers. When onLoginFailed calls this
    // method directly, sender() still names the session, which is why that slot sets the automatic
    // login back to false afterwards.
    const bool bySession = sender() == VeSessionController::instance();
    initLoginSheet();
    if (!widgetFrame()->isVisible())
        show(true);
    showSheet(m_loginSheet);
    m_loginSheet->start(QString());
    m_loginSheet->setAutoLogin(bySession);
}

void MainWindow::onLoginFailed(const QString &text)
{
    // A login sheet already in view is not started again, as that could discard what the user is
    // typing.
    if (m_loginSheet && m_loginSheet->isVisible())
        return;
    onLogin();
    // The sheet can still be missing here: if the user refuses to stop a running sync, onLogin
    // returns before making it.
    if (m_loginSheet)
        m_loginSheet->setAutoLogin(false);
    UxMessageBox *box = UxMessageBox::info(
        UxMessageBox::plainText(text) + tr("please login again."), tr("Error"), true);
    connect(box, &UxMessageBox::clicked, box, &QWidget::close);
}

void MainWindow::onLoginSucceed()
{
    if (VeSessionController::instance()->loginState() == 3)
        return;
    VeDataSyncController *sync = VeDataSyncController::instance();
    // A sync already under way is left to finish, and no second one is requested.
    if (!sync->isSyncing())
        sync->syncBookAndMems();
    // A visitor starts every login without stored settings or favourites.
    const QString uid = AppPref::instance()->userId();
    // The test for an empty id comes first because two empty ids would compare equal, and the
    // settings of a group without a name would then be removed.
    if (!uid.isEmpty() && uid == AppPref::visitorId()) {
        AppPref::instance()->removeGroupValue(uid);
        VeFavBook::instance()->removeAllByUserId(uid);
    }
}

// Starts the first sync and puts up a box that stays until onSyncEnded dismisses it. Closing the
// box by hand stops the sync instead.
void MainWindow::onFirstLoginSucceed()
{
    VeDataSyncController::instance()->syncBookAndMems();
    m_firstLoginBox = UxMessageBox::message(tr("Syncing user info, please wait..."), QString(), true);
    m_firstLoginBox->setObjectName(QStringLiteral("firstLoginSucceed"));
    setProperty("firstLogin", true);
    connect(m_firstLoginBox, &UxMessageBox::clicked, this, &MainWindow::onFirstLoginMsgClicked);
}

void MainWindow::onFirstLoginMsgClicked(int button)
{
    auto *box = qobject_cast<UxMessageBox *>(sender());
    if (!box)
        return;
    // Only Close on the first login box stops the sync; any other button merely dismisses the box.
    const bool stop =
        box->objectName() == QLatin1String("firstLoginSucceed") && button == QDialogButtonBox::Close;
    // dismissBox empties the pointer it is given, so it gets a local copy. The box itself is
    // deleted only later by the event loop, which keeps the comparison with m_firstLoginBox below
    // valid.
    QPointer<UxMessageBox> closing(box);
    dismissBox(closing);
    if (box == m_firstLoginBox)
        m_firstLoginBox = nullptr;
    if (stop)
        VeDataSyncController::instance()->stopSync();
}

// Takes the pointer by reference to leave the caller's member null, so a second call does nothing.
// The box is deleted later, because this may run inside its own clicked signal.
void MainWindow::dismissBox(QPointer<UxMessageBox> &box)
{
    if (!box)
        return;
    // Closing reports Close to the box's receivers, which would take it for
    // the user's answer.
    disconnect(box, &UxMessageBox::clicked, this, nullptr);
    box->close();
    box->deleteLater();
    box = nullptr;
}

void MainWindow::onLogout()
{
    if (!askStopSync(false))
        return;
    initLoginSheet();
    m_loginSheet->start(QString());
    if (!widgetFrame()->isVisible())
        show(true);
    showSheet(m_loginSheet);
    // closeEvent reads this mark and then looks for unsynced rows under the visitor's id instead
    // of the user's.
    AppPref::instance()->setValue(QStringLiteral("logout"), 1);
}

void MainWindow::onSync()
{
    auto *action = qobject_cast<QAction *>(sender());
    VeDataSyncController *sync = VeDataSyncController::instance();
    // The click has toggled the entry already; this sets it back to the true state, checked only
    // while a sync is running. onSyncStarted and onSyncEnded keep the button up to date after
    // that.
    if (action)
        action->setChecked(sync->isSyncing());
    if (VeSessionController::isVisitorMode()) {
        VeVisitorAlertDialog::instance()->show();
        return;
    }
    // The user's group comes from the home page's banner. Groups other than 1 and 2 end here
    // without a sync.
    const int group = m_homeSheet->getMainView()->getUserBanner()->user.grpid;
    if (group != 1 && group != 2)
        return;
    if (!sync->isSyncing()) {
        sync->syncBookAndMems();
        return;
    }
    // A click during a sync is taken as a wish to stop it, and needs a Yes.
    const int answer = UxMessageBox::questionEx(
        tr("It's syncing with server, Are you sure to stop it?"),
        tr("Sync Data"), 160, QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
    if (answer == QDialogButtonBox::Yes)
        sync->stopSync();
}

void MainWindow::onSyncStarted()
{
    auto *button = m_homeSheet->findChild<QToolButton *>(QStringLiteral("sync"));
    if (!button)
        return;
    auto *label = button->findChild<QLabel *>(QStringLiteral("syncLabel"));
    // The label for the animation is made at the first sync and later found again by its name, so
    // that the button never gets a second layout.
    if (!label) {
        label = new QLabel(button);
        label->setObjectName(QStringLiteral("syncLabel"));
        label->setAlignment(Qt::AlignCenter);
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
    }
    // The path is asked for at each start, so an animation from a skin chosen since the last sync
    // is picked up.
    const QString file = UxSkinItemModel::instance()->priorSkinPath(QStringLiteral("sync.mng"));
    if (QMovie *movie = label->movie()) {
        movie->stop();
        movie->setFileName(file);
    } else {
        // QLabel does not take ownership of a movie, so the label is made its parent and deletes
        // it at its own end.
        label->setMovie(new QMovie(file, QByteArray(), label));
    }
    label->show();
    label->movie()->start();
    button->setChecked(true);
}

void MainWindow::onSyncEnded()
{
    if (auto *button = m_homeSheet->findChild<QToolButton *>(QStringLiteral("sync"))) {
        button->setChecked(false);
        if (auto *label = button->findChild<QLabel *>(QStringLiteral("syncLabel"))) {
            if (label->movie())
                label->movie()->stop();
            label->hide();
        }
    }
    // The flag is cleared before the box goes, so only the sync after a first login does this. If
    // the user has closed the box already, the pointer is null and dismissBox returns at once.
    if (property("firstLogin").toBool()) {
        setProperty("firstLogin", false);
        dismissBox(m_firstLoginBox);
    }
    if (property("syncBeforeClose").toBool()) {
        // The event that first asked for the closing was ignored and is gone, so a new one stands
        // in for it. The sync has ended, hence no stop is requested.
        QCloseEvent event;
        finishClose(&event, false);
    }
}

void MainWindow::onRegister()
{
    if (!m_registerSheet) {
        m_registerSheet = new RegisterSheet(m_homeSheet);
        m_registerSheet->setObjectName(QStringLiteral("registerSheet"));
        m_registerSheet->hide();
        connect(m_registerSheet, &VeSheet::goBack, this, &MainWindow::onSheetClosed);
        connect(m_registerSheet, &RegisterSheet::regSucceed, this, &MainWindow::onRegSucceed);
    }
    m_registerSheet->start();
    showSheet(m_registerSheet);
}

void MainWindow::onRegSucceed(const QString &email)
{
    // If the user wants to keep the running sync, the method ends here and the register sheet
    // stays as it is.
    if (!askStopSync(false))
        return;
    initLoginSheet();
    // The login sheet starts with the address just registered, and automatic login is switched on,
    // unlike in onLogout, which starts it empty.
    m_loginSheet->start(email);
    m_loginSheet->setAutoLogin(true);
    if (!widgetFrame()->isVisible())
        show(true);
    showSheet(m_loginSheet);
}

// The visitor dialog is a shared instance; the unique connection keeps a repeated call from
// opening the registration twice for one signal.
void MainWindow::initVisitorDlg()
{
    connect(VeVisitorAlertDialog::instance(), &VeVisitorAlertDialog::startReg, this,
            &MainWindow::onRegister, Qt::UniqueConnection);
}

void MainWindow::onNewLog(const QString &line)
{
    // The line is HTML: shown as its plain text, cut to the box's width, so
    // that markup in it is neither followed nor grows the box.
    const QString plain = QTextDocumentFragment::fromHtml(line).toPlainText();
    // Either box may be absent: one belongs to the first login, the other to the last sync before
    // closing.
    for (UxMessageBox *box : {m_firstLoginBox.data(), m_closeBox.data()}) {
        if (!box)
            continue;
        auto *label = box->findChild<QLabel *>(QStringLiteral("UxTextLabel"));
        // Measured with the font of the box's own label, as the cut at 340 pixels would be off
        // with another one.
        const QFontMetrics metrics(label ? label->font() : QFont());
        const QString shown = metrics.elidedText(plain, Qt::ElideRight, 340);
        // Escaping comes after the cut. A less-than sign grows to four characters when escaped, so
        // escaping first would spoil the measured width and could cut such a sequence in half.
        box->setLabelText(tr("Syncing user info, please wait...") + QStringLiteral("<br>")
                          + shown.toHtmlEscaped());
    }
}

// Closes in stages: confirm leaving a running sync, end the open sheets and wait for their data,
// then run a last sync if rows are still unsent. In that last case the event is ignored and the
// window stays open; finishClose is called later, by onSyncEnded or when the user closes the
// waiting box.
void MainWindow::closeEvent(QCloseEvent *event)
{
    VeDataSyncController *sync = VeDataSyncController::instance();
    const bool syncing = sync->isSyncing();
    if (syncing) {
        const int answer = UxMessageBox::questionEx(
            tr("It's syncing with server, Are you sure to exit?"), tr("Error"), 160,
            QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
        if (answer != QDialogButtonBox::Yes) {
            event->ignore();
            return;
        }
    }
    // An open study run ends first and its page is written before anything
    // looks for what is not on the server yet. The run's own syncs are not
    // queued (they could read the rows before the page is written): the last
    // sync below carries them.
    m_closing = true;
    VeSheetManager::instance()->closeTopSheets(m_homeSheet);
    m_closing = false;
    // Blocks until the pending saves are written; the hasUnsynced checks below could otherwise
    // miss rows of the run that just ended.
    VeMemSave::instance()->wait();
    // Logged in offline, a last sync would wait for a login that cannot
    // come: the rows stay marked and go up at the next start.
    const bool online =
        VeSessionController::instance()->loginState() == VeSessionController::STATE_ONLINE;
    // No last sync is started if the user has just agreed to break one off, or if one is already
    // waiting from an earlier attempt to close. A second close request during the wait thus ends
    // the program without further delay.
    if (!syncing && online && !property("syncBeforeClose").toBool()) {
        AppPref *pref = AppPref::instance();
        const QString uid = pref->value(QStringLiteral("logout"), 0).toInt() != 0
                                ? AppPref::visitorId()
                                : pref->userId();
        if (VeUserPrefs::instance()->hasUnsynced(uid) || VeMem::instance()->hasUnsynced(uid)) {
            // Both requests must be accepted for the wait to make sense. If syncMems refuses,
            // syncUserInfo is not tried; after either refusal the code falls through to
            // finishClose, which also stops whatever was started.
            if (sync->syncMems() && sync->syncUserInfo()) {
                setProperty("syncBeforeClose", true);
                m_closeBox = UxMessageBox::message(tr("Syncing user info, please wait..."), QString(), true);
                m_closeBox->setObjectName(QStringLiteral("syncBeforeCloseMsgBox"));
                connect(m_closeBox, &UxMessageBox::clicked, this, &MainWindow::onSyncBeforeCloseMsgClicked);
                // Keeps the window open while the sync runs; accepting the event here would close
                // it before the data is sent.
                event->ignore();
                return;
            }
        }
    }
    finishClose(event, true);
}

// Close on the waiting box means that the user will not wait any longer: the sync is stopped and
// the window closes with an event made here. Rows not sent by then are left out.
void MainWindow::onSyncBeforeCloseMsgClicked(int button)
{
    auto *box = qobject_cast<UxMessageBox *>(sender());
    if (!box || box->objectName() != QLatin1String("syncBeforeCloseMsgBox")
        || button != QDialogButtonBox::Close)
        return;
    QCloseEvent event;
    finishClose(&event, true);
}

void MainWindow::finishClose(QCloseEvent *event, bool stopSync)
{
    // Cleared before the sync is stopped. If stopping reports the end of the sync, onSyncEnded
    // finds the flag unset and does not enter this method a second time.
    setProperty("syncBeforeClose", false);
    // Dismissed through dismissBox, so that closing the box is not reported to
    // onSyncBeforeCloseMsgClicked as the user's choice.
    dismissBox(m_closeBox);
    if (stopSync)
        VeDataSyncController::instance()->stopSync();
    VeSessionController::instance()->stop();
    event->accept();
    // Called directly because the event may have been made by onSyncEnded or the box's slot. Qt
    // did not deliver such an event and does not act on its accepted state, so the base class has
    // to carry out the closing.
    UxMainWindow::closeEvent(event);
}
