#pragma once

#include "questionbase.h"

// The panel of choice krecords, which have no presentation yet: it shows "TODO".
class ChoiceQuestion : public QuestionBase
{
    Q_OBJECT
public:
    ChoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);

    void render() override;
};
