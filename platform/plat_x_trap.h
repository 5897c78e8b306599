// The X error trap: the errors of one connection's requests from a point on
// are counted and passed over instead of ending the program (a copy to a
// window the desktop has just made smaller, another program's window that
// goes away at any time). Every other error, of another connection or of an
// earlier request, goes on to the handler that was there before. One trap
// at a time, set and lifted by one thread; the window files use it.
#pragma once

#include <X11/Xlib.h>

// Sets the trap on `display` for the requests made on it from now on.
void plat_x_catch(Display* display);

// Waits until the server has answered the requests since plat_x_catch on
// `display`, lifts the trap and returns how many of them failed; their
// errors end the program again afterwards.
int plat_x_caught(Display* display);
