#pragma once

#include "questionbase.h"

// The panel of fill-blank krecords, which have no presentation yet: it shows "TODO".
class FillBlankQuestion : public QuestionBase
{
    Q_OBJECT
public:
    FillBlankQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);

    void render() override;
};
