#pragma once

#include "questiontype.h"

#include <QVariantMap>

class VeLearnItemController;

// The options maps with which the exam and the evaluation ask the question
// factory for their panels (QuestionCreator::create on the first question of
// a panel type, resetQuestionBaseData for every later one).
namespace ExamPanelOptions {

// A multiple-choice panel: the real question and three wrong options drawn
// by the controller for its current question; maxTryTimes selections count
// (0 takes none, as in the exam's review).
QVariantMap choice(VeLearnItemController *controller, int maxTryTimes);

// The exam's multiple-choice panel for the current question: one try while
// the exam runs, none in review; the option that is right and the option
// the user chose, both as the exam stored them.
QVariantMap examChoice(VeLearnItemController *controller, bool review, int rightPosition,
                       int userAnswer);

// The exam's recite panel: one try while the exam runs; in review the mark
// of the question's state (2 wrong, 1 right, 0 not answered).
QVariantMap examRecite(bool review, int state);

// The display the exam shows a panel type in: the exam display for the
// multiple-choice and the recite panel, the study display for the others,
// which have no exam form.
VE_QUESTION_DISPLAY_TYPE examDisplay(int panelType);

} // namespace ExamPanelOptions
