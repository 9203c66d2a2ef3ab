// The main window's study road over the fixture database: the home page's
// Learn button to the options sheet, or first to the book list without a
// current book, Start Learn to a started run on
// the study sheet, and the memory and user-extension syncs queued when a run
// that changed something ends.

#include "learnfixture.h"
#include "vetestmain.h"

#include "currentbookwidget.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "learnsheet.h"
#include "mainwindow.h"
#include "studyoptionsheet.h"
#include "vebooklistsheet.h"
#include "vebooks.h"
#include "vecombobox.h"
#include "vedatasyncbase.h"
#include "vedatasynccontroller.h"
#include "velearncontroller.h"
#include "vememsave.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

using namespace LearnFixture;

namespace {

// A job that ends at once: the test reads the queue, not the exchange.
class QuietJob : public VeDataSyncBase
{
public:
    explicit QuietJob(int type) : VeDataSyncBase(SYNC_TYPE(type)) {}
    void doSync() override { emit syncFinished(type()); }
};

} // namespace

class TestMainWindowStudy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        addBook(1, 1, 3);
        addBook(2, 1, 2);
        for (int i = 0; i < 3; ++i)
            addKrecord({100 + i, 1, 1, i + 1, QStringLiteral("q%1").arg(i)});
        VeDataSyncController::instance()->setJobFactory(
            [](int type) -> VeDataSyncBase * { return new QuietJob(type); });
    }
    void cleanupTestCase() { VeDataSyncController::instance()->stopSync(); }

    void learnWithoutBookPicksOne();
    void studyRoad();
};

void TestMainWindowStudy::learnWithoutBookPicksOne()
{
    AppPref::instance()->setCurrentBookId(QString());
    MainWindow window;
    window.show(true);
    emit window.homeSheet()->learnClicked();
    // The book list opens to pick the book first.
    VeBookListSheet *list = window.bookListSheet();
    QVERIFY(list && list->isVisible());
    QVERIFY(!list->forStudy());
    QCOMPARE(window.property("select_book_for_learn").toBool(), true);
    QVERIFY(!window.studyOptionSheet());
    // Closed without a book: back home, nothing awaited.
    list->onOK();
    QCOMPARE(window.property("select_book_for_learn").toBool(), false);
    QVERIFY(!window.studyOptionSheet());
    // Closed after picking one: the options sheet follows.
    emit window.homeSheet()->learnClicked();
    AppPref::instance()->setCurrentBookId(book(1));
    list->onOK();
    QTRY_VERIFY(window.studyOptionSheet() && window.studyOptionSheet()->isVisible());
    QCOMPARE(window.property("select_book_for_learn").toBool(), false);
}

void TestMainWindowStudy::studyRoad()
{
    AppPref::instance()->setCurrentBookId(book(1));
    MainWindow window;
    window.show(true);
    auto *learn = window.homeSheet()->getMainView()->currentBookWidget()->findChild<QPushButton *>(
        QStringLiteral("learnButton"));
    QVERIFY(learn);
    learn->click();
    StudyOptionSheet *options = window.studyOptionSheet();
    LearnSheet *sheet = window.learnSheet();
    QVERIFY(options && sheet);
    QVERIFY(options->isVisible());
    QVERIFY(!sheet->isVisible());

    // The run has started when the study sheet is shown.
    bool startedBeforeShown = false;
    connect(sheet, &VeSheet::signalShowEvent, this,
            [&] { startedBeforeShown = VeLearnController::instance()->pageItemCount() == 3; });
    options->startButton()->trigger();
    QVERIFY(!options->isVisible());
    QVERIFY(sheet->isVisible());
    QVERIFY(startedBeforeShown);

    sheet->buttons()->button(3)->click();
    sheet->buttons()->button(0)->click();
    sheet->onOK();
    QVERIFY(!sheet->isVisible());
    VeDataSyncController *sync = VeDataSyncController::instance();
    // Logged out, the jobs wait in the queue for the login.
    QCOMPARE(sync->currentType(), int(VeDataSyncBase::SYNC_MEMS));
    QCOMPARE(sync->queuedTypes(),
             QList<int>({VeDataSyncBase::SYNC_MEMS, VeDataSyncBase::SYNC_USER_EXTEND_INFO}));
    QCOMPARE(scalar("SELECT count(*) FROM mems").toInt(), 1);
}

VE_TEST_MAIN(TestMainWindowStudy)
#include "tst_mainwindowstudy.moc"
