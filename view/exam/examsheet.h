#pragma once

#include "questiontype.h"
#include "vesheet.h"

#include <QMap>
#include <QPointer>

struct VeKrecord;
class EvaluateFinishBox;
class ExamOptionSheet;
class PendingMove;
class QButtonGroup;
class QuestionBase;
class Ui_examsheet;
class UxMessageBox;
class VeExamController;
class VeLearnTimer;

// The full-window page of a running exam: one question at a time in its
// panel, Right/Wrong for self-graded questions, Previous/Next, hot keys and
// the answer card to move, the clock, and at hand-in the finish box with the
// score; from there the exam ends, restarts or is reviewed question by
// question with the right answers shown.
class ExamSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit ExamSheet(QWidget *parent = nullptr);
    ~ExamSheet() override;

    void setOptionSheet(ExamOptionSheet *sheet);
    void onOK() override;

    // Read by tests and the skins.
    Ui_examsheet *form() const { return ui; }
    QWidget *currentQuestionPanel() const { return currentPanel; }
    EvaluateFinishBox *finishBox() const;
    PendingMove *pendingMove() const { return move; }
    QAction *restartAction() const { return restartExamAction; }
    QAction *hideNotesAction() const { return hideTipAction; }
    QAction *showNotesAction() const { return showTipAction; }
    QAction *historyAction() const { return showHistoryAction; }
    QAction *previousAction() const { return prevAction; }
    QAction *nextAction() const { return forwardAction; }
    bool inReview() const;

signals:
    void getKrecordsSucceed(bool ok);
    void learnFinished();

public slots:
    void start(const QString &bookId, const QString &kbaseId, int range, int count,
               VE_QUESTION_TYPE type);
    void onShowItem(int key);

protected slots:
    void onStart(const QString &bookId, const QString &kbaseId, int range, int count,
                 VE_QUESTION_TYPE type);
    void onLearnButtonClicked(int id);
    void onHideTip();
    void onShowTip();
    void onRestart();
    void onShowHistory();
    void onPreviousAction();
    void onNextAction();
    void onFirstExam();
    void onLastExam();
    void onFinishBtnClicked();
    void onEndExamBtnClicked();
    void onReExamBtnClicked();
    void onViewScoreBtnClicked();
    void onCloseBtnClicked();

private slots:
    void movePre();
    void moveNext();
    void onLearnTimerChanged(uint seconds);
    void onOptionItemSelected(int index);
    void onManualFinished(bool right);
    void onMsgClicked(int button) override;
    void onCardSelectionChanged(int index);

private:
    void init();
    QWidget *getMatchedQPanel(const VeKrecord &krecord, bool *created);
    void updateUiForCurrentQuestion(const VeKrecord &krecord);
    void updateItem();
    void resetItem();
    void prepareStart();
    void restartExam();
    void applyNotesSetting();
    void showNotice(const QString &text, const QString &name);
    // Closes the finish box; its close handler puts the sheet back to running.
    void dismissFinishBox();
    // Writes the history row: false when it could not be written.
    bool saveResult();
    void reportUnsavedResult();
    // Writes the history row when asked to, closes the sheet and then tells
    // the user when the row could not be written.
    void closeAfterResult(bool save);
    void setHotKeysEnabled(bool enabled);
    // The answer card shows the states and the current question as they are.
    void refreshCard();
    // Shows the question the controller moved to.
    void showMovedTo();
    QuestionBase *panel() const;
    int panelTypeOf(const VeKrecord &krecord) const;

    Ui_examsheet *ui;
    QButtonGroup *gradingGroup = nullptr;
    QAction *prevAction = nullptr;
    QAction *forwardAction = nullptr;
    QAction *hideTipAction = nullptr;
    QAction *showTipAction = nullptr;
    QAction *restartExamAction = nullptr;
    QAction *showHistoryAction = nullptr;
    VeLearnTimer *timer = nullptr;
    ExamOptionSheet *optionSheet = nullptr;
    VeExamController *controller = nullptr;
    QPointer<EvaluateFinishBox> box;
    QPointer<UxMessageBox> notice;
    PendingMove *move = nullptr;
    QWidget *currentPanel = nullptr;
    QMap<VE_QUESTION_TYPE, QWidget *> panels;
    QString timeText;
    unsigned int elapsed = 0;
    int score = 0;
    VE_QUESTION_TYPE questionType = VE_QUESTION_TYPE_NORMAL;
    QString bookId;
    int range = 0;
    bool doNotSave = false;
};
