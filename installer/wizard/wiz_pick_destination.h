// The Pick Destination screen: the parent folder (the desktop at first,
// then what "Change Destination" chose) and the install name field make
// INST_install_path, always a folder still to create. The body says whether
// a name is missing or refused, the folder exists, or it will be created;
// for a folder to create the plan's totals are recomputed after a change
// and the disk-space panel decides CONTINUE (to Install). GO BACK leads to
// License. Each entry clears away the transfer run's archives and state,
// after asking whether to cancel an install under way. Owns INST_pick,
// kept for the whole run. Main thread only.
#pragma once

#include <string>

#include "installer/wizard/wiz_frame.h"

// The screen's own texts, filled once a run and then changed only by the
// user. `replan` holds a change until a frame with a folder to create
// plans for it.
struct INST_pick_state {
    std::string parent;    // the parent folder, ends in "/"; "" until the first frame
    std::string name;      // the install name field's text, at most 256 bytes
    std::string desktop;   // the desktop folder, read again on every entry
    bool filled = false;   // the defaults were put in
    bool replan = false;   // a change the plan has not seen yet
};
extern INST_pick_state INST_pick;

// The cancel question asked on an entry during an install: true on
// "Cancel", after the partial install was deleted; false goes on with it.
// Tests put a scripted answer in.
using INST_pick_cancel_fn = bool (*)();
extern INST_pick_cancel_fn INST_pick_confirm_cancel_hook;

// Back to the start of a run: no parent, no name, nothing to plan.
void INST_pick_reset();

// Where the screen puts "Change Destination" (centred at button_x, y 203,
// button_width wide) and the name field (from field_x, y 200, field_width
// wide, its label "Install Name:" before it), by the current language's
// text widths.
struct INST_pick_layout {
    float button_x, button_width, field_x, field_width;
};
INST_pick_layout INST_pick_layout_now();

// True when `name` can be one folder name: not empty, ".", "..", no "/",
// "\" or control character (below 0x20, DEL, or C1: U+0080 to U+009F, or
// a byte 0x80 to 0x9F that begins no UTF-8 character), at most 255 bytes.
bool INST_pick_name_usable(const std::string& name);

// Returns 1 only on an entry during an install that the user chose to
// continue (next is then Install); 0 otherwise.
int INST_screen_pick_destination(int first_entry, INST_screen_record* record);
