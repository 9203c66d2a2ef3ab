/*
 * Drives an update window against local HTTP servers and checks what the user would see and what
 * stays on disk. Before each test function and each data row, init() clears the faults and
 * recorded requests, seeds stale preferences and builds a fresh window; cleanup() deletes it
 * afterwards. A test first sets a fault on m_server, then starts the download through
 * checkUpate(), and finally compares message boxes, preferences, files and the requests the
 * servers saw. Message boxes block in their own event loop, so a BoxAnswerer must exist before the
 * step that may open one.
 */
#include "../onlineupdate/olsfixture.h"
#include "cmd5.h"
#include "shared/veupdatepackage.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"
#include "veurlrecorder.h"
#include "veupdatewindow.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QtTest>

namespace {

// Replaces the two window actions a test cannot let happen: quitting is only counted, and the save
// dialog becomes a preset path.
class TestWindow : public VeUpdateWindow
{
public:
    using VeUpdateWindow::VeUpdateWindow;
    int quits = 0;
    // Must be set before the save button is clicked, as chooseSaveFileName() returns it without
    // asking anyone.
    QString saveTarget;

protected:
    void quit() override { ++quits; }
    QString chooseSaveFileName(const QString &) override { return saveTarget; }
};

// Answers every modal message box with `button` and records what it said.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok) : m_button(button)
    {
        // A modal box runs a nested event loop that still delivers timer events, so this timer can
        // find and answer a box while the code that opened it is blocked.
        startTimer(5);
    }
    QStringList titles;
    QStringList texts;
    // If a box lacks this button, its first button is clicked instead, so that an unexpected box
    // is recorded and cannot hang the test.
    QMessageBox::StandardButton m_button;

protected:
    void timerEvent(QTimerEvent *) override
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The title and text are read before the click, because the click closes the box.
        titles << box->windowTitle();
        texts << box->text();
        QAbstractButton *b = box->button(m_button);
        (b ? b : box->buttons().first())->click();
    }
};

} // namespace

class TestVeUpdateWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void outcome_data();
    void outcome();
    void unsafeNames_data();
    void unsafeNames();
    void progress_data();
    void progress();
    void formattime_data();
    void formattime();
    void quitAnsweredNoKeepsDownloading();
    void saveAs();
    void installVerifiesAgain();
    void md5Digest();
    void fixedSize();

private:
    // Kept out of the slots section, since Qt Test would run a private slot as a test of its own.
    void startAndWait();

    VeUpdateServer m_server;
    // A second server on its own port, used when the package comes from somewhere other than the
    // server that gave the update answer.
    VeUpdateServer m_other;
    VePref *m_pref = nullptr;
    TestWindow *m_window = nullptr;
    VeUrlRecorder m_handOffs;
};

void TestVeUpdateWindow::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_other.start());
    OlsFixture::useBuiltLibrary();
    m_pref = OlsFixture::installPref();
    // From here on, file URLs handed to the desktop are collected in m_handOffs.urls, where
    // installVerifiesAgain() and outcome() look for them.
    m_handOffs.handle({"file"});
}

void TestVeUpdateWindow::cleanupTestCase()
{
    m_handOffs.release();
    OlsFixture::removePref(m_pref);
}

void TestVeUpdateWindow::init()
{
    m_server.clearFaults();
    m_server.clearRequests();
    m_other.clearRequests();
    m_handOffs.urls.clear();
    // The value "old" makes the later checks meaningful: an empty or new value proves that the
    // window itself wrote the preference, not that it was never set.
    m_pref->setValue("update_version", "old");
    m_pref->setValue("update_localpath", "old");
    QDir(Ve::appDataPath()).removeRecursively();
    m_window = new TestWindow(nullptr, Qt::Window);
    m_window->Init("velmora-for-mac", "1.0.0", "Velmora", "", m_server.serviceUrl());
}

void TestVeUpdateWindow::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestVeUpdateWindow::startAndWait()
{
    QCOMPARE(m_window->checkUpate(), 1);
    // checkUpate() returns while the download is still in progress, so the event loop has to run
    // until it ends, for at most 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->downloadRunning(), 15000);
}

void TestVeUpdateWindow::outcome_data()
{
    // An empty text column means the update is expected to succeed; any other value is the text of
    // the single message box expected.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString unable =
        "Unable to connect validation server.\nPlease check your network connection.";
    QTest::newRow("good") << "" << "" << "";
    QTest::newRow("wrong digest") << "md5 wrong" << "" << "Download error!";
    QTest::newRow("33-byte md5") << "md5 newline" << "" << "Download error!";
    QTest::newRow("upper-case md5") << "md5 upper" << "" << "Download error!";
    // This row and the next pin a boundary: a package of 102400 bytes gives the connection message
    // with a title, while one byte less gives the untitled download error.
    QTest::newRow("exactly 102400 bytes") << "size 102400" << "Velmora" << unable;
    QTest::newRow("102399 bytes") << "size 102399" << "" << "Download error!";
    QTest::newRow("404 for the package") << "package 404" << "" << "Download error!";
    QTest::newRow("404 for the md5") << "md5 404" << "" << "Download error!";
    QTest::newRow("dropped mid-package") << "drop" << "Velmora" << "Update failed.";
    QTest::newRow("md5 ends after the package") << "md5 slow" << "" << "";
    QTest::newRow("hash mismatch") << "sha256 " + QString(64, '0') << "" << "Download error!";
    // One byte more than the 150 KiB package (153600 bytes), so the announced size is wrong while
    // the package itself is intact.
    QTest::newRow("size mismatch") << "answer size 153601" << "" << "Download error!";
    QTest::newRow("no hash") << "no hash" << "" << "Download error!";
    QTest::newRow("package on its own port") << "other port" << "" << "";
    QTest::newRow("package redirected") << "redirect http" << "" << "";
    QTest::newRow("package redirected to ftp") << "redirect ftp" << "" << "Download error!";
}

void TestVeUpdateWindow::outcome()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Turns the row's fault into a server setting. Values follow a prefix: "size 102399" loses its
    // first 5 characters and becomes 102399 bytes. "answer size 153601" does not start with "size
    // ", so it reaches its own branch, which changes the announced size and not the package. The
    // "good" row matches no branch and leaves the server as init() set it.
    if (fault == "md5 wrong")
        m_server.setMd5Form(VeUpdateServer::Md5Wrong);
    else if (fault == "md5 newline")
        m_server.setMd5Form(VeUpdateServer::Md5TrailingNewline);
    else if (fault == "md5 upper")
        m_server.setMd5Form(VeUpdateServer::Md5UpperCase);
    else if (fault.startsWith("size "))
        m_server.setPackageSize(fault.mid(5).toLongLong());
    else if (fault == "package 404")
        m_server.setStatusFault(VeUpdateServer::Package, 404);
    else if (fault == "md5 404")
        m_server.setStatusFault(VeUpdateServer::Md5, 404);
    else if (fault == "drop")
        m_server.setDropConnection(VeUpdateServer::Package);
    else if (fault == "md5 slow")
        m_server.setMd5Delay(400);
    else if (fault.startsWith("sha256 "))
        m_server.setAnswerMember("sha256", fault.mid(7));
    else if (fault == "answer size 153601")
        m_server.setAnswerMember("size", "153601");
    else if (fault == "no hash")
        m_server.setAnswerMember("sha256", QString());
    else if (fault == "other port")
        m_server.setPackageBase(m_other.baseUrl());
    else if (fault == "redirect http")
        m_server.setRedirect(VeUpdateServer::Package, m_other.baseUrl() + "packages/Velmora-1.1.0.pkg");
    else if (fault == "redirect ftp")
        m_server.setRedirect(VeUpdateServer::Package, "ftp://127.0.0.1/Velmora-1.1.0.pkg");

    BoxAnswerer boxes;
    startAndWait();
    const QString path = m_window->localPath();
    QCOMPARE(path, Ve::appDataPath() + "/Velmora-1.1.0.pkg");
    const bool success = text.isEmpty();
    // A failure must show exactly one box; a second box would make the lists differ.
    QCOMPARE(boxes.texts, success ? QStringList() : QStringList{text});
    if (!success)
        QCOMPARE(boxes.titles, QStringList{title});
    // A failed update quits the window by itself, whereas a successful one stays open on page 2
    // and waits for the user.
    QCOMPARE(m_window->quits, success ? 0 : 1);
    // The package and its .md5 file are kept or removed together, so a failure leaves neither
    // behind.
    QCOMPARE(QFile::exists(path), success);
    QCOMPARE(QFile::exists(path + ".md5"), success);
    QCOMPARE(m_window->ui.verticalStackedWidget->currentIndex(), success ? 2 : 1);
    // On failure both preferences must be empty, not the "old" that init() stored, so no earlier
    // package stays on record.
    QCOMPARE(m_pref->value("update_version").toString(), success ? QString("1.1.0") : QString());
    QCOMPARE(m_pref->value("update_localpath").toString(), success ? path : QString());
    if (success) {
        QCOMPARE(m_window->ui.textBrowser->toPlainText(),
                 QString("Update installation needs to close Velmora. Click \"Cancel\" to "
                         "install next time."));
        // Looks the package up again from the preferences alone, without the window, which shows
        // that the stored values are enough to find and verify it.
        QCOMPARE(VeUpdatePackage::verifiedStoredPackage(m_pref), path);
    }
    // With "other port" the package is requested from m_other alone. With a redirect m_server gets
    // one request, answers with the new address, and m_other gets the second.
    if (fault == "other port" || fault == "redirect http") {
        QCOMPARE(m_other.requests(VeUpdateServer::Package).size(), 1);
        QCOMPARE(m_server.requests(VeUpdateServer::Package).size(), fault == "other port" ? 0 : 1);
    }
    // Finishing a download hands nothing to the desktop; that takes a click on pushButton_4.
    QVERIFY(m_handOffs.urls.isEmpty());
}

void TestVeUpdateWindow::unsafeNames_data()
{
    // PACKAGES marks where the server's address goes, as its port is known only at run time.
    // "PACKAGES..%5Cevil.pkg" becomes the base URL followed by "packages/..%5Cevil.pkg".
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "PACKAGES";
    QTest::newRow("dot dot") << "PACKAGES..";
    QTest::newRow("encoded slash") << "PACKAGES..%2F..%2Fevil.pkg";
    QTest::newRow("encoded backslash") << "PACKAGES..%5Cevil.pkg";
    QTest::newRow("control character") << "PACKAGESa%0Ab.pkg";
    QTest::newRow("not http") << "ftp://127.0.0.1/packages/Velmora-1.1.0.pkg";
}

void TestVeUpdateWindow::unsafeNames()
{
    QFETCH(QString, url);
    // The replacement is case-sensitive, so the ftp row with its lower-case "packages" stays as
    // written.
    url.replace("PACKAGES", m_server.baseUrl() + "packages/");
    m_server.setAnswerMember("url", url);
    BoxAnswerer boxes;
    // The check still returns 1, as an update was found, but the address is refused before
    // anything is requested. The results are therefore there at once, without waiting, and no box
    // appears.
    QCOMPARE(m_window->checkUpate(), 1);
    QCOMPARE(m_window->ui.download_status->text(), QString("Download failed!"));
    QVERIFY(!m_window->downloadRunning());
    QVERIFY(m_server.requests(VeUpdateServer::Package).isEmpty());
    QVERIFY(QDir(Ve::appDataPath()).entryList(QDir::Files).isEmpty());
    QVERIFY(boxes.texts.isEmpty());
}

void TestVeUpdateWindow::progress_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    // The number of timer ticks before the progress report. The expected remaining time scales
    // them by the part still missing: 10 ticks for 25 of 100 leave 75, so 10 * 75 / 25 = 30. With
    // nothing received or no usable total there is no estimate, shown as -1.
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("complete");
    QTest::newRow("total 0") << qint64(0) << qint64(0) << 5 << 0 << -1 << true;
    QTest::newRow("total unknown") << qint64(500) << qint64(-1) << 5 << 0 << -1 << true;
    QTest::newRow("a quarter") << qint64(25) << qint64(100) << 10 << 25 << 30 << false;
    QTest::newRow("half") << qint64(50) << qint64(100) << 10 << 50 << 10 << false;
    QTest::newRow("all") << qint64(100) << qint64(100) << 10 << 100 << 0 << true;
    QTest::newRow("past the total") << qint64(150) << qint64(100) << 10 << 100 << 0 << true;
    QTest::newRow("nothing yet") << qint64(0) << qint64(100) << 3 << 0 << -1 << false;
    // 3 GiB of 6 GiB exceeds a 32-bit int, so the result is right only if the arithmetic is done
    // in 64 bits.
    QTest::newRow("beyond 2 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024
                                  << 10 << 50 << 10 << false;
}

void TestVeUpdateWindow::progress()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, ticks);
    // The slot is called directly in place of a running timer, which makes the elapsed time exact.
    for (int i = 0; i < ticks; ++i)
        m_window->on_timer_update_time();
    m_window->on_download_updateDataReadProgress(done, total);
    QFETCH(int, percent);
    QFETCH(int, remaining);
    QFETCH(bool, complete);
    QCOMPARE(m_window->ui.progressBar->value(), percent);
    QCOMPARE(m_window->ui.label_6->text(), QString::number(percent) + "%");
    QCOMPARE(m_window->remaining(), remaining);
    QCOMPARE(m_window->complete(), complete);
    // The label is refreshed by the tick and not by the progress report. For -1 and 0 formattime()
    // returns an empty string, leaving just the prefix.
    m_window->on_timer_update_time();
    QCOMPARE(m_window->ui.label_3->text(),
             "Remaining Time: " + VeUpdateWindow::formattime(remaining));
}

void TestVeUpdateWindow::formattime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("7") << 7 << "00:00:07";
    QTest::newRow("65") << 65 << "00:01:05";
    QTest::newRow("3600") << 3600 << "01:00:00";
    // Hours are not wrapped into days: 360000 / 3600 = 100, so the hour field grows to three
    // digits.
    QTest::newRow("100 hours") << 360000 << "100:00:00";
}

void TestVeUpdateWindow::formattime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(VeUpdateWindow::formattime(seconds), text);
}

void TestVeUpdateWindow::quitAnsweredNoKeepsDownloading()
{
    // Holding the package back after 65536 bytes keeps the download running for as long as the
    // questions take. The label then shows 65536 * 100 / 153600 = 42.67, cut to 42%.
    m_server.setStall(VeUpdateServer::Package, 64 * 1024);
    {
        // The inner scope ends this answerer before the one answering Yes is created; otherwise
        // both timers would compete for the next box.
        BoxAnswerer no(QMessageBox::No);
        QCOMPARE(m_window->checkUpate(), 1);
        // The first 64 KiB of 150 KiB arrived.
        QTRY_COMPARE(m_window->ui.label_6->text(), QString("42%"));
        m_window->ui.pushButton->click();
        QCOMPARE(no.texts, QStringList{"Are you sure to quit update wizard?"});
        QCOMPARE(no.titles, QStringList{"Velmora"});
        // A new close event starts out accepted, so finding it not accepted proves that the window
        // refused to close.
        QCloseEvent close;
        QApplication::sendEvent(m_window, &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(m_window->downloadRunning());
        QCOMPARE(m_window->quits, 0);
    }
    BoxAnswerer yes(QMessageBox::Yes);
    m_window->ui.pushButton->click();
    QCOMPARE(m_window->quits, 1);
    // Lets the held download come to its end after the user has quit: it must not quit a second
    // time or record a package.
    m_server.releaseStalls();
    QTRY_VERIFY(!m_window->downloadRunning());
    QCOMPARE(m_window->quits, 1);
    QVERIFY(m_pref->value("update_localpath").toString().isEmpty());
}

void TestVeUpdateWindow::saveAs()
{
    BoxAnswerer boxes;
    startAndWait();
    const QString target = VeTestWorld::instance()->newFolder("saved") + "/copy.pkg";
    m_window->saveTarget = target;
    m_window->ui.pushButton_2->click();
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy must equal the served package byte for byte, and the chosen path is remembered in
    // update_lastvalue.
    QCOMPARE(copy.readAll(), m_server.package("velmora-for-mac"));
    QCOMPARE(m_pref->value("update_lastvalue").toString(), target);
    QVERIFY(boxes.texts.isEmpty());

    // The package is gone: the target keeps what it had.
    QFile::remove(m_window->localPath());
    // The target already has content, so a save that emptied it before noticing the missing
    // package would be caught.
    const QString kept = VeTestWorld::instance()->writeFile("saved/old.pkg", "old");
    m_window->saveTarget = kept;
    m_window->ui.pushButton_2->click();
    QCOMPARE(boxes.texts, QStringList{"Failed to save the installation files."});
    QFile old(kept);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TestVeUpdateWindow::installVerifiesAgain()
{
    // In a URL, # starts a fragment, ? a query and % an escape, so this name survives the
    // hand-over only if the path is turned into a URL with fromLocalFile().
    const QString name = "Velmora #1?a%b c.pkg";
    m_server.setPackageName(name);
    BoxAnswerer boxes;
    startAndWait();
    QCOMPARE(m_window->localPath(), Ve::appDataPath() + "/" + name);
    QCOMPARE(boxes.texts.join("|"), QString());
    QCOMPARE(m_window->ui.download_status->text(), QString("Update Finished"));
    QCOMPARE(m_window->ui.verticalStackedWidget->currentIndex(), 2);
    m_window->ui.pushButton_4->click();
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(m_handOffs.urls, QList<QUrl>{QUrl::fromLocalFile(Ve::appDataPath() + "/" + name)});
    QCOMPARE(m_handOffs.urls.first().toLocalFile(), Ve::appDataPath() + "/" + name);
    QCOMPARE(m_window->quits, 1);

    // Changed on disk after the download: never handed over.
    m_handOffs.urls.clear();
    QFile file(m_window->localPath());
    // ReadWrite does not truncate, so writing one byte at offset 500 leaves the size as it was and
    // only a check of the content can notice the change.
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(500);
    file.write("X");
    file.close();
    m_window->ui.pushButton_4->click();
    QVERIFY(m_handOffs.urls.isEmpty());
    QCOMPARE(boxes.texts, QStringList{"Download error!"});
    // A package that fails the second check is deleted, not just withheld.
    QVERIFY(!QFile::exists(m_window->localPath()));
}

void TestVeUpdateWindow::md5Digest()
{
    // The digest is copied into a QByteArray while the temporary CMD5 still exists. Empty input
    // has a regular digest, but a null pointer with a non-zero length gives null.
    QCOMPARE(QByteArray(CMD5("", 0).getMD5Digest()),
             QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(QByteArray(CMD5("abc", 3).getMD5Digest()),
             QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    QVERIFY(!CMD5(nullptr, 5).getMD5Digest());
}

void TestVeUpdateWindow::fixedSize()
{
    QCOMPARE(m_window->myFixedSize(), QSize(600, 400));
    QCOMPARE(m_window->widgetFrame()->minimumSize(), m_window->widgetFrame()->maximumSize());
    QCOMPARE(m_window->objectName(), QString("uxfc_updatewindow"));
    QCOMPARE(m_window->widgetFrame()->objectName(), QString("uxfc_updatewindow_frame"));
    // A new window starts on page 1, the page a failed update also ends on.
    QCOMPARE(m_window->ui.verticalStackedWidget->currentIndex(), 1);
    // Style sheets size the window through "UpDateWindowSize".
    QCOMPARE(m_window->property("UpDateWindowSize").toString(), QString("-1,-1"));
    // Until a size is set, the property reads "-1,-1" and the window uses 600 x 400. A pair of
    // numbers replaces that, and malformed values, such as three numbers or one, leave the last
    // good pair in force.
    m_window->setProperty("UpDateWindowSize", "640,420");
    QCOMPARE(m_window->myFixedSize(), QSize(640, 420));
    for (const char *ignored : {"", "1,2,3", "700"}) {
        m_window->setProperty("UpDateWindowSize", ignored);
        QCOMPARE(m_window->property("UpDateWindowSize").toString(), QString("640,420"));
    }
}

VE_TEST_MAIN_APP(TestVeUpdateWindow, VeApplication)
#include "tst_veupdatewindow.moc"
