// The evaluation sheet driven through its real choice panel over estimate
// books in the fixture database: answering and giving up, the one pending
// move, the hand-in question, the finish box and its outcomes with the rows
// of "estvocabs", the tip area and the history link.

#include "evaluatefixture.h"
#include "uitestwindow.h"
#include "vetestmain.h"
#include "whenshown.h"

#include "apppref.h"
#include "evaluatefinishbox.h"
#include "evaluatesheet.h"
#include "examchoicequestion.h"
#include "historylink.h"
#include "veevaluatecontroller.h"
#include "velearntimer.h"
#include "verandom.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QToolBar>

using namespace EvaluateFixture;

namespace {

// The sheet works on this shared instance, so the tests read the index and the counts here and
// compare them with what the sheet displays.
VeEvaluateController *ctl()
{
    return VeEvaluateController::instance();
}

// Receives the pages the sheet opens in the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by its method name, so this has to stay a slot that takes
    // a QUrl.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Drives one EvaluateSheet that is created in initTestCase() and reused, so state must not leak
// from test to test. init() resets the books, the history rows and the tip setting; cleanup()
// closes a finish box left open and waits until the sheet has let go of it. A test calls run(),
// answers through the choice panel, the forget button or the space shortcut, and then checks the
// controller, the labels, the finish box and the rows of estvocabs.
class TestEvaluateSheet : public QObject
{
    Q_OBJECT

    UiTestWindow *window = nullptr;
    EvaluateSheet *sheet = nullptr;

    ExamChoiceQuestion *choice() const
    {
        // Asked for anew on each call, so no test holds on to a panel that the sheet has replaced.
        // The result is null if the panel is of another type.
        return qobject_cast<ExamChoiceQuestion *>(sheet->questionPanel());
    }
    QString label(const char *name) const
    {
        return sheet->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QString boxLabel(const char *name) const
    {
        return sheet->finishBox()->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QCheckBox *boxCheck() const
    {
        return sheet->finishBox()->findChild<QCheckBox *>(QStringLiteral("efSaveCheckBox"));
    }
    QToolButton *finishButton() const
    {
        return sheet->findChild<QToolButton *>(QStringLiteral("evaluateFinishButton"));
    }
    QPushButton *forget() const
    {
        return sheet->findChild<QPushButton *>(QStringLiteral("forget"));
    }
    QAction *action(const QString &text) const
    {
        // Hidden actions are found too, which lets tipArea() look at "Show tip" while it is not on
        // screen.
        for (QAction *a : sheet->bottomBar()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int index() const { return ctl()->getCurIndex(); }
    bool pending() const { return sheet->pendingMoveTimer()->isActive(); }

    void pressSpace()
    {
        // The object name ends in the space character itself, so the blank before the closing
        // quote belongs to it.
        QShortcut *space =
            sheet->questionPanel()->findChild<QShortcut *>(QStringLiteral("hotkey_char_ "));
        QVERIFY(space);
        // Emitting the signal needs no keyboard focus, but it also gets past a disabled shortcut.
        // Tests of the blocked state therefore ask isEnabled() instead of pressing.
        emit space->activated();
    }
    void chooseRight() { choice()->slotOptionItemSelected(choice()->rightOptionPosition()); }
    void chooseWrong()
    {
        // Takes the option after the right one and wraps around: with 4 options and the right one
        // at 3, (3 + 1) % 4 gives 0. With two or more options it cannot hit the right one.
        choice()->slotOptionItemSelected((choice()->rightOptionPosition() + 1) %
                                         choice()->optionCount());
    }
    // Gives up on n questions, moving on at once after each.
    void giveUp(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The first click gives up and shows the answer, the second one moves on without
            // waiting for the timer. giveUp(9) from question 1 thus ends on question 10 with 9
            // unpassed.
            forget()->click();
            forget()->click();
        }
    }
    void run(int count)
    {
        // Seeded before start(), so that whatever start() draws from VeRandom is the same in each
        // run.
        VeRandom::seed(17);
        sheet->show();
        sheet->start(kbase(kEvalKbase), count);
    }
    // The hand-in from the finish button, answering its question.
    QString handIn(QDialogButtonBox::StandardButton answer)
    {
        QString asked;
        // Must be armed before the click. The text is read as soon as click() returns, so the
        // question has to be answered inside that call; an empty result means that none was shown.
        whenShown(window->dlgFrame(), [&asked, answer](UxMessageBox *b) {
            asked = b->textLabel()->text();
            b->buttonBox()->button(answer)->click();
        });
        finishButton()->click();
        return asked;
    }

private slots:
    void initTestCase()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        UiTest::setUpPref(this);
        QVERIFY(open());
        window = new UiTestWindow;
        window->widgetFrame()->resize(700, 600);
        window->show(true);
        sheet = new EvaluateSheet;
        sheet->resize(640, 520);
    }
    void init()
    {
        // Set anew for each test because rightAnswerOfNoWeight() and noQuestion() replace these
        // books with their own.
        setEvalBooks({10, 30, 40, 20});
        exec("DELETE FROM estvocabs");
        AppPref::instance()->setValue(QStringLiteral("evaluate_tip_hide"), false);
    }
    void cleanup()
    {
        if (EvaluateFinishBox *box = sheet->finishBox())
            box->close();
        // Runs the event loop until the sheet has dropped its box, so the next test starts without
        // one.
        QTRY_VERIFY(!sheet->finishBox());
        sheet->onOK();
        // Carries out the waiting deleteLater() calls now. unsavedHistoryIsReported() takes the
        // first UxMessageBox it finds under the window, so one left over from an earlier test
        // could be mistaken for its alert.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanupTestCase()
    {
        delete sheet;
        delete window;
    }

    void construction();
    void firstQuestion();
    void answers_data();
    void answers();
    void rightAnswerOfNoWeight();
    void spaceBar();
    void spaceBarOnceInTheNextEvaluation();
    void pendingMoveFiresOnce();
    void staleMoveDoesNothing();
    void answersKeepTheClockRunning();
    void handIn_data();
    // Shares its name with the helper that takes an answer. The helper is no slot, so Qt Test runs
    // this one alone.
    void handIn();
    void finishingAllOpensTheBox();
    void outcomes_data();
    void outcomes();
    void noQuestion();
    void sheetTakesItsBoxAlong();
    void unsavedHistoryIsReported();
    void tipArea();
    void historyLinks_data();
    void historyLinks();
    void historyOpensTheKbasePage();
};

void TestEvaluateSheet::construction()
{
    QCOMPARE(sheet->property("grab_key_type").toString(), QStringLiteral("evaluatesheet"));
    QCOMPARE(finishButton()->text(), QStringLiteral("End \n Evaluate"));
    QCOMPARE(forget()->text(), QStringLiteral("不知道"));
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("evaluateTitleImage"))->toolTip(),
             QStringLiteral("evaluate"));
    QCOMPARE(label("evaluateTipTextLabel_1"),
             QStringLiteral("1. You can use the shortcut key answer: Number 1、2、3、4, Letter "
                            "A、B、C、D."));
    QCOMPARE(label("evaluateTipTextLabel_2"), QStringLiteral("2. Unknow Button: Space bar"));
    // Separators have an empty text and are left out. Both tip actions are listed, since the loop
    // does not look at visibility.
    QStringList texts;
    for (QAction *a : sheet->bottomBar()->actions())
        if (!a->text().isEmpty())
            texts << a->text();
    QCOMPARE(texts, QStringList({"Hide tip", "Show tip", "History"}));
    QVERIFY(!sheet->pendingMoveTimer()->isActive());
    QCOMPARE(sheet->pendingMoveTimer()->objectName(), QStringLiteral("pendingMove"));
}

void TestEvaluateSheet::firstQuestion()
{
    run(50);
    QCOMPARE(label("evaluateTitleLabel"), QStringLiteral("Kbase 1"));
    // The index counts from 1, so the label reads "1" and "/50" on the first question.
    QCOMPARE(index(), 1);
    QCOMPARE(label("evaluateLearnedCount"), QStringLiteral("1"));
    QCOMPARE(label("evaluateTotalCount"), QStringLiteral("/50"));
    // Stays empty until a right answer brings a weight above 0.
    QVERIFY(label("evaluateVocabularyLabel").isEmpty());
    QVERIFY(choice());
    QCOMPARE(choice()->displayType, int(VE_QUESTION_DISPLAY_EVALUATE));
    QCOMPARE(choice()->optionCount(), 4);
    // The panel and the controller each hold the question, and both must be on the same entry.
    QCOMPARE(choice()->real()->objectId, ctl()->item()._id);
    // The panel and the sheet each keep an answerShown of their own. Both are false on a fresh
    // question, and answers() checks that both turn true.
    QVERIFY(!choice()->answerShown);
    QVERIFY(!sheet->property("answerShown").toBool());
}

void TestEvaluateSheet::answers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("passed");
    QTest::addColumn<int>("unpassed");
    QTest::addColumn<int>("indexAfter");
    // After one input the index is still 1, because the move waits on the timer. The rows with two
    // inputs expect 2, since the second input moves on at once.
    QTest::newRow("right option") << "right" << 1 << 0 << 1;
    QTest::newRow("wrong option") << "wrong" << 0 << 1 << 1;
    QTest::newRow("不知道") << "forget" << 0 << 1 << 1;
    QTest::newRow("space bar") << "space" << 0 << 1 << 1;
    // The choice after giving up only moves on; it counts for no question.
    QTest::newRow("option after giving up") << "forget,right" << 0 << 1 << 2;
    QTest::newRow("wrong option after giving up") << "space,wrong" << 0 << 1 << 2;
    QTest::newRow("不知道 after an option") << "right,forget" << 1 << 0 << 2;
}

void TestEvaluateSheet::answers()
{
    QFETCH(QString, input);
    run(50);
    // Read before the first input, as the controller may be on another question afterwards.
    const QString book = ctl()->item().bkid;
    int weight = 0;
    for (int i = 0; i < 4; ++i)
        if (book == evalBook(i))
            weight = VeEvaluateController::weight(i, kBookCounts.at(i),
                                                  int(ctl()->sampleSizes()[std::size_t(i)]));
    // A weight of 0 would make a right answer look like a wrong one in the checks below.
    QVERIFY(weight > 0);

    const QStringList steps = input.split(QLatin1Char(','));
    for (const QString &step : steps) {
        if (step == QLatin1String("right"))
            chooseRight();
        else if (step == QLatin1String("wrong"))
            chooseWrong();
        else if (step == QLatin1String("forget"))
            forget()->click();
        else
            pressSpace();
    }
    QTEST(ctl()->getPassedCount(), "passed");
    QTEST(ctl()->getUnpassedCount(), "unpassed");
    QTEST(index(), "indexAfter");
    const bool right = ctl()->getPassedCount() == 1;
    // One right answer adds exactly its weight. Wrong or given-up questions leave the estimate at
    // 0 and the label empty, not "Evaluate count: 0".
    QCOMPARE(sheet->currentEstimate(), right ? weight : 0);
    QCOMPARE(label("evaluateVocabularyLabel"),
             right ? QStringLiteral("Evaluate count: %1").arg(weight) : QString());
    if (steps.size() == 1) {
        // The answer is on screen and the move waits.
        QVERIFY(sheet->property("answerShown").toBool());
        QVERIFY(choice()->answerShown);
        QVERIFY(pending());
    } else {
        // The second input has used up the move, so the timer is stopped and the next question
        // shows no answer yet.
        QVERIFY(!pending());
        QVERIFY(!choice()->answerShown);
    }
}

void TestEvaluateSheet::rightAnswerOfNoWeight()
{
    // 5 entries over samples of 10, 30, 40 and 20 weigh nothing.
    setEvalBooks({10, 30, 40, 20}, {5, 5, 5, 5});
    run(100);
    chooseRight();
    // The question still counts as passed. A weight of 0 affects just the estimate and its label.
    QCOMPARE(ctl()->getPassedCount(), 1);
    QCOMPARE(sheet->currentEstimate(), 0);
    QVERIFY(label("evaluateVocabularyLabel").isEmpty());
}

void TestEvaluateSheet::spaceBar()
{
    run(50);
    pressSpace();
    QCOMPARE(ctl()->getUnpassedCount(), 1);
    QVERIFY(choice()->answerShown);
    QVERIFY(pending());
    QCOMPARE(index(), 1);
    // The same key now has its other meaning: the answer is on screen, so it moves to question 2
    // and the unpassed count stays at 1.
    pressSpace();
    QCOMPARE(index(), 2);
    QVERIFY(!pending());
    QCOMPARE(ctl()->getUnpassedCount(), 1);
    QVERIFY(!choice()->answerShown);
}

void TestEvaluateSheet::spaceBarOnceInTheNextEvaluation()
{
    run(50);
    pressSpace();
    // Starting over with an answer on screen must drop both the old count and the waiting move.
    run(50);
    QCOMPARE(ctl()->getUnpassedCount(), 0);
    // The second start must not connect the shortcut twice. If it did, one press would give up and
    // move on at once, and two presses would end on question 3 with 2 unpassed instead of question
    // 2 with 1.
    pressSpace();
    QCOMPARE(ctl()->getUnpassedCount(), 1);
    pressSpace();
    QCOMPARE(ctl()->getUnpassedCount(), 1);
    QCOMPARE(index(), 2);
}

void TestEvaluateSheet::pendingMoveFiresOnce()
{
    run(50);
    chooseWrong();
    // The timer is already running, but it cannot fire before the event loop runs in wait(). The
    // 3000 ms are an upper limit, not the length of the delay.
    QSignalSpy fired(sheet->pendingMoveTimer(), &QTimer::timeout);
    QVERIFY(fired.wait(3000));
    // The spy was connected after the sheet's own slot, and slots run in the order of connection,
    // so the move is done when wait() returns.
    QCOMPARE(index(), 2);
    QVERIFY(!pending());
    QVERIFY(!sheet->property("answerShown").toBool());
}

void TestEvaluateSheet::staleMoveDoesNothing()
{
    run(50);
    chooseWrong();
    QVERIFY(pending());
    forget()->click();
    QCOMPARE(index(), 2);
    QVERIFY(!pending());
    // A move armed on question 1 that fires anyway leaves question 2 alone.
    QSignalSpy fired(sheet->pendingMoveTimer(), &QTimer::timeout);
    // An interval of 0 fires on the next pass of the event loop. Question 2 has no answer yet, so
    // the timeout must leave the index at 2.
    sheet->pendingMoveTimer()->start(0);
    QVERIFY(fired.wait(1000));
    QCOMPARE(index(), 2);
}

void TestEvaluateSheet::answersKeepTheClockRunning()
{
    run(50);
    VeLearnTimer *clock = VeLearnTimer::instance();
    QVERIFY(clock->isRunning());
    VeClock::advance(20);
    chooseWrong();
    // The clock has not ticked in between, so the 20 seconds were booked by the answer itself.
    QCOMPARE(clock->totalTime(), 20);
    VeClock::advance(20);
    // A tick 40 s after the question but 20 s after the answer.
    QTimerEvent tick(clock->activeTimerId());
    QCoreApplication::sendEvent(clock, &tick);
    QVERIFY(clock->isRunning());
    // Both spans count: 20 seconds up to the answer and 20 after it.
    QCOMPARE(label("evaluateTime"), QStringLiteral("00:00:40"));
}

void TestEvaluateSheet::handIn_data()
{
    QTest::addColumn<int>("answered");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("unknown");
    // The question names the total less the answered ones: 50 - 10 = 40.
    QTest::newRow("10 of 50, yes")
        << 10 << true << "And 40 entries didn't answer. Are you sure you end assessment?"
        << "Unkown: 40";
    // After "no" there is no finish box, so the last column stays empty and is not read.
    QTest::newRow("10 of 50, no")
        << 10 << false << "And 40 entries didn't answer. Are you sure you end assessment?"
        << QString();
    QTest::newRow("none of 50, yes")
        << 0 << true << "And 50 entries didn't answer. Are you sure you end assessment?"
        << "Unkown: 50";
}

void TestEvaluateSheet::handIn()
{
    QFETCH(int, answered);
    QFETCH(bool, yes);
    run(50);
    if (answered > 0) {
        // For 10 answered questions, nine are given up and left behind. The tenth is answered but
        // not left, so its move is still waiting when the hand-in comes.
        giveUp(answered - 1);
        chooseWrong();
        QVERIFY(pending());
    }
    const QString asked = handIn(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No);
    QTEST(asked, "asked");
    // The hand-in drops the move of the last answer.
    QVERIFY(!pending());
    // With 10 answered the index is still 10; it would be 11 if the waiting move had been carried
    // out. With none answered it is 1, hence the qMax().
    QCOMPARE(index(), qMax(1, answered));
    if (!yes) {
        QVERIFY(!sheet->finishBox());
        QVERIFY(!sheet->property("finishedBtnClicked").toBool());
        QVERIFY(!finishButton()->signalsBlocked());
        // Refusing brings everything back: no box, the finish button sends its signals again and
        // the option keys work.
        QVERIFY(!choice()->hotKeys().isEmpty() && choice()->hotKeys().first()->isEnabled());
        return;
    }
    QVERIFY(sheet->finishBox());
    QVERIFY(sheet->finishBox()->isVisible());
    QCOMPARE(sheet->finishBox()->windowTitle(), QStringLiteral("This evaluation vocabulary"));
    QTEST(boxLabel("efUnkownLabel"), "unknown");
    // "Do not save" is preset while questions are unanswered. finishingAllOpensTheBox() expects it
    // unchecked after a full evaluation.
    QVERIFY(boxCheck()->isChecked());
    QVERIFY(boxCheck()->isEnabled());
    QVERIFY(!sheet->finishBox()->findChild<QPushButton *>(QStringLiteral("efViewScore"))
                 ->isVisible());
    QVERIFY(sheet->property("finishedBtnClicked").toBool());
    // No option key or space bar answers below the open box.
    QVERIFY(!choice()->hotKeys().first()->isEnabled());
    // A second hand-in while the box is open is no hand-in.
    EvaluateFinishBox *first = sheet->finishBox();
    // Calls the slot past the button, so the check does not depend on whether the button would
    // still pass on a click.
    QMetaObject::invokeMethod(sheet, "onFinishBtnClicked");
    QCOMPARE(sheet->finishBox(), first);
}

void TestEvaluateSheet::finishingAllOpensTheBox()
{
    run(10);
    QCOMPARE(ctl()->getTotalCount(), 10);
    giveUp(9);
    chooseRight();
    // The answer of question 10 is on screen and no question follows, so moving on opens the
    // finish box without the hand-in question.
    forget()->click();
    QVERIFY(sheet->finishBox());
    QCOMPARE(boxLabel("efUnkownLabel"), QStringLiteral("Unkown: 0"));
    QCOMPARE(boxLabel("efPassedLabel"), QStringLiteral("Passed: 1"));
    // The three counts add up to the total: 1 passed, 9 unpassed and 0 unanswered make 10.
    QCOMPARE(boxLabel("efUnPassedLabel"), QStringLiteral("Unpassed: 9"));
    QCOMPARE(boxLabel("efEvaluateCountLabel"), QString::number(sheet->currentEstimate()));
    QVERIFY(!boxCheck()->isChecked());
}

void TestEvaluateSheet::outcomes_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("rows");
    QTest::newRow("End Evaluate, saved") << "end" << true << 1;
    QTest::newRow("End Evaluate, not saved") << "end" << false << 0;
    QTest::newRow("Restart Evaluate, saved") << "restart" << true << 1;
    QTest::newRow("Restart Evaluate, not saved") << "restart" << false << 0;
    // Closing the box or pressing Escape is no decision about the result. No row is written even
    // though saving is allowed, and the evaluation goes on.
    QTest::newRow("closed, saved") << "close" << true << 0;
    QTest::newRow("Escape, saved") << "escape" << true << 0;
}

void TestEvaluateSheet::outcomes()
{
    QFETCH(QString, outcome);
    QFETCH(bool, save);
    run(50);
    // Advanced before the answer, so that the 7 seconds show up both in the box and in the elapsed
    // column of the saved row.
    VeClock::advance(7);
    chooseRight();
    // Kept here because a restart sets the sheet's estimate back to 0 before the row is compared.
    const int estimate = sheet->currentEstimate();
    QVERIFY(estimate > 0);
    forget()->click();
    QCOMPARE(index(), 2);
    QCOMPARE(handIn(QDialogButtonBox::Yes),
             QStringLiteral("And 49 entries didn't answer. Are you sure you end assessment?"));
    EvaluateFinishBox *box = sheet->finishBox();
    QVERIFY(box);
    QCOMPARE(boxLabel("efTimeLabel"), QStringLiteral("Time: 00:00:07"));
    // The check box means "do not save", so the wish to save is inverted.
    boxCheck()->setChecked(!save);
    QPointer<EvaluateFinishBox> guard(box);
    QSignalSpy closed(box, &EvaluateFinishBox::closeBtnClicked);
    QSignalSpy back(sheet, &VeSheet::goBack);

    if (outcome == QLatin1String("end"))
        box->findChild<QPushButton *>(QStringLiteral("efEndEvaluateBtn"))->click();
    else if (outcome == QLatin1String("restart"))
        box->findChild<QPushButton *>(QStringLiteral("efReEvaluteBtn"))->click();
    else if (outcome == QLatin1String("close"))
        QTest::mouseClick(box->closeBtn(), Qt::LeftButton);
    else
        QTest::keyClick(box, Qt::Key_Escape);

    // Holds for the two buttons too: the box is closed after their click, and that counts as one
    // close.
    QCOMPARE(closed.count(), 1);
    // The sheet lets go of the box at once, while the box itself is deleted later from the event
    // loop. That is why the next line has to wait.
    QVERIFY(!sheet->finishBox());
    QTRY_VERIFY(guard.isNull());
    QFETCH(int, rows);
    QCOMPARE(historyRows(), rows);
    if (rows == 1)
        QCOMPARE(scalar("SELECT kbid || ',' || finish || ',' || quantity || ',' || elapsed || ','"
                        " || sync FROM estvocabs")
                     .toString(),
                 QStringLiteral("%1,1,%2,7,0").arg(kbase(kEvalKbase)).arg(estimate));
    QVERIFY(!sheet->property("finishedBtnClicked").toBool());
    QVERIFY(!finishButton()->signalsBlocked());
    if (outcome == QLatin1String("end")) {
        // "End" is the one outcome that closes the sheet, with a single goBack. The others leave
        // it open and send none.
        QCOMPARE(back.count(), 1);
        QVERIFY(!sheet->isVisible());
        return;
    }
    QCOMPARE(back.count(), 0);
    QVERIFY(choice()->hotKeys().first()->isEnabled());
    if (outcome == QLatin1String("restart")) {
        QCOMPARE(index(), 1);
        QCOMPARE(ctl()->getTotalCount(), 50);
        QCOMPARE(ctl()->getPassedCount() + ctl()->getUnpassedCount(), 0);
        QCOMPARE(sheet->currentEstimate(), 0);
        QCOMPARE(label("evaluateTime"), QStringLiteral("00:00:00"));
        QVERIFY(label("evaluateVocabularyLabel").isEmpty());
    } else {
        // Back to the evaluation where it was.
        QCOMPARE(index(), 2);
        QCOMPARE(ctl()->getPassedCount(), 1);
    }
}

void TestEvaluateSheet::noQuestion()
{
    setEvalBooks({0, 0, 0, 0});
    run(50);
    // Without any question start() goes straight to the finish box.
    QVERIFY(sheet->finishBox());
    QCOMPARE(boxLabel("efUnkownLabel"), QStringLiteral("Unkown: 0"));
    QVERIFY(boxCheck()->isChecked());
    // There is no result to keep, so "do not save" is checked and cannot be changed, and ending
    // writes no row.
    QVERIFY(!boxCheck()->isEnabled());
    sheet->finishBox()->findChild<QPushButton *>(QStringLiteral("efEndEvaluateBtn"))->click();
    QCOMPARE(historyRows(), 0);
    QVERIFY(!sheet->isVisible());
}

void TestEvaluateSheet::sheetTakesItsBoxAlong()
{
    // Empty books make start() open a finish box right away, without answering anything on the
    // second sheet.
    setEvalBooks({0, 0, 0, 0});
    auto *other = new EvaluateSheet;
    other->start(kbase(kEvalKbase), 50);
    QPointer<EvaluateFinishBox> box = other->finishBox();
    QVERIFY(box);
    delete other;
    // Checked without running the event loop, so the box has to be deleted together with its sheet
    // and not by a later deleteLater().
    QVERIFY(box.isNull());
}

void TestEvaluateSheet::unsavedHistoryIsReported()
{
    run(50);
    chooseRight();
    QCOMPARE(handIn(QDialogButtonBox::Yes).isEmpty(), false);
    // Unchecked so that the sheet really tries to save; with 49 questions unanswered the box would
    // otherwise skip it.
    boxCheck()->setChecked(false);
    // With the table out of the way the insert fails. It is renamed back right after the click,
    // because historyRows() and the next init() need it.
    exec("ALTER TABLE estvocabs RENAME TO estvocabs_away");
    sheet->finishBox()->findChild<QPushButton *>(QStringLiteral("efEndEvaluateBtn"))->click();
    exec("ALTER TABLE estvocabs_away RENAME TO estvocabs");
    // The alert does not hold up the click: the code gets here with the alert still on screen, so
    // the test has to close and delete it itself.
    UxMessageBox *alert = window->dlgFrame()->findChild<UxMessageBox *>();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->textLabel()->text(),
             QStringLiteral("The result of this evaluation could not be saved."));
    alert->close();
    alert->deleteLater();
    // The sheet closed all the same.
    QVERIFY(!sheet->isVisible());
    QCOMPARE(historyRows(), 0);
}

void TestEvaluateSheet::tipArea()
{
    run(50);
    auto *tip = sheet->findChild<QFrame *>(QStringLiteral("evaluateBottomFrame"));
    QVERIFY(tip->isVisible());
    QVERIFY(action("Hide tip")->isVisible());
    QVERIFY(!action("Show tip")->isVisible());
    action("Hide tip")->trigger();
    QVERIFY(!tip->isVisible());
    QVERIFY(action("Show tip")->isVisible());
    QVERIFY(AppPref::instance()->value(QStringLiteral("evaluate_tip_hide")).toBool());
    // A new evaluation on the same sheet must respect the stored choice and not bring the tip
    // back.
    run(50);
    QVERIFY(!tip->isVisible());
    action("Show tip")->trigger();
    QVERIFY(tip->isVisible());
    // Compares the variant itself, since toBool() would also give false for a value that was not
    // stored at all.
    QCOMPARE(AppPref::instance()->value(QStringLiteral("evaluate_tip_hide")), QVariant(false));
}

void TestEvaluateSheet::historyLinks_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("url");
    QTest::newRow("no slash") << "http://127.0.0.1:8080" << "a1"
                              << "http://127.0.0.1:8080/estvocab/history/a1";
    // Expects the same address as the row above: exactly one slash joins domain and path, whether
    // or not the domain ends in one.
    QTest::newRow("ending in a slash") << "http://127.0.0.1:8080/" << "a1"
                                       << "http://127.0.0.1:8080/estvocab/history/a1";
    QTest::newRow("with a path") << "https://example.org/sync" << "a1"
                                 << "https://example.org/sync/estvocab/history/a1";
    // The id has to stay a single path segment, so its "/", "?" and "#" become %2F, %3F and %23
    // and cannot start a new segment, a query or a fragment.
    QTest::newRow("id encoded") << "http://h/" << "a/../b?c#d"
                                << "http://h/estvocab/history/a%2F..%2Fb%3Fc%23d";
}

void TestEvaluateSheet::historyLinks()
{
    QFETCH(QString, domain);
    QFETCH(QString, id);
    // Fully encoded, so that the escapes stay visible in the compared text.
    QTEST(HistoryLink::url(domain, QStringLiteral("estvocab/history/"), id)
              .toString(QUrl::FullyEncoded),
          "url");
}

void TestEvaluateSheet::historyOpensTheKbasePage()
{
    UrlCatcher catcher;
    // Covers the http scheme alone, which is why the domain set below uses http.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    // Without the signal: it would open the database of another server.
    AppPref::instance()->blockSignals(true);
    AppPref::instance()->setServerDomain(QStringLiteral("http://127.0.0.1:9/"));
    AppPref::instance()->blockSignals(false);
    run(50);
    action("History")->trigger();
    // Withdrawn as soon as the page was asked for, before the checks that could leave the test
    // early and while the local catcher still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.urls,
             QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/estvocab/history/") +
                              kbase(kEvalKbase))});
}

VE_TEST_MAIN_APP(TestEvaluateSheet, VeApplication)
#include "tst_evaluatesheet.moc"
