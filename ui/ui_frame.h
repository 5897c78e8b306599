// The toolkit's part of the main loop's frame: the window procedure, which
// only records input (the mouse in interface units, button edges, wheel
// notches, keys through the key translation, the pop-up close boxes, the
// repaint and the close request), and the frame steps that belong to the
// pop-ups, the menu bar and the overlay. The program's frame calls them in
// frame order; the widget tests' frame calls the same. Main thread only.
#pragma once

#include "platform/plat_input.h"

// Handles one message of the window (the message pump calls it). While the
// desktop's folder chooser is open and no pop-up is up, pointer moves,
// presses, the wheel and keys pressed are dropped.
void HL_window_proc(const PLAT_message& msg);

// The first steps after the input is cleared: the start-up pop-up type -1
// becomes 0, and the first frame applies the pop-up type once.
void UI_begin_frame();

// After the frame clock: a press drops the text fields' focus, and a press
// replayed on the menu bar when a menu is open and the mouse lies over
// another title (with the close-box test).
void UI_after_clock();

// The late part of a frame: reports and texture notices (only while no
// pop-up is up), then tips and menus.
void HL_frame_overlay();
