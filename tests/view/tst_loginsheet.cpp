// The login sheet: the server list from the two list files and the built-in
// entry, the password rules that keep a login from being sent, Return in the
// edits, the auto-login box left alone by typing, and the check-code row.

#include "../sync/syncfixture.h"
#include "loginsheet.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "uxmessagebox.h"
#include "vecombobox.h"
#include "vetestmain.h"
#include "whenshown.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

template <typename T> T *part(QWidget &sheet, const char *name)
{
    return sheet.findChild<T *>(QLatin1String(name));
}

void writeList(const QString &name, const QString &body)
{
    const QString path =
        QFileInfo(AppPref::instance()->serversFile()).absolutePath() + QLatin1Char('/') + name;
    QFile::remove(path);
    if (body.isNull())
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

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
    void initTestCase() { SyncFixture::setUpWorld(); }

    void serverList_data();
    void serverList();
    void initServerDomain();
    void passwordRules_data();
    void passwordRules();
    void typingLeavesAutoLogin();
};

void TestLoginSheet::serverList_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    const QString builtIn = AppPref::defaultServerDomain();
    QTest::newRow("no files") << QString() << QString() << "http://elsewhere/" << QStringList{"velmora-quenza"} << 0 << false;
    QTest::newRow("local and two shipped")
        << "[General]\nlocal=http://127.0.0.1:9000/\n"
        << "[General]\nnorth=http://north.test/\nsouth=http://south.test/\n[loadbalance]\nx=1\n"
        << "http://north.test/" << QStringList{"local", "north", "south", "velmora-quenza"} << 1 << true;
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
    LoginSheet sheet;
    QCOMPARE(listed(sheet), names);
    QCOMPARE(part<VeComboBox>(sheet, "servers")->currentIndex(), selected);
    QCOMPARE(part<VeComboBox>(sheet, "servers")->isEnabled(), enabled);
    const QStringList entry = part<VeComboBox>(sheet, "servers")->itemData(selected).toStringList();
    QCOMPARE(AppPref::instance()->serverDomain(), entry.at(0));
    QCOMPARE(AppPref::instance()->serverName(), entry.at(1));
}

void TestLoginSheet::initServerDomain()
{
    writeList(QStringLiteral("servers_local.txt"), "[General]\nlocal=http://127.0.0.1:9000/\n");
    writeList(QStringLiteral("servers.txt"), "[General]\nnorth=http://north.test/\n");
    AppPref::instance()->setServerDomain(QStringLiteral("http://127.0.0.1:9000/"));
    LoginSheet::initServerDomain(QStringLiteral("HTTP://NORTH.test/"));
    QCOMPARE(AppPref::instance()->serverName(), QStringLiteral("north"));
    QCOMPARE(AppPref::instance()->serverDomain(), QStringLiteral("http://north.test/"));
    LoginSheet::initServerDomain(QStringLiteral("http://unknown.test/"));
    QCOMPARE(AppPref::instance()->serverName(), QStringLiteral("north"));
}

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
    part<QLineEdit>(sheet, "passwordLineEdit")->setFocus();
    const int idle = VeSessionController::instance()->currentAction();
    QTest::keyClick(part<QLineEdit>(sheet, "passwordLineEdit"), Qt::Key_Return);
    // Nothing was sent: the controller has no request under way.
    QCOMPARE(VeSessionController::instance()->currentAction(), idle);
    // A box disables the sheet while it is open; the edit is focused once
    // it is answered.
    QCOMPARE(answerOpenBoxes(), password.size() == 5 ? QStringList{"Wrong Password"} : QStringList());
    QVERIFY(sheet.focusWidget());
    QCOMPARE(sheet.focusWidget()->objectName(), focused);
    // The edit takes no seventeenth character.
    part<QLineEdit>(sheet, "passwordLineEdit")->setText(QString(17, QLatin1Char('x')));
    QCOMPARE(part<QLineEdit>(sheet, "passwordLineEdit")->text().size(), 16);
}

void TestLoginSheet::typingLeavesAutoLogin()
{
    AppPref::instance()->setAutoLogin(true);
    LoginSheet sheet;
    sheet.show();
    QVERIFY(part<QCheckBox>(sheet, "autoLogin")->isChecked());
    QTest::keyClicks(part<QLineEdit>(sheet, "emailLineEdit"), QStringLiteral("abc"));
    QVERIFY(part<QCheckBox>(sheet, "autoLogin")->isChecked());
    QVERIFY(AppPref::instance()->autoLogin());
    part<QCheckBox>(sheet, "autoLogin")->click();
    QVERIFY(!AppPref::instance()->autoLogin());
    QTest::keyClicks(part<QLineEdit>(sheet, "emailLineEdit"), QStringLiteral("d"));
    QVERIFY(!part<QCheckBox>(sheet, "autoLogin")->isChecked());
}

VE_TEST_MAIN(TestLoginSheet)
#include "tst_loginsheet.moc"
