#pragma once

#include "vesheet.h"

#include <QPointer>
#include <QString>

class EvaluateFinishBox;
class EvaluateOptionSheet;
class PendingMove;
class QAction;
class QLabel;
class QTimer;
class QToolButton;
class QuestionBase;
class Ui_EvaluateSheet;
class VeEvaluateController;
class VeLearnTimer;
struct VeKrecord;

// The page that runs a vocabulary evaluation: one multiple-choice question at
// a time (mouse, 1-4 or A-D), "不知道" or the space bar to give up, the
// running estimate, the elapsed time, and at the end the finish box with the
// result, from which the user ends or restarts the evaluation.
//
// An answer shows the right option and arms the single-shot timer
// "pendingMove" for the question it was given on; a second press moves on at
// once. Every move, the hand-in and closing drop a pending move, and a move
// that fires for a question no longer current does nothing.
class EvaluateSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit EvaluateSheet(QWidget *parent = nullptr);
    ~EvaluateSheet() override;

    void setOptionSheet(EvaluateOptionSheet *sheet);
    void onOK() override;

    QuestionBase *questionPanel() const { return panel; }
    EvaluateFinishBox *finishBox() const;
    QTimer *pendingMoveTimer() const;
    int currentEstimate() const { return estimate; }

public slots:
    void start(const QString &kbaseId, int count = 0);

signals:
    void learnFinished();

protected slots:
    void onStart(const QString &kbaseId, int count);
    void onLearnButtonClicked();
    void onHideTip();
    void onShowTip();
    void onShowHistory();
    void onFinishBtnClicked();
    void onEndEvaluateBtnClicked();
    void onReEvaluteBtnClicked();
    void onCloseBtnClicked();

private slots:
    void moveNext();
    void onLearnTimerChanged(uint seconds);
    void onOptionItemSelected(int index);
    void onManualFinished(bool right);
    void onPendingMove();

private:
    void init();
    void resetItem();
    void updateItem();
    void updateUiForCurrentQuestion(const VeKrecord &krecord);
    void onMessageBoxClose(EvaluateFinishBox *finish);
    // Shows the answer of the current question and moves on a second later.
    void answerAndMoveLater();
    void cancelPendingMove();
    void saveResult(EvaluateFinishBox *finish);
    void setHotKeysEnabled(bool enabled);
    bool answerShown() const;
    void setAnswerShown(bool shown);
    bool handingIn() const;
    void setHandingIn(bool on);

    Ui_EvaluateSheet *ui;
    QLabel *titleLabel = nullptr;
    QLabel *positionLabel = nullptr;
    QLabel *totalLabel = nullptr;
    QAction *hideTipAction = nullptr;
    QAction *showTipAction = nullptr;
    QAction *historyAction = nullptr;
    VeLearnTimer *timer = nullptr;
    EvaluateOptionSheet *optionSheet = nullptr;
    VeEvaluateController *controller = nullptr;
    QPointer<EvaluateFinishBox> box;
    QToolButton *finishButton = nullptr;
    QWidget *questionContainer = nullptr;
    QuestionBase *panel = nullptr;
    QString timeText;
    int estimate = 0;
    unsigned int elapsedSeconds = 0;
    PendingMove *pendingMove = nullptr;
    // The panel's next right-or-wrong report belongs to an answer that counts;
    // a choice made after giving up only moves on.
    bool countNextResult = false;
};
