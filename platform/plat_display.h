// The displays (monitors) of the desktop and their modes, as the monitor
// code asks for them: a display's place and current mode, its list of
// modes, and the switch to an exact mode for full screen and back. A mode
// switched to is the wanted full-screen mode of the display: it is applied
// to a full-screen window at once, or when one is made. Holds the wanted
// mode per display and a test's fake display list. Main thread only.
#pragma once

#include <vector>

struct PLAT_display_mode {
    int width = 0, height = 0;   // pixels
    int bits = 0;                // bits per pixel
    int refresh = 0;             // hertz; 0 when the system does not say
};

// Number of displays; 0 when the video system is not running.
int PLAT_display_count();

// The display's top-left corner on the desktop and its current mode. False,
// with the outputs untouched, when there is no such display.
bool PLAT_display_current(int index, int* left, int* top, PLAT_display_mode& mode);

// The part of the display a window may take: its bounds less what the
// desktop keeps for itself (panels, docks), as the window manager says;
// the whole display where nothing says so. Pixels, on the desktop. False,
// with the outputs untouched, when there is no such display.
bool PLAT_display_usable(int index, int* left, int* top, int* width, int* height);

// Mode `i` of the display's list; false past its end.
bool PLAT_display_mode_at(int index, int i, PLAT_display_mode& mode);

// Makes mode `i` of the list the wanted full-screen mode and applies it to a
// full-screen window showing on the display. False when the system refuses
// it (the wanted mode is then the one before).
bool PLAT_display_set_mode(int index, int i);

// Back to the desktop's own mode: no wanted mode any more.
void PLAT_display_restore(int index);

// Tests: a display list that stands in for the system's. Each display has
// its place, its desktop mode, its list of modes, and the indices of the
// modes whose switch the fake refuses, and its usable part (the corner
// counted from the display's, 0 x 0: the whole current mode; cut to the
// display, so empty where it lies beside it). A successful
// switch makes the mode current; a restore brings back the desktop mode.
// Null: the real system.
struct PLAT_fake_display {
    int left = 0, top = 0;
    PLAT_display_mode desktop;
    int usable_x = 0, usable_y = 0, usable_width = 0, usable_height = 0;
    std::vector<PLAT_display_mode> modes;
    std::vector<int> refused;
};
void PLAT_fake_displays(std::vector<PLAT_fake_display>* list);

// Tests: how many switches the fake was asked for (refused ones included).
int PLAT_fake_display_switches();
