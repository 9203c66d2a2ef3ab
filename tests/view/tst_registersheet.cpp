// The sign-up sheet against the in-process stand-in: the local checks in
// their order (one box, the first wrong field focused, nothing sent), and a
// refused sign-up focusing the field the server names with a new check-code
// picture asked for.

#include "../sync/syncfixture.h"
#include "registersheet.h"
#include "uxmessagebox.h"
#include "vetestmain.h"
#include "whenshown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>

namespace {

// The lookup goes by object name, so the names used in these tests have to match those the sheet
// gives its fields. findChild returns null for an unknown name, and the callers use the result
// directly.
QLineEdit *edit(QWidget &sheet, const QString &name)
{
    return sheet.findChild<QLineEdit *>(name);
}

} // namespace

// One server lives for the whole run while init builds a new sheet for each data row, so no text,
// focus or open request of one row reaches the next.
class TestRegisterSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The last row's sheet is still held by m_sheet at this point and goes with the test object.
    void cleanupTestCase() { m_server.reset(); }
    void init();

    void localChecks_data();
    void localChecks();
    void refusedSignUp_data();
    void refusedSignUp();

private:
    void fill(const QString &email, const QString &nick, const QString &password,
              const QString &confirm, const QString &code);

    std::unique_ptr<VeSyncServer> m_server;
    std::unique_ptr<RegisterSheet> m_sheet;
};

void TestRegisterSheet::initTestCase()
{
    // A failure here makes QtTest skip the test functions, so they can use m_server without
    // checking it.
    QVERIFY(SyncFixture::startServer(m_server));
}

// QtTest runs this before every data row, and skips the row if a check in here fails.
void TestRegisterSheet::init()
{
    m_server->clearFaults();
    // The request log is emptied before the sheet starts, so the request for its first picture is
    // counted in refusedSignUp.
    m_server->clearRequests();
    m_sheet.reset(new RegisterSheet);
    m_sheet->resize(320, 640);
    // The spy has to exist before start(), or a signal sent early would be missed.
    QSignalSpy picture(VeSessionController::instance(), &VeSessionController::getCheckCodeSucceed);
    m_sheet->start();
    QVERIFY(picture.wait(10000));
    QVERIFY(!m_sheet->findChild<QLabel *>(QStringLiteral("registerCheckCodeIconLabel"))->pixmap()->isNull());
    // focusWidget() of the sheet tells which child last asked for the focus, so the check works
    // without the sheet being shown or active.
    QCOMPARE(m_sheet->focusWidget(), edit(*m_sheet, QStringLiteral("registerEmailLineEdit")));
}

void TestRegisterSheet::fill(const QString &email, const QString &nick, const QString &password,
                             const QString &confirm, const QString &code)
{
    edit(*m_sheet, QStringLiteral("registerEmailLineEdit"))->setText(email);
    edit(*m_sheet, QStringLiteral("registerNickNameLineEdit"))->setText(nick);
    edit(*m_sheet, QStringLiteral("registerPasswordLineEdit"))->setText(password);
    edit(*m_sheet, QStringLiteral("registerConfirmLineEdit"))->setText(confirm);
    edit(*m_sheet, QStringLiteral("registerCheckCodeLineEdit"))->setText(code);
}

void TestRegisterSheet::localChecks_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focused");
    const QString ok = QStringLiteral("secret1");
    // All fields are wrong in this row, so the expected text also proves that the e-mail is
    // checked before the rest. The other rows have good values up to the field under test.
    QTest::newRow("e-mail first") << "no-address" << "x" << "1" << "2" << "Invalid Email Adress"
                                  << "registerEmailLineEdit";
    QTest::newRow("one-letter nickname") << "a@b.test" << "x" << ok << ok << "Invalid NickName"
                                         << "registerNickNameLineEdit";
    // 31 letters is one too many: the password row below uses 30 and gets past the nickname check.
    QTest::newRow("31-letter nickname") << "a@b.test" << QString(31, 'n') << ok << ok
                                        << "Invalid NickName" << "registerNickNameLineEdit";
    QTest::newRow("space in nickname") << "a@b.test" << "ann lee" << ok << ok << "Invalid NickName"
                                       << "registerNickNameLineEdit";
    QTest::newRow("markup in nickname") << "a@b.test" << "<ann>" << ok << ok << "Invalid NickName"
                                        << "registerNickNameLineEdit";
    // Both entries are the same five characters, so only the length can be at fault. The next row
    // gets past this check with six.
    QTest::newRow("five-letter password") << "a@b.test" << QString(30, 'n') << "12345" << "12345"
                                          << "Wrong Password" << "registerPasswordLineEdit";
    QTest::newRow("confirmation differs") << "a@b.test" << "ann_lee" << "123456" << "123457"
                                          << "Wrong Confirm Password" << "registerConfirmLineEdit";
    QTest::newRow("no check code") << "a@b.test" << "ann_lee" << ok << ok << "Please Input Check Code"
                                   << "registerCheckCodeLineEdit";
}

void TestRegisterSheet::localChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, nick);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, text);
    QFETCH(QString, focused);
    // The check code stays empty in every row, so a row that expects another text also shows that
    // its check comes before the one for the code.
    fill(email, nick, password, confirm, QString());
    answerOpenBoxes();
    m_sheet->findChild<QPushButton *>(QStringLiteral("registerAgreeButton"))->click();
    // Comparing the whole list checks the text and also that no second box came up.
    QCOMPARE(answerOpenBoxes(), QStringList{text});
    QVERIFY(m_sheet->focusWidget());
    QCOMPARE(m_sheet->focusWidget()->objectName(), focused);
    // The event loop gets 50 ms so that a request sent by mistake could still reach the server and
    // be logged before the log is looked at.
    QTest::qWait(50);
    QVERIFY(m_server->requests(QStringLiteral("sync/reg")).isEmpty());
    // The nickname edit takes 32 characters at most.
    edit(*m_sheet, QStringLiteral("registerNickNameLineEdit"))->setText(QString(40, 'n'));
    // A nickname of 31 or 32 letters still fits the edit, which is why the sheet needs its own
    // length check as well.
    QCOMPARE(edit(*m_sheet, QStringLiteral("registerNickNameLineEdit"))->text().size(), 32);
}

// An empty reply leaves the answer to the server itself; any other is sent back in its place with
// status 200, so the refusal has to be read from the body.
void TestRegisterSheet::refusedSignUp_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focused");
    QTest::newRow("e-mail taken") << "demo@velmora.test" << true << QByteArray()
                                  << "This e-mail address is already registered."
                                  << "registerEmailLineEdit";
    QTest::newRow("wrong check code") << "new1@velmora.test" << false << QByteArray()
                                      << "The check code is wrong." << "registerCheckCodeLineEdit";
    QTest::newRow("password named, as markup")
        << "new2@velmora.test" << true
        << QByteArray(R"({"rtv":false,"error":{"password":["<b>too weak</b>"]}})")
        << "<b>too weak</b>" << "registerPasswordLineEdit";
    // The body can't be parsed and names no field. The focus is then expected on the e-mail edit,
    // where init found it.
    QTest::newRow("no answer") << "new3@velmora.test" << true << QByteArray("not json")
                               << "Network Error" << "registerEmailLineEdit";
}

void TestRegisterSheet::refusedSignUp()
{
    QFETCH(QString, email);
    QFETCH(bool, rightCode);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(QString, focused);
    if (!reply.isEmpty())
        m_server->setReplyOverride(QStringLiteral("sync/reg"), 200, "application/json", reply);
    // init has waited for the picture, so the last code of the server belongs to the picture this
    // sheet shows.
    const QString code = rightCode ? m_server->lastCheckCode() : QStringLiteral("no-code");
    fill(email, QStringLiteral("ann_lee"), QStringLiteral("secret1"), QStringLiteral("secret1"), code);
    answerOpenBoxes();
    QSignalSpy failed(VeSessionController::instance(), &VeSessionController::regFailed);
    QSignalSpy picture(VeSessionController::instance(), &VeSessionController::getCheckCodeSucceed);
    auto *button = m_sheet->findChild<QPushButton *>(QStringLiteral("registerAgreeButton"));
    button->click();
    // The button is locked while the request runs, which keeps a second click from sending
    // another. isEnabledTo leaves the state of the sheet itself out of the answer.
    QVERIFY(!button->isEnabledTo(m_sheet.get()));
    QVERIFY(failed.wait(10000));
    QVERIFY(button->isEnabledTo(m_sheet.get()));
    // The server's text is shown as it stands, never as markup.
    const QStringList texts = answerOpenBoxes();
    QVERIFY(m_sheet->focusWidget());
    QCOMPARE(m_sheet->focusWidget()->objectName(), focused);
    QCOMPARE(texts.size(), 1);
    // The box text is read as HTML and turned back into plain text. Had the server's tags gone in
    // unescaped, "<b>too weak</b>" would come back as "too weak" and fail.
    QCOMPARE(QTextDocumentFragment::fromHtml(texts.first()).toPlainText(), text);
    QVERIFY(picture.wait(10000));
    // One picture was asked for by start() in init and one after the refusal.
    QCOMPARE(m_server->requests(QStringLiteral("sync/captcha/refresh/1")).size(), 2);
    QCOMPARE(m_server->requests(QStringLiteral("sync/reg")).size(), 1);
}

VE_TEST_MAIN(TestRegisterSheet)
#include "tst_registersheet.moc"
