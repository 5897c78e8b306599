// Pop-up screens: one window-sized modal view at a time, named by its type.
// `POPUP_set_type` gives it its translated title and size, centres it in the
// window, sets the 2D projection and resets the widget, menu and input
// state so that the new screen starts clean; widgets draw and hit-test
// relative to its origin. Draws the pop-up's window back and closes it.
// Owns `POPUP_title`. Main thread only.
#pragma once

#include <string>

#include "ui/popup_types.h"

// The translated title of the current pop-up (kept when switching to 0).
extern std::string POPUP_title;

// 1 once POPUP_set_type has run: from then on the start-up progress screen draws.
extern int POPUP_state_set;

// The English title and the size of a table type (1, 2, 992 to 999);
// false for any other type (0 and -1 among them).
bool POPUP_info(int type, const char** title, float* width, float* height);
// True for the framework's own modal pop-ups 994 to 999.
bool POPUP_is_framework(int type);

// The origin that centres a `width` x `height` pop-up in a window of
// `window_w` x `window_h` pixels at `scale` pixels a unit: never negative;
// a window between two and three times as wide as high centres in its left
// half.
void POPUP_centre(int window_w, int window_h, float scale, float width, float height, float* x,
                  float* y);

// Switches to `type`; any type outside the table gets the whole window, no
// title change and no pop-up shown, but is stored as it is. The mouse
// place moves with the origin, so it names the same window point. The new
// screen starts clean: no field focus, no queued key, no open menu, no
// press.
void POPUP_set_type(int type);
// A repaint: the current type placed again as POPUP_set_type places it
// (centred in the window as it now is), with everything the user is doing
// kept: the fields drawn, their focus, caret, selection, text and queued
// keys, an open menu, the press and the held button.
void POPUP_repaint();

// The current pop-up's background: window frame (`framed` with close-box
// frame and, on an ordinary pop-up, the close boxes; else without), then
// the inner frame kind (BTN_bar_title a bar, BTN_inner_none none).
void BTN_window_back(int framed, int inner);

// Closes the current pop-up as its close box would: boxes drawn pressed,
// the frame shown, the Enter and Escape flags cleared, pop-up type 0.
void HL_close_popup();
