#pragma once

// The kind of a question panel; the krecord column `qtype` holds 0 to 5.
// No krecord is stored with 16: hosts ask for an exam-choice panel through
// the options map to put any krecord as a multiple-choice question.
enum VE_QUESTION_TYPE {
    VE_QUESTION_TYPE_NORMAL = 0,
    VE_QUESTION_TYPE_PICTURE = 1,
    VE_QUESTION_TYPE_FILLBLANK = 2,
    VE_QUESTION_TYPE_CHOICE = 3,
    VE_QUESTION_TYPE_RECITE = 4,
    VE_QUESTION_TYPE_BLANKCHOICE = 5,
    VE_QUESTION_TYPE_EXAMCHOICE = 16,
};

// Where a panel is shown.
enum VE_QUESTION_DISPLAY_TYPE {
    // Held inside another panel as a data holder; never rendered or shown.
    VE_QUESTION_DISPLAY_EMBEDDED = 0,
    VE_QUESTION_DISPLAY_SMALLPICTURE = 1,
    VE_QUESTION_DISPLAY_DETAIL = 2,
    VE_QUESTION_DISPLAY_STUDY = 3,
    VE_QUESTION_DISPLAY_EXAM = 4,
    VE_QUESTION_DISPLAY_EVALUATE = 5,
};
