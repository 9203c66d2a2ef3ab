#pragma once

// A user's study preferences; the defaults are those of a user without a row.
struct VeUserPref
{
    int skin_id = 0;
    int review_order = 0;
    int review_pattern = 0;
    int easyread = 19;
    int show_new_answer = 0;
    int def_qtype = 0;
    int pause_yes = 1000; // ms after a right answer
    int pause_no = -1;    // ms after a wrong answer; -1 waits for the user
};
