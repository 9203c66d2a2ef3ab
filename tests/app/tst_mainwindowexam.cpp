// The main window's exam road over the fixture database: the tool bar's
// "exam" entry opens the option sheet on the current book, "Start exam"
// shows the exam sheet once questions are drawn, and a book without them
// keeps the option sheet up with its "learn first" box.

#include "../view/examfixture.h"
#include "vetestmain.h"

#include "currentbookwidget.h"
#include "examoptionsheet.h"
#include "examsheet.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "uxmessagebox.h"
#include "veexamcontroller.h"
#include "verandom.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

using namespace ExamFixture;

// Walks the exam path from the tool bar entry through the option sheet to the exam sheet, once per
// data row. Each row picks a question range by the radio button's object name and gives the number
// of questions the controller should then hold. A count above 0 must swap the option sheet for the
// exam sheet; a count of 0 must leave the option sheet up. The fixture data is built anew for each
// row, because the empty case deletes from it.
class TestMainWindowExam : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open());
        build();
    }

    void examRoad_data();
    void examRoad();
};

void TestMainWindowExam::examRoad_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("questions"); // 0: nothing to draw

    // The first and last rows click the same button; only the emptied mems table turns 7 questions
    // into 0.
    QTest::newRow("learned words") << "examLearnedRBtn" << 7;
    QTest::newRow("nothing finished") << "examFinishedRBtn" << 3;
    QTest::newRow("nothing learned") << "examLearnedRBtn" << 0;
}

void TestMainWindowExam::examRoad()
{
    QFETCH(QString, range);
    QFETCH(int, questions);
    build();
    // The deletion comes after build, which would otherwise fill the table again.
    if (questions == 0)
        exec("DELETE FROM mems");
    AppPref::instance()->setCurrentBookId(book(kWordBook));
    MainWindow window;
    window.show(true);
    auto *entry = window.homeSheet()->bottomBar()->findChild<QToolButton *>("exam");
    QVERIFY(entry && entry->isEnabled());
    entry->click();
    ExamOptionSheet *options = window.examOptionSheet();
    ExamSheet *sheet = window.examSheet();
    QVERIFY(options && sheet);
    QVERIFY(options->isVisible());
    QVERIFY(!sheet->isVisible());
    QCOMPARE(options->currentBook()->book()._id, book(kWordBook));

    options->findChild<QRadioButton *>(range)->click();
    // A fixed seed just before the draw makes each run pick the same questions.
    VeRandom::seed(4);
    options->startAction()->trigger();
    QCOMPARE(VeExamController::instance()->getTotalCount(), questions);
    if (questions == 0) {
        QVERIFY(options->isVisible());
        QVERIFY(!sheet->isVisible());
        QVERIFY(options->property("showInfo").toBool());
        // The box is a top-level widget of its own, so it is found by object name and closed here,
        // before the next row starts.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("finishStudy"))
                w->close();
        return;
    }
    QVERIFY(!options->isVisible());
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->geometry(), QRect(QPoint(0, 0), window.homeSheet()->size()));
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("examTitleLabel"))->text(),
             QStringLiteral("Book 1"));
    // The label carries the total after a slash, so 7 questions read "/7".
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("examTotalCount"))->text(),
             QStringLiteral("/%1").arg(questions));
    sheet->onOK();
    QVERIFY(!sheet->isVisible());
}

VE_TEST_MAIN(TestMainWindowExam)
#include "tst_mainwindowexam.moc"
