/*
 * Tags the panel with the fill-blank type and leaves all rendering to renderPlaceholder().
 */
#include "fillblankquestion.h"

FillBlankQuestion::FillBlankQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_FILLBLANK;
}

void FillBlankQuestion::render()
{
    renderPlaceholder();
}
