// The two-button question: a question in pop-up 997 ("SAY INTENTIONS",
// 700 x 206) with two buttons one above the other, each with a text to its
// right that reads on from its label. The caller words and translates all
// five texts and decides what each answer does. Runs frames of the main
// loop (HL_run_frame) until answered; keeps no state. Main thread only.
#pragma once

#include <string>

// Answers of POPUP_ask_two_choices.
enum {
    POPUP_answer_second = 0,   // the second (lower) button was clicked
    POPUP_answer_first = 1,    // the first (upper) button was clicked
    POPUP_answer_none = 3,     // no answer: the pop-up was replaced from outside, or the quit flag was set
};

// Asks until a button is clicked, another part of the program changes the
// pop-up type, or the quit flag is set. The click that led to the question
// cannot answer it; Enter and Escape do nothing. A click leaves pop-up 0
// current, as does the quit flag; a replaced pop-up is left as it is.
int POPUP_ask_two_choices(const std::string& question, const std::string& first_label,
                          const std::string& first_text, const std::string& second_label,
                          const std::string& second_text);
