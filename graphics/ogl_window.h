// The program's window and its OpenGL context: window 0 (the main window,
// 800 x 600 here) and, for a second monitor, window 1 to its right, each
// with its own context; the window set record; the switch between windowed
// and full-screen presentation; the framework's default GL state of a new
// context. Start-up makes window 0 once before any other GL work; quit
// destroys it. Sizes come from and go to OGL_screen. Main thread only.
#pragma once

struct OGL_window_set_rec {
    int pixel_format = 0;        // 1 once window 0 has its pixel format (one per program)
    int swap_window = 0;         // the window whose buffers the frame end swaps; always 0
    int window_open[2] = {};     // window 0 and window 1 exist
    int second_monitor = 0;      // start-up opens 1 + this many windows; always 0 here
};
extern OGL_window_set_rec OGL_window_set;

// Makes window `index` (0 first, exactly once; 1 only through
// OGL_set_window_count) with its context current and the default state
// set. 1 on success, 0 on failure (the reason is in the log).
int OGL_create_window(int index);

// Releases the window's context and destroys it; for window 1 the main
// context is made current on window 0 again. Safe when it does not exist.
void OGL_destroy_window(int index);

// n below 0: returns the window count and changes nothing. 2 while 1 makes
// window 1; 1 while 2 destroys it; any n of 0 or more is stored. Returns 0
// when n is 0 or more.
int OGL_set_window_count(int n);

// 0 windowed, 1 full screen, 2 full screen again even when already so.
// 0 when the display refused the wanted full-screen mode (the windows are
// full screen in the desktop's own mode then), else 1.
int OGL_set_fullscreen(int mode);

// Full screen wanted at a mode of at least width x height: sets the
// full-screen flag; a stored full-screen size below that is raised to it,
// with `bits` and `refresh` as the mode's depth and rate.
void OGL_want_fullscreen(int width, int height, int bits, int refresh);

// At start (`starting` 1), a desktop too small for the program
// (HL_display_too_small) wants full screen at a mode of at least 1024 x 768
// with the desktop's depth and refresh, and a wanted full screen is applied;
// where the display cannot be switched to it, the program stays windowed
// (its full-screen settings as they were) and the window is made to fit
// the screen. At quit (0), back to windowed mode and the desktop's mode.
// Then the desktop's colour depth is read again into OGL_screen.display_bits.
void OGL_check_display_size(int starting);

// Destroys window 1 when there are two, then window 0.
void OGL_destroy_windows();

// The current mode of monitor 0; any pointer may be null; written only when
// the mode could be read.
void OGL_get_display_mode(int* width, int* height, int* bits, int* refresh);

// Stops the video system once the windows are gone (the window class is
// unregistered).
void OGL_unregister_window_class();

// The framework's default GL state of a new context; `multisample` enables
// GL_MULTISAMPLE.
void OGL_set_default_state(int multisample);
