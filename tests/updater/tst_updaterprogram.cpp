/*
 * Runs the built updater as a child process against a local update server and checks how it ends
 * on too few arguments, how it hands over to an updater already running, and how its download
 * reaches the wizard. The child is seen only from outside: by its exit code, its output, the
 * requests the server records and the settings file. Server and preferences are shared by the
 * tests, which run in the order of their declaration, so stalls, requests and the global peer left
 * by one would reach the next.
 */
#include "../onlineupdate/olsfixture.h"
#include "onlineupdate/dornupdatewindow.h"
#include "onlineupdate/thread_ols.h"
#include "qtlocalpeer.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QProcess>
#include <QtTest>

// The updater program itself, against the update server on 127.0.0.1.
class TestUpdaterProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tooFewArgumentsExitAtOnce();
    void runningUpdaterGetsTheMessages();
    void downloadReachesTheWizard();

private:
    QStringList arguments() const;
    void answerWithTheSamplePackage();

    VeUpdateServer m_server;
    VePref *m_pref = nullptr;
    const QString m_program = QStringLiteral(VELMORA_OUTPUT_DIR "/update");
};

void TestUpdaterProgram::initTestCase()
{
    QVERIFY(QFile::exists(m_program));
    // The server starts before its service URL is read for the preferences.
    QVERIFY(m_server.start());
    OlsFixture::useBuiltLibrary();
    m_pref = new VePref;
    m_pref->setUpdateUrl(m_server.serviceUrl());
    VeApplication::veInstance()->setPref(m_pref);
    // Child processes inherit the environment, so the updaters started later need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void TestUpdaterProgram::cleanupTestCase()
{
    Shutdown_pThread_OLS();
    // The application gets the preferences as a plain pointer and this class deletes them, so the
    // pointer is taken back first.
    VeApplication::veInstance()->setPref(nullptr);
    delete m_pref;
}

QStringList TestUpdaterProgram::arguments() const
{
    // Seven entries, and the empty ones count too. The loop limit in tooFewArgumentsExitAtOnce has
    // to match this number.
    return {"", "", m_pref->serviceProductKey(), "1.0.0", "Velmora", m_server.serviceUrl(), ""};
}

void TestUpdaterProgram::tooFewArgumentsExitAtOnce()
{
    // Tries 0 to 6 arguments; a count of 3, for example, passes two empty strings and the product
    // key.
    for (int count = 0; count < 7; ++count) {
        QProcess p;
        p.start(m_program, arguments().mid(0, count));
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
    QVERIFY(m_server.requests().isEmpty());
}

void TestUpdaterProgram::answerWithTheSamplePackage()
{
    // This program's product key is not the sample's: answer for it anyway.
    const QByteArray package = m_server.package("velmora-for-mac");
    m_server.setAnswerMember("count", "1");
    m_server.setAnswerMember("url", m_server.baseUrl() + "packages/Velmora-1.1.0.pkg");
    m_server.setAnswerMember("version", "1.1.0");
    // Size and hash are computed from the package itself, so the answer keeps matching it when the
    // sample changes.
    m_server.setAnswerMember("size", QString::number(package.size()));
    m_server.setAnswerMember(
        "sha256", QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
}

void TestUpdaterProgram::runningUpdaterGetsTheMessages()
{
    // The first updater keeps downloading.
    answerWithTheSamplePackage();
    m_server.setStall(VeUpdateServer::Package, 2000);
    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(m_program, arguments());
    QVERIFY(first.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(VeUpdateServer::Package).size(), 1, 15000);
    // The first updater's own requests are dropped here, so the later check for none covers just
    // the second updater and the wizard.
    m_server.clearRequests();

    // A second one hands over its arguments and ends.
    QProcess second;
    second.start(m_program, arguments());
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);

    // The wizard checks nothing and sends the bare id.
    dornUpdateWindow wizard(nullptr, Qt::Window);
    wizard.Init(m_pref->serviceProductKey(), "1.0.0", "Velmora", m_server.serviceUrl());
    wizard.checkUpate(true);
    QVERIFY(!wizard.checkDialog());
    wizard.checkUpate(false);
    QVERIFY(!wizard.widgetFrame()->isVisible());
    QVERIFY(m_server.requests().isEmpty());

    const QString id = m_pref->serviceProductKey() + "_update";
    QByteArray output;
    // The macro evaluates this expression again on each try, so the output is gathered and counted
    // as a whole, even if a message arrives in pieces. Three are expected: one from the second
    // updater and one from each checkUpate call.
    QTRY_VERIFY_WITH_TIMEOUT((output += first.readAll()).count("message received:") >= 3, 10000);
    const QStringList lines = QString::fromUtf8(output).split('\n').filter("message received:");
    QVERIFY2(lines.at(0).startsWith("message received: " + id + "---"), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), "message received: " + id);
    QCOMPARE(lines.at(2), "message received: " + id);
    first.kill();
    first.waitForFinished();
    m_server.releaseStalls();
    delete g_onlyLocalPeer;
    // Set to null so that nothing later uses the deleted peer.
    g_onlyLocalPeer = nullptr;
}

void TestUpdaterProgram::downloadReachesTheWizard()
{
    // An updater that shares this program's settings and download folder: a
    // copy under this program's name, with the library beside its folder.
    const QString base = VeTestWorld::instance()->newFolder("install");
    const QString updater = VeTestWorld::copyProgram(
        m_program, base + "/bin", QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QVERIFY(QDir().mkpath(base + "/Frameworks"));
    QVERIFY(QFile::copy(OlsFixture::libraryPath(), base + "/Frameworks/vozodurevova.1.0.0.so"));
    // Faults are cleared first, so the stall of the previous test does not hold up this download.
    m_server.clearFaults();
    answerWithTheSamplePackage();
    // This process has read the settings before the updater writes them.
    m_pref->setValue("update_version", "old", true);
    QCOMPARE(m_pref->value("update_version").toString(), QString("old"));

    QProcess run;
    run.start(updater, arguments());
    QVERIFY(run.waitForStarted());
    // Polls the settings file itself, because m_pref in this process has already read the old
    // value.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile store(m_pref->storeFileName());
            return store.open(QIODevice::ReadOnly) && store.readAll().contains("update_version=1.1.0");
        }(),
        15000);
    // The updater must be gone before the wizard checks: with one running, as in the previous
    // test, the wizard's frame stays hidden.
    run.kill();
    run.waitForFinished();

    dornUpdateWindow wizard(nullptr, Qt::Window);
    wizard.Init(m_pref->serviceProductKey(), "1.0.0", "Velmora", m_server.serviceUrl());
    wizard.checkUpate(false);
    QVERIFY(wizard.widgetFrame()->isVisible());
    QCOMPARE(wizard.ui.verticalStackedWidget->currentIndex(), 3);
    // The file name is the last part of the package URL set in answerWithTheSamplePackage.
    QCOMPARE(wizard.localPath(), Ve::appDataPath() + "/Velmora-1.1.0.pkg");
    delete g_onlyLocalPeer;
    g_onlyLocalPeer = nullptr;
}

// Needs VeApplication as the application class, since initTestCase hands the preferences to its
// instance.
VE_TEST_MAIN_APP(TestUpdaterProgram, VeApplication)
#include "tst_updaterprogram.moc"
