// The main window's part in the book-app catalogue: the home page's grid, the
// catalogue sheet it opens on a folder, and the notices of the requests that
// cannot start study.

#include "../view/catalogfixture.h"
#include "bookappmodel.h"
#include "bookappsheet.h"
#include "bookappview.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "uxmessagebox.h"
#include "vetestmain.h"
#include "whenshown.h"

#include <QApplication>
#include <QLabel>

using namespace CatalogFixture;

// Drives a real main window by emitting its home page's and sheet's signals, then reads back what
// the window shows. The catalogue is built once and shared, while each test and each data row gets
// its own window from init, and cleanup deletes message boxes left open. Row 0 of BookAppModel,
// the folder titled "Folder A", is the way into the catalogue sheet, and the notice test needs
// that sheet open before it can emit from it.
class TestMainWindowCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!build(QStringLiteral("mainwindowcatalog")).isEmpty());
        useProgramSkin();
    }
    void cleanup()
    {
        // Each deletion lets the next call find another box, so the loop ends when none is shown.
        // A box left open could be read by shownNotice in the next row.
        while (UxMessageBox *box = shownMessageBox())
            delete box;
    }
    void init()
    {
        // The new window is constructed before reset deletes the previous test's one.
        m_window.reset(new MainWindow);
        m_window->show(true);
    }

    void homeShowsCatalogue();
    void folderOpensSheetOnce();
    void notices_data();
    void notices();

private:
    static QString shownNotice()
    {
        // With no box up the result is an empty string, so a missing notice fails as a text
        // mismatch rather than through a null pointer.
        UxMessageBox *box = shownMessageBox();
        return box ? box->textLabel()->text() : QString();
    }
    QScopedPointer<MainWindow> m_window;
};

void TestMainWindowCatalog::homeShowsCatalogue()
{
    auto *view = qobject_cast<BookAppView *>(m_window->homeSheet()->getMainView()->navigation());
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(view->rootIndex()), 7);
    QCOMPARE(view->rootIndex(), QModelIndex());
}

void TestMainWindowCatalog::folderOpensSheetOnce()
{
    MainSheet *home = m_window->homeSheet();
    // An invalid index names no folder, so the sheet must not even be created.
    emit home->enterSubApp(QModelIndex());
    QVERIFY(!m_window->bookAppSheet());

    const QModelIndex folder = BookAppModel::instance()->index(0, 0);
    emit home->enterSubApp(folder);
    BookAppSheet *sheet = m_window->bookAppSheet();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->geometry(), QRect(QPoint(0, 0), home->size()));
    QCOMPARE(sheet->title(), QStringLiteral("Folder A"));
    QCOMPARE(sheet->view()->rootIndex(), folder);

    // Back only hides the sheet. Opening the folder again must show the same object, and the child
    // count of 1 rules out a second one behind it.
    sheet->slotBackButtonClicked();
    QVERIFY(!sheet->isVisible());
    emit home->enterSubApp(folder);
    QCOMPARE(m_window->bookAppSheet(), sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(home->findChildren<BookAppSheet *>().size(), 1);
}

void TestMainWindowCatalog::notices_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing to learn") << "learn" << QString() << "No new item need to study";
    // The label's text is compared as it stands, so the expected book name has to go through
    // plainText too.
    QTest::newRow("book to download")
        << "missing" << book(4) << QStringLiteral("The book %1 need download from server")
               .arg(UxMessageBox::plainText(QStringLiteral("book ") + book(4)));
    QTest::newRow("shortcut without books")
        << "missing" << QString() << "The book need download from server";
}

void TestMainWindowCatalog::notices()
{
    QFETCH(QString, request);
    QFETCH(QString, bookId);
    QFETCH(QString, text);
    // The requests reach the window from the catalogue sheet too.
    emit m_window->homeSheet()->enterSubApp(BookAppModel::instance()->index(0, 0));
    BookAppSheet *sheet = m_window->bookAppSheet();
    QVERIFY(sheet);
    if (request == QLatin1String("learn"))
        emit sheet->learnBook(bookId, 0);
    else
        emit sheet->bookNotExist(bookId);
    QCOMPARE(shownNotice(), text);
    QVERIFY(!m_window->learnSheet());
}

VE_TEST_MAIN(TestMainWindowCatalog)
#include "tst_mainwindowcatalog.moc"
