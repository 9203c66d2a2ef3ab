#pragma once

#include "questionbase.h"

// The panel of blank-choice krecords, which have no presentation yet: it shows "TODO".
class BlankchoiceQuestion : public QuestionBase
{
    Q_OBJECT
public:
    BlankchoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);

    void render() override;
};
