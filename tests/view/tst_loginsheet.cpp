// The login sheet: the server list from the two list files and the built-in
// entry, the password rules that keep a login from being sent, Return in the
// edits, the auto-login box left alone by typing; against the in-process
// stand-in the check-code row, a hostile failure text, the offline question
// and the server pages the links open.

#include "../sync/syncfixture.h"
#include "loginsheet.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "uxmessagebox.h"
#include "vecombobox.h"
#include "veurlrecorder.h"
#include "vetestmain.h"
#include "whenshown.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTextDocumentFragment>

namespace {

// Looks a child up by object name and type, and returns null when none fits. Callers use the
// result unchecked, so renaming a widget in the sheet makes these tests crash rather than fail
// with a message.
template <typename T> T *part(QWidget &sheet, const char *name)
{
    return sheet.findChild<T *>(QLatin1String(name));
}

// Puts one of the two list files into a known state. A null body means the file must not exist,
// while an empty but non-null body would leave an empty file. A failed open is recorded as a test
// failure, yet QVERIFY returns only from this helper and the calling test runs on.
void writeList(const QString &name, const QString &body)
{
    // Both list files are placed in the directory of the preference's own servers file, whatever
    // name is passed.
    const QString path =
        QFileInfo(AppPref::instance()->serversFile()).absolutePath() + QLatin1Char('/') + name;
    // Removing first keeps a list written by an earlier test or data row from surviving when this
    // one wants no file.
    QFile::remove(path);
    if (body.isNull())
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

// Reads the names in display order. Each entry's item data is a string list with the domain at 0
// and the name at 1; value(1) yields an empty string for a shorter list, where at(1) would assert.
QStringList listed(LoginSheet &sheet)
{
    QStringList names;
    for (int i = 0; i < part<VeComboBox>(sheet, "servers")->count(); ++i)
        names << part<VeComboBox>(sheet, "servers")->itemData(i).toStringList().value(1);
    return names;
}

} // namespace

class TestLoginSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }

    void serverList_data();
    void serverList();
    void initServerDomain();
    void passwordRules_data();
    void passwordRules();
    void typingLeavesAutoLogin();
    void checkCodeRow();
    void failureTextIsShownAsText();
    void offlineLogin_data();
    void offlineLogin();
    void serverPages();

private:
    // A shown sheet whose server list names the stand-in, with the demo
    // account typed in.
    void startOnTheServer(LoginSheet &sheet);

    // One server serves the whole class, so its faults, recorded requests and switches carry over
    // from test to test. A test that changes it has to put it back: checkCodeRow switches the code
    // demand off again and offlineLogin restarts the server it stopped.
    std::unique_ptr<VeSyncServer> m_server;
};

void TestLoginSheet::initTestCase()
{
    QVERIFY(SyncFixture::startServer(m_server));
}

// The order matters: list files and stored domain first, then the reload, then start, and the
// account only once the session is idle. The checks in here return from this function alone, so a
// failure does not stop the calling test.
void TestLoginSheet::startOnTheServer(LoginSheet &sheet)
{
    // Faults and requests left by an earlier test go first, so that later request counts begin at
    // zero.
    m_server->clearFaults();
    m_server->clearRequests();
    writeList(QStringLiteral("servers_local.txt"), "[General]\nlocal=" + m_server->baseUrl() + "\n");
    writeList(QStringLiteral("servers.txt"), QString());
    // The stored domain equals the one entry of the local list, which makes that entry the
    // selected one.
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    // The caller built the sheet before these files were written, so the list it read then has to
    // be replaced.
    sheet.loadServerList();
    sheet.resize(320, 520);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    sheet.start(QString());
    // Whatever start() sets going must be over before the account is typed, so that the login a
    // test triggers is the only action running.
    QTRY_COMPARE(VeSessionController::instance()->currentAction(), int(VeSessionController::ACTION_NONE));
    part<QLineEdit>(sheet, "emailLineEdit")->setText(QStringLiteral("demo@velmora.test"));
    part<QLineEdit>(sheet, "passwordLineEdit")->setText(QStringLiteral("demo-velmora-24"));
}

void TestLoginSheet::serverList_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    const QString builtIn = AppPref::defaultServerDomain();
    // Null texts mean neither file exists. Only the built-in entry is left, at index 0, and with
    // nothing to choose from the box is disabled.
    QTest::newRow("no files") << QString() << QString() << "http://elsewhere/" << QStringList{"velmora-quenza"} << 0 << false;
    QTest::newRow("local and two shipped")
        << "[General]\nlocal=http://127.0.0.1:9000/\n"
        << "[General]\nnorth=http://north.test/\nsouth=http://south.test/\n[loadbalance]\nx=1\n"
        << "http://north.test/" << QStringList{"local", "north", "south", "velmora-quenza"} << 1 << true;
    // A stored domain that is in no list falls back to the first entry, here the local one.
    QTest::newRow("stored matches none")
        << "[General]\nlocal=http://127.0.0.1:9000/\n" << QString() << "http://gone.test/"
        << QStringList{"local", "velmora-quenza"} << 0 << true;
}

void TestLoginSheet::serverList()
{
    QFETCH(QString, local);
    QFETCH(QString, shipped);
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    writeList(QStringLiteral("servers_local.txt"), local);
    writeList(QStringLiteral("servers.txt"), shipped);
    AppPref::instance()->setServerDomain(stored);
    // The constructor itself reads the files and the stored domain, so both are set before this
    // line and no explicit load follows.
    LoginSheet sheet;
    QCOMPARE(listed(sheet), names);
    QCOMPARE(part<VeComboBox>(sheet, "servers")->currentIndex(), selected);
    QCOMPARE(part<VeComboBox>(sheet, "servers")->isEnabled(), enabled);
    const QStringList entry = part<VeComboBox>(sheet, "servers")->itemData(selected).toStringList();
    QCOMPARE(AppPref::instance()->serverDomain(), entry.at(0));
    QCOMPARE(AppPref::instance()->serverName(), entry.at(1));
}

// Works through the static function, without a sheet, starting from a stored domain that belongs
// to the local entry.
void TestLoginSheet::initServerDomain()
{
    writeList(QStringLiteral("servers_local.txt"), "[General]\nlocal=http://127.0.0.1:9000/\n");
    writeList(QStringLiteral("servers.txt"), "[General]\nnorth=http://north.test/\n");
    AppPref::instance()->setServerDomain(QStringLiteral("http://127.0.0.1:9000/"));
    LoginSheet::initServerDomain(QStringLiteral("HTTP://NORTH.test/"));
    QCOMPARE(AppPref::instance()->serverName(), QStringLiteral("north"));
    QCOMPARE(AppPref::instance()->serverDomain(), QStringLiteral("http://north.test/"));
    // A domain that is in no list changes nothing, so the earlier choice of north stays.
    LoginSheet::initServerDomain(QStringLiteral("http://unknown.test/"));
    QCOMPARE(AppPref::instance()->serverName(), QStringLiteral("north"));
}

// Each row breaks one rule and names the edit that must have the focus afterwards, the one the
// user has to correct.
void TestLoginSheet::passwordRules_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("focused");
    QTest::newRow("no e-mail") << "" << "secret-pw" << "emailLineEdit";
    QTest::newRow("no password") << "a@b.test" << "" << "passwordLineEdit";
    QTest::newRow("five characters") << "a@b.test" << "12345" << "passwordLineEdit";
}

void TestLoginSheet::passwordRules()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, focused);
    writeList(QStringLiteral("servers_local.txt"), QString());
    writeList(QStringLiteral("servers.txt"), QString());
    LoginSheet sheet;
    sheet.resize(320, 520);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    part<QLineEdit>(sheet, "emailLineEdit")->setText(email);
    part<QLineEdit>(sheet, "passwordLineEdit")->setText(password);
    // Return is always pressed in the password edit, so in the row without an e-mail the focus
    // really has to move.
    part<QLineEdit>(sheet, "passwordLineEdit")->setFocus();
    m_server->clearRequests();
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    QTest::keyClick(part<QLineEdit>(sheet, "passwordLineEdit"), Qt::Key_Return);
    // Gives a wrongly sent request time to arrive; without the pause the empty list below would
    // prove little.
    QTest::qWait(100);
    QVERIFY(m_server->requests(QStringLiteral("sync/login")).isEmpty());
    // A box disables the sheet while it is open; the edit is focused once
    // it is answered.
    QCOMPARE(answerOpenBoxes(), password.size() == 5 ? QStringList{"Wrong Password"} : QStringList());
    QVERIFY(sheet.focusWidget());
    QCOMPARE(sheet.focusWidget()->objectName(), focused);
    // The edit takes no seventeenth character.
    part<QLineEdit>(sheet, "passwordLineEdit")->setText(QString(17, QLatin1Char('x')));
    // setText() cuts at the maximum length, so 17 characters go in and 16 remain.
    QCOMPARE(part<QLineEdit>(sheet, "passwordLineEdit")->text().size(), 16);
}

void TestLoginSheet::typingLeavesAutoLogin()
{
    // Set before the sheet is built, because the box takes its initial state from the preference.
    AppPref::instance()->setAutoLogin(true);
    LoginSheet sheet;
    sheet.show();
    QVERIFY(part<QCheckBox>(sheet, "autoLogin")->isChecked());
    QTest::keyClicks(part<QLineEdit>(sheet, "emailLineEdit"), QStringLiteral("abc"));
    QVERIFY(part<QCheckBox>(sheet, "autoLogin")->isChecked());
    QVERIFY(AppPref::instance()->autoLogin());
    // The click is stored at once, with no login needed. Typing afterwards must not tick the box
    // again, just as it did not clear it before.
    part<QCheckBox>(sheet, "autoLogin")->click();
    QVERIFY(!AppPref::instance()->autoLogin());
    QTest::keyClicks(part<QLineEdit>(sheet, "emailLineEdit"), QStringLiteral("d"));
    QVERIFY(!part<QCheckBox>(sheet, "autoLogin")->isChecked());
}

void TestLoginSheet::checkCodeRow()
{
    LoginSheet sheet;
    startOnTheServer(sheet);
    // Switched on only after the sheet has started, so the first login attempt is the one that
    // meets the demand for a code.
    m_server->setCheckCodeRequired(true);
    VeSessionController *session = VeSessionController::instance();
    // Both spies exist before the key press, so neither signal can slip by before anyone listens.
    QSignalSpy failed(session, &VeSessionController::loginFailed);
    QSignalSpy picture(session, &VeSessionController::getCheckCodeSucceed);
    QTest::keyClick(part<QLineEdit>(sheet, "passwordLineEdit"), Qt::Key_Return);
    QVERIFY(failed.wait(10000));
    QCOMPARE(session->errorCode(), 2);
    QVERIFY(part<QWidget>(sheet, "checkCodeFrame")->isVisible());
    QVERIFY(picture.wait(10000));
    QVERIFY(!part<QLabel>(sheet, "checkCodeIcon")->pixmap()->isNull());
    QCOMPARE(m_server->requests(QStringLiteral("sync/captcha/refresh/1")).size(), 1);
    // The failure box disables the sheet while open, so it has to be answered before the next keys
    // can reach the edits.
    answerOpenBoxes();

    // With the row shown, Return in the password edit sends nothing; in the
    // empty check-code edit it asks for the code.
    QTest::keyClick(part<QLineEdit>(sheet, "passwordLineEdit"), Qt::Key_Return);
    part<QLineEdit>(sheet, "checkCodeLineEdit")->setFocus();
    QTest::keyClick(part<QLineEdit>(sheet, "checkCodeLineEdit"), Qt::Key_Return);
    QCOMPARE(answerOpenBoxes(), QStringList{QStringLiteral("Please Input Check Code")});
    QCOMPARE(sheet.focusWidget(), part<QWidget>(sheet, "checkCodeLineEdit"));
    // The count is still the one from the first attempt: neither of the two Returns above added a
    // request.
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).size(), 1);

    QSignalSpy succeeded(session, &VeSessionController::loginSucceed);
    part<QLineEdit>(sheet, "checkCodeLineEdit")->setText(m_server->lastCheckCode());
    QTest::keyClick(part<QLineEdit>(sheet, "checkCodeLineEdit"), Qt::Key_Return);
    QVERIFY(succeeded.wait(10000));
    QVERIFY(!sheet.isVisible());
    // The sheet is closed by now, so isVisible() would be false for any child. isHidden() tells
    // that the row itself was hidden again.
    QVERIFY(part<QWidget>(sheet, "checkCodeFrame")->isHidden());
    m_server->setCheckCodeRequired(false);
}

void TestLoginSheet::failureTextIsShownAsText()
{
    LoginSheet sheet;
    startOnTheServer(sheet);
    // The server answers with status 200 and a failure whose text is markup, so the sheet receives
    // tags as data.
    m_server->setReplyOverride(QStringLiteral("sync/login"), 200, "application/json",
                               R"({"rtv":false,"error":{"password":["<a href='x'><b>denied</b></a>"]}})");
    QSignalSpy failed(VeSessionController::instance(), &VeSessionController::loginFailed);
    part<QPushButton>(sheet, "login")->click();
    // The button is blocked from the click until the reply, which keeps a second click from
    // sending a second login.
    QVERIFY(!part<QWidget>(sheet, "login")->isEnabled());
    QVERIFY(failed.wait(10000));
    // The open box disables the whole sheet, so isEnabled() would be false here. Asking relative
    // to the sheet tells whether the button itself was released.
    QVERIFY(part<QWidget>(sheet, "login")->isEnabledTo(&sheet));
    UxMessageBox *box = nullptr;
    // The box is looked for among the visible top-level windows under its object name.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("notifyLast") && w->isVisible())
            box = qobject_cast<UxMessageBox *>(w);
    QVERIFY(box);
    // Rendering the label as HTML must give back the literal tags. Had the text gone in unescaped,
    // the tags would be taken as formatting and only "denied" would remain.
    QCOMPARE(QTextDocumentFragment::fromHtml(box->textLabel()->text()).toPlainText(),
             QStringLiteral("<a href='x'><b>denied</b></a>"));
    answerOpenBoxes();
}

void TestLoginSheet::offlineLogin_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("sheetStays");
    QTest::newRow("continue offline") << int(QDialogButtonBox::Yes) << false;
    QTest::newRow("stay") << int(QDialogButtonBox::No) << true;
}

void TestLoginSheet::offlineLogin()
{
    QFETCH(int, answer);
    QFETCH(bool, sheetStays);
    LoginSheet sheet;
    startOnTheServer(sheet);
    // An online login first keeps the password for a later offline one.
    QVERIFY(SyncFixture::loginOnline(QStringLiteral("demo@velmora.test"), QStringLiteral("demo-velmora-24")));
    // Created after the online login, so that only what the offline login emits is counted.
    QSignalSpy first(&sheet, &LoginSheet::firstLoginSucceed);
    sheet.show(); // that login closed it
    sheet.start(QString());
    QTRY_COMPARE(VeSessionController::instance()->currentAction(), int(VeSessionController::ACTION_NONE));
    part<QLineEdit>(sheet, "passwordLineEdit")->setText(QStringLiteral("demo-velmora-24"));
    // Stopped once the session is idle and the account is typed, so the login below is the first
    // action to find no server.
    m_server->stop();
    QString question;
    // Registered before the click, because the question appears while the login is running and has
    // to be answered from this callback.
    whenShown(nullptr, [&](UxMessageBox *box) {
        question = box->textLabel()->text();
        box->buttonBox()->button(QDialogButtonBox::StandardButton(answer))->click();
    });
    QSignalSpy succeeded(VeSessionController::instance(), &VeSessionController::loginSucceed);
    part<QPushButton>(sheet, "login")->click();
    // The result is kept instead of checked on the spot: a failing check would leave the test
    // before the shared server is started again.
    const bool loggedIn = succeeded.wait(20000);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    QVERIFY(loggedIn);
    QCOMPARE(question, QStringLiteral("Can't login server, continue offline?"));
    // The state is the same in both rows. The answer decides only whether the sheet stays open.
    QCOMPARE(VeSessionController::instance()->loginState(), 3);
    QCOMPARE(sheet.isVisible(), sheetStays);
    // Offline, no first sync is asked for.
    QCOMPARE(first.size(), 0);
}

void TestLoginSheet::serverPages()
{
    LoginSheet sheet;
    startOnTheServer(sheet);
    VeUrlRecorder recorder;
    // The recorder takes over both schemes, so the clicks are collected as addresses instead of
    // being passed to a browser.
    recorder.handle({QStringLiteral("http"), QStringLiteral("https")});
    // The names are looked up as object names and must match the sheet letter for letter. Their
    // order is also the order of the expected addresses.
    for (const char *name : {"getPassowrd", "AboutUs", "HelpCenter", "LawDeclaration", "ContactUs"})
        part<QPushButton>(sheet, name)->click();
    const QString base = m_server->baseUrl();
    QCOMPARE(recorder.urls,
             (QList<QUrl>{QUrl(base + "site/askForRecoverPassword"), QUrl(base + "site/company/view/about"),
                          QUrl(base + "site/company/view/help"), QUrl(base + "site/company/view/law"),
                          QUrl(base + "site/company/view/contact")}));
}

VE_TEST_MAIN(TestLoginSheet)
#include "tst_loginsheet.moc"
