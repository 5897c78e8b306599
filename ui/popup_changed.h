// The modified-file question: pop-up 996 ("SAY INTENTIONS", 750 x 146)
// asking what to do with one local file the installation would overwrite or
// delete although the user changed it. Three lines of text above five
// buttons: this file's pair on the left, the folder's pair in the middle,
// Cancel on the right. Its texts are translated anew in every pass; it keeps
// no state. Runs frames of the main loop (HL_run_frame) until answered.
// Main thread only.
#pragma once

#include <string>

// Answers of POPUP_ask_changed_file; the numbers are the planning's.
enum {
    POPUP_changed_proceed = 1,          // overwrite or delete this file
    POPUP_changed_keep = 2,             // leave this file alone
    POPUP_changed_cancel = 3,           // cancel the installation; also no answer (see below)
    POPUP_changed_proceed_folder = 4,   // as 1 for every further changed file of its folder
    POPUP_changed_keep_folder = 5,      // as 2 for every further changed file of its folder
};

// Asks about `path` (shown as it is, untranslated): the install variant when
// `deleting` is 0, the delete variant for any other value. The click that led
// to the question cannot answer it; Enter and Escape do nothing. A button
// leaves pop-up 0 current. Without a main window it answers
// POPUP_changed_cancel at once; so it does when the quit flag is set (pop-up
// 0 current) or another part of the program replaced the pop-up (left as it
// is), so nothing is overwritten or deleted unasked.
int POPUP_ask_changed_file(const std::string& path, int deleting);
