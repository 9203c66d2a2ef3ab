/*
 * Checks the framework's helper functions: address validation, window placement, paths and
 * starting programs, along with the application's choice of translation files. The tests do not
 * depend on one another, and those with many cases take their rows from a matching _data function.
 * Where files are needed, they are written under the VeTestWorld folder, and the results are
 * checked through returned values or files left on disk.
 */
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QWidget>
#include <QtTest>

// The framework's free utilities and the application object.
class TestVe : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix the accepted shape: one at sign, a local part without leading or doubled dots,
    // a domain with at least one dot, and a last label not ending in a hyphen. The whole text must
    // match, so anything trailing makes it invalid.
    void emailAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "anna@example.com" << true;
        QTest::newRow("apostrophe") << "o'neil@example.com" << true;
        QTest::newRow("plus") << "anna+cards@mail.example.org" << true;
        QTest::newRow("dotted local") << "a.b.c@example.com" << true;
        QTest::newRow("hyphen label") << "x@my-host.example" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("double dot") << "a..b@example.com" << false;
        QTest::newRow("leading dot") << ".a@example.com" << false;
        QTest::newRow("no dot after at") << "anna@localhost" << false;
        QTest::newRow("last label hyphen") << "anna@example.co-" << false;
        QTest::newRow("two ats") << "a@b@example.com" << false;
        QTest::newRow("trailing text") << "anna@example.com x" << false;
    }
    void emailAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Ve::isEmailAddress(text), valid);
    }

    // If the window would fit at the given point, it moves there only when forced; unforced, it
    // stays at its start. If it would stick out, it is moved to the nearest place that fits, even
    // when not forced.
    void moveWindowInDesktop_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QPoint>("expected");
        const QRect d = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("inside, not forced")
            << QSize(200, 100) << QPoint(10, 10) << QPoint(50, 60) << false << QPoint(10, 10);
        QTest::newRow("inside, forced")
            << QSize(200, 100) << QPoint(10, 10) << QPoint(50, 60) << true << QPoint(50, 60);
        // A right edge of 999 and a width of 200 give x 999 - 199 = 800, so the window covers
        // columns 800 to 999. The height works the same way with 99.
        QTest::newRow("past right and bottom")
            << QSize(200, 100) << QPoint(0, 0) << QPoint(d.right() - 10, d.bottom() - 10) << false
            << QPoint(d.right() - 199, d.bottom() - 99);
        QTest::newRow("left of desktop")
            << QSize(200, 100) << QPoint(0, 0) << QPoint(d.left() - 50, 30) << false
            << QPoint(d.left(), 30);
        // A window too tall to fit is aligned with the top edge, which keeps its title bar in
        // reach, and x is left as given.
        QTest::newRow("taller than desktop") << QSize(200, d.height() + 50) << QPoint(0, 0)
                                             << QPoint(20, 40) << false << QPoint(20, d.top());
    }
    void moveWindowInDesktop()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, start);
        QFETCH(QPoint, point);
        QFETCH(bool, force);
        QFETCH(QPoint, expected);
        QWidget w;
        // The widget is never shown, so no window decoration shifts the frame position that is
        // compared below.
        w.setGeometry(QRect(start, size));
        Ve::moveWindowInDesktop(&w, point, force);
        QCOMPARE(w.frameGeometry().topLeft(), expected);
    }

    void moveCenterOnParent()
    {
        QWidget parent;
        // The odd width tests the rounding: (801 - 300) / 2 is 250.5 and must come out as 250,
        // while the height gives (600 - 200) / 2 = 200.
        parent.setGeometry(0, 0, 801, 600);
        QWidget child(&parent, Qt::Window);
        child.resize(300, 200);
        child.move(0, 0);
        Ve::moveCenter(&child);
        QCOMPARE(child.frameGeometry().topLeft(), QPoint(250, 200));
        Ve::moveCenter(nullptr); // nothing happens
    }

    void bringWidgetToTopIgnoresChildren()
    {
        QWidget parent;
        QWidget child(&parent);
        // A child without the window flag must not be turned into a window by being raised, and a
        // null pointer is accepted.
        Ve::bringWidgetToTop(&child);
        Ve::bringWidgetToTop(nullptr);
        QVERIFY(!child.isWindow());
    }

    void installTranslators()
    {
        auto *app = VeApplication::veInstance();
        QVERIFY(app);
        VeTestWorld *w = VeTestWorld::instance();
        const QString dir = w->newFolder("lang");
        // The contents are no real catalogues, so the returned list depends on the file names and
        // not on a successful load.
        for (const char *name : {"velmora_zh.qm", "velmora_en.qm", "readme_zh.txt", "plain.qm",
                                 "qt_zh_CN.qm", "Extra_zh.qm"})
            w->writeFile(dir + "/" + name, "not a real catalogue");
        const QStringList installed = app->installTranslators(dir, "zh");
        QStringList names;
        for (const QString &p : installed)
            names << QFileInfo(p).fileName();
        // Only names ending in _zh.qm qualify: qt_zh_CN.qm has a further suffix, readme_zh.txt the
        // wrong extension and plain.qm no language. The result comes in name order.
        QCOMPARE(names, (QStringList{"Extra_zh.qm", "velmora_zh.qm"}));
    }

    void priorPathWithoutEdition()
    {
        const QString dir = QCoreApplication::applicationDirPath();
        // The argument is appended as it is, so the caller supplies the leading slash.
        QCOMPARE(Ve::priorPath("/skin"), dir + "/skin");
    }

    void openNewProcess()
    {
        // An empty name and a program that does not exist are both reported as false.
        QVERIFY(!Ve::openNewProcessWithNoJob(QString(), {}, QDir::currentPath()));
        QVERIFY(!Ve::openNewProcessWithNoJob("/nonexistent/program", {}, QDir::currentPath()));

        // The test hook starts the named loader in place of the program.
        VeTestWorld *w = VeTestWorld::instance();
        const QString out = w->root() + "/loader.out";
        // The script writes its arguments to a file. Since echo joins them with spaces, "b c"
        // cannot be told from two separate arguments in the output.
        const QString loader =
            w->writeFile("loader.sh", QString("#!/bin/sh\necho \"$@\" > %1\n").arg(out).toUtf8());
        // Without the execute permission the script could not be started.
        QFile::setPermissions(loader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString hook =
            w->writeFile("hook/test.ini", QString("[test]\nloader=%1\n").arg(loader).toUtf8());
        qputenv("VELMORA_TEST_HOOK_FILE", QFile::encodeName(hook));
        QVERIFY(Ve::openNewProcessWithNoJob("/nonexistent/update", {"a", "b c"}, w->root()));
        // The new process runs on its own after the call returns, so the test polls until the file
        // has content. A fresh QFileInfo is made each time because one object caches the size.
        QTRY_VERIFY(QFileInfo(out).size() > 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The loader receives the path of the program it replaces as its first argument, followed
        // by the original ones.
        QCOMPARE(f.readAll().trimmed(), QByteArray("/nonexistent/update a b c"));
        // Removed so that later starts in this process do not go through the loader.
        qunsetenv("VELMORA_TEST_HOOK_FILE");
    }

    void docPathMadeOnDemand()
    {
        const QString path = Ve::docPath();
        QCOMPARE(path, QDir::homePath() + "/Documents");
        // The returned path must exist as a directory by the time the call returns, so a caller
        // can write to it straight away.
        QVERIFY(QFileInfo(path).isDir());
    }
};

VE_TEST_MAIN_APP(TestVe, VeApplication)
#include "tst_ve.moc"
