// File and folder choosers: `DLG_choose_file` asks the user for a file to
// open, a name to save under, or a folder, through the desktop's chooser
// (zenity, spawned with an argument list, the window's modal child) when it
// is installed, else, for a folder, through a pop-up of ours with a path
// field. zenity's answer is what it printed but its final line feed. The environment
// variable VOLNAIR_CHOOSE_FOLDER, when set, answers the folder chooser
// instead (its value, or empty for a cancel). DLG_choose_file waits for the
// answer; a frame opens the folder chooser with DLG_folder_begin and asks
// for its answer each frame, so that the window keeps drawing meanwhile.
// State: the one open folder chooser. Main thread only.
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

// The folder chooser beside the frame.
enum DLG_folder_answer : int {
    DLG_folder_cancelled = 0,   // closed without a folder, or it could not be opened
    DLG_folder_chosen = 1,      // `path` := the chosen folder, ending in "/"
    DLG_folder_waiting = 2,     // still open: ask again next frame (DLG_folder_poll)
};

// Opens the folder chooser as kind 2 of DLG_choose_file does. The desktop's
// chooser runs beside the frame (DLG_folder_waiting); the scripted answer
// and the pop-up of ours answer at once. `path` is set only when chosen.
int DLG_folder_begin(const std::string& title, const std::string& initial, std::string& path);

// The open chooser's answer, without waiting; DLG_folder_cancelled when none is open.
// While it runs, its window is made a dialog of the program's window once
// it shows (a zenity may ignore --attach), looked for a few times a second.
int DLG_folder_poll(std::string& path);

// True while the desktop's chooser is open: the window takes no input then.
bool DLG_folder_open();

// Closes an open chooser without an answer (its program ended and reaped);
// does nothing when none is open. The quit calls it.
void DLG_folder_close();
