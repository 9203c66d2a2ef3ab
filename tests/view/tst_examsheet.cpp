// The exam sheet over the fixture database, driven through the real question
// panels: answering and moving, the delayed move, the last-question notice,
// the hand-in, the finish box outcomes and their history rows, review, the
// notes pane and the history link.

#include "examfixture.h"
#include "uitestwindow.h"
#include "vetestmain.h"
#include "whenshown.h"

#include "answercardwidget.h"
#include "evaluatefinishbox.h"
#include "examchoicequestion.h"
#include "examsheet.h"
#include "pendingmove.h"
#include "recitequestion.h"
#include "veexamcontroller.h"
#include "velearntimer.h"
#include "verandom.h"
#include "veurlrecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QShortcut>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace ExamFixture;

namespace {

// The test reads positions, states and right answers from the same controller instance that the
// sheet drives.
VeExamController *ec()
{
    return VeExamController::instance();
}

// Searches every widget of the application, since a box need not be a child of the sheet. The
// visibility check leaves out boxes that are closed but not yet deleted.
QList<UxMessageBox *> shownBoxes(const QString &name)
{
    QList<UxMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<UxMessageBox *>(w);
        if (box && box->isVisible() && box->objectName() == name)
            boxes << box;
    }
    return boxes;
}

} // namespace

// One window and one sheet serve all the tests. A test starts an exam on the sheet, acts through
// its buttons, rows and actions, and checks the result in the controller, the widgets or the exams
// table. init and cleanup bring the sheet back to a shown state without boxes, so a test must not
// rely on an exam started by another.
class TestExamSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UiTest::setUpPref(this);
        QVERIFY(open());
        build();
        window = new UiTestWindow;
        window->widgetFrame()->resize(800, 700);
        window->show(true);
        sheet = new ExamSheet;
        sheet->resize(640, 560);
    }
    void init()
    {
        // A fixed seed before each test repeats the same draw whatever ran before. With the table
        // emptied, examRows() counts just the rows of the current test.
        VeRandom::seed(11);
        exec("DELETE FROM exams");
        // Several tests end with the sheet closed, so it is shown again here. Mouse clicks and the
        // visibility checks need it visible.
        sheet->show();
    }
    void cleanup()
    {
        if (EvaluateFinishBox *box = sheet->finishBox())
            box->close();
        // The list is complete before the first box is closed, so closing boxes cannot disturb the
        // loop. This also removes a notice left behind when a check fails halfway through a test.
        for (UxMessageBox *box : shownBoxes(QStringLiteral("notifyLast")) +
                                     shownBoxes(QStringLiteral("notifyFirst")))
            box->close();
        QTRY_VERIFY(!sheet->finishBox());
        sheet->onOK();
        // Objects given to deleteLater are otherwise deleted only when control returns to an event
        // loop. Sending these events now keeps old boxes and panels out of the next test's widget
        // searches.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanupTestCase()
    {
        delete sheet;
        delete window;
    }

    void lastAnswerShowsOneNotice();
    void nextAfterAnAnswerMovesOnce();
    void answerOnOneQuestionNeverMovesAnother();
    void handIn_data();
    void handIn();
    void declinedHandInGoesOn();
    void closingTheBoxGoesOn();
    void reviewShowsScore_data();
    void reviewShowsScore();
    void reviewShowsTheOptionsAsSeen();
    void historyRows_data();
    void historyRows();
    void failedHistoryRowIsReported();
    void panelsByKbaseKind();
    void selfGradingRecite();
    void notesPaneSetting();
    void historyLinkHoldsTheBook();
    void nothingDrawn();

private:
    void startWords(int range, int count);
    ExamChoiceQuestion *choice() const;
    void answer(bool right);
    // Jumps to a question through the answer card.
    void goTo(int index);
    void answerAll(int rightCount);
    // Hands in, answering a question about skipped entries with the button.
    QString handInWith(QDialogButtonBox::StandardButton button);
    EvaluateFinishBox *box() const { return sheet->finishBox(); }
    template <typename T> T *part(const char *name) const
    {
        return sheet->findChild<T *>(QLatin1String(name));
    }
    QToolButton *finishButton() const { return part<QToolButton>("examFinishButton"); }
    AnswerCardWidget *card() const { return part<AnswerCardWidget>("examBottomWidget"); }
    QCheckBox *doNotSaveBox() const;
    QPushButton *boxButton(const char *name) const;

    UiTestWindow *window = nullptr;
    ExamSheet *sheet = nullptr;
};

void TestExamSheet::startWords(int range, int count)
{
    sheet->start(book(kWordBook), kbase(kWordKbase), range, count, VE_QUESTION_TYPE_NORMAL);
}

ExamChoiceQuestion *TestExamSheet::choice() const
{
    // Gives null when the current panel is of another kind. The helpers use the result unchecked,
    // so call them only in an exam of multiple-choice questions.
    return qobject_cast<ExamChoiceQuestion *>(sheet->currentQuestionPanel());
}

void TestExamSheet::answer(bool right)
{
    // A wrong answer is the position after the right one, wrapped at four: right 1 gives 2, right
    // 3 gives 0. The row is found by its option_index property, so the order of the child widgets
    // does not matter.
    const int position = right ? ec()->getCurRightAnswer() : (ec()->getCurRightAnswer() + 1) % 4;
    for (QFrame *row : choice()->findChildren<QFrame *>(QStringLiteral("choiceFrameContainer"))) {
        if (row->property("option_index").toInt() == position) {
            QTest::mouseClick(row, Qt::LeftButton);
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling test runs on. The
    // same holds for the QVERIFY and QCOMPARE in goTo.
    QFAIL("no option row");
}

void TestExamSheet::goTo(int index)
{
    // getCurIndex counts from 1 while index counts from 0, hence the minus one. If the question is
    // already current, the card is not clicked.
    if (ec()->getCurIndex() - 1 == index)
        return;
    AnswerCardWidget *answerCard = card();
    // value() yields a default QRect for an index without a cell. Such a rectangle is invalid, so
    // the next check catches it before the click.
    const QRect cell = answerCard->cellRects().value(index);
    QVERIFY(cell.isValid());
    QTest::mouseClick(answerCard, Qt::LeftButton, {}, cell.center());
    QCOMPARE(ec()->getCurIndex() - 1, index);
}

void TestExamSheet::answerAll(int rightCount)
{
    const int total = ec()->getTotalCount();
    // The first rightCount questions get right answers, the rest wrong ones, so answerAll(5) over
    // seven leaves five right and two wrong. After the last one there is no next step, and the
    // sheet stays on the last question.
    for (int i = 0; i < total; ++i) {
        answer(i < rightCount);
        if (i + 1 < total)
            sheet->nextAction()->trigger();
    }
}

QString TestExamSheet::handInWith(QDialogButtonBox::StandardButton button)
{
    QString asked;
    // The handler has to be set up before the click, because the text is returned straight after
    // it and the question must have been answered by then. The result stays empty if no question
    // came.
    whenShown(window->dlgFrame(), [&](UxMessageBox *question) {
        asked = question->textLabel()->text();
        question->buttonBox()->button(button)->click();
    });
    finishButton()->click();
    return asked;
}

QCheckBox *TestExamSheet::doNotSaveBox() const
{
    return box()->findChild<QCheckBox *>(QStringLiteral("efSaveCheckBox"));
}

QPushButton *TestExamSheet::boxButton(const char *name) const
{
    return box()->findChild<QPushButton *>(QLatin1String(name));
}

void TestExamSheet::lastAnswerShowsOneNotice()
{
    startWords(1, 7);
    goTo(6);
    // Being on the last question is enough for isExamFinished: nothing has been answered yet at
    // this point.
    QVERIFY(ec()->isExamFinished());
    answer(true);
    // The notice comes from the delayed move after the answer, not from the click itself, so the
    // test has to wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(QStringLiteral("notifyLast")).size(), 1, 3000);
    QCOMPARE(shownBoxes(QStringLiteral("notifyLast")).first()->textLabel()->text(),
             QStringLiteral("Here is the last question."));
    QVERIFY(sheet->property("firstOrLastMsgShown").toBool());
    // Asking for the next question while the notice is open must not stack a second one. The
    // property checked above stays set until the notice is answered.
    sheet->nextAction()->trigger();
    QCOMPARE(shownBoxes(QStringLiteral("notifyLast")).size(), 1);
    // The panel's keys wait for the notice.
    QVERIFY(!choice()->hotKeys().isEmpty());
    QVERIFY(!choice()->hotKeys().first()->isEnabled());
    // Answering the notice clears the property and enables the keys again. Without that the panel
    // would stay deaf to the keyboard for the rest of the exam.
    shownBoxes(QStringLiteral("notifyLast")).first()->buttonBox()->buttons().first()->click();
    QVERIFY(!sheet->property("firstOrLastMsgShown").toBool());
    QVERIFY(choice()->hotKeys().first()->isEnabled());
}

void TestExamSheet::nextAfterAnAnswerMovesOnce()
{
    startWords(1, 7);
    answer(true);
    QVERIFY(sheet->pendingMove()->isActive());
    // The manual step must also drop the armed move. If it survived, the wait below would end on
    // question 3 instead of 2.
    sheet->nextAction()->trigger();
    QVERIFY(!sheet->pendingMove()->isActive());
    QCOMPARE(ec()->getCurIndex(), 2);
    // A command, not a toggle.
    QVERIFY(!sheet->nextAction()->isChecked());
    // Waits a little longer than the delay, so a move that was wrongly left armed has had time to
    // fire before the index is compared again.
    QTest::qWait(PendingMove::kDelayMs + 300);
    QCOMPARE(ec()->getCurIndex(), 2);
    // State 1 is a right answer and 0 an unanswered question; a wrong one is 2, as
    // selfGradingRecite shows.
    QCOMPARE(ec()->getQuestionStates().at(0), 1);
    QCOMPARE(ec()->getQuestionStates().at(1), 0);
}

void TestExamSheet::answerOnOneQuestionNeverMovesAnother()
{
    startWords(1, 7);
    // A wrong answer arms the move just as a right one does.
    answer(false);
    // The answer card jumps elsewhere before the delay runs out.
    goTo(2);
    QTest::qWait(PendingMove::kDelayMs + 300);
    // goTo(2) is the third question, which getCurIndex reports as 3. A stale move would have made
    // it 4.
    QCOMPARE(ec()->getCurIndex(), 3);
    // Without a jump the answer moves on by itself.
    answer(true);
    QTRY_COMPARE_WITH_TIMEOUT(ec()->getCurIndex(), 4, 3000);
}

void TestExamSheet::handIn_data()
{
    QTest::addColumn<int>("answered");
    QTest::addColumn<bool>("onLast");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("doNotSave");

    const QString two = QStringLiteral("And 2 entries didn't answer. Are you sure you hand?");
    // The last column is the state in which the box must open its check box. It follows the
    // position alone: unticked when handing in from the last question, ticked from an earlier one,
    // whether or not entries were skipped.
    QTest::newRow("all answered, on the last") << 7 << true << QString() << false;
    QTest::newRow("all answered, earlier") << 7 << false << QString() << true;
    QTest::newRow("two skipped, on the last") << 5 << true << two << false;
    QTest::newRow("two skipped, earlier") << 5 << false << two << true;
}

void TestExamSheet::handIn()
{
    QFETCH(int, answered);
    QFETCH(bool, onLast);
    QFETCH(QString, asked);
    QFETCH(bool, doNotSave);

    startWords(1, 7);
    // Answers alternate right and wrong. Going to each question through the card also drops the
    // move armed by the answer before it.
    for (int i = 0; i < answered; ++i) {
        goTo(i);
        answer(i % 2 == 0);
    }
    goTo(onLast ? 6 : 2);
    QString question;
    if (asked.isEmpty())
        finishButton()->click();
    else
        question = handInWith(QDialogButtonBox::Yes);
    QCOMPARE(question, asked);
    QVERIFY(box());
    QVERIFY(box()->isVisible());
    QCOMPARE(doNotSaveBox()->isChecked(), doNotSave);
    QVERIFY(sheet->property("finishedBtnClicked").toBool());
    // A second press while the box is open is ignored.
    QPointer<EvaluateFinishBox> first = box();
    finishButton()->click();
    QCOMPARE(box(), first.data());
}

void TestExamSheet::declinedHandInGoesOn()
{
    startWords(1, 7);
    answer(true);
    // Stops the automatic step, so the exam is still on the first question when it is handed in.
    // One answer out of seven leaves the six entries named in the question.
    sheet->pendingMove()->cancel();
    QCOMPARE(handInWith(QDialogButtonBox::No),
             QStringLiteral("And 6 entries didn't answer. Are you sure you hand?"));
    QVERIFY(!box());
    // Declining has to undo everything the press began: the flag is cleared and the panel's keys
    // work. A flag left set would make the next press count as a repeat and be ignored.
    QVERIFY(!sheet->property("finishedBtnClicked").toBool());
    QVERIFY(!sheet->pendingMove()->isActive());
    QVERIFY(choice()->hotKeys().first()->isEnabled());
    // The finish button works again.
    QCOMPARE(handInWith(QDialogButtonBox::Yes),
             QStringLiteral("And 6 entries didn't answer. Are you sure you hand?"));
    QVERIFY(box());
}

void TestExamSheet::closingTheBoxGoesOn()
{
    startWords(1, 7);
    answerAll(7);
    finishButton()->click();
    QPointer<EvaluateFinishBox> shown = box();
    QVERIFY(shown);
    // Closing the box chooses none of its outcomes: no row is written, no review starts, and the
    // exam can be handed in again.
    shown->close();
    QVERIFY(!box());
    QVERIFY(!sheet->property("finishedBtnClicked").toBool());
    QVERIFY(!sheet->inReview());
    // box() is null at once, but the widget itself goes later through the event loop, so its
    // deletion has to be waited for.
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(examRows(), 0);
    finishButton()->click();
    QVERIFY(box());
}

void TestExamSheet::reviewShowsScore_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("unit");

    // The score is the percentage cut to a whole number: 7 of 9 is 77.7, shown as 77 and not 78.
    // With nothing right the sheet's two labels stay empty, although the finish box does show 0.
    QTest::newRow("7 of 9") << 7 << "77" << "Score";
    QTest::newRow("none right") << 0 << "" << "";
}

void TestExamSheet::reviewShowsScore()
{
    QFETCH(int, right);
    QFETCH(QString, score);
    QFETCH(QString, unit);

    startWords(-1, 9);
    QCOMPARE(ec()->getTotalCount(), 9);
    answerAll(right);
    finishButton()->click();
    QCOMPARE(box()->findChild<QLabel *>(QStringLiteral("efEvaluateCountLabel"))->text(),
             QString::number(right == 7 ? 77 : 0));
    boxButton("efViewScore")->click();
    QVERIFY(!box());
    QVERIFY(sheet->inReview());
    // Unlike closing the box, viewing the score keeps the flag set, since the exam remains handed
    // in during review.
    QVERIFY(sheet->property("finishedBtnClicked").toBool());
    QVERIFY(!part<QPushButton>("known")->isEnabled());
    QVERIFY(!part<QPushButton>("forget")->isEnabled());
    QCOMPARE(finishButton()->text(), QStringLiteral("End Exam"));
    QVERIFY(sheet->restartAction()->isVisible());
    QCOMPARE(part<QLabel>("examVocabularyLabel")->text(), score);
    QCOMPARE(part<QLabel>("examUnitLabel")->text(), unit);
    // Review is no exam time, and the panels take no answers.
    QVERIFY(!VeLearnTimer::instance()->isRunning());
    QSignalSpy selected(choice(), &QuestionBase::optionItemSelected);
    // The click reaches the option row as in a running exam; only the missing signal tells that
    // the panel ignored it.
    answer(true);
    QCOMPARE(selected.count(), 0);
}

void TestExamSheet::reviewShowsTheOptionsAsSeen()
{
    startWords(1, 7);
    // The texts are taken in position order before the answer. Review fills the panel anew, and a
    // fresh shuffle there would make the stored answer point to a different option.
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen << choice()->textLabel(i)->text();
    answer(false);
    QVERIFY(ec()->getCurUserAnswer() >= 0);
    // Six questions are still open, so the hand-in asks first and has to be confirmed.
    handInWith(QDialogButtonBox::Yes);
    QVERIFY(box());
    boxButton("efViewScore")->click();
    QCOMPARE(ec()->getCurIndex(), 1);
    QStringList shown;
    for (int i = 0; i < 4; ++i)
        shown << choice()->textLabel(i)->text();
    QCOMPARE(shown, seen);
    QCOMPARE(choice()->rightOptionPosition(), ec()->getCurRightAnswer());
    const auto marks = choice()->findChildren<QLabel *>(QStringLiteral("userSelected"));
    int selectedMarks = 0;
    // Each true adds one, so the sum is the number of marked options. Exactly the one the user
    // chose may carry the mark.
    for (QLabel *mark : marks)
        selectedMarks += mark->property("selected").toBool();
    QCOMPARE(selectedMarks, 1);
}

void TestExamSheet::historyRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("doNotSave");
    QTest::addColumn<int>("rows");

    QTest::newRow("End Exam") << "end" << false << 1;
    QTest::newRow("End Exam, do not save") << "end" << true << 0;
    QTest::newRow("Restart Exam in the box") << "restart" << false << 1;
    QTest::newRow("Restart Exam in the box, do not save") << "restart" << true << 0;
    // A restart from review writes no row even with the box unticked, while a restart from the box
    // itself writes one. In review the row is written only when the exam is ended with the finish
    // button.
    QTest::newRow("review, Restart Exam action") << "reviewRestart" << false << 0;
    QTest::newRow("review, finish button") << "reviewEnd" << false << 1;
    QTest::newRow("review, finish button, do not save") << "reviewEnd" << true << 0;
}

void TestExamSheet::historyRows()
{
    QFETCH(QString, path);
    QFETCH(bool, doNotSave);
    QFETCH(int, rows);

    startWords(1, 7);
    answerAll(5);
    finishButton()->click();
    // Set explicitly in every row, so the outcome does not depend on how the box was preset.
    doNotSaveBox()->setChecked(doNotSave);
    if (path == QLatin1String("end")) {
        boxButton("efEndEvaluateBtn")->click();
        QVERIFY(!sheet->isVisible());
    } else if (path == QLatin1String("restart")) {
        boxButton("efReEvaluteBtn")->click();
        QVERIFY(sheet->isVisible());
        // A new draw of as many questions, nothing answered.
        QCOMPARE(ec()->getTotalCount(), 7);
        // A restart keeps the number of questions but clears the answers, so seven zeros are
        // expected and the position is back at 1.
        QCOMPARE(ec()->getQuestionStates(), QVector<int>(7, 0));
        QCOMPARE(ec()->getCurIndex(), 1);
        QVERIFY(!sheet->inReview());
        QCOMPARE(finishButton()->text(), QStringLiteral("Complete"));
    } else {
        boxButton("efViewScore")->click();
        if (path == QLatin1String("reviewRestart")) {
            sheet->restartAction()->trigger();
            QVERIFY(!sheet->inReview());
            QVERIFY(!sheet->restartAction()->isVisible());
            QVERIFY(part<QPushButton>("known")->isEnabled());
        } else {
            finishButton()->click();
            QVERIFY(!sheet->isVisible());
        }
    }
    QCOMPARE(examRows(), rows);
    if (rows == 1) {
        QSqlQuery q(VeDatabase::database());
        QVERIFY(q.exec("SELECT count, score, sync FROM exams"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        // Five right of seven is 71.4 percent, stored as 71. The sync column of a new row holds 0.
        QCOMPARE(q.value(1).toInt(), 71);
        QCOMPARE(q.value(2).toInt(), 0);
    }
}

void TestExamSheet::failedHistoryRowIsReported()
{
    startWords(1, 7);
    answerAll(7);
    finishButton()->click();
    // With the table renamed, writing the row fails. It is renamed back straight after the click
    // and before any check, because a failed check returns early and init of the next test needs
    // the table.
    exec("ALTER TABLE exams RENAME TO exams_away");
    boxButton("efEndEvaluateBtn")->click();
    exec("ALTER TABLE exams_away RENAME TO exams");
    QVERIFY(!sheet->isVisible());
    bool reported = false;
    // The alert is found by its text among all the visible message boxes, and closed here so that
    // it does not stay open over the next exam.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *alert = qobject_cast<UxMessageBox *>(w);
        if (alert && alert->isVisible() &&
            alert->textLabel()->text() == QLatin1String("The result of this exam could not be saved.")) {
            reported = true;
            alert->close();
        }
    }
    QVERIFY(reported);
    // The box took the frame after the sheet had closed: the next exam runs.
    sheet->show();
    startWords(1, 7);
    QVERIFY(sheet->isEnabled());
}

void TestExamSheet::panelsByKbaseKind()
{
    // A kind-0 kbase asks every word as a multiple choice; the first panel
    // already holds the exam's right position.
    startWords(1, 7);
    QVERIFY(choice());
    QCOMPARE(choice()->displayType, int(VE_QUESTION_DISPLAY_EXAM));
    QCOMPARE(choice()->rightOptionPosition(), ec()->getCurRightAnswer());
    QCOMPARE(ec()->getCurChoices().size(), 4);

    // Another kbase: each question in the panel of its own type.
    sheet->start(book(kPassageBook), kbase(kPassageKbase), -1, 6, VE_QUESTION_TYPE_RECITE);
    QSet<QString> seen;
    for (int i = 0; i < 6; ++i) {
        goTo(i);
        auto *panel = qobject_cast<QuestionBase *>(sheet->currentQuestionPanel());
        QVERIFY(panel);
        const bool recite = ec()->item().qtype == VE_QUESTION_TYPE_RECITE;
        QCOMPARE(QLatin1String(panel->metaObject()->className()),
                 QLatin1String(recite ? "ReciteQuestion" : "PictureQuestion"));
        QCOMPARE(panel->displayType,
                 int(recite ? VE_QUESTION_DISPLAY_EXAM : VE_QUESTION_DISPLAY_STUDY));
        seen << panel->metaObject()->className();
    }
    // Makes sure that both kinds were really met. Without it the loop would also pass on a draw
    // with a single kind.
    QCOMPARE(seen.size(), 2);
}

void TestExamSheet::selfGradingRecite()
{
    sheet->start(book(kPassageBook), kbase(kPassageKbase), -1, 6, VE_QUESTION_TYPE_RECITE);
    QCOMPARE(ec()->getTotalCount(), 6);
    // The passages among the questions; the kbase is not of kind 0, so they
    // get the recite panel.
    QList<int> passages;
    for (int i = 0; i < 6; ++i) {
        // Walks the controller alone; the sheet's panel is not asked to follow. The controller
        // must therefore be back at 0 before goTo, which compares with its index and would
        // otherwise skip the click or start from the wrong question.
        ec()->moveTo(i);
        if (ec()->item().qtype == VE_QUESTION_TYPE_RECITE)
            passages << i;
    }
    QCOMPARE(passages.size(), 4);
    ec()->moveTo(0);
    goTo(passages.at(0));
    auto *recite = qobject_cast<ReciteQuestion *>(sheet->currentQuestionPanel());
    QVERIFY(recite);
    part<QPushButton>("forget")->click();
    QVERIFY(recite->answerShown);
    QCOMPARE(ec()->getCurQuestionState(), 2);
    // Grading with "forget" stores 100 as the answer, which is no option position. "known" stores
    // the right answer itself, as the end of this test shows.
    QCOMPARE(ec()->getCurUserAnswer(), 100);
    // A second grade of the same question is ignored.
    part<QPushButton>("known")->click();
    QCOMPARE(ec()->getCurQuestionState(), 2);
    QVERIFY(sheet->pendingMove()->isActive());

    // After a jump by the answer card the next question can be graded.
    goTo(passages.at(1));
    // The jump drops the armed move and also lifts the block on grading, so the new question
    // accepts "known".
    QVERIFY(!sheet->pendingMove()->isActive());
    part<QPushButton>("known")->click();
    QCOMPARE(ec()->getCurQuestionState(), 1);
    QCOMPARE(ec()->getCurUserAnswer(), ec()->getCurRightAnswer());
}

void TestExamSheet::notesPaneSetting()
{
    startWords(1, 7);
    QVERIFY(part<QFrame>("examSplitterFrame")->isVisible());
    sheet->hideNotesAction()->trigger();
    QVERIFY(!part<QFrame>("examSplitterFrame")->isVisible());
    QCOMPARE(AppPref::instance()->value(QStringLiteral("exam_splitter_show")), QVariant(false));
    QVERIFY(sheet->showNotesAction()->isVisible());
    // Leaving the sheet and starting again shows that the hidden pane is taken from the stored
    // setting. The test ends with the pane shown, so later tests find the setting true.
    sheet->onOK();
    sheet->show();
    startWords(1, 7);
    QVERIFY(!part<QFrame>("examSplitterFrame")->isVisible());
    sheet->showNotesAction()->trigger();
    QVERIFY(part<QFrame>("examSplitterFrame")->isVisible());
    QCOMPARE(AppPref::instance()->value(QStringLiteral("exam_splitter_show")), QVariant(true));
}

void TestExamSheet::historyLinkHoldsTheBook()
{
    // The recorder takes over http links, so the action's URL is collected and no browser opens.
    // It must exist before the action is triggered.
    VeUrlRecorder recorder;
    recorder.handle({QStringLiteral("http")});
    // Without the signal: it would open the database of another server.
    AppPref::instance()->blockSignals(true);
    AppPref::instance()->setServerDomain(QStringLiteral("http://127.0.0.1:9"));
    AppPref::instance()->blockSignals(false);
    startWords(1, 7);
    sheet->historyAction()->trigger();
    // The link is the server domain, the history path and the id of the book in the running exam,
    // so an exam has to be started first.
    QCOMPARE(recorder.urls,
             QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/exam/history/") + book(kWordBook))});
}

void TestExamSheet::nothingDrawn()
{
    QSignalSpy started(sheet, &ExamSheet::getKrecordsSucceed);
    // A count of 0 draws no questions. The signal is still sent, once and with false, so a
    // listener learns of the failure, and the same sheet can start a proper exam afterwards.
    sheet->start(book(kWordBook), kbase(kWordKbase), 1, 0, VE_QUESTION_TYPE_NORMAL);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toBool(), false);
    startWords(1, 7);
    QCOMPARE(started.last().first().toBool(), true);
}

VE_TEST_MAIN_APP(TestExamSheet, VeApplication)
#include "tst_examsheet.moc"
