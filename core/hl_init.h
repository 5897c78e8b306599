// The framework's globals and the start-up steps that are the framework's
// own: the log beside the program, the close signals, the scratch image, the
// random and trigonometric tables, the display-size rule. The program's top
// module calls them in start-up order, once, on the main thread, before any
// other thread exists.
#pragma once

#include <string>

// The display-size rule: a desktop narrower than 1024 or lower than 768
// pixels puts the program into full screen at a mode of at least 1024 x 768.
bool HL_display_too_small(int width, int height);
constexpr int HL_min_display_width = 1024;
constexpr int HL_min_display_height = 768;

// The windowed-size rule: the window for a windowed size of width x height
// on a monitor of monitor_w x monitor_h pixels, of which a window may take
// usable_w x usable_h (the rest is the desktop's panels). A windowed size
// wider or higher than the monitor becomes 1024 x 768 where that fits on
// it. The window is then the layout's size, cut to the usable part where
// it is larger: the layout is drawn scaled down into it. It has a title
// bar only where the usable part is higher than the window.
struct HL_window_fit {
    int layout_width = 0, layout_height = 0;   // what the program lays out for
    int width = 0, height = 0;                 // the window's client size
    bool enlarged = false;                     // the windowed size became 1024 x 768
    bool cut = false;                          // the window is smaller than the layout
    bool caption = false;
};
HL_window_fit HL_fit_window(int width, int height, int monitor_w, int monitor_h, int usable_w, int usable_h);

// The simulator root folder put in front of relative paths. Start-up fills
// and at once empties it; read-only afterwards.
extern std::string HL_root_folder;

// Set to 1 once the window, the interface texture and the pop-up state
// exist; while 0, alerts go to standard error.
extern int HL_gui_ready;

// Non-zero ends the main loop after the current frame.
extern int HL_quit_flag;

// The opacity multiplied into every drawn alpha; 1.0, and nothing changes it.
extern float HL_global_alpha;

// The start-up tables (filled once, read-only afterwards).
extern float HL_random_table[100000];
extern float HL_sin_table[361];
extern float HL_cos_table[361];

// The scratch image into which images are decoded: 16 MiB, 16-byte aligned,
// rows bottom-up. Set up by start-up.
extern unsigned char* HL_scratch_pixels;
extern int HL_scratch_width;
extern int HL_scratch_height;

// The file name of the log in the program's folder.
extern const char* const HL_log_file_name;

// SIGINT, SIGTERM and SIGHUP become close requests: each sets HL_quit_flag,
// so the program leaves through its full quit.
void HL_watch_close_signals();

// The root folder filled from the program's path and at once emptied, then
// the log opened (truncated) in the program's folder; the crash filter
// notes crashes there. A log that cannot be opened loses what is written.
void HL_open_log();

// Points HL_scratch_pixels at the first 16-byte-aligned byte of its array.
void HL_init_scratch();

// The plug-in start-up hook; does nothing.
void HL_init_plugins();

// Fills the random table (generator seeded with 1), re-seeds from the
// clock's absolute reading (the time since boot, so each start differs) and
// discards (seed mod 1000) values, then fills the sine and cosine tables.
void HL_init_tables();
