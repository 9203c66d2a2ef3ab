/*
 * Marks itself as a choice question and renders the base class's placeholder.
 */
#include "choicequestion.h"

ChoiceQuestion::ChoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_CHOICE;
}

void ChoiceQuestion::render()
{
    renderPlaceholder();
}
