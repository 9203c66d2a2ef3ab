// The account dialogs, headless: the authentication prompt and the visitor
// notice with its texts, names and buttons.

#include "uitestwindow.h"
#include "userpassworddialog.h"
#include "vetestmain.h"
#include "vevisitoralertdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

// Opens the two account dialogs and works them through child widgets looked up by object name, so
// renaming a child in a form breaks these cases. One window is shown for the whole run, between
// initTestCase and cleanupTestCase. The password dialog is built afresh in each case that uses it,
// while the visitor notice is a single shared instance whose state carries over from one case to
// the next. That is why visitorNotice, which expects it hidden, runs ahead of visitorButtons, and
// why visitorButtons waits for it to hide again.
class TestAccountDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void passwordForm();
    void passwordDialog_data();
    void passwordDialog();
    void promptNamesWhoAsks();
    void visitorNotice();
    void visitorButtons_data();
    void visitorButtons();
    void visitorTipsAreWorded();

private:
    // Owned by the fixture: created in initTestCase and deleted in cleanupTestCase. The null
    // default keeps that delete harmless if the setup stops before the window exists.
    UiTestWindow *m_window = nullptr;
};

void TestAccountDialogs::initTestCase()
{
    UiTest::setUpPref(this);
    m_window = new UiTestWindow;
    m_window->widgetFrame()->resize(600, 500);
    m_window->show(true);
}

void TestAccountDialogs::cleanupTestCase()
{
    delete m_window;
}

// Looks at the form as constructed, without showing it or typing into it.
void TestAccountDialogs::passwordForm()
{
    UserPasswordDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("UserPasswordDialog"));
    QCOMPARE(dialog.size(), QSize(374, 145));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("userNameLineEdit"));
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"));
    // Must come before echoMode() is read, since findChild returns null for a name it does not
    // find and QVERIFY then leaves the function.
    QVERIFY(user && password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("username"))->text(), QStringLiteral("UserName"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("password"))->text(), QStringLiteral("Password"));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The whole set of flags is compared, so an additional button fails here just as a missing one
    // does.
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(dialog.userName().isEmpty() && dialog.password().isEmpty());
}

void TestAccountDialogs::passwordDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel after typing") << false;
}

// Uses show() rather than exec(), so control returns at once and the test itself can type and
// press a button.
void TestAccountDialogs::passwordDialog()
{
    QFETCH(bool, ok);
    UserPasswordDialog dialog;
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("userNameLineEdit")),
                     QStringLiteral("ann"));
    // The space and the ampersand have to come back from password() unchanged.
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit")),
                     QStringLiteral("s3 cr&t"));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // result() is a plain int, hence the casts of the enum values.
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // After Cancel the getters must give empty strings although both fields were filled, so a
    // caller cannot pick up input the user took back.
    QCOMPARE(dialog.userName(), ok ? QStringLiteral("ann") : QString());
    QCOMPARE(dialog.password(), ok ? QStringLiteral("s3 cr&t") : QString());
}

// prompt() blocks in a modal dialog, so the answer is scheduled beforehand: 50 ms later the timer
// fires inside the dialog's own event loop, notes the title, types a name and presses Return.
void TestAccountDialogs::promptNamesWhoAsks()
{
    QString title;
    QTimer::singleShot(50, [&title] {
        auto *dialog = qobject_cast<UserPasswordDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("userNameLineEdit")),
                         QStringLiteral("ann"));
        // Sent to the dialog and not to a button, so prompt() returning true also shows that
        // Return accepts the form.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QString user;
    QString password;
    QVERIFY(UserPasswordDialog::prompt(QStringLiteral("files.example:8080"), QStringLiteral("velmora"),
                                       user, password));
    QCOMPARE(user, QStringLiteral("ann"));
    // The title joins both arguments: "files.example:8080" and "velmora" give "files.example:8080
    // (velmora)".
    QCOMPARE(title, QStringLiteral("files.example:8080 (velmora)"));
}

void TestAccountDialogs::visitorNotice()
{
    VeVisitorAlertDialog *notice = VeVisitorAlertDialog::instance();
    // Two calls must hand out the same object; visitorButtons relies on this when it fetches the
    // notice again.
    QCOMPARE(VeVisitorAlertDialog::instance(), notice);
    QVERIFY(!notice->isVisible());
    QCOMPARE(notice->objectName(), QStringLiteral("VeVisitorAlertDialog"));
    QCOMPARE(notice->windowTitle(), QStringLiteral("Functional Limitations"));
    auto *text = notice->findChild<QLabel *>(QStringLiteral("UxTextLabel"));
    // These are the untranslated source texts, joined by a line break. visitorTipsAreWorded checks
    // that the translations have entries for them.
    QCOMPARE(text->text(), QStringLiteral("Visitor Mode: tips1\nVisitor Mode: tips2"));
    QVERIFY(text->wordWrap());
    QVERIFY(notice->findChild<QLabel *>(QStringLiteral("label_icon")));
    QVERIFY(notice->findChild<QFrame *>(QStringLiteral("frame")));
    QVERIFY(notice->findChild<QFrame *>(QStringLiteral("UxMsgBoxFrame")));
    QVERIFY(notice->findChild<QFrame *>(QStringLiteral("UxMsgBoxBottomFrame")));
    auto *reg = notice->findChild<QPushButton *>(QStringLiteral("regButton"));
    auto *visit = notice->findChild<QPushButton *>(QStringLiteral("visitButton"));
    QCOMPARE(reg->text(), QStringLiteral("Register"));
    QCOMPARE(visit->text(), QStringLiteral("continue"));
    QCOMPARE(visit->focusPolicy(), Qt::NoFocus);
    // The bottom margin is tied to the top one instead of to a fixed number: a top margin of 20
    // would call for a bottom margin of 10.
    QCOMPARE(notice->layout()->contentsMargins().bottom(),
             notice->layout()->contentsMargins().top() - 10);
}

void TestAccountDialogs::visitorButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("registers");
    QTest::newRow("register") << "regButton" << true;
    QTest::newRow("continue") << "visitButton" << false;
}

void TestAccountDialogs::visitorButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, registers);
    VeVisitorAlertDialog *notice = VeVisitorAlertDialog::instance();
    // Both signals are watched in both rows, so a button that emits the wrong signal, or both, is
    // caught.
    QSignalSpy reg(notice, &VeVisitorAlertDialog::startReg);
    QSignalSpy cont(notice, &VeVisitorAlertDialog::startContinue);
    // Whoever receives the signal sees the notice still up.
    bool visibleOnSignal = false;
    // Runs while the signal is being emitted, since sender and receiver live in the same thread.
    // It therefore records the visibility at that moment, not after the click has been handled.
    auto check = [&] { visibleOnSignal = notice->isVisible(); };
    const auto a = connect(notice, &VeVisitorAlertDialog::startReg, this, check);
    const auto b = connect(notice, &VeVisitorAlertDialog::startContinue, this, check);
    notice->show();
    QTRY_VERIFY(notice->isVisible());
    QTest::mouseClick(notice->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(reg.count(), registers ? 1 : 0);
    QCOMPARE(cont.count(), registers ? 0 : 1);
    QVERIFY(visibleOnSignal);
    // Polls until the notice is hidden, which also leaves it hidden for the next row.
    QTRY_VERIFY(!notice->isVisible());
    // The notice outlives this function, while the lambda refers to local variables. Left
    // connected, it would run on the next row's click with references to variables that are gone.
    disconnect(a);
    disconnect(b);
}

// Asks the translation files directly. The translators are not installed in the application, so
// the other cases keep seeing the source texts.
void TestAccountDialogs::visitorTipsAreWorded()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(VELMORA_OUTPUT_DIR "/lang/velmora_en.qm")));
    // translate() returns an empty string when the file has no entry for this context and source
    // text, so a tip reworded in the code but not in the translation fails here.
    QCOMPARE(translator.translate("VeVisitorAlertDialog", "Visitor Mode: tips1").isEmpty(), false);
    QCOMPARE(translator.translate("VeVisitorAlertDialog", "Visitor Mode: tips2").isEmpty(), false);
    QTranslator zh;
    QVERIFY(zh.load(QStringLiteral(VELMORA_OUTPUT_DIR "/lang/velmora_zh.qm")));
    QVERIFY(!zh.translate("VeVisitorAlertDialog", "Visitor Mode: tips1").isEmpty());
}

VE_TEST_MAIN_APP(TestAccountDialogs, VeApplication)
#include "tst_accountdialogs.moc"
