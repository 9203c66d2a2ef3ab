/*
 * Drives an exam between the controller, which holds the questions, the position and the answers,
 * and a set of reused question panels. onStart() has the controller draw the exam and then builds
 * the page; after that a move by action, hot key, card or timer asks the controller first and
 * redraws through showMovedTo() if it agrees. A chosen option or a click on Right/Wrong is stored
 * in the controller and arms a PendingMove. Hand-in stops the clock and opens a finish box whose
 * signals end, restart or review the exam. Review is a property of the sheet, read wherever
 * filling, grading or timing differs.
 */
#include "examsheet.h"

#include "historylink.h"

#include "answercardwidget.h"
#include "apppref.h"
#include "evaluatefinishbox.h"
#include "examchoicequestion.h"
#include "examoptionsheet.h"
#include "exampaneloptions.h"
#include "pendingmove.h"
#include "questionbase.h"
#include "questioncreator.h"
#include "ui_examsheet.h"
#include "uxmessagebox.h"
#include "vebooks.h"
#include "veexamcontroller.h"
#include "vekbases.h"
#include "velearntimer.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace {

// The sheet's state flags are dynamic properties under these names. A flag that was never set
// reads as false, because toBool() of an invalid QVariant is false.
const char kFinished[] = "finishedBtnClicked";
const char kReview[] = "onViewScoreMode";
const char kNoticeShown[] = "firstOrLastMsgShown";
const char kAnswerShown[] = "answerShown";
const QString kNotesSetting = QStringLiteral("exam_splitter_show");

// The user answer stored for a question graded wrong by hand: no option.
constexpr int kSelfGradedWrong = 100;

} // namespace

ExamSheet::ExamSheet(QWidget *parent) : VeSheet(parent), ui(new Ui_examsheet)
{
    init();
}

ExamSheet::~ExamSheet()
{
    // The finish box has no parent to take it along.
    if (box) {
        // Disconnected first, so that nothing the box emits while it is deleted reaches a sheet
        // that is itself being destroyed.
        box->disconnect(this);
        delete box;
    }
    delete ui;
}

void ExamSheet::init()
{
    setTitle(tr("Learn"));
    setProperty("grab_key_type", QStringLiteral("examsheet"));
    auto *splitter = new QSplitter(this);
    ui->setupUi(splitter);
    // The question takes what the answer card does not need.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    setCenterWidget(splitter);
    showTopBar(false);
    showBottomBar(true);

    // The form's own widget stands in until the first question; updateUiForCurrentQuestion() then
    // takes it out of the layout and hides it.
    currentPanel = ui->examQuestionWidget;
    ui->examTitleImage->setToolTip(tr("exam"));
    ui->examVocabularyLabel->clear();
    ui->examUnitLabel->clear();
    ui->examFinishButton->setText(tr("Complete"));

    // The ids are what onLearnButtonClicked() receives: 0 for right, 1 for wrong. The group is not
    // exclusive, so neither button has to stay checked between questions.
    gradingGroup = new QButtonGroup(this);
    gradingGroup->setExclusive(false);
    gradingGroup->addButton(ui->known, 0);
    gradingGroup->addButton(ui->forget, 1);
    connect(gradingGroup, &QButtonGroup::idClicked, this, &ExamSheet::onLearnButtonClicked);

    prevAction = addBottomBarAction(tr("Previous"), QString(), false);
    connect(prevAction, &QAction::triggered, this, &ExamSheet::onPreviousAction);
    forwardAction = addBottomBarAction(tr("Next"), QString(), false);
    connect(forwardAction, &QAction::triggered, this, &ExamSheet::onNextAction);
    hideTipAction = addBottomBarAction(tr("Hide notes"), QString(), false);
    connect(hideTipAction, &QAction::triggered, this, &ExamSheet::onHideTip);
    hideTipAction->setVisible(false);
    showTipAction = addBottomBarAction(tr("Show notes"), QString(), false);
    connect(showTipAction, &QAction::triggered, this, &ExamSheet::onShowTip);
    restartExamAction = addBottomBarAction(tr("Restart Exam"), QString(), false);
    connect(restartExamAction, &QAction::triggered, this, &ExamSheet::onRestart);
    restartExamAction->setVisible(false);
    addToolbarSpacer();
    showHistoryAction = addBottomBarAction(tr("History"), QString(), false);
    connect(showHistoryAction, &QAction::triggered, this, &ExamSheet::onShowHistory);
    // The entries are commands: none stays pressed.
    for (QAction *action : {prevAction, forwardAction, hideTipAction, showTipAction,
                            restartExamAction, showHistoryAction})
        connect(action, &QAction::triggered, action, [action] { action->setChecked(false); });

    controller = VeExamController::instance();
    connect(controller, &VeExamController::lastExam, this, &ExamSheet::onLastExam);
    connect(controller, &VeExamController::firstExam, this, &ExamSheet::onFirstExam);
    timer = VeLearnTimer::instance();
    connect(timer, &VeLearnTimer::timeChanged, this, &ExamSheet::onLearnTimerChanged);
    setProperty(kAnswerShown, false);
    connect(ui->examFinishButton, &QToolButton::clicked, this, &ExamSheet::onFinishBtnClicked);
    connect(ui->examBottomWidget, &AnswerCardWidget::cardSelectionChanged, this,
            &ExamSheet::onCardSelectionChanged);

    // The controller counts positions from 1, while the pending move and the answer card work with
    // indexes from 0. The callback reports the index at the time it is called, in the same form
    // that armAfterAnswer() is given.
    move = new PendingMove(this, [this] { return controller->getCurIndex() - 1; });
    connect(move, &PendingMove::moveDue, this, &ExamSheet::moveNext);
}

// Wires the round trip of a start: the option sheet's signal runs start(), and getKrecordsSucceed
// carries the outcome back. Call it once per option sheet, as a second call would connect the
// signals twice and start each exam twice.
void ExamSheet::setOptionSheet(ExamOptionSheet *sheet)
{
    optionSheet = sheet;
    connect(sheet, &ExamOptionSheet::startExam, this, &ExamSheet::start);
    connect(this, &ExamSheet::getKrecordsSucceed, sheet, &ExamOptionSheet::onGetKrecordsSucceed);
}

EvaluateFinishBox *ExamSheet::finishBox() const
{
    return box;
}

bool ExamSheet::inReview() const
{
    return property(kReview).toBool();
}

QuestionBase *ExamSheet::panel() const
{
    // The cast gives null when the current widget is not a question panel, so callers have to
    // check the result.
    return qobject_cast<QuestionBase *>(currentPanel);
}

void ExamSheet::setHotKeysEnabled(bool enabled)
{
    if (QuestionBase *p = panel())
        p->setHotKeyActionEnabled(enabled);
}

void ExamSheet::start(const QString &book, const QString &kbaseId, int examRange, int count,
                      VE_QUESTION_TYPE type)
{
    onStart(book, kbaseId, examRange, count, type);
}

void ExamSheet::onStart(const QString &book, const QString &kbaseId, int examRange, int count,
                        VE_QUESTION_TYPE type)
{
    // A move still pending from the exam before must not fire into the new one.
    move->cancel();
    const VeKbase kbase = VeKbases::instance()->kbaseById(kbaseId);
    const VeBook found = VeBooks::instance()->bookById(book);
    questionType = type;
    bookId = book;
    range = examRange;
    if (book.isEmpty())
        ui->examTitleLabel->setText(kbase.name);
    else
        ui->examTitleLabel->setText(found.full_name.isEmpty() ? found.name : found.full_name);
    // The flags are cleared before the first question is filled, because updateItem() and the
    // panel options read the review flag. Left set, it would open the new exam with answers shown
    // and the clock stopped.
    setProperty(kFinished, false);
    setProperty(kNoticeShown, false);
    setProperty(kReview, false);
    doNotSave = false;

    controller->start(book, kbaseId, examRange, count, type);
    // With nothing drawn there is no question to fill a panel with, so the start ends here and the
    // option sheet is told of the failure.
    if (controller->getKrecordsSize() <= 0) {
        emit getKrecordsSucceed(false);
        return;
    }
    resetItem();
    prepareStart();
    applyNotesSetting();
    restartExamAction->setVisible(false);
    ui->examFinishButton->setText(tr("Complete"));
    emit getKrecordsSucceed(true);
}

void ExamSheet::applyNotesSetting()
{
    // A setting that was never stored counts as shown. Both handlers write the setting back, so
    // the first exam also stores the default.
    const QVariant shown = AppPref::instance()->value(kNotesSetting);
    if (shown.isValid() && !shown.toBool())
        onHideTip();
    else
        onShowTip();
}

void ExamSheet::resetItem()
{
    score = 0;
    ui->examLearnedCount->setText(QStringLiteral("0"));
    ui->examTotalCount->setText(QStringLiteral("/0"));
    ui->examVocabularyLabel->clear();
    ui->examUnitLabel->clear();
    // The first question is filled here and again by updateItem() in prepareStart(). The first
    // pass stores the option texts in the controller and the second puts them back, so the user
    // sees one set of options although choice() draws wrong options on both passes.
    updateUiForCurrentQuestion(controller->item());
    onLearnTimerChanged(0);
    timer->reset();
}

void ExamSheet::prepareStart()
{
    updateItem();
    setProperty(kAnswerShown, false);
    refreshCard();
    ui->known->setEnabled(true);
    ui->forget->setEnabled(true);
}

void ExamSheet::updateItem()
{
    // Review is no exam time: the clock keeps the time of the hand-in.
    if (!inReview())
        timer->startTimer();
    updateUiForCurrentQuestion(controller->item());
    if (inReview()) {
        // Runs after the refill, which has just given the panel the stored answers of this
        // question.
        if (QuestionBase *p = panel())
            p->showAnswer(true, false);
    }
    ui->examLearnedCount->setText(QString::number(controller->getCurIndex()));
    ui->examTotalCount->setText(QStringLiteral("/%1").arg(controller->getKrecordsSize()));
}

int ExamSheet::panelTypeOf(const VeKrecord &krecord) const
{
    // A krecord counts as multiple choice when its kbase says so for the krecord's level, or when
    // the type of its kbase is 0. Otherwise the krecord's own type picks the panel.
    if (VeKbases::instance()->isChoiceQuestion(krecord.kbid, krecord.mem.level) ||
        VeKbases::instance()->kbaseTypeById(krecord.kbid) == 0)
        return VE_QUESTION_TYPE_EXAMCHOICE;
    return krecord.qtype;
}

QWidget *ExamSheet::getMatchedQPanel(const VeKrecord &krecord, bool *created)
{
    *created = false;
    // There is one panel per question type, kept for the life of the sheet and refilled for later
    // questions. When a panel is made here, created tells the caller to store it and to skip the
    // refill, since create() already had the options.
    const int type = panelTypeOf(krecord);
    if (QWidget *cached = panels.value(VE_QUESTION_TYPE(type)))
        return cached;

    // A new panel gets the same options as a refill, so that the first
    // question of its type shows the stored right position and answer too.
    QVariant options;
    if (type == VE_QUESTION_TYPE_EXAMCHOICE)
        options = ExamPanelOptions::examChoice(controller, inReview(),
                                               controller->getCurRightAnswer(),
                                               controller->getCurUserAnswer());
    else if (type == VE_QUESTION_TYPE_RECITE)
        options = ExamPanelOptions::examRecite(inReview(), controller->getCurQuestionState());
    QuestionBase *made = QuestionCreator::instance()->create(krecord, this, options,
                                                             ExamPanelOptions::examDisplay(type));
    if (!made)
        return nullptr;
    *created = true;
    made->setProperty("direct_key", true);
    made->setProperty("exam_key", true);
    // A panel that brings its own key type keeps it; the others take over the sheet's.
    if (!made->property("grab_key_type").isValid())
        made->setProperty("grab_key_type", property("grab_key_type"));
    // Connected on creation only. Doing this on a refill would add a connection each time and
    // handle one answer several times.
    connect(made, &QuestionBase::manualInputFinish, this, &ExamSheet::onManualFinished);
    connect(made, &QuestionBase::optionItemSelected, this, &ExamSheet::onOptionItemSelected);
    connect(made, &QuestionBase::sglHotKeyEvent, this, &ExamSheet::onShowItem);
    return made;
}

void ExamSheet::updateUiForCurrentQuestion(const VeKrecord &krecord)
{
    bool created = false;
    QWidget *next = getMatchedQPanel(krecord, &created);
    // When no panel could be made, the question shown before stays in place.
    if (!next)
        return;
    auto *question = qobject_cast<QuestionBase *>(next);
    const int type = question->questionType;
    if (created) {
        // Stored under the type the panel reports, while getMatchedQPanel() looks it up by
        // panelTypeOf(). The two must agree for the panel to be found again.
        panels.insert(VE_QUESTION_TYPE(type), next);
    } else if (type == VE_QUESTION_TYPE_EXAMCHOICE) {
        QuestionCreator::instance()->resetQuestionBaseData(
            question, krecord,
            ExamPanelOptions::examChoice(controller, inReview(), controller->getCurRightAnswer(),
                                         controller->getCurUserAnswer()));
    } else if (type == VE_QUESTION_TYPE_RECITE) {
        QuestionCreator::instance()->resetQuestionBaseData(
            question, krecord,
            ExamPanelOptions::examRecite(inReview(), controller->getCurQuestionState()));
    } else {
        QuestionCreator::instance()->resetQuestionBaseData(question, krecord, QVariant());
    }

    if (auto *choice = qobject_cast<ExamChoiceQuestion *>(question)) {
        choice->showRightAnswerLabel(inReview());
        // The options keep the texts they had when first shown, so that a
        // revisit and the review show what the user chose from.
        const QStringList stored = controller->getCurChoices();
        // An empty list means the question is shown for the first time. Up to four label texts are
        // then saved; on a later visit they overwrite the texts of the refill, whose wrong options
        // were drawn anew and may differ.
        if (stored.isEmpty()) {
            QStringList texts;
            for (int i = 0; i < 4; ++i) {
                QLabel *label = choice->textLabel(i);
                if (!label)
                    break;
                texts << label->text();
            }
            if (!texts.isEmpty())
                controller->setCurChoices(texts);
        } else {
            for (int i = 0; i < stored.size(); ++i) {
                if (QLabel *label = choice->textLabel(i))
                    label->setText(stored.at(i));
            }
        }
    }

    if (next != currentPanel) {
        QLayout *container = ui->examQuestionContainerFrame->layout();
        // Taking a widget out of a layout neither hides nor deletes it. The old panel is therefore
        // hidden below and stays in the panels map for the next question of its type.
        if (currentPanel)
            container->removeWidget(currentPanel);
        if (auto *box = qobject_cast<QBoxLayout *>(container))
            box->insertWidget(0, next);
        else
            container->addWidget(next);
        next->show();
        if (currentPanel)
            currentPanel->hide();
    }
    // A reused recite panel may still show the answer that onLearnButtonClicked() revealed, so it
    // is covered again for the new question.
    if (!inReview())
        question->showAnswer(false, false);
    currentPanel = next;
}

void ExamSheet::onShowItem(int key)
{
    if (key == 2)
        moveNext();
    else if (key == 1)
        movePre();
}

void ExamSheet::onPreviousAction()
{
    movePre();
}

void ExamSheet::onNextAction()
{
    moveNext();
}

void ExamSheet::moveNext()
{
    // Cancelled even if the controller then refuses to move: a move by hand replaces the pending
    // one, which would otherwise skip a question.
    move->cancel();
    if (controller->next())
        showMovedTo();
}

void ExamSheet::movePre()
{
    move->cancel();
    if (controller->previous())
        showMovedTo();
}

void ExamSheet::onCardSelectionChanged(int index)
{
    move->cancel();
    if (controller->moveTo(index))
        showMovedTo();
}

void ExamSheet::showMovedTo()
{
    updateItem();
    // The new question has not been graded yet.
    setProperty(kAnswerShown, false);
    refreshCard();
}

void ExamSheet::showNotice(const QString &text, const QString &name)
{
    UxMessageBox *shown = UxMessageBox::info(text, QString(), true);
    shown->setObjectName(name);
    connect(shown, &UxMessageBox::clicked, this, &ExamSheet::onMsgClicked);
    notice = shown;
    // While this is set, onFirstExam() and onLastExam() open no further notice. onMsgClicked()
    // clears it and turns the hot keys back on.
    setProperty(kNoticeShown, true);
}

void ExamSheet::onFirstExam()
{
    if (property(kNoticeShown).toBool())
        return;
    showNotice(tr("Here is the first question."), QStringLiteral("notifyFirst"));
    setHotKeysEnabled(false);
}

void ExamSheet::onLastExam()
{
    if (property(kNoticeShown).toBool())
        return;
    showNotice(tr("Here is the last question."), QStringLiteral("notifyLast"));
    // No move follows here, so showMovedTo() does not clear the flag. Clearing it lets the user
    // grade the question on screen again.
    setProperty(kAnswerShown, false);
    refreshCard();
    setHotKeysEnabled(false);
}

void ExamSheet::onMsgClicked(int button)
{
    VeSheet::onMsgClicked(button);
    // sender() is null when this is called directly and not through a signal; the notice state is
    // then left alone.
    if (sender()) {
        setProperty(kNoticeShown, false);
        setHotKeysEnabled(true);
    }
}

void ExamSheet::onOptionItemSelected(int index)
{
    if (inReview())
        return;
    // The card is not redrawn here; showMovedTo() does that once the pending move has led on.
    controller->setCurUserAnswer(index);
    move->armAfterAnswer(controller->getCurIndex() - 1);
}

void ExamSheet::onManualFinished(bool right)
{
    if (inReview())
        return;
    if (right)
        controller->setPassedCount();
    else
        controller->setUnpassedCount();
    refreshCard();
}

void ExamSheet::refreshCard()
{
    ui->examBottomWidget->start(controller->getQuestionStates(), inReview(),
                                controller->getCurIndex() - 1);
}

void ExamSheet::onLearnButtonClicked(int id)
{
    // The flag lets one click on Right/Wrong through per visit, so that a second click before the
    // pending move does not grade the question again.
    if (inReview() || property(kAnswerShown).toBool())
        return;
    setProperty(kAnswerShown, true);
    QuestionBase *p = panel();
    if (p && p->questionType == VE_QUESTION_TYPE_RECITE)
        p->showAnswer(true, false);
    move->armAfterAnswer(controller->getCurIndex() - 1);
    if (id == 1) {
        controller->setUnpassedCount();
        controller->setCurUserAnswer(kSelfGradedWrong);
    } else {
        controller->setPassedCount();
        // Right is stored as if the user had chosen the right option, so the stored answer and the
        // right answer are equal in review.
        controller->setCurUserAnswer(controller->getCurRightAnswer());
    }
    refreshCard();
}

void ExamSheet::onLearnTimerChanged(uint seconds)
{
    elapsed = seconds;
    timeText = VeLearnTimer::formatTime(int(seconds));
    // The label takes only texts of three parts: "00:01:05" splits into three and is shown,
    // "01:05" into two and leaves the label as it was. timeText is updated either way and goes to
    // the finish box.
    if (timeText.split(QLatin1Char(':')).size() == 3)
        ui->examTime->setText(timeText);
}

bool ExamSheet::saveResult()
{
    return controller->saveHistory(elapsed) == 0;
}

void ExamSheet::reportUnsavedResult()
{
    UxMessageBox::alert(tr("The result of this exam could not be saved."), QString(), true);
}

void ExamSheet::closeAfterResult(bool save)
{
    // Saved before onOK(), which stops the controller that writes the row. When no saving is asked
    // for, nothing is written and this counts as saved, so no message follows.
    const bool saved = !save || saveResult();
    onOK();
    // Shown once the sheet is closed: a box takes the sheet on top of the
    // stack and gives it back when it closes.
    if (!saved)
        reportUnsavedResult();
}

void ExamSheet::onFinishBtnClicked()
{
    // In review the same button ends the exam, and the choice about saving is the one taken from
    // the finish box when review began.
    if (inReview()) {
        closeAfterResult(!doNotSave);
        return;
    }

    move->cancel();
    timer->stopTimer();
    const int passed = controller->getPassedCount();
    const int unpassed = controller->getUnpassedCount();
    const int total = controller->getTotalCount();
    const bool onLast = controller->isExamFinished();
    score = controller->getCurExamCount();
    setHotKeysEnabled(false);
    // Blocked so that another click cannot open a second finish box. The signals return when the
    // user declines the hand-in, or in onCloseBtnClicked().
    ui->examFinishButton->blockSignals(true);
    // Questions graded neither way: of 50 with 30 passed and 12 unpassed, 8 are left and the user
    // is asked to confirm.
    const int skipped = total - passed - unpassed;

    if (skipped > 0) {
        setProperty(kFinished, true);
        const int answer = UxMessageBox::questionEx(
            tr("And %1 entries didn't answer. Are you sure you hand?").arg(skipped), QString(), 160,
            QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
        if (answer != QDialogButtonBox::Yes) {
            setProperty(kFinished, false);
            setHotKeysEnabled(true);
            ui->examFinishButton->blockSignals(false);
            return;
        }
    }

    auto *made = new EvaluateFinishBox(tr("View Score"), tr("End Exam"), tr("Restart Exam"));
    connect(made, &EvaluateFinishBox::viewScoreBtnClicked, this,
            &ExamSheet::onViewScoreBtnClicked);
    connect(made, &EvaluateFinishBox::reEvaluteBtnClicked, this, &ExamSheet::onReExamBtnClicked);
    connect(made, &EvaluateFinishBox::endEvaluateBtnClicked, this,
            &ExamSheet::onEndExamBtnClicked);
    connect(made, &EvaluateFinishBox::closeBtnClicked, this, &ExamSheet::onCloseBtnClicked);
    made->setProperty("evaluate_window", false);
    made->start(timeText, passed, unpassed, skipped, score, !onLast);
    box = made;
    made->show();
    setProperty(kFinished, true);
}

void ExamSheet::onCloseBtnClicked()
{
    // Every close of the box lands here, the outcomes' own closes included;
    // the box is let go of first, so that it is deleted once.
    EvaluateFinishBox *closing = box;
    box = nullptr;
    if (closing) {
        closing->disconnect(this);
        if (closing->isVisible())
            closing->close();
        // Deleted later, because this slot may be running inside a signal of the very box it lets
        // go of.
        closing->deleteLater();
    }
    setProperty(kFinished, false);
    setProperty(kReview, false);
    ui->examFinishButton->blockSignals(false);
    setHotKeysEnabled(true);
}

void ExamSheet::dismissFinishBox()
{
    if (!box)
        return;
    box->close();
    // A box that did not report its close is handled as if it had.
    if (box)
        onCloseBtnClicked();
}

void ExamSheet::onEndExamBtnClicked()
{
    // The checkbox means "do not save". It is read before the box is dismissed, as box is null
    // afterwards.
    const bool save = box && !box->getSaveCheckBoxState();
    dismissFinishBox();
    closeAfterResult(save);
}

void ExamSheet::onReExamBtnClicked()
{
    const bool save = box && !box->getSaveCheckBoxState();
    // The result must be written before restartExam() has the controller start over. A failure is
    // reported only once the new exam is on screen.
    const bool saved = !save || saveResult();
    dismissFinishBox();
    restartExam();
    if (!saved)
        reportUnsavedResult();
}

void ExamSheet::restartExam()
{
    move->cancel();
    // The kbase and the count come from the controller and are read before start() is called on
    // it; book, range and type are the sheet's own from onStart().
    const QString kbaseId = controller->getCurKbaseId();
    const int total = controller->getTotalCount();
    setProperty(kFinished, false);
    setProperty(kReview, false);
    doNotSave = false;
    controller->start(bookId, kbaseId, range, total, questionType);
    resetItem();
    prepareStart();
    applyNotesSetting();
}

void ExamSheet::onViewScoreBtnClicked()
{
    doNotSave = box && box->getSaveCheckBoxState();
    dismissFinishBox();
    setProperty(kFinished, true);
    // Set after dismissFinishBox(), whose close handler clears both flags, and before
    // refreshCard() and updateItem(), which read the review flag to show the answers and leave the
    // clock stopped.
    setProperty(kReview, true);
    refreshCard();
    onShowTip();
    ui->known->setEnabled(false);
    ui->forget->setEnabled(false);
    restartExamAction->setVisible(true);
    ui->examFinishButton->setText(tr("End Exam"));
    updateItem();
    score = controller->getCurExamCount();
    if (score != 0) {
        ui->examVocabularyLabel->setText(QString::number(score));
        ui->examUnitLabel->setText(tr("Score"));
    } else {
        ui->examVocabularyLabel->clear();
        ui->examUnitLabel->clear();
    }
}

void ExamSheet::onRestart()
{
    restartExam();
    // Only a restart out of review has to undo these two. The finish box opens outside review,
    // where the action is hidden and the button already reads "Complete".
    restartExamAction->setVisible(false);
    ui->examFinishButton->setText(tr("Complete"));
}

void ExamSheet::onShowTip()
{
    ui->examBottomWidget->update();
    hideTipAction->setVisible(true);
    showTipAction->setVisible(false);
    ui->examSplitterFrame->show();
    AppPref::instance()->setValue(kNotesSetting, true, false);
}

void ExamSheet::onHideTip()
{
    // The two actions swap places, so that the one matching the present state of the frame is
    // offered.
    hideTipAction->setVisible(false);
    showTipAction->setVisible(true);
    ui->examSplitterFrame->hide();
    AppPref::instance()->setValue(kNotesSetting, false, false);
}

void ExamSheet::onShowHistory()
{
    HistoryLink::open(QStringLiteral("exam/history/"), bookId);
}

void ExamSheet::onOK()
{
    // A pending move must not come due once the controller is stopped, and an open notice is a box
    // of its own that has to be closed along with the sheet.
    move->cancel();
    if (notice)
        notice->close();
    controller->stop();
    timer->stopTimer();
    VeSheet::onOK();
}
