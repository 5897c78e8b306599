// File and folder choosers: `DLG_choose_file` asks the user for a file to
// open, a name to save under, or a folder, through the desktop's chooser
// (zenity, spawned with an argument list) when it is installed, else, for a
// folder, through a pop-up of ours with a path field. The environment
// variable VOLNAIR_CHOOSE_FOLDER, when set, answers the folder chooser
// instead (its value, or empty for a cancel). Keeps no state; main thread.
#pragma once

#include <string>

enum {
    DLG_open_file = 0,
    DLG_save_file = 1,
    DLG_choose_folder = 2,
};

// Kind 2: true with `path` := the chosen folder ending in "/" when the user
// chose one that exists as a folder; otherwise false and `path` untouched.
// Kinds 0 and 1: true with `path` := the chosen file; after a cancel `path`
// is "" (open) or keeps the default name that came in (save). `title` is
// shown as the chooser's caption (already translated); `initial` is where it
// starts ("" for the default). Any other kind returns false at once.
bool DLG_choose_file(int kind, const std::string& title, const std::string& initial, std::string& path);
