// Per-file install decision: turns the scanned file table into the plan by
// setting the to-download and to-delete marks of every newest version. A
// local copy that matches no version of its file counts as changed by the
// user and is asked about through INST_ask_modified_file; folder-wide answers
// hold for the rest of one call only. Main thread only.
#pragma once

#include <string>

// Answers of the modified-file question.
enum INST_ask_answer {
    INST_ASK_PROCEED = 1,        // overwrite or delete this file
    INST_ASK_KEEP = 2,           // leave this file alone
    INST_ASK_CANCEL = 3,         // cancel the whole installation
    INST_ASK_PROCEED_FOLDER = 4, // proceed with every old file of its folder
    INST_ASK_KEEP_FOLDER = 5,    // leave every old file of its folder alone
};

// The question itself: the user-interface layer installs its pop-up here,
// tests install a scripted answer. `gone` 0 asks the install variant, 1 the
// delete variant. Returns an INST_ask_answer.
using INST_ask_modified_fn = int (*)(const std::string& local_path, int gone);
extern INST_ask_modified_fn INST_ask_modified_file_hook;

// Asks through the hook; with no hook installed the question counts as closed
// without an answer, which cancels (never deletes or overwrites).
int INST_ask_modified_file(const std::string& local_path, int gone);

// Decides every entry in table order. 1 when all were decided, 0 when the
// user cancelled (later entries keep the marks they had).
int INST_plan_decide();
