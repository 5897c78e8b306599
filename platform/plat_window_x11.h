// The X11 side of the SDL windows: Xlib's error handler (a window destroyed
// from outside, the error trap of plat_x_trap.h), the partial-buffer copy,
// another program's window made a dialog of ours, and the window manager's
// frame. The SDL window file starts and ends windows through SDL and calls
// the few steps below where X must know. Only platform/ includes this header.
#pragma once

#include <X11/Xlib.h>

// Puts our handler in front of Xlib's for every later X error; once for the
// run, before SDL starts, so SDL passes errors on to it.
void plat_x_take_errors();

// Window `index`'s connection to the X server; null when it is not on X.
Display* plat_x_display(int index);

// Keeps the X id of a destroyed window for the run: its late errors are
// passed over. 0 is not kept.
void plat_x_remember_dead(unsigned long id);
