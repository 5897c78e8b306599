// The program's windows and their OpenGL contexts, as the graphics window
// code asks for them: start the video system, open a window with its own
// context, make a context current, set the swap interval, swap, look up GL
// entry points, restyle, move and size a window, show or hide the cursor.
// Holds the video system's state and up to two windows (index 0 the main
// one, 1 the second-monitor one). Main thread only, but for a worker's own
// context (below); no SDL type shows here.
#pragma once

#include <string>

// Starts the video system; once started, later calls return true at once.
// Unless SDL_VIDEODRIVER names drivers, only those that show windows are
// tried: an off-screen or dummy driver would let the program run on with no
// window anybody can see. False, with the reason in PLAT_video_error() (the
// window system's own words), when none starts.
bool PLAT_video_start();

// The running video driver's name ("x11"); empty while stopped.
std::string PLAT_video_driver();

// Closes every window and stops the video system. Safe when stopped.
void PLAT_video_stop();

// The text of the last failure of this layer, in the window system's own
// words ("video start: x11,wayland,KMSDRM not available ..."); kept until
// the next failure.
std::string PLAT_video_error();

// The system's error number (errno) at the last failure; 0 when it named none.
int PLAT_video_error_code();

// A window to make, with an OpenGL compatibility context of its own.
struct PLAT_window_spec {
    int x = 0, y = 0;               // outer top-left corner on the desktop, pixels
    int width = 800, height = 600;  // client size, pixels
    bool caption = true;            // title bar and border; false: a bare pop-up
    bool fullscreen = false;        // full screen, in the display's wanted mode
    bool shown = true;              // false: kept off the screen until PLAT_window_show
    int color_bits = 24;            // 16 asks 5/6/5, anything else 8/8/8; no alpha
    int depth_bits = 24;            // depth buffer; 16 is asked when refused
    int samples = 0;                // multisample count; 0 for none
    bool share_lists = false;       // shares textures and lists with window 0's context
    const char* title = "V-System";
};

// Opens window `index` (0 or 1; it must not exist yet), shown, with its
// context current on it. False, with nothing left behind, on any failure.
// A window that another program destroys sends a close message
// (PLAT_msg_close); from then on its swaps are skipped and the X errors of
// drawing into it or closing it are ignored.
bool PLAT_window_open(int index, const PLAT_window_spec& spec);

// Releases the window's context (none is current afterwards when it was)
// and destroys the window. Safe when it does not exist.
void PLAT_window_close(int index);

bool PLAT_window_exists(int index);

// True when the window has a title bar and border.
bool PLAT_window_has_caption(int index);

// The client size in pixels; 0 x 0 when the window does not exist.
void PLAT_window_size(int index, int* width, int* height);

// The window's outer top-left corner on the desktop; 0, 0 when it does not exist.
void PLAT_window_position(int index, int* x, int* y);

// The multisample count the window's pixel format really has.
int PLAT_window_samples(int index);

// The window's own id on the X server (what xdotool and Xlib name); 0
// when it has none.
unsigned long PLAT_window_system_id(int index);

// The frame the window manager draws around window `index`, in pixels on
// each side (_NET_FRAME_EXTENTS). For a window not shown yet the manager is
// asked for it first (_NET_REQUEST_FRAME_EXTENTS) where it says it answers
// that; for a shown one, what it set once it framed the window. Its answer
// is waited for a second at most. False when it is not known: no window
// manager, one that tells nothing, a window not on X; the outputs are then
// 0.
bool PLAT_window_frame(int index, int* left, int* right, int* top, int* bottom);

// Puts a window opened with `shown` false on the screen; returns once the
// window system has mapped it.
void PLAT_window_show(int index);

// The window's client area on the desktop as the X server has it now
// (where the window manager really put it). False when it cannot be read.
bool PLAT_window_area(int index, int* x, int* y, int* width, int* height);

// Sets the window's client size and moves it so that the outer corner of
// its frame (the window's own corner where it has none) stands at (x, y),
// as a window manager takes a move request; then waits, a second at most,
// until the window system shows the window at that size and place. The
// manager may refuse or change either: PLAT_window_area tells what came.
void PLAT_window_place_frame(int index, int x, int y, int width, int height);

// Makes the mapped window of process `pid` (its _NET_WM_PID) a dialog of
// window `index` (WM_TRANSIENT_FOR), so that a window manager keeps it
// above the window. One look: among the window manager's clients, or
// without a list of them among the root's children and theirs. True when
// set; false when the process shows no such window yet or it went away
// meanwhile (its X errors are ignored), and when window `index` is not on X.
bool PLAT_window_adopt_dialog(int index, int pid);

// Makes the context of window `context_index` current on window
// `window_index`, or no context current when either is -1. False on failure.
bool PLAT_gl_make_current(int window_index, int context_index);

// Window `index`'s own context as an opaque handle; null when it has none.
void* PLAT_gl_context(int index);

// Steps of giving a thread its own context, in the order they run; a
// failure returns the step it stopped at.
enum PLAT_worker_step : int {
    PLAT_worker_done = 0,     // the thread's own context is current on it
    PLAT_worker_window,       // window 0 (with its context) does not exist
    PLAT_worker_format,       // window 0's pixel format cannot be asked for again
    PLAT_worker_share,        // window 0's context cannot be taken as the one to share with
    PLAT_worker_create,       // the new context cannot be made
    PLAT_worker_current,      // the new context cannot be made current
};

// Gives the calling thread an OpenGL context of its own, on window 0's
// pixel format and sharing textures and lists with window 0's context, and
// makes it current on this thread. Made off the main thread (as is that
// thread's later PLAT_gl_make_current(-1, -1)), while the main thread has
// released window 0's context and waits until this returns. The context
// lives until window 0 closes; its thread releases it before that. Returns
// PLAT_worker_done, or the failed step with PLAT_video_error and
// PLAT_video_error_code set and no context current on this thread.
PLAT_worker_step PLAT_gl_worker_context();

// Sets the swap interval of the current context (0: swaps never wait for
// the retrace). False when the driver refuses it.
bool PLAT_gl_set_swap_interval(int interval);

// Presents the back buffer of window `index`.
void PLAT_gl_swap(int index);
// True when a rectangle of window `index`'s back buffer can be copied to the
// screen alone (the GLX sub-buffer copy is there).
bool PLAT_gl_can_show_part(int index);
// Copies the rectangle of the back buffer from (x, y), counted up from the
// window's bottom-left corner as GL counts, to the screen; the rest of the
// window keeps what it shows. The rectangle is first cut to the window's
// size as the X server has it now (a desktop may have just resized it); an
// empty one is not copied. Nothing when PLAT_gl_can_show_part is false.
// False when the window system refused the copy: the picture on the screen
// is then unknown, the error is in PLAT_video_error, and the program goes on.
bool PLAT_gl_show_part(int index, int x, int y, int width, int height);
// True when another program destroyed the window: nothing drawn reaches it.
bool PLAT_window_gone(int index);

// The entry point of a GL function by name, or null.
void* PLAT_gl_proc(const char* name);

// Title bar and border on or off (WS_CAPTION against WS_POPUP).
void PLAT_window_set_caption(int index, bool caption);

// Moves the window's outer corner to (x, y) and sets its client size.
void PLAT_window_place(int index, int x, int y, int width, int height);

// Full screen in the display's wanted mode (PLAT_display_set_mode), or
// windowed. False when the system refuses the switch.
bool PLAT_window_set_fullscreen(int index, bool fullscreen);

// The standard arrow cursor, shown; or the cursor hidden.
void PLAT_cursor_arrow();
void PLAT_cursor_show(bool shown);
