// The main window's evaluation road over the fixture database: the tool bar's
// "evaluate" entry opens the option sheet with the statistics panel's kbase,
// and "Start evaluate" shows the evaluation sheet with the evaluation set up.

#include "../view/evaluatefixture.h"
#include "vetestmain.h"

#include "evaluateoptionsheet.h"
#include "evaluatesheet.h"
#include "mainsheet.h"
#include "mainwindow.h"
#include "vecombobox.h"
#include "veevaluatecontroller.h"
#include "verandom.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

using namespace EvaluateFixture;

class TestMainWindowEvaluate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        AppPref::instance()->setAppKey(QStringLiteral("velmora"));
        // The estimate books of the sample edition.
        setEvalBooks({23, 29, 30, 29});
        addBook(70, kOtherKbase, 40);
        for (int i = 0; i < 40; ++i)
            addKrecord({70000 + i, 70, kOtherKbase, i + 1, QStringLiteral("w%1").arg(i),
                        QStringLiteral("m%1").arg(i)});
        exec("INSERT INTO estvocabbooks (id, kbid, book1_id, book2_id, book3_id, book4_id) "
             "VALUES (2, ?, ?, ?, ?, ?)",
             {kbase(kOtherKbase), book(70), book(70), book(70), book(70)});
    }

    void evaluationRoad();
};

void TestMainWindowEvaluate::evaluationRoad()
{
    // The statistics panel shows the current book's kbase.
    AppPref::instance()->setCurrentBookId(book(70));
    MainWindow window;
    window.show(true);
    auto *entry = window.homeSheet()->bottomBar()->findChild<QToolButton *>("evaluate");
    QVERIFY(entry && entry->isEnabled());
    entry->click();
    EvaluateOptionSheet *options = window.evaluateOptionSheet();
    EvaluateSheet *sheet = window.evaluateSheet();
    QVERIFY(options && sheet);
    QVERIFY(options->isVisible());
    QVERIFY(!sheet->isVisible());
    QCOMPARE(options->currentKbaseId(), kbase(kOtherKbase));

    auto *combo = options->findChild<VeComboBox *>(QStringLiteral("knowledgeComboBox"));
    combo->setCurrentIndex(0);
    for (QRadioButton *b : options->findChildren<QRadioButton *>())
        if (b->text() == QLatin1String("300"))
            b->click();

    // The evaluation is set up when its sheet is shown.
    int questionsWhenShown = -1;
    connect(sheet, &VeSheet::signalShowEvent, this,
            [&] { questionsWhenShown = VeEvaluateController::instance()->getTotalCount(); });
    VeRandom::seed(2);
    options->startAction()->trigger();
    QVERIFY(!options->isVisible());
    QVERIFY(sheet->isVisible());
    QCOMPARE(questionsWhenShown, 23 + 29 + 30 + 29);
    QCOMPARE(VeEvaluateController::instance()->getTotalOrg(), 300);
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("evaluateTitleLabel"))->text(),
             QStringLiteral("Kbase 1"));
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("evaluateTotalCount"))->text(),
             QStringLiteral("/111"));
    QCOMPARE(sheet->geometry(), QRect(QPoint(0, 0), window.homeSheet()->size()));
    sheet->onOK();
    QVERIFY(!sheet->isVisible());
}

VE_TEST_MAIN(TestMainWindowEvaluate)
#include "tst_mainwindowevaluate.moc"
