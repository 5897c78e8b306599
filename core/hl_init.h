// Framework start-up: `HL_startup` brings the services up in a fixed order
// (crash filter, log, banner, system report, command line, ...), and the
// framework's globals live here. Runs once, on the main thread, before any
// other thread exists. Steps that belong to higher layers run through
// HL_startup_hooks, which the program sets before calling HL_startup.
#pragma once

#include <string>

// Start-up steps owned by higher layers, in the order run; a null entry is
// skipped. Each runs at its place in HL_startup's sequence.
struct HL_startup_hooks {
    void (*set_granularity)(int bytes) = nullptr;   // the mapped files' allocation granularity
    void (*screen_defaults)() = nullptr;     // window 800 x 600, texture resolution, no multisampling
    void (*choose_language)() = nullptr;     // the start language from "--lang" or the locale, or none
    int (*create_window)() = nullptr;        // the main window and its GL context; 1 on success
    void (*set_window_count)() = nullptr;    // 1 + the second-monitor windows
    void (*init_view_metrics)() = nullptr;   // interface units and the 2D view
    void (*init_extensions)() = nullptr;     // capability detection, its log and notices
    void (*init_state_defaults)() = nullptr; // the GL state record's rendering defaults
    void (*start_textures)() = nullptr;      // the texture manager and its grey texture
    void (*load_images)() = nullptr;         // the built-in images, texture 359, the interface colours
    void (*start_gui)() = nullptr;           // the menu bar emptied, the pop-up state set (type -1)
    void (*language_check)() = nullptr;      // the language chooser when no language was found
    void (*reset_key_bindings)() = nullptr;  // the default key bindings
    void (*close_images)() = nullptr;        // the interface image's mapping released
};
void HL_startup_set_hooks(const HL_startup_hooks& hooks);

// The display of the graphics layer, for the display-size check; a null
// entry is skipped.
struct HL_display_hooks {
    // Monitor 0's current mode; outputs written only when it could be read.
    void (*get_display_mode)(int* width, int* height, int* bits, int* refresh) = nullptr;
    // Full screen wanted at a mode of at least width x height: a smaller
    // stored full-screen size is raised, taking `bits` and `refresh` with it.
    void (*want_fullscreen)(int width, int height, int bits, int refresh) = nullptr;
    int (*fullscreen)() = nullptr;                 // the full-screen flag
    void (*set_fullscreen)(int mode) = nullptr;    // 0 windowed, 2 full screen again
    void (*set_display_bits)(int bits) = nullptr;  // the desktop's colour depth
};
void HL_display_set_hooks(const HL_display_hooks& hooks);

// At start (`starting` 1), a desktop narrower than 1024 or lower than 768
// pixels puts the program into full screen at a mode of at least 1024 x 768
// with the desktop's depth and refresh; at quit (0), back to windowed mode
// and the desktop's mode. Then the desktop's colour depth is read again.
void HL_check_display_size(int starting);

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

// SIGINT and SIGTERM become close requests: each sets HL_quit_flag, so the
// program leaves through its full quit. Part of HL_startup; programs that
// start otherwise call it themselves.
void HL_watch_close_signals();

// Framework start-up; `argv[0]` is the whole command-line text (`argc` 1).
void HL_startup(int argc, char** argv);

// The plug-in start-up hook; does nothing.
void HL_init_plugins();

// Fills the random table (generator seeded with 1), re-seeds from the
// clock's absolute reading (the time since boot, so each start differs) and
// discards (seed mod 1000) values, then fills the sine and cosine tables.
void HL_init_tables();
