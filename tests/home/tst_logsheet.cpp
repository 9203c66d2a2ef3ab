// The log sheet: one redraw per burst of lines, the bounded buffer, "Clear
// Log", the view emptied when another user logs in, a hidden sheet that
// keeps its cursor, and a login through the stand-in sync server whose
// password and check code never reach the view.

#include "../sync/syncfixture.h"
#include "velog.h"
#include "velogsheet.h"
#include "vesessioncontroller.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QAction>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>

namespace {

// Emits newLog directly instead of calling log(), so the text reaches the sheet already wrapped by
// htmlLine. oneRedrawPerBurst covers the way through log().
void post(const QString &text)
{
    emit VeLog::instance()->newLog(VeLog::htmlLine(VeLog::VELOG_GENERAL, text));
}

// Queued lines delivered, then the refresh after the burst.
void refresh(VeLogSheet &sheet)
{
    // The order matters. The timer starts once a line has been delivered, so polling it first
    // could find it still idle and return before the view was redrawn.
    QCoreApplication::processEvents();
    QTRY_VERIFY(!sheet.refreshTimer()->isActive());
}

// Acts out a login without a server. The id is stored before the signal goes out, so a slot that
// asks for the user id finds the new user.
void loginAs(const QString &userId)
{
    AppPref::instance()->setUserId(userId);
    emit VeSessionController::instance()->loginSucceed();
}

} // namespace

// Each test function builds its own sheet, but the log, the preferences and the session controller
// are singletons, so an id or setting left by one test is still there in the next.
class TestLogSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SyncFixture::setUpWorld();
        AppPref::instance()->setValue(QStringLiteral("show_log"), true);
        // The burst test sends its lines through log() at this same level.
        VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    }

    void construction();
    void oneRedrawPerBurst();
    void bufferLimit();
    void clearLog();
    void logins();
    void hiddenSheetKeepsItsCursor();
    void loginLeavesNoSecret();
};

void TestLogSheet::construction()
{
    VeLogSheet sheet;
    QCOMPARE(sheet.view()->objectName(), QStringLiteral("logView"));
    QVERIFY(sheet.view()->isReadOnly());
    QCOMPARE(sheet.view()->focusPolicy(), Qt::StrongFocus);
    QVERIFY(sheet.view()->toPlainText().isEmpty());
    QCOMPARE(sheet.title(), QStringLiteral("log view"));
    QCOMPARE(sheet.clearAction()->text(), QStringLiteral("Clear Log"));
    QVERIFY(!sheet.clearAction()->isChecked());
    QCOMPARE(sheet.refreshTimer()->interval(), 200);
    QVERIFY(!sheet.refreshTimer()->isActive());
    QVERIFY(!sheet.fixedBackText());
}

void TestLogSheet::oneRedrawPerBurst()
{
    VeLogSheet sheet;
    sheet.show();
    QSignalSpy redraws(sheet.view(), &QTextEdit::textChanged);
    // The markup in each line is there for the check below: it has to come out as typed.
    for (int i = 0; i < 50; ++i)
        VeLog::instance()->log(VeLog::VELOG_GENERAL, QStringLiteral("line %1 <b>x</b>").arg(i));
    QCoreApplication::processEvents();
    // Each line holds "line " once, so the count is the number of lines delivered. The buffer has
    // all 50 while the view has not been touched yet.
    QCOMPARE(sheet.buffer().count(QStringLiteral("line ")), 50);
    QCOMPARE(redraws.count(), 0);
    QVERIFY(sheet.refreshTimer()->isActive());
    QTRY_COMPARE(redraws.count(), 1);
    // Longer than the 200 ms timer interval, so a second redraw would have shown up by the time
    // the count is checked again.
    QTest::qWait(300);
    QCOMPARE(redraws.count(), 1);
    QVERIFY(!sheet.refreshTimer()->isActive());
    const QString text = sheet.view()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("line 0 <b>x</b>"))); // shown as text
    QVERIFY(text.contains(QStringLiteral("line 49")));
    // characterCount() includes the closing paragraph separator, so the last cursor position is
    // one less: a shown sheet has scrolled to its end.
    QCOMPARE(sheet.view()->textCursor().position(), sheet.view()->document()->characterCount() - 1);
}

// The limit is compared with what the buffer holds before a line is added, not with the size after
// it. The buffer can therefore exceed the limit by the last line's length.
void TestLogSheet::bufferLimit()
{
    VeLogSheet sheet;
    // One raw line fills the buffer to exactly the limit. It skips htmlLine, whose markup would
    // add to the size.
    const QString full(VeLogSheet::kBufferLimit, QLatin1Char('a'));
    emit VeLog::instance()->newLog(full);
    emit VeLog::instance()->newLog(QStringLiteral("b"));
    QCoreApplication::processEvents();
    QCOMPARE(sheet.buffer().size(), VeLogSheet::kBufferLimit + 1); // 61440: appended
    emit VeLog::instance()->newLog(QStringLiteral("c"));
    QCoreApplication::processEvents();
    QCOMPARE(sheet.buffer(), QStringLiteral("c")); // 61441: emptied first
}

void TestLogSheet::clearLog()
{
    VeLogSheet sheet;
    sheet.show();
    post(QStringLiteral("first"));
    refresh(sheet);
    QVERIFY(sheet.view()->toPlainText().contains(QStringLiteral("first")));
    // The action clears view and buffer at once, so the checks follow without running the event
    // loop.
    sheet.clearAction()->trigger();
    QVERIFY(sheet.view()->toPlainText().isEmpty());
    QVERIFY(sheet.buffer().isEmpty());
    // A redraw shows the whole buffer, so another line proves that "first" has gone from there too
    // and does not come back.
    post(QStringLiteral("second"));
    refresh(sheet);
    QVERIFY(sheet.view()->toPlainText().contains(QStringLiteral("second")));
    QVERIFY(!sheet.view()->toPlainText().contains(QStringLiteral("first")));
}

// A change of user empties the view but not the buffer, so lines logged before the switch return
// with the next redraw.
void TestLogSheet::logins()
{
    VeLogSheet sheet;
    sheet.show();
    loginAs(QStringLiteral("u1"));
    post(QStringLiteral("one"));
    refresh(sheet);
    const QString shown = sheet.view()->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("one")));

    // The same id again is no switch, and the text stays exactly as it was.
    loginAs(QStringLiteral("u1"));
    QCOMPARE(sheet.view()->toPlainText(), shown);

    loginAs(QStringLiteral("u2"));
    QVERIFY(sheet.view()->toPlainText().isEmpty());
    post(QStringLiteral("two"));
    refresh(sheet);
    const QString after = sheet.view()->toPlainText();
    QVERIFY(after.contains(QStringLiteral("one"))); // the whole buffer again
    QVERIFY(after.contains(QStringLiteral("two")));
}

// The sheet is not shown here. Its text still grows with each refresh, but the cursor is not sent
// to the end as it is in oneRedrawPerBurst.
void TestLogSheet::hiddenSheetKeepsItsCursor()
{
    VeLogSheet sheet;
    post(QStringLiteral("first line"));
    refresh(sheet);
    // textCursor() returns a copy, so moving it has no effect on the view until setTextCursor()
    // hands it back.
    QTextCursor start = sheet.view()->textCursor();
    start.setPosition(0);
    sheet.view()->setTextCursor(start);
    post(QStringLiteral("second line"));
    refresh(sheet);
    QVERIFY(sheet.view()->toPlainText().contains(QStringLiteral("second line")));
    QCOMPARE(sheet.view()->textCursor().position(), 0);
}

void TestLogSheet::loginLeavesNoSecret()
{
    VeSyncServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    AppPref::instance()->setServerDomain(server.baseUrl());
    VeSyncEdition edition;
    edition.load(VeSyncServer::sampleEditionDir());
    const VeSyncAccount demo = edition.accounts().value(0);
    // Each string contains the empty one, so the checks at the end need a password that is really
    // there.
    QVERIFY(!demo.password.isEmpty());

    VeLogSheet sheet;
    sheet.show();
    VeSessionController *c = VeSessionController::instance();
    // Set before the picture is requested, so that the server expects the code it issues now.
    server.setCheckCodeRequired(true);
    QSignalSpy picture(c, &VeSessionController::getCheckCodeSucceed);
    QVERIFY(c->getCheckCode());
    QVERIFY(picture.wait(10000));
    const QString code = server.lastCheckCode();
    QVERIFY(!code.isEmpty());
    // The spy exists before login() is called, so the signal cannot slip by between the call and
    // the wait.
    QSignalSpy succeed(c, &VeSessionController::loginSucceed);
    QVERIFY(c->login(demo.email, demo.password, code));
    QVERIFY(succeed.wait(10000));
    // One more line brings a redraw, after which the view also holds what the login logged.
    post(QStringLiteral("after the login"));
    refresh(sheet);

    // Both forms are searched: the view's plain text and the HTML kept in the buffer.
    const QString shown = sheet.view()->toPlainText() + sheet.buffer();
    // Shows that the login was logged at all. Without it, the absence checks below would also pass
    // on an empty log.
    QVERIFY2(shown.contains(QStringLiteral("Login Succeed(")), qPrintable(shown));
    QVERIFY(!shown.contains(demo.password));
    // The password could also appear as it is written in a URL, which a search for the plain form
    // would miss.
    QVERIFY(!shown.contains(QString::fromUtf8(QUrl::toPercentEncoding(demo.password))));
    QVERIFY(!shown.contains(code));
    QVERIFY(!shown.contains(QStringLiteral("VSID")));
    // Stops the controller while the server, a local object, still exists.
    c->stop();
}

VE_TEST_MAIN(TestLogSheet)
#include "tst_logsheet.moc"
