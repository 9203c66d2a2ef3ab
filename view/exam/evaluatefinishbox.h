#pragma once

#include "uxdialog.h"

class Ui_EvaluateFinishBox;

// The small box at the end of an exam or an evaluation: time, right, wrong and
// unanswered counts, the result (score or estimate) in large type, the
// "Do not save this history" check box and up to three outcome buttons whose
// texts the caller chooses. The dynamic property "evaluate_window" (set before
// start) picks the evaluation texts over the exam texts. Every close of the
// box, whichever way, emits closeBtnClicked() once.
class EvaluateFinishBox : public UxDialog
{
    Q_OBJECT
public:
    EvaluateFinishBox(const QString &viewScoreText, const QString &endText,
                      const QString &restartText);
    ~EvaluateFinishBox() override;

    void start(const QString &timeText, int passed, int unpassed, int unanswered, int result,
               bool doNotSave);
    void onHideViewScoreBtn();
    bool getSaveCheckBoxState() const;
    // A result that must not be kept: the check box stays as it is.
    void setSaveCheckBoxEnabled(bool enabled);

signals:
    void viewScoreBtnClicked();
    void reEvaluteBtnClicked();
    void endEvaluateBtnClicked();
    void closeBtnClicked();

protected slots:
    void onViewScoreBtnClicked();
    void onReEvaluteBtnClicked();
    void onEndEvaluateBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUnansweredText(int count);

    Ui_EvaluateFinishBox *ui;
    // Shown and not closed since; a close of a box already closed is no
    // second close.
    bool m_open = false;
};
