// The main window's account, sync and close flow against the in-process
// stand-in: who acts on a login and in which order, the first-login wait box
// until the first sync ends, the "Sync" entry's group gate and visitor
// notice, the animation label, the progress line in a wait box, a sign-up
// leading back to the login sheet, and every way a close goes: at once, after
// a last sync, after a question, during a study run, and with a last sync
// that fails.

#include "../sync/syncfixture.h"
#include "learnfixture.h"
#include "vetestmain.h"
#include "whenshown.h"

#include "learnsheet.h"
#include "loginsheet.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "registersheet.h"
#include "studyoptionsheet.h"
#include "uxmessagebox.h"
#include "veapplication.h"
#include "vedatasynccontroller.h"
#include "velearncontroller.h"
#include "velogsheet.h"
#include "vememsave.h"
#include "veuserbanner.h"
#include "vevisitoralertdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Drives a main window through login, sync, sign-up, logout and close, and checks window, session,
// sync controller, local database and server against each other. The singletons and the server are
// shared by all cases; logIn() brings session, sync and window to a known state, and cleanup()
// stops the sync and deletes the window. Database and server rows outlive a case, so rows are told
// apart by their krecord ids. Stalled replies hold a sync open while a case looks at the window,
// and CountingWindow turns each quit into a number.
const QString kDemo = QStringLiteral("demo@velmora.test");
const QString kDemoPassword = QStringLiteral("demo-velmora-24");

// The window with its quit counted instead of ending the test.
class CountingWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    // A count and not a flag, so that a second quit on the same way out shows up as 2.
    int quits = 0;

    // A close of the window as the title bar's button sends it.
    bool closeByUser()
    {
        // Sending the event runs the window's close handling at once and keeps the verdict
        // readable. The event starts out accepted, so false means that the window refused it.
        QCloseEvent event;
        QCoreApplication::sendEvent(this, &event);
        return event.isAccepted();
    }

protected:
    // The base version is not called, so the event loop and the remaining cases go on.
    void quitApplication() override { ++quits; }
};

// Searches the whole tree below root and gives null when no child has that name and type. Callers
// that use the result at once rely on the name being there.
template <typename T> T *named(QObject *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Has to be called before the action that raises the question. That action returns only after the
// box is answered, so a call placed after it would come too late.
void answer(QWidget *frame, QDialogButtonBox::StandardButton button)
{
    whenShown(frame, [button](UxMessageBox *box) { box->buttonBox()->button(button)->click(); });
}

// An idle controller is answered at once, since no syncEnded would come and the wait would run
// into its timeout. Both conditions are needed: a type that is set while nothing runs still counts
// as unfinished. True says only that the sync ended, not that it worked, and
// failedLastSyncStillQuits() relies on that.
bool waitForSyncEnd(int ms = 30000)
{
    VeDataSyncController *sync = VeDataSyncController::instance();
    if (!sync->isSyncing() && sync->currentType() == VeDataSyncBase::SYNC_NONE)
        return true;
    QSignalSpy ended(sync, &VeDataSyncController::syncEnded);
    return ended.wait(ms);
}

// A memory row of the current user that the server has not seen (written
// once the threads that ended the last case have let the file go).
void addUnsentMem(const QString &krid)
{
    // Tries the insert again until it works or the default five seconds are over. On failure the
    // macro leaves only this helper; the case is marked as failed but its next lines still run. OR
    // REPLACE lets several rows of a data table use the same krecord id.
    QTRY_VERIFY(SyncFixture::exec(
        "INSERT OR REPLACE INTO mems (_id, ts, uid, krid, kbid, level, sync) VALUES (?, ?, ?, ?, ?, 3, 0)",
        {QString(), 1700000000, AppPref::instance()->userId(), krid, LearnFixture::kbase(1)}));
}

// The current user's memory rows not confirmed by the server, of the
// krecords whose ids match the pattern.
int unsentMems(const QString &krids = QStringLiteral("%"))
{
    // IS NOT 1 also counts rows whose sync is NULL, which a plain "!= 1" would leave out. A full
    // id given as the pattern has no wildcard and matches just that krecord.
    return SyncFixture::scalar(
               "SELECT count(*) FROM mems WHERE uid=? AND sync IS NOT 1 AND krid LIKE ?",
               {AppPref::instance()->userId(), krids})
        .toInt();
}

// The receiving end of an upload. Together with unsentMems() it shows that a row has arrived and
// that the local copy knows it.
QStringList serverKrids(VeSyncServer &server)
{
    QStringList krids;
    for (const QJsonObject &row : server.rows(QStringLiteral("mem"), AppPref::instance()->userId()))
        krids << row.value(QLatin1String("krid")).toString();
    return krids;
}

} // namespace

class TestMainWindowAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Has to stay first, as Qt Test runs the slots in the order of their declaration. It needs a
    // demo account that has never synced, and the logIn() of the other cases would use that up.
    void firstLogin();
    void waitBoxShowsTheLogLineAsText();
    void syncEntry_data();
    void syncEntry();
    void signUpLeadsToTheLoginSheet();
    void logoutWhileSyncing_data();
    void logoutWhileSyncing();
    void closeMatrix_data();
    void closeMatrix();
    void closingTheWaitBoxQuits();
    void closeDuringAStudyRun();
    void failedLastSyncStillQuits();
    void offlineCloseQuitsAtOnce();
    void visitor();

private:
    void logIn();
    // Made by logIn() or firstLogin(), deleted by cleanup() and null in between.
    CountingWindow *m_window = nullptr;
    std::unique_ptr<VeSyncServer> m_server;
};

void TestMainWindowAccount::initTestCase()
{
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    QVERIFY(SyncFixture::startServer(m_server));
    // The login sheet lists the stand-in as "local".
    SyncFixture::writeFile(QFileInfo(AppPref::instance()->serversFile()).absolutePath()
                               + QStringLiteral("/servers_local.txt"),
                           "[General]\nlocal=" + m_server->baseUrl().toUtf8() + "\n");
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    AppPref::instance()->setValue(QStringLiteral("show_log"), true);
    // Made before any window, as start-up does: its login receiver runs first.
    VeDataSyncController::instance();
}

void TestMainWindowAccount::cleanupTestCase()
{
    // The sync is stopped while the server still exists, so that none is left running against a
    // server that is gone.
    VeDataSyncController::instance()->stopSync();
    m_server.reset();
}

void TestMainWindowAccount::init()
{
    // A logout of an earlier case is over: the login sheet clears it on the
    // next login, which these cases make without it.
    AppPref::instance()->setValue(QStringLiteral("logout"), 0);
    m_server->clearFaults();
    m_server->releaseStalls();
    // Later checks on the request log then see only what the case itself caused.
    m_server->clearRequests();
}

// The order matters: held replies are let go, the sync is stopped, and only then is the window
// deleted, so no sync runs on into the next case.
void TestMainWindowAccount::cleanup()
{
    m_server->releaseStalls();
    VeDataSyncController::instance()->stopSync();
    delete m_window;
    m_window = nullptr;
    // Objects given to deleteLater() normally wait for the event loop. Sending these events now
    // destroys them here, before the next case looks for boxes of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Logs in only when needed: a session that is already online is kept, while a visitor session is
// replaced by a real login. A failed check leaves just this helper, so the case goes on after it.
void TestMainWindowAccount::logIn()
{
    if (VeSessionController::instance()->loginState() != VeSessionController::STATE_ONLINE
        || VeSessionController::isVisitorMode())
        QVERIFY(SyncFixture::loginOnline(kDemo, kDemoPassword));
    // A login can start a sync. It must be over before a case stalls the server or adds rows,
    // otherwise that earlier sync could hang or carry the rows away.
    QVERIFY(waitForSyncEnd());
    if (!m_window) {
        // The window is made after the login, so it does not receive that loginSucceed and raises
        // no first-login box for it.
        m_window = new CountingWindow;
        m_window->show(true);
    }
}

void TestMainWindowAccount::firstLogin()
{
    VeSessionController *session = VeSessionController::instance();
    VeDataSyncController *sync = VeDataSyncController::instance();
    // The sync controller believes the server login expired (and tries a
    // login of its own, which finds no stored account); its login receiver
    // sets that right.
    QSignalSpy manual(session, &VeSessionController::needManualLogin);
    sync->checkSession(QVariantMap{{QStringLiteral("error"), -1}});
    QVERIFY(manual.wait(5000));
    QVERIFY(!sync->hasServerLogin());

    // What each receiver has done, seen from two probes: one connected before
    // the window is made, one after it and before the login sheet.
    struct Done
    {
        bool syncController, homePage, logSheet, mainWindow, loginSheet;
        bool operator==(const Done &o) const
        {
            return syncController == o.syncController && homePage == o.homePage
                && logSheet == o.logSheet && mainWindow == o.mainWindow && loginSheet == o.loginSheet;
        }
    };
    Done early{}, late{};
    // Each flag reads the visible effect of one receiver: the known server login, the navigation
    // being shown, the emptied log, a sync type being set and the hidden login sheet. The probes
    // use m_window only when the signal comes, so the first one may be connected before the window
    // exists.
    auto snapshot = [&](Done &into) {
        into.syncController = sync->hasServerLogin();
        // isVisibleTo() tells whether the widget would show if the window did, so the answer does
        // not depend on the window really being on screen.
        into.homePage = m_window->homeSheet()->getMainView()->navigation()->isVisibleTo(m_window);
        into.logSheet = m_window->logSheet()->view()->toPlainText().isEmpty();
        into.mainWindow = sync->currentType() != VeDataSyncBase::SYNC_NONE;
        into.loginSheet = !m_window->loginSheet()->isVisible();
    };
    // Qt calls directly connected receivers in the order in which they were connected. The place
    // of each probe among the connect calls therefore decides which receivers it finds already
    // done.
    QMetaObject::Connection first =
        connect(session, &VeSessionController::loginSucceed, this, [&] { snapshot(early); });
    m_window = new CountingWindow(false);
    QMetaObject::Connection second =
        connect(session, &VeSessionController::loginSucceed, this, [&] { snapshot(late); });
    m_window->show(true);
    // Gives the log something to lose. A view that was empty from the start would look cleared in
    // both snapshots.
    m_window->logSheet()->view()->setPlainText(QStringLiteral("an earlier user's lines"));
    m_window->onLogin();
    LoginSheet *sheet = m_window->loginSheet();
    QVERIFY(sheet && sheet->isVisible());
    named<QLineEdit>(sheet, QStringLiteral("emailLineEdit"))->setText(kDemo);
    named<QLineEdit>(sheet, QStringLiteral("passwordLineEdit"))->setText(kDemoPassword);
    QSignalSpy succeeded(session, &VeSessionController::loginSucceed);
    named<QPushButton>(sheet, QStringLiteral("login"))->click();
    QVERIFY(succeeded.wait(10000));
    // The probes hold references to local variables of this function and must be gone before it
    // returns.
    disconnect(first);
    disconnect(second);
    // Before the window's receivers only the sync controller has acted; after them everything but
    // the login sheet is done. The sheet hides last, as the next check shows.
    QVERIFY((early == Done{true, false, false, false, false}));
    QVERIFY((late == Done{true, true, true, true, false}));
    QVERIFY(!sheet->isVisible());

    // The demo account never synced: the wait box stays until the sync ends,
    // while the "sync" entry animates.
    UxMessageBox *box = m_window->firstLoginBox();
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("firstLoginSucceed"));
    QVERIFY(box->isVisible());
    QVERIFY(m_window->property("firstLogin").toBool());
    auto *button = named<QToolButton>(m_window->homeSheet(), QStringLiteral("sync"));
    auto *label = named<QLabel>(button, QStringLiteral("syncLabel"));
    QVERIFY(label && label->isVisibleTo(button) && button->isChecked());
    QVERIFY(label->movie());
    // A null firstLoginBox() only proves that the window has dropped its pointer. The guard turns
    // null when the box itself is destroyed, which may happen a little later, hence the retrying
    // check below.
    QPointer<UxMessageBox> guard(box);
    QVERIFY(waitForSyncEnd());
    QVERIFY(!m_window->firstLoginBox());
    QVERIFY(!m_window->property("firstLogin").toBool());
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!button->isChecked());
    QVERIFY(!label->isVisibleTo(button));
    // Shows that the sync really asked the server for data and did not just end.
    QVERIFY(!m_server->requests(QStringLiteral("sync/dynamicData")).isEmpty());
    // The wait for the sync end left the sync running alone: no quit.
    QCOMPARE(m_window->quits, 0);
}

void TestMainWindowAccount::waitBoxShowsTheLogLineAsText()
{
    logIn();
    // With its replies held back, the sync that the box waits for can't end by itself during the
    // case.
    m_server->setStallBody(QString());
    // Calls the slot by name, which also reaches one that is not public. Within one thread it runs
    // before invokeMethod() returns, so the box can be looked up on the next line.
    QVERIFY(QMetaObject::invokeMethod(m_window, "onFirstLoginSucceed"));
    UxMessageBox *box = m_window->firstLoginBox();
    QVERIFY(box);
    // The log line comes in as escaped HTML. Its tag has to be read as the characters "<b>",
    // followed by far more letters than the box has room for.
    const QString line = QStringLiteral("&lt;b&gt;") + QString(300, QLatin1Char('w'));
    QVERIFY(QMetaObject::invokeMethod(m_window, "onNewLog", Q_ARG(QString, line)));
    auto *text = named<QLabel>(box, QStringLiteral("UxTextLabel"));
    QVERIFY(text);
    const QString shown = text->text();
    QVERIFY(shown.startsWith(QStringLiteral("Syncing user info, please wait...<br>")));
    // The 4 skips "<br>" itself. Decoding the rest gives the text as a reader sees it: "<b>w..."
    // if the escaping was kept, only "w..." if the tag had taken effect, and "&lt;b..." if it had
    // been escaped twice.
    const QString progress = QTextDocumentFragment::fromHtml(shown.mid(shown.indexOf("<br>") + 4)).toPlainText();
    QVERIFY2(progress.startsWith(QLatin1String("<b>w")), qPrintable(progress));
    // The full line decodes to 303 characters, 3 for the tag and 300 letters, so anything below
    // 300 has been cut. The next check measures the cut text in the label's own font, in pixels.
    QVERIFY(progress.size() < 300);
    QVERIFY(QFontMetrics(text->font()).horizontalAdvance(progress) <= 340);
    // Closing the box stops the sync it waits for.
    QVERIFY(VeDataSyncController::instance()->isSyncing());
    box->close();
    QVERIFY(!VeDataSyncController::instance()->isSyncing());
    QVERIFY(!m_window->firstLoginBox());
    QVERIFY(!m_window->property("firstLogin").toBool());
}

// Groups 1 and 2 may sync by hand, groups 3 and 4 may not.
void TestMainWindowAccount::syncEntry_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("syncs");
    QTest::newRow("group 1") << 1 << true;
    QTest::newRow("group 2") << 2 << true;
    QTest::newRow("group 3") << 3 << false;
    QTest::newRow("group 4") << 4 << false;
}

void TestMainWindowAccount::syncEntry()
{
    QFETCH(int, group);
    QFETCH(bool, syncs);
    logIn();
    VeUserBanner *banner = m_window->homeSheet()->getMainView()->getUserBanner();
    // Makes sure that the starting group is the known one before it is replaced. The new value is
    // set only in the banner's copy of the user, so the account on the server keeps its group.
    QCOMPARE(banner->user.grpid, 2); // the stand-in's learners
    banner->user.grpid = group;
    m_server->setStallBody(QString());
    auto *entry = named<QToolButton>(m_window->homeSheet(), QStringLiteral("sync"));
    entry->defaultAction()->trigger();
    VeDataSyncController *sync = VeDataSyncController::instance();
    // Read straight after the trigger, without a wait: a sync that is allowed has its type set by
    // then. An entry that was refused must not stay checked, although triggering it may toggle it.
    QCOMPARE(sync->currentType() != VeDataSyncBase::SYNC_NONE, syncs);
    QCOMPARE(entry->isChecked(), syncs);
    if (!syncs)
        return;
    // Asked again while it runs: No keeps it, Yes stops it.
    answer(m_window->dlgFrame(), QDialogButtonBox::No);
    entry->defaultAction()->trigger();
    QVERIFY(sync->isSyncing());
    answer(m_window->dlgFrame(), QDialogButtonBox::Yes);
    entry->defaultAction()->trigger();
    // The question is answered inside trigger(), so the sync has to be stopped by the time that
    // call returns.
    QVERIFY(!sync->isSyncing());
    QVERIFY(!entry->isChecked());
}

void TestMainWindowAccount::signUpLeadsToTheLoginSheet()
{
    logIn();
    m_window->onLogin();
    LoginSheet *login = m_window->loginSheet();
    // The sheet's start logs the session out first.
    QTRY_COMPARE(VeSessionController::instance()->currentAction(), int(VeSessionController::ACTION_NONE));
    // Made before the click, because opening the sign-up sheet is what asks for the picture.
    QSignalSpy picture(VeSessionController::instance(), &VeSessionController::getCheckCodeSucceed);
    named<QPushButton>(login, QStringLiteral("registerNow"))->click();
    RegisterSheet *sheet = m_window->registerSheet();
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(!login->isVisible());
    QVERIFY(picture.wait(10000));
    const QString email = QStringLiteral("newcomer@velmora.test");
    named<QLineEdit>(sheet, QStringLiteral("registerEmailLineEdit"))->setText(email);
    named<QLineEdit>(sheet, QStringLiteral("registerNickNameLineEdit"))->setText(QStringLiteral("new_comer"));
    named<QLineEdit>(sheet, QStringLiteral("registerPasswordLineEdit"))->setText(QStringLiteral("secret1"));
    named<QLineEdit>(sheet, QStringLiteral("registerConfirmLineEdit"))->setText(QStringLiteral("secret1"));
    // The server knows the code only once it has made a picture, so this line depends on the wait
    // above.
    named<QLineEdit>(sheet, QStringLiteral("registerCheckCodeLineEdit"))->setText(m_server->lastCheckCode());
    // Switched off first, so that the ticked box and the stored setting checked below can only
    // come from the sign-up.
    AppPref::instance()->setAutoLogin(false);
    QSignalSpy done(sheet, &RegisterSheet::regSucceed);
    named<QPushButton>(sheet, QStringLiteral("registerAgreeButton"))->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toString(), email);
    QVERIFY(!m_server->userIdByEmail(email).isEmpty());
    QVERIFY(!sheet->isVisible());
    QVERIFY(login->isVisible() && login->isEnabled());
    QCOMPARE(named<QLineEdit>(login, QStringLiteral("emailLineEdit"))->text(), email);
    // The e-mail is already filled in, so the password is the next thing to type. focusWidget()
    // remembers the focus inside the sheet even when its window is not the active one.
    QCOMPARE(login->focusWidget(), named<QLineEdit>(login, QStringLiteral("passwordLineEdit")));
    QVERIFY(named<QCheckBox>(login, QStringLiteral("autoLogin"))->isChecked());
    QVERIFY(AppPref::instance()->autoLogin());
    // The sheet starts empty next time, with a fresh picture.
    QCOMPARE(named<QLineEdit>(sheet, QStringLiteral("registerEmailLineEdit"))->text(), QString());
}

void TestMainWindowAccount::logoutWhileSyncing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("stay logged in") << int(QDialogButtonBox::No);
    QTest::newRow("log out") << int(QDialogButtonBox::Yes);
}

void TestMainWindowAccount::logoutWhileSyncing()
{
    // This local variable hides the helper of the same name, which is why the helper is called as
    // ::answer below.
    QFETCH(int, answer);
    logIn();
    m_server->setStallBody(QString());
    VeDataSyncController *sync = VeDataSyncController::instance();
    QVERIFY(sync->syncBookAndMems());
    ::answer(m_window->dlgFrame(), QDialogButtonBox::StandardButton(answer));
    // Sends the banner's own signal, so the question, its answer and a possible logout are all
    // over when emit returns.
    emit m_window->homeSheet()->getMainView()->getUserBanner()->logoutFromUserinfo();
    const bool out = answer == QDialogButtonBox::Yes;
    QCOMPARE(sync->isSyncing(), !out);
    QCOMPARE(m_window->loginSheet() && m_window->loginSheet()->isVisible(), out);
    // The stored mark is set only by a real logout; init() puts it back to 0 for the next case.
    QCOMPARE(AppPref::instance()->value(QStringLiteral("logout"), 0).toInt(), out ? 1 : 0);
    if (!out)
        QCOMPARE(VeSessionController::instance()->loginState(), int(VeSessionController::STATE_ONLINE));
}

// "accepted" means that the close goes through at once, "waits" that it is put off until a last
// sync has ended. Where both are false, the user chose to stay.
void TestMainWindowAccount::closeMatrix_data()
{
    QTest::addColumn<bool>("syncing");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("waits");
    // Stands for rows in which no question is expected; no answer is prepared for them.
    const int none = QDialogButtonBox::NoButton;
    QTest::newRow("nothing to send") << false << false << false << none << true << false;
    QTest::newRow("rows to send") << false << true << false << none << false << true;
    QTest::newRow("jobs refused") << false << true << true << none << true << false;
    QTest::newRow("syncing, stay") << true << false << false << int(QDialogButtonBox::No) << false << false;
    // Closing the question without choosing a button counts as staying.
    QTest::newRow("syncing, box closed") << true << false << false << int(QDialogButtonBox::Close) << false << false;
    // Has a row to send as well: leaving during a sync quits at once and does not start a last
    // sync for it.
    QTest::newRow("syncing, exit") << true << true << false << int(QDialogButtonBox::Yes) << true << false;
}

void TestMainWindowAccount::closeMatrix()
{
    QFETCH(bool, syncing);
    QFETCH(bool, pending);
    QFETCH(bool, visitor);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(bool, waits);
    logIn();
    VeDataSyncController *sync = VeDataSyncController::instance();
    // Comes before the row is added, because addUnsentMem() takes the user id that is current at
    // that moment.
    if (visitor)
        VeSessionController::instance()->enterVisitorMode();
    if (pending)
        addUnsentMem(QStringLiteral("c00000000000000000000001"));
    if (syncing) {
        m_server->setStallBody(QString());
        QVERIFY(sync->syncBookAndMems());
        QVERIFY(sync->isSyncing());
    }
    // This row closes the box itself and presses no button, so it can't go through the helper.
    if (answer == QDialogButtonBox::Close)
        whenShown(m_window->dlgFrame(), [](UxMessageBox *box) { box->close(); });
    else if (answer != QDialogButtonBox::NoButton)
        ::answer(m_window->dlgFrame(), QDialogButtonBox::StandardButton(answer));
    QCOMPARE(m_window->closeByUser(), accepted);
    QCOMPARE(m_window->quits, accepted ? 1 : 0);
    QCOMPARE(m_window->property("syncBeforeClose").toBool(), waits);
    QCOMPARE(bool(m_window->closeBox()), waits);
    // Staying must leave the running sync untouched, while leaving must stop it.
    if (syncing)
        QCOMPARE(sync->isSyncing(), !accepted);
    if (accepted)
        QCOMPARE(VeSessionController::instance()->loginState(), int(VeSessionController::STATE_LOGGED_OUT));
    if (!waits)
        return;
    QCOMPARE(m_window->closeBox()->objectName(), QStringLiteral("syncBeforeCloseMsgBox"));
    // A last sync sends the memory rows first and the user info after them; it queues nothing
    // else.
    QCOMPARE(sync->queuedTypes(), QList<int>({VeDataSyncBase::SYNC_MEMS, VeDataSyncBase::SYNC_USER_INFO}));
    QVERIFY(waitForSyncEnd());
    // The quit follows from the end of the sync, without a second close event.
    QCOMPARE(m_window->quits, 1);
    QVERIFY(!m_window->closeBox());
    QVERIFY(serverKrids(*m_server).contains(QStringLiteral("c00000000000000000000001")));
    QCOMPARE(unsentMems(QStringLiteral("c00000000000000000000001")), 0);
}

void TestMainWindowAccount::closingTheWaitBoxQuits()
{
    logIn();
    addUnsentMem(QStringLiteral("c00000000000000000000002"));
    // Holds the last sync at its data request, so the wait box is still open when the case closes
    // it.
    m_server->setStallBody(QStringLiteral("sync/dynamicData"));
    QVERIFY(!m_window->closeByUser());
    QVERIFY(m_window->closeBox());
    QCOMPARE(m_window->quits, 0);
    m_window->closeBox()->close();
    // Exactly one: closing the box also stops the sync, and the end of that sync must not add a
    // quit of its own.
    QCOMPARE(m_window->quits, 1);
    QVERIFY(!m_window->closeBox());
    QVERIFY(!VeDataSyncController::instance()->isSyncing());
    // The row stays marked for the next run.
    QCOMPARE(unsentMems(QStringLiteral("c00000000000000000000002")), 1);
}

void TestMainWindowAccount::closeDuringAStudyRun()
{
    logIn();
    const QString uid = AppPref::instance()->userId();
    QVERIFY(waitForSyncEnd());
    // Marks every older row as sent, among them the one that closingTheWaitBoxQuits() leaves
    // behind. From here on unsentMems() counts only what this study run writes.
    QVERIFY(SyncFixture::exec("UPDATE mems SET sync = 1 WHERE uid = ?", {uid}));
    // A book of three krecords in a kbase of its own.
    LearnFixture::exec("INSERT OR REPLACE INTO kbases (id, _id, name, type, pronounced, settings) "
                       "VALUES (901, ?, 'Close kbase', 1, 1, '{}')",
                       {LearnFixture::kbase(901)});
    LearnFixture::addBook(901, 901, 3);
    // Gives the krecords 9010, 9011 and 9012, with 1, 2 and 3 as their fourth value.
    for (int i = 0; i < 3; ++i)
        LearnFixture::addKrecord({9010 + i, 901, 901, i + 1, QStringLiteral("close q%1").arg(i)});
    // The current book is set before the learn click, since no book is chosen anywhere else on the
    // way to the study sheet.
    AppPref::instance()->setCurrentBookId(LearnFixture::book(901));
    emit m_window->homeSheet()->learnClicked();
    StudyOptionSheet *options = m_window->studyOptionSheet();
    QVERIFY(options && options->isVisible());
    options->startButton()->trigger();
    LearnSheet *sheet = m_window->learnSheet();
    QVERIFY(sheet->isVisible());
    sheet->buttons()->button(3)->click();
    sheet->buttons()->button(0)->click();
    // The two clicks have not written a memory row yet, so the rows found after the close come
    // from ending the run.
    QCOMPARE(unsentMems(), 0);

    // The run ends first, its page is written and goes up with the last sync.
    QVERIFY(!m_window->closeByUser());
    QVERIFY(!sheet->isVisible());
    QVERIFY(m_window->closeBox());
    // The close has already written the page when it returns, before the sync had a chance to end.
    QVERIFY(unsentMems() >= 1);
    QVERIFY(waitForSyncEnd());
    QCOMPARE(m_window->quits, 1);
    QCOMPARE(unsentMems(), 0);
    // One of the first two krecords on the server is enough to prove that the page went up.
    QVERIFY(serverKrids(*m_server).contains(LearnFixture::krecordId(9010))
            || serverKrids(*m_server).contains(LearnFixture::krecordId(9011)));
}

void TestMainWindowAccount::failedLastSyncStillQuits()
{
    logIn();
    addUnsentMem(QStringLiteral("c00000000000000000000003"));
    // The last sync now gets an error where it asks for data.
    m_server->setStatusFault(QStringLiteral("sync/dynamicData"), 500);
    QVERIFY(!m_window->closeByUser());
    // Twice the usual limit, which leaves room for a sync that fails slowly. The wait succeeds
    // because the sync ends, even though it ends badly.
    QVERIFY(waitForSyncEnd(60000));
    QCOMPARE(m_window->quits, 1);
    QVERIFY(!m_window->closeBox());
    QVERIFY(!serverKrids(*m_server).contains(QStringLiteral("c00000000000000000000003")));
    // The failed upload must not mark the row as sent, or it would not be sent later.
    QCOMPARE(unsentMems(QStringLiteral("c00000000000000000000003")), 1);
}

void TestMainWindowAccount::offlineCloseQuitsAtOnce()
{
    // Logged in offline, with rows to send: the window closes at once and the
    // rows stay for the next start, instead of waiting on a sync that needs a
    // login first.
    logIn();
    VeSessionController *session = VeSessionController::instance();
    session->logout();
    // The logout has to be finished while the server still answers, before the next login is tried
    // without it.
    QTRY_COMPARE(session->currentAction(), int(VeSessionController::ACTION_NONE));
    m_server->stop();
    QSignalSpy succeeded(session, &VeSessionController::loginSucceed);
    QVERIFY(session->login(kDemo, kDemoPassword, QString()));
    // The result is kept and checked only further down. A failing QVERIFY here would leave the
    // function with the server stopped and take the later cases down too.
    const bool loggedIn = succeeded.wait(20000);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The restarted server may have a different address, so both the preference and the list for
    // the login sheet are written again.
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    SyncFixture::writeFile(QFileInfo(AppPref::instance()->serversFile()).absolutePath()
                               + QStringLiteral("/servers_local.txt"),
                           "[General]\nlocal=" + m_server->baseUrl().toUtf8() + "\n");
    QVERIFY(loggedIn);
    QCOMPARE(session->loginState(), int(VeSessionController::STATE_OFFLINE));
    // Logged in, yet without a login at the server. This is what sets the case apart from "rows to
    // send" in closeMatrix(), where the same kind of row makes the close wait.
    QVERIFY(!VeDataSyncController::instance()->hasServerLogin());
    addUnsentMem(QStringLiteral("c00000000000000000000004"));
    QVERIFY(m_window->closeByUser());
    QCOMPARE(m_window->quits, 1);
    QVERIFY(!m_window->closeBox());
    QCOMPARE(unsentMems(QStringLiteral("c00000000000000000000004")), 1);
    // The next case logs in online again.
    session->logout();
    // The logout runs on after the call; the next case must not start in the middle of it.
    QTRY_COMPARE(session->currentAction(), int(VeSessionController::ACTION_NONE));
}

void TestMainWindowAccount::visitor()
{
    logIn();
    QCoreApplication::processEvents(); // the visitor notice's wiring runs from the event loop
    const QString visitor = AppPref::visitorId();
    AppPref *pref = AppPref::instance();
    // Planted before the switch, so that its absence afterwards proves it was removed.
    pref->setValue(visitor + QStringLiteral("/booklist_filter"), 1);
    VeSessionController::instance()->enterVisitorMode();
    // Every visitor login starts without the visitor's own settings.
    QVERIFY(!pref->value(visitor + QStringLiteral("/booklist_filter")).isValid());

    // Drops the requests made by logIn(), so that the last check covers only what the visitor
    // causes.
    m_server->clearRequests();
    auto *entry = named<QToolButton>(m_window->homeSheet(), QStringLiteral("sync"));
    entry->defaultAction()->trigger();
    VeVisitorAlertDialog *notice = VeVisitorAlertDialog::instance();
    QVERIFY(notice->isVisible());
    // The notice takes the place of the sync: no type is set and the entry stays unchecked.
    QCOMPARE(VeDataSyncController::instance()->currentType(), int(VeDataSyncBase::SYNC_NONE));
    QVERIFY(!entry->isChecked());
    // "Register" on the notice opens the sign-up sheet.
    named<QPushButton>(notice, QStringLiteral("regButton"))->click();
    QVERIFY(!notice->isVisible());
    QVERIFY(m_window->registerSheet() && m_window->registerSheet()->isVisible());
    // Runs the event loop for a moment, so that a sync request sent by mistake could still reach
    // the server before the log is checked.
    QTest::qWait(100);
    QVERIFY(m_server->requests(QStringLiteral("sync/dynamicData")).isEmpty());
}

VE_TEST_MAIN_APP(TestMainWindowAccount, VeApplication)
#include "tst_mainwindowaccount.moc"
