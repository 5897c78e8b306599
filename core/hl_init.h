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

// The frame a window manager draws around a window with a title bar: its
// pixels on each side. All 0 where there is none or it is not known.
struct HL_frame_extents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The windowed-size rule: the window for a windowed size of width x height
// on a monitor of monitor_w x monitor_h pixels, of which a window may take
// usable_w x usable_h (the rest is the desktop's panels; an empty usable
// part lies on another monitor, and the whole monitor is taken). A windowed
// size wider or higher than the monitor becomes 1024 x 768 where that fits
// on it. The window has a title bar where the usable part is higher than
// the layout and `frame` leaves room in it; the window is then the layout's
// size cut to the usable part less `frame` on every side, or without a
// title bar cut to the usable part: a window smaller than the layout shows
// it scaled down.
struct HL_window_fit {
    int layout_width = 0, layout_height = 0;   // what the program lays out for
    int width = 0, height = 0;                 // the window's client size
    bool enlarged = false;                     // the windowed size became 1024 x 768
    bool cut = false;                          // the window is smaller than the layout
    bool caption = false;
};
HL_window_fit HL_fit_window(int width, int height, int monitor_w, int monitor_h, int usable_w, int usable_h,
                            const HL_frame_extents& frame = {});

// A rectangle on the desktop, pixels from its top-left corner.
struct HL_rect {
    int x = 0, y = 0, width = 0, height = 0;
};
bool operator==(const HL_rect& a, const HL_rect& b);
bool HL_rect_inside(const HL_rect& r, const HL_rect& bounds);

// Where a window's outer rectangle (frame included) goes so that it lies
// within `bounds`: moved in where it reaches past them, and made smaller
// (from the bounds' corner) where it is larger than they are.
HL_rect HL_move_into(const HL_rect& outer, const HL_rect& bounds);

// The outer rectangle made smaller to fit `bounds` from where it stands:
// its part within them (empty when none is).
HL_rect HL_cut_to(const HL_rect& outer, const HL_rect& bounds);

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
