/*
 * Sets its question type and, when rendered, shows just the base class's placeholder.
 */
#include "blankchoicequestion.h"

BlankchoiceQuestion::BlankchoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_BLANKCHOICE;
}

void BlankchoiceQuestion::render()
{
    renderPlaceholder();
}
