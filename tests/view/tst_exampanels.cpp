// What the exam and the evaluation share: the options maps with which they ask
// the question factory for panels, and the one delayed move after an answer.

#include "panelfixture.h"
#include "vetestmain.h"

#include "examchoicequestion.h"
#include "exampaneloptions.h"
#include "pendingmove.h"
#include "recitequestion.h"
#include "veclock.h"
#include "velearnitemcontroller.h"
#include "velearntimer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimerEvent>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// A controller over a fixed page of fixture krecords.
class PageController : public VeLearnItemController
{
public:
    // Loads the krecords in the order given and puts curIndex on the first, so the first id is the
    // question under test. The ids must already be stored, because each one is read through
    // loadKrecord.
    explicit PageController(const QVector<int> &ids)
    {
        for (int id : ids)
            page.push_back(loadKrecord(id));
        curIndex = 0;
    }
};

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

} // namespace

// Panels are built and refilled through the QuestionCreator singleton with maps from
// ExamPanelOptions, as the exam does it. The clock stands still at kStart for the whole run, so
// time moves only by VeClock::advance, and an advance made in one test carries over into the next.
class TestExamPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
        // Distractors of the same kbase: the course and dictionary words.
        addKrecord({kCourseWord + 10, kCourseBook, kSpokenKbase, 4, QStringLiteral("grape"),
                    QStringLiteral("n. grape")});
        addKrecord({kCourseWord + 11, kCourseBook, kSpokenKbase, 5, QStringLiteral("melon"),
                    QStringLiteral("n. melon")});
        setSetting("autoread", false);
        VeClock::setFixedTime(kStart);
    }
    void cleanupTestCase() { VeClock::setFixedTime(QDateTime()); }

    void choicePanelTakesStoredPositionsAndTries_data();
    void choicePanelTakesStoredPositionsAndTries();
    void reciteReviewMarksTheState_data();
    void reciteReviewMarksTheState();
    void displayOfPanelTypes();
    void pendingMoveFiresOnlyOnTheArmedQuestion();
    void answerPressesTheStudyClock();
};

void TestExamPanels::choicePanelTakesStoredPositionsAndTries_data()
{
    QTest::addColumn<bool>("review");
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("selections");

    // Both rows click two different options. A running exam reports the first and ignores the
    // second, so one signal; a panel filled for review reports neither.
    QTest::newRow("exam running: one try") << false << 4 << 1;
    QTest::newRow("exam review: none") << true << 4 << 0;
}

void TestExamPanels::choicePanelTakesStoredPositionsAndTries()
{
    QFETCH(bool, review);
    QFETCH(int, display);
    QFETCH(int, selections);

    // The first krecord is the question. Three interferents plus the right option fill the four
    // positions, 0 to 3.
    PageController controller({kCourseWord, kCourseEmpty, kCourseMissing, kCourseWord + 10,
                               kCourseWord + 11});
    // The last two arguments are the stored right position and the stored user answer. They
    // differ, 2 and 1, so a mix-up of the two would show in the checks below.
    const QVariantMap map = ExamPanelOptions::examChoice(&controller, review, 2, 1);
    QCOMPARE(map.value("interferent").value<QVector<VeKrecord>>().size(), 3);

    QWidget host;
    QScopedPointer<QuestionBase> panel(QuestionCreator::instance()->create(
        controller.item(), &host, map, VE_QUESTION_DISPLAY_TYPE(display)));
    auto *choice = qobject_cast<ExamChoiceQuestion *>(panel.data());
    QVERIFY(choice);
    QCOMPARE(choice->rightOptionPosition(), 2);
    QCOMPARE(choice->userAnswer, 1);
    // The right option holds the real question's meanings.
    QVERIFY(choice->textLabel(2)->text().contains(QLatin1String("the fruit")));

    // The slot is called directly, without mouse events, so the count depends on the panel's own
    // limit of tries and not on which rows can be clicked.
    QSignalSpy selected(choice, &QuestionBase::optionItemSelected);
    choice->slotOptionItemSelected(0);
    choice->slotOptionItemSelected(3);
    QCOMPARE(selected.count(), selections);

    // A refill with the same map keeps the stored right position.
    QVERIFY(QuestionCreator::instance()->resetQuestionBaseData(choice, controller.item(), map));
    QCOMPARE(choice->rightOptionPosition(), 2);
}

void TestExamPanels::reciteReviewMarksTheState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QVariant>("mark");

    QTest::newRow("wrong") << 2 << QVariant(false);
    QTest::newRow("right") << 1 << QVariant(true);
    // For an unanswered question an invalid QVariant is expected. QObject::property also returns
    // that for a property that was never set, so this row means that no mark is present, as
    // opposed to a mark of false.
    QTest::newRow("not answered") << 0 << QVariant();
}

void TestExamPanels::reciteReviewMarksTheState()
{
    QFETCH(int, state);
    QFETCH(QVariant, mark);

    const VeKrecord passage = loadKrecord(kRecite);
    QWidget host;
    // The panel is created with the map of a running exam and then refilled with the review map,
    // so the state has to arrive through resetQuestionBaseData and not through creation.
    QScopedPointer<QuestionBase> panel(QuestionCreator::instance()->create(
        passage, &host, ExamPanelOptions::examRecite(false, 0),
        ExamPanelOptions::examDisplay(passage.qtype)));
    QVERIFY(qobject_cast<ReciteQuestion *>(panel.data()));
    QCOMPARE(panel->displayType, int(VE_QUESTION_DISPLAY_EXAM));

    QuestionCreator::instance()->resetQuestionBaseData(panel.data(), passage,
                                                       ExamPanelOptions::examRecite(true, state));
    panel->showAnswer(true, false);
    auto *label = panel->findChild<QLabel *>(QStringLiteral("rightOrwrong"));
    QVERIFY(label);
    QCOMPARE(label->property("cursel_correct"), mark);
}

void TestExamPanels::displayOfPanelTypes()
{
    QCOMPARE(ExamPanelOptions::examDisplay(VE_QUESTION_TYPE_EXAMCHOICE), VE_QUESTION_DISPLAY_EXAM);
    QCOMPARE(ExamPanelOptions::examDisplay(VE_QUESTION_TYPE_RECITE), VE_QUESTION_DISPLAY_EXAM);
    QCOMPARE(ExamPanelOptions::examDisplay(VE_QUESTION_TYPE_PICTURE), VE_QUESTION_DISPLAY_STUDY);
    QCOMPARE(ExamPanelOptions::examDisplay(VE_QUESTION_TYPE_NORMAL), VE_QUESTION_DISPLAY_STUDY);
}

void TestExamPanels::pendingMoveFiresOnlyOnTheArmedQuestion()
{
    QObject screen;
    int current = 0;
    // The lambda holds current by reference, so the index is read when the delay ends. That is how
    // the move can compare the question armed with the one then shown.
    auto *move = new PendingMove(&screen, [&current] { return current; });
    QCOMPARE(screen.findChild<QTimer *>(QStringLiteral("pendingMove")), move);
    QVERIFY(move->isSingleShot());
    QSignalSpy due(move, &PendingMove::moveDue);

    move->armAfterAnswer(0);
    QVERIFY(move->isPending());
    QTRY_COMPARE_WITH_TIMEOUT(due.count(), 1, 3000);
    QVERIFY(!move->isPending());

    // The user moved on before the delay ran out: the stale move is dropped.
    move->armAfterAnswer(0);
    current = 1;
    // Waiting for isPending to turn false proves that the timer ran out. The signal count must
    // still be 1, from the first arming.
    QTRY_VERIFY_WITH_TIMEOUT(!move->isPending(), 3000);
    QCOMPARE(due.count(), 1);

    move->armAfterAnswer(1);
    move->cancel();
    QVERIFY(!move->isPending());
    QCOMPARE(move->armedIndex(), -1);
}

void TestExamPanels::answerPressesTheStudyClock()
{
    VeLearnTimer *timer = VeLearnTimer::instance();
    // The timer is a singleton and the tests above armed moves too. Stopping and resetting it
    // first makes the totals below start from zero.
    timer->stopTimer();
    timer->reset();
    timer->startTimer();
    QObject screen;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the opposite order the parent would delete an object on the stack.
    PendingMove move(&screen, [] { return 0; });
    VeClock::advance(25);
    // Arming books the 25 s since the start into the total. The cancel drops the move but keeps
    // the booked time.
    move.armAfterAnswer(0);
    move.cancel();
    QCOMPARE(timer->totalTime(), 25);
    // The idle stop counts from the answer, not from the start: a tick 50 s
    // after the start leaves the clock running.
    VeClock::advance(25);
    // The tick is sent by hand with the id of the running timer, so the idle check runs at once at
    // the fixed time and no real waiting is needed.
    QTimerEvent tick(timer->activeTimerId());
    QCoreApplication::sendEvent(timer, &tick);
    QVERIFY(timer->isRunning());
    // stopTimer returns the seconds since the last booking, here the second 25, and adds them: 25
    // + 25 = 50.
    QCOMPARE(timer->stopTimer(), 25);
    QCOMPARE(timer->totalTime(), 50);
}

VE_TEST_MAIN(TestExamPanels)
#include "tst_exampanels.moc"
