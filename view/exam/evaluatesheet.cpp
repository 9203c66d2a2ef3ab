/*
 * Runs a vocabulary evaluation from the first question to the saved result. The controller
 * supplies questions and keeps the counts, the panel shows a question and reports the input, and
 * this sheet links them: an answer is counted, shown and followed by a delayed moveNext(). Two
 * flags steer the input: answerShown turns the next press into a move, and handingIn holds moves
 * and further hand-ins back while the end is being settled. The hand-in, by button or by the
 * controller's allEvaluated, opens the finish box, whose signals save, end or restart.
 */
#include "evaluatesheet.h"

#include "apppref.h"
#include "evaluatefinishbox.h"
#include "evaluateoptionsheet.h"
#include "exampaneloptions.h"
#include "historylink.h"
#include "pendingmove.h"
#include "questionbase.h"
#include "questioncreator.h"
#include "ui_evaluatesheet.h"
#include "uxmessagebox.h"
#include "veevaluatecontroller.h"
#include "vekbases.h"
#include "vekrecord.h"
#include "velearntimer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {
// Names of dynamic properties that hold the sheet's two state flags; one that is not set yet reads
// as false.
const char *const kAnswerShown = "answerShown";
const char *const kFinishedBtnClicked = "finishedBtnClicked";
const QString kTipHideKey = QStringLiteral("evaluate_tip_hide");
} // namespace

EvaluateSheet::EvaluateSheet(QWidget *parent) : VeSheet(parent), ui(new Ui_EvaluateSheet)
{
    init();
}

EvaluateSheet::~EvaluateSheet()
{
    // Without a main window the finish box has no parent to take it along.
    if (box) {
        // Disconnected first, so that nothing the box emits while it goes can call slots of a
        // sheet that is itself being destroyed.
        box->disconnect(this);
        delete box;
    }
    delete ui;
}

void EvaluateSheet::init()
{
    setTitle(tr("Learn"));
    setProperty("grab_key_type", QStringLiteral("evaluatesheet"));
    auto *wrap = new QFrame(this);
    ui->setupUi(wrap);
    setCenterWidget(wrap);
    showTopBar(false);
    showBottomBar(true);

    titleLabel = ui->evaluateTitleLabel;
    positionLabel = ui->evaluateLearnedCount;
    totalLabel = ui->evaluateTotalCount;
    finishButton = ui->evaluateFinishButton;
    questionContainer = ui->evaluateQuestionContainerFrame;
    ui->evaluateTitleImage->setToolTip(tr("evaluate"));
    ui->evaluateVocabularyLabel->clear();
    finishButton->setText(tr("End \n Evaluate"));
    ui->evaluateBottomFrame->setVisible(true);

    hideTipAction = addBottomBarAction(tr("Hide tip"), QString(), false);
    connect(hideTipAction, &QAction::triggered, this, &EvaluateSheet::onHideTip);
    showTipAction = addBottomBarAction(tr("Show tip"), QString(), false);
    connect(showTipAction, &QAction::triggered, this, &EvaluateSheet::onShowTip);
    // One of the two tip actions is visible at a time; the tip starts out shown, so the one that
    // hides it is offered.
    showTipAction->setVisible(false);
    addToolbarSpacer();
    historyAction = addBottomBarAction(tr("History"), QString(), false);
    connect(historyAction, &QAction::triggered, this, &EvaluateSheet::onShowHistory);

    controller = VeEvaluateController::instance();
    timer = VeLearnTimer::instance();
    // The controller's end of questions and the finish button share one slot; its handingIn()
    // check turns the later of two calls away.
    connect(controller, &VeEvaluateController::allEvaluated, this,
            &EvaluateSheet::onFinishBtnClicked);
    connect(timer, &VeLearnTimer::timeChanged, this, &EvaluateSheet::onLearnTimerChanged);
    setAnswerShown(false);
    connect(finishButton, &QToolButton::clicked, this, &EvaluateSheet::onFinishBtnClicked);
    connect(ui->forget, &QPushButton::clicked, this, &EvaluateSheet::onLearnButtonClicked);

    // The function lets PendingMove read the controller's index at the moment it asks, not the one
    // at construction.
    pendingMove = new PendingMove(this, [this] { return controller->getCurIndex(); });
    connect(pendingMove, &PendingMove::moveDue, this, &EvaluateSheet::onPendingMove);
}

EvaluateFinishBox *EvaluateSheet::finishBox() const
{
    return box;
}

QTimer *EvaluateSheet::pendingMoveTimer() const
{
    return pendingMove;
}

// Call it once for a sheet: a second call would connect the signal again and start each evaluation
// twice.
void EvaluateSheet::setOptionSheet(EvaluateOptionSheet *sheet)
{
    optionSheet = sheet;
    connect(sheet, &EvaluateOptionSheet::evaluate, this, &EvaluateSheet::start);
}

bool EvaluateSheet::answerShown() const
{
    return property(kAnswerShown).toBool();
}

void EvaluateSheet::setAnswerShown(bool shown)
{
    setProperty(kAnswerShown, shown);
}

bool EvaluateSheet::handingIn() const
{
    return property(kFinishedBtnClicked).toBool();
}

void EvaluateSheet::setHandingIn(bool on)
{
    setProperty(kFinishedBtnClicked, on);
}

void EvaluateSheet::start(const QString &kbaseId, int count)
{
    titleLabel->setText(VeKbases::instance()->kbaseById(kbaseId).name);
    // A flag left over from an earlier hand-in would block giving up, delayed moves and the next
    // hand-in.
    setHandingIn(false);
    onStart(kbaseId, count);
}

void EvaluateSheet::onStart(const QString &kbaseId, int count)
{
    // Comes before the controller starts, so a move armed in the previous run cannot skip a
    // question of the new one. resetItem() then clears the figures, and moveNext() brings the
    // first question and starts the clock.
    cancelPendingMove();
    controller->start(kbaseId, count);
    resetItem();
    moveNext();

    // The stored choice is applied through the same slots as the actions, which keeps the frame
    // and the visible action in step.
    if (AppPref::instance()->value(kTipHideKey).toBool())
        onHideTip();
    else
        onShowTip();
    // The panel is reused from one evaluation to the next.
    if (panel)
        connect(panel, &QuestionBase::sglKeyUnkown, this, &EvaluateSheet::onLearnButtonClicked,
                Qt::UniqueConnection);
}

// The controller and the timer are shared instances that outlive this sheet, so both are stopped
// here before the base class finishes.
void EvaluateSheet::onOK()
{
    cancelPendingMove();
    controller->stop();
    timer->stopTimer();
    VeSheet::onOK();
}

void EvaluateSheet::resetItem()
{
    estimate = 0;
    countNextResult = false;
    positionLabel->setText(QStringLiteral("0"));
    totalLabel->setText(QStringLiteral("/0"));
    ui->evaluateVocabularyLabel->clear();
    // Called directly, so timeText and elapsedSeconds are back to zero without waiting for a
    // signal from the timer.
    onLearnTimerChanged(0);
    timer->reset();
}

void EvaluateSheet::updateItem()
{
    timer->startTimer();
    updateUiForCurrentQuestion(controller->item());
    positionLabel->setText(QStringLiteral("%1").arg(controller->getCurIndex()));
    totalLabel->setText(QStringLiteral("/%1").arg(controller->getTotalCount()));
}

// The panel is created with the first question and refilled for later ones, so the connections
// below are made once. If creation fails, panel stays null and the next question tries again.
void EvaluateSheet::updateUiForCurrentQuestion(const VeKrecord &krecord)
{
    const QVariantMap options = ExamPanelOptions::choice(controller, 1);

    if (panel) {
        QuestionCreator::instance()->resetQuestionBaseData(panel, krecord, options);
    } else {
        panel = QuestionCreator::instance()->create(krecord, this, options,
                                                    VE_QUESTION_DISPLAY_EVALUATE);
        if (!panel)
            return;
        connect(panel, &QuestionBase::manualInputFinish, this, &EvaluateSheet::onManualFinished);
        connect(panel, &QuestionBase::optionItemSelected, this,
                &EvaluateSheet::onOptionItemSelected);
        // onStart() makes the same connection. Without the unique flag one key press would call
        // the slot twice: the first call would give up and show the answer, the second would move
        // on at once.
        connect(panel, &QuestionBase::sglKeyUnkown, this, &EvaluateSheet::onLearnButtonClicked,
                Qt::UniqueConnection);
        if (auto *layout = qobject_cast<QBoxLayout *>(questionContainer->layout()))
            layout->insertWidget(0, panel);
        panel->show();
    }
    // A reused panel may still show the previous answer.
    panel->showAnswer(false, false);
}

void EvaluateSheet::moveNext()
{
    cancelPendingMove();
    // When there is no next question, the current one stays on screen with its flags untouched;
    // the evaluation ends through onFinishBtnClicked().
    if (controller->next()) {
        updateItem();
        setAnswerShown(false);
        countNextResult = false;
    }
}

void EvaluateSheet::cancelPendingMove()
{
    pendingMove->cancel();
}

void EvaluateSheet::onPendingMove()
{
    // Keeps the question in place while the confirmation or the finish box is open.
    if (!handingIn())
        moveNext();
}

void EvaluateSheet::answerAndMoveLater()
{
    // Set before the panel shows the answer, so input from here on counts as a request to move.
    setAnswerShown(true);
    if (panel)
        panel->showAnswer(true, false);
    pendingMove->armAfterAnswer(controller->getCurIndex());
}

void EvaluateSheet::onOptionItemSelected(int)
{
    // The question is already settled, by an answer or by giving up, so this press only moves on
    // and its result must not be counted.
    if (answerShown()) {
        countNextResult = false;
        moveNext();
        return;
    }
    // Set before the answer is shown, so a result the panel reports from then on is counted by
    // onManualFinished().
    countNextResult = true;
    answerAndMoveLater();
}

// Takes one result for each counted choice: the flag is cleared at once, so a repeated report
// changes nothing. A right answer updates the estimate and the passed count; a wrong one adds to
// the unpassed count and leaves the estimate as it was.
void EvaluateSheet::onManualFinished(bool right)
{
    if (!countNextResult)
        return;
    countNextResult = false;
    if (right) {
        // Read before the passed count goes up, so the controller gives its estimate for the
        // counts as they stood before this answer.
        estimate = controller->getCurEvaluateCount();
        controller->setPassedCount(controller->getPassedCount() + 1);
        ui->evaluateVocabularyLabel->setText(
            estimate != 0 ? tr("Evaluate count: %1").arg(estimate) : QString());
    } else {
        controller->setUnpassedCount(controller->getUnpassedCount() + 1);
    }
}

// Giving up counts as unpassed right here and leaves countNextResult false, so an option picked
// afterwards cannot count the same question again. A second press moves on.
void EvaluateSheet::onLearnButtonClicked()
{
    if (handingIn())
        return;
    if (answerShown()) {
        moveNext();
        return;
    }
    controller->setUnpassedCount(controller->getUnpassedCount() + 1);
    answerAndMoveLater();
}

void EvaluateSheet::setHotKeysEnabled(bool enabled)
{
    if (panel)
        panel->setHotKeyActionEnabled(enabled);
}

void EvaluateSheet::onFinishBtnClicked()
{
    if (handingIn())
        return;
    cancelPendingMove();
    timer->stopTimer();
    const int passed = controller->getPassedCount();
    const int unpassed = controller->getUnpassedCount();
    const int total = controller->getTotalCount();
    const bool finished = controller->isEvaluateFinished();
    // Set before the confirmation opens, so that a second hand-in or a late move arriving while it
    // waits is turned away.
    setHandingIn(true);
    // With 50 questions, 30 passed and 12 unpassed, 8 are unanswered and the user is asked first;
    // at 0 the question is skipped.
    const int unanswered = total - passed - unpassed;
    finishButton->blockSignals(true);
    setHotKeysEnabled(false);

    if (unanswered > 0) {
        const int answer = UxMessageBox::questionEx(
            tr("And %1 entries didn't answer. Are you sure you end assessment?").arg(unanswered),
            QString(), 160, QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No,
            true);
        // Back to the evaluation: all three locks are undone. updateItem() starts the clock again
        // with the next question.
        if (answer != QDialogButtonBox::Yes) {
            setHandingIn(false);
            finishButton->blockSignals(false);
            setHotKeysEnabled(true);
            return;
        }
    }

    auto *finish = new EvaluateFinishBox(tr("View Score"), tr("End Evaluate"),
                                         tr("Restart Evaluate"));
    // Remembered so that the slots can tell the current box from one already dismissed.
    box = finish;
    finish->onHideViewScoreBtn();
    connect(finish, &EvaluateFinishBox::reEvaluteBtnClicked, this,
            &EvaluateSheet::onReEvaluteBtnClicked);
    connect(finish, &EvaluateFinishBox::endEvaluateBtnClicked, this,
            &EvaluateSheet::onEndEvaluateBtnClicked);
    connect(finish, &EvaluateFinishBox::closeBtnClicked, this, &EvaluateSheet::onCloseBtnClicked);
    // Must come before start(), which reads it to choose the title and the label texts.
    finish->setProperty("evaluate_window", true);
    // The last argument ticks "do not save" for an evaluation ended early and clears it for a
    // finished one.
    finish->start(timeText, passed, unpassed, unanswered, estimate, !finished);
    // Without a single question there is no vocabulary to keep.
    if (total <= 0)
        finish->setSaveCheckBoxEnabled(false);
    finish->show();
}

// Reached from the buttons' slots and from the box's own close signal. Forgetting the box first
// makes the nested call return at the check above, so the cleanup runs once.
void EvaluateSheet::onMessageBoxClose(EvaluateFinishBox *finish)
{
    if (!finish || finish != box)
        return;
    box = nullptr;
    // Closing emits closeBtnClicked, which finds no box any more.
    finish->close();
    // Deferred, because the box may still be inside the event handler or signal that led here.
    finish->deleteLater();
    setHandingIn(false);
    finishButton->blockSignals(false);
    setHotKeysEnabled(true);
}

// Closing the box without choosing an outcome saves nothing and leaves the evaluation page open.
void EvaluateSheet::onCloseBtnClicked()
{
    onMessageBoxClose(qobject_cast<EvaluateFinishBox *>(sender()));
}

void EvaluateSheet::saveResult(EvaluateFinishBox *finish)
{
    if (finish->getSaveCheckBoxState())
        return;
    // A return value other than 0 means the history was not written, and the user is told.
    if (controller->saveHistory(elapsedSeconds) != 0)
        UxMessageBox::alert(tr("The result of this evaluation could not be saved."));
}

void EvaluateSheet::onEndEvaluateBtnClicked()
{
    EvaluateFinishBox *finish = box;
    if (!finish)
        return;
    // The check box is read while the box still exists, and the history is saved before onOK()
    // stops the controller.
    saveResult(finish);
    onMessageBoxClose(finish);
    onOK();
}

void EvaluateSheet::onReEvaluteBtnClicked()
{
    EvaluateFinishBox *finish = box;
    if (!finish)
        return;
    // The finished run has to be saved before the controller starts over. The new run takes its
    // kbase and its requested count from the old one.
    saveResult(finish);
    onMessageBoxClose(finish);
    cancelPendingMove();
    controller->start(controller->getCurKbaseId(), controller->getTotalOrg());
    resetItem();
    moveNext();
}

void EvaluateSheet::onShowTip()
{
    ui->evaluateBottomFrame->show();
    AppPref::instance()->setValue(kTipHideKey, false, false);
    hideTipAction->setVisible(true);
    showTipAction->setVisible(false);
}

void EvaluateSheet::onHideTip()
{
    ui->evaluateBottomFrame->hide();
    AppPref::instance()->setValue(kTipHideKey, true, false);
    hideTipAction->setVisible(false);
    showTipAction->setVisible(true);
}

// Feeds two later uses: elapsedSeconds goes into the saved history and timeText into the finish
// box.
void EvaluateSheet::onLearnTimerChanged(uint seconds)
{
    elapsedSeconds = seconds;
    timeText = VeLearnTimer::formatTime(int(seconds));
    // Only a text of three parts, such as 0:01:05, reaches the label; with any other the label
    // keeps its last value.
    if (timeText.split(QLatin1Char(':')).size() == 3)
        ui->evaluateTime->setText(timeText);
}

void EvaluateSheet::onShowHistory()
{
    HistoryLink::open(QStringLiteral("estvocab/history/"), controller->getCurKbaseId());
}
