/*
 * Drives the update window against a local update server and checks what it shows, stores, starts
 * and opens. Process starts and opened links are recorded instead of carried out. A test may first
 * leave a downloaded package with storePackage(), then runs checkUpate() and reads the window's
 * page, labels and buttons. A manual check first shows a dialog and waits for a timer, which the
 * tests replace by calling the timer's slot. The server, the preferences, the link recorder and
 * g_onlyLocalPeer outlive a single test, so init() and cleanup() reset them around each one.
 */
#include "olsfixture.h"
#include "onlineupdate/dorncheckupdate.h"
#include "onlineupdate/dornupdatewindow.h"
#include "onlineupdate/thread_ols.h"
#include "qtlocalpeer.h"
#include "veapplication.h"
#include "shared/veupdatepackage.h"
#include "uxmessagebox.h"
#include "ve.h"
#include "vepref.h"
#include "vetestmain.h"
#include "veurlrecorder.h"

#include <QDesktopServices>
#include <QWebSettings>
#include <QtTest>

namespace {

struct Started
{
    QString program;
    QStringList arguments;
    QString folder;
    // Taken at the moment of the start, not afterwards: the local peer has to be gone before the
    // updater runs.
    bool peerFreed = false;
};
Started s_started;
// Not reset by init(); a test that counts starts sets it to 0 itself.
int s_starts = 0;

// Stands in for the real process start. Returning true reports a successful start, so the window
// goes on as if the updater were running.
bool recordStart(const QString &program, const QStringList &arguments, const QString &folder)
{
    ++s_starts;
    s_started = {program, arguments, folder, g_onlyLocalPeer == nullptr};
    return true;
}

// Searches all widgets of the application, because a message box need not be a child of the window
// under test. Boxes that exist but are hidden do not count.
QList<UxMessageBox *> visibleBoxes()
{
    QList<UxMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<UxMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

class TestDornUpdateWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void check_data();
    void check();
    void closedDialogSendsNothing();
    void checkWhileShownOnlyActivates();
    void updateNowStartsTheUpdater_data();
    void updateNowStartsTheUpdater();
    void installVerifiesAgain();
    void links_data();
    void links();

private:
    void storePackage(const QString &version, const QString &state);

    VeUpdateServer m_server;
    // Created in initTestCase() and shared by all tests; removePref() deletes it and sets it to
    // null.
    VePref *m_pref = nullptr;
    // Owned by the test: init() creates it and cleanup() deletes it.
    dornUpdateWindow *m_window = nullptr;
    VeUrlRecorder m_links;
};

void TestDornUpdateWindow::initTestCase()
{
    // The server has to run before its address goes into the preferences.
    QVERIFY(m_server.start());
    OlsFixture::useBuiltLibrary();
    m_pref = OlsFixture::installPref(this);
    m_pref->setUpdateUrl(m_server.serviceUrl());
    Ve::setProcessStarter(&recordStart);
    // The file scheme is recorded too: a verified package is opened as a file URL, and links()
    // must be able to notice a file link that gets through.
    m_links.handle({"http", "https", "file"});
}

void TestDornUpdateWindow::cleanupTestCase()
{
    // Done while the preferences still exist; they are removed last.
    Shutdown_pThread_OLS();
    m_links.release();
    OlsFixture::removePref(m_pref);
}

void TestDornUpdateWindow::init()
{
    m_server.clearFaults();
    m_server.clearRequests();
    // The record of a downloaded package lives in the shared preferences and would send the next
    // test to the page for downloaded updates.
    VeUpdatePackage::clearDownload(m_pref);
    m_links.urls.clear();
    m_window = new dornUpdateWindow(nullptr, Qt::Window);
    m_window->Init("velmora-for-mac", "1.0.0", "Velmora", m_server.serviceUrl());
}

void TestDornUpdateWindow::cleanup()
{
    // The row that expects an alert leaves its box open, and the next row would count it as its
    // own.
    for (UxMessageBox *box : visibleBoxes())
        box->close();
    delete m_window;
    m_window = nullptr;
    // Some tests end with the peer still set, while the update click has already freed it.
    // Deleting null does nothing, so both cases work.
    delete g_onlyLocalPeer;
    g_onlyLocalPeer = nullptr;
}

// Leaves a download record and a file in one of four states: none, missing, tampered or valid. The
// record always carries the hash and size of the good package; only the file on disk differs. The
// file name stays the same whatever version is recorded.
void TestDornUpdateWindow::storePackage(const QString &version, const QString &state)
{
    if (state == "none")
        return;
    const QString path = Ve::appDataPath() + "/Velmora-1.1.0.pkg";
    const QByteArray data = m_server.package("velmora-for-mac");
    const QString sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    VeUpdatePackage::storeDownload(m_pref, version, path, sha, data.size());
    // Removes a file that an earlier row may have left under the same path.
    if (state == "missing") {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray written = data;
    // Changes one byte and keeps the length, so the size still matches and only the hash can tell.
    // An x at position 1000 becomes y and anything else becomes x, so the byte really differs. The
    // package must be longer than 1000 bytes.
    if (state == "tampered")
        written[1000] = written[1000] == 'x' ? 'y' : 'x';
    file.write(written);
}

void TestDornUpdateWindow::check_data()
{
    QTest::addColumn<bool>("manual");
    // Status 0 sets no fault. An empty count or importance leaves the server's own answer in
    // place, while "(empty)" makes the server send an empty count. In rows that show no window the
    // remaining columns are fillers, because check() returns before it reads them.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("importance");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("importanceText");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<bool>("alert");

    const QString found = "Find new version,update or not?";
    const QString latest = "The current version you are using is the latest one.";
    QTest::newRow("automatic, new")
        << false << 0 << "" << "" << "1.0.0" << "" << "none" << true << 0 << found
        << "Version: 1.1.0" << "Importance:Medium" << true << true << 300 << false;
    QTest::newRow("manual, new, importance 1")
        << true << 0 << "" << "1" << "1.0.0" << "" << "none" << true << 0 << found
        << "Version: 1.1.0" << "Importance:High" << true << true << 300 << false;
    QTest::newRow("importance 3")
        << true << 0 << "" << "3" << "1.0.0" << "" << "none" << true << 0 << found
        << "Version: 1.1.0" << "Importance:Low" << true << true << 300 << false;
    // Importance 1 reads High and 3 reads Low. The server's usual 2 and an unknown value such as 9
    // both read Medium.
    QTest::newRow("importance 9")
        << true << 0 << "" << "9" << "1.0.0" << "" << "none" << true << 0 << found
        << "Version: 1.1.0" << "Importance:Medium" << true << true << 300 << false;
    QTest::newRow("manual, unreachable")
        << true << 500 << "" << "" << "1.0.0" << "" << "none" << false << 0 << ""
        << "" << "" << false << false << 0 << true;
    // The same failure as in the row above, but the check was not asked for by the user, so no
    // message appears.
    QTest::newRow("automatic, unreachable")
        << false << 500 << "" << "" << "1.0.0" << "" << "none" << false << 0 << ""
        << "" << "" << false << false << 0 << false;
    // An empty count ends even a manual check without window or message. This differs from "0" and
    // "abc", which both lead to the text about the latest version.
    QTest::newRow("empty count") << true << 0 << "(empty)" << "" << "1.0.0" << "" << "none"
                                 << false << 0 << "" << "" << "" << false << false << 0 << false;
    QTest::newRow("manual, latest")
        << true << 0 << "0" << "" << "1.0.0" << "" << "none" << true << 0 << latest
        << "Version: 1.0.0" << "" << false << false << 160 << false;
    QTest::newRow("manual, abc") << true << 0 << "abc" << "" << "1.0.0" << "" << "none" << true
                                 << 0 << latest << "Version: 1.0.0" << "" << false << false
                                 << 160 << false;
    QTest::newRow("automatic, latest")
        << false << 0 << "0" << "" << "1.0.0" << "" << "none" << false << 0 << "" << "" << ""
        << false << false << 0 << false;
    // Page 3 offers the package already on disk and needs a file that matches its record. The next
    // two rows fall back to page 0, the normal offer.
    QTest::newRow("downloaded, valid")
        << true << 0 << "" << "" << "1.0.0" << "1.1.0" << "valid" << true << 3 << found
        << "Version: 1.1.0" << "Importance:Medium" << true << true << 300 << false;
    QTest::newRow("downloaded, tampered")
        << true << 0 << "" << "" << "1.0.0" << "1.1.0" << "tampered" << true << 0 << found
        << "Version: 1.1.0" << "Importance:Medium" << true << true << 300 << false;
    QTest::newRow("downloaded, file missing")
        << true << 0 << "" << "" << "1.0.0" << "1.1.0" << "missing" << true << 0 << found
        << "Version: 1.1.0" << "Importance:Medium" << true << true << 300 << false;
    // Versions compare part by part as numbers: 10 is greater than 9, so 1.10 is newer than 1.9,
    // although it sorts before it as text. The stored package is offered even while the label says
    // that the version in use is the latest.
    QTest::newRow("latest, 1.10 stored over 1.9")
        << true << 0 << "" << "" << "1.9" << "1.10" << "valid" << true << 3 << latest
        << "Version: 1.9" << "" << false << false << 160 << false;
    // The file is intact, but 1.8 is older than the 1.9 in use, so it is not offered.
    QTest::newRow("latest, older stored")
        << true << 0 << "0" << "" << "1.9" << "1.8" << "valid" << true << 0 << latest
        << "Version: 1.9" << "" << false << false << 160 << false;
}

void TestDornUpdateWindow::check()
{
    QFETCH(bool, manual);
    QFETCH(int, status);
    QFETCH(QString, count);
    QFETCH(QString, importance);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    QFETCH(QString, file);
    storePackage(stored, file);
    if (status)
        m_server.setStatusFault(VeUpdateServer::Service, status);
    if (count == "(empty)")
        m_server.setAnswerMember("count", "");
    else if (!count.isEmpty())
        m_server.setAnswerMember("count", count);
    if (!importance.isEmpty())
        m_server.setAnswerMember("importance", importance);
    // Repeats the Init() of init() with the row's own version as the current one.
    m_window->Init("velmora-for-mac", current, "Velmora", m_server.serviceUrl());

    m_window->checkUpate(manual);
    // Only a manual check has the dialog and the timer. An automatic one has sent its request by
    // the time checkUpate() returns.
    if (manual) {
        QVERIFY(m_window->checkDialog() && m_window->checkDialog()->isVisible());
        QVERIFY(m_window->checkTimer()->isActive());
        // What the three-second timer does.
        QVERIFY(QMetaObject::invokeMethod(m_window, "checkUpate222"));
        QVERIFY(!m_window->checkDialog()->isVisible());
    }
    // Exactly one request in each row, also after status 500: a failed check is not repeated.
    QCOMPARE(m_server.requests(VeUpdateServer::Service).size(), 1);

    QFETCH(bool, shown);
    QFETCH(bool, alert);
    QCOMPARE(m_window->widgetFrame()->isVisible(), shown);
    const QList<UxMessageBox *> boxes = visibleBoxes();
    QCOMPARE(boxes.size(), alert ? 1 : 0);
    if (alert) {
        QStringList texts;
        for (QLabel *label : boxes.first()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains("Failed to connect Network, please check your device and Network "
                                "connection."),
                 qPrintable(texts.join('|')));
    }
    if (!shown)
        return;
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, importanceText);
    QFETCH(bool, update);
    QFETCH(bool, web);
    QFETCH(int, minHeight);
    const Ui_dornUpdateWindowClass &ui = m_window->ui;
    QCOMPARE(ui.verticalStackedWidget->currentIndex(), page);
    QCOMPARE(ui.label_name->text(), name);
    QCOMPARE(ui.label_version->text(), version);
    // A hidden label counts as empty text, which is what the rows about the latest version expect.
    // isHidden() looks at the widget's own state and does not depend on whether a parent is on
    // show.
    QCOMPARE(!ui.label_importance->isHidden() ? ui.label_importance->text() : QString(),
             importanceText);
    QCOMPARE(!ui.pushButton_update->isHidden(), update);
    QCOMPARE(ui.pushButton_update->isEnabled(), true);
    QCOMPARE(!ui.frame_Web->isHidden(), web);
    QCOMPARE(m_window->widgetFrame()->minimumSize(), QSize(410, minHeight));
    QCOMPARE(m_window->widgetFrame()->windowTitle(), QString("Velmora Update Wizard"));
    // The text names the stored version, not the one the server offers: 1.10 in the row that has
    // 1.9 in use.
    if (page == 3) {
        QVERIFY(ui.textBrowser_2->toPlainText().startsWith(
            "The latest update is already downloaded on your computer: Update Package: " + stored +
            ", Importance: Medium."));
        QCOMPARE(m_window->localPath(), Ve::appDataPath() + "/Velmora-1.1.0.pkg");
    }
    if (update)
        QCOMPARE(ui.pushButton_cancel->text(), QString("Remind Me Later"));
    else
        QCOMPARE(ui.pushButton_cancel->text(), QString("Close"));
}

void TestDornUpdateWindow::closedDialogSendsNothing()
{
    m_window->checkUpate(true);
    // A QPointer turns null if the dialog is deleted, so the first check cannot follow a stale
    // pointer.
    QPointer<dorncheckupdate> dialog = m_window->checkDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->objectName(), QString("uxf_checkupdate_dlg"));
    QCOMPARE(dialog->ui.label->text(), QString("Check for Updates..."));
    QVERIFY(!dialog->ui.progressBar->isVisibleTo(dialog));
    QVERIFY(!dialog->ui.pushButton_close->isVisibleTo(dialog));
    dialog->close();
    // The wait below is much shorter than the three-second timer, so the stopped timer is what
    // rules out a late request. The wait only gives queued events a chance to run.
    QVERIFY(!m_window->checkTimer()->isActive());
    QTest::qWait(100);
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!m_window->widgetFrame()->isVisible());
}

void TestDornUpdateWindow::checkWhileShownOnlyActivates()
{
    m_window->checkUpate(true);
    dorncheckupdate *dialog = m_window->checkDialog();
    // A second manual check during the waiting time keeps the same dialog.
    m_window->checkUpate(true);
    QCOMPARE(m_window->checkDialog(), dialog);
    QVERIFY(QMetaObject::invokeMethod(m_window, "checkUpate222"));
    QVERIFY(m_window->widgetFrame()->isVisible());
    // Drops the request of the first check, so the list shows only what the two calls on the
    // visible window send. Neither may send anything or start the timer again.
    m_server.clearRequests();
    m_window->checkUpate(true);
    m_window->checkUpate(false);
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!m_window->checkTimer()->isActive());
}

void TestDornUpdateWindow::updateNowStartsTheUpdater_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("button");
    // The plain "update" program is used when no file with the longer name exists. The second row
    // also comes from the other button, the one that downloads a stored package again.
    QTest::newRow("update now, plain updater") << false << "pushButton_update";
    QTest::newRow("re-download, named updater") << true << "pushButton_7";
}

void TestDornUpdateWindow::updateNowStartsTheUpdater()
{
    QFETCH(bool, named);
    QFETCH(QString, button);
    // Removes a leftover of an aborted run, which would make the plain row pick the named updater.
    const QString namedPath = m_pref->appDir() + "/velmora_mac Update";
    QFile::remove(namedPath);
    // An empty file is enough, since nothing is really started and only the presence of the name
    // decides.
    if (named)
        QVERIFY(QFile(namedPath).open(QIODevice::WriteOnly));
    storePackage("1.1.0", "valid");
    m_window->checkUpate(false);
    QVERIFY(m_window->widgetFrame()->isVisible());
    // Without this check peerFreed would prove nothing, because a peer that never existed is null
    // as well.
    QVERIFY(g_onlyLocalPeer);
    s_starts = 0;
    m_window->findChild<QPushButton *>(button)->click();
    QCOMPARE(s_starts, 1);
    QCOMPARE(s_started.program, named ? namedPath : m_pref->appDir() + "/update");
    // The updater gets its values by position, so order and number of the arguments matter as much
    // as their content.
    QCOMPARE(s_started.arguments,
             (QStringList{"", "", m_pref->serviceProductKey(), m_pref->appVersion(), m_pref->appName(),
                          m_server.serviceUrl(), ""}));
    QCOMPARE(s_started.folder, QDir::currentPath());
    QVERIFY(s_started.peerFreed);
    // The click also forgets the stored package, so a later check does not offer it again.
    QVERIFY(m_pref->value("update_version").toString().isEmpty());
    QVERIFY(m_pref->value("update_localpath").toString().isEmpty());
    QVERIFY(!m_window->widgetFrame()->isVisible());
    QFile::remove(namedPath);
}

void TestDornUpdateWindow::installVerifiesAgain()
{
    storePackage("1.1.0", "valid");
    m_window->checkUpate(false);
    QCOMPARE(m_window->ui.verticalStackedWidget->currentIndex(), 3);
    // Changed after the check: not handed over.
    QFile file(m_window->localPath());
    // One more byte changes both size and hash. The file is closed before the click so that the
    // byte is on disk when the package is verified again.
    QVERIFY(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    m_window->ui.pushButton_6->click();
    QVERIFY(m_links.urls.isEmpty());
    // The refused package leads back to page 0, the normal offer, and nothing is opened.
    QCOMPARE(m_window->ui.verticalStackedWidget->currentIndex(), 0);

    // A check on a window that is on show only activates it, so the second half starts with a new
    // one. storePackage() then truncates and rewrites the file, which removes the extra byte.
    delete m_window;
    m_window = new dornUpdateWindow(nullptr, Qt::Window);
    m_window->Init("velmora-for-mac", "1.0.0", "Velmora", m_server.serviceUrl());
    storePackage("1.1.0", "valid");
    m_window->checkUpate(false);
    m_window->ui.pushButton_6->click();
    QCOMPARE(m_links.urls, QList<QUrl>{QUrl::fromLocalFile(m_window->localPath())});
    QVERIFY(!m_window->widgetFrame()->isVisible());
}

void TestDornUpdateWindow::links_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    // Only http and https may leave the window. The other schemes are dropped without being
    // opened.
    QTest::newRow("http") << "http://velmora.example/notes" << true;
    QTest::newRow("https") << "https://velmora.example/notes" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,hi" << false;
    QTest::newRow("custom") << "velmora-run:install" << false;
}

void TestDornUpdateWindow::links()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    // Each address goes through both handlers, so an accepted one is recorded twice and a refused
    // one not at all.
    m_window->on_linkClicked(QUrl(url));
    m_window->on_ADLinkClicked(QUrl(url));
    QCOMPARE(m_links.urls.size(), opened ? 2 : 0);
    // Both views must keep scripts, plugins and access to local files switched off, whichever link
    // was clicked.
    for (QWebView *view : {m_window->ui.widget_web, m_window->ui.widget_ad}) {
        QVERIFY(!view->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        QVERIFY(!view->settings()->testAttribute(QWebSettings::PluginsEnabled));
        QVERIFY(!view->settings()->testAttribute(QWebSettings::LocalContentCanAccessFileUrls));
    }
}

// installPref() and removePref() go through VeApplication::veInstance(), so this program needs
// that application class.
VE_TEST_MAIN_APP(TestDornUpdateWindow, VeApplication)
#include "tst_dornupdatewindow.moc"
