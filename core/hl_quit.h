// Shut-down: `HL_quit` takes the framework down in a fixed order, in a full
// form (normal end) and a short one (fatal alerts: no preferences, no thread
// shut-down). It does not end the process; callers do, with the exit codes
// of HL_exit_code. Steps owned by higher layers run through HL_quit_hooks,
// which the program sets at start-up; a step that is not set, or whose
// object does not exist, does nothing.
#pragma once

// Steps of the shut-down that belong to higher layers, in the order run.
struct HL_quit_hooks {
    void (*save_preferences)() = nullptr;    // writes the installer preferences
    void (*reset_key_bindings)() = nullptr;  // key map back to defaults
    void (*destroy_windows)() = nullptr;     // window 1 (if any), then window 0
    void (*unregister_class)() = nullptr;    // the "V-System" window class
    void (*remove_temp_folder)() = nullptr;  // the run's private temporary folder
};
void HL_quit_set_hooks(const HL_quit_hooks& hooks);

// Process exit codes of the ways the program ends.
enum HL_exit_code : int {
    HL_exit_normal = 0,     // main loop ended, t_quit alert, report off the main thread
    HL_exit_relaunch = 1,   // started the simulator or the DVD copy through the shell
    HL_exit_abort = 1,      // t_crash or nested alert; any fatal alert in test mode
};

// `full` 1: preferences (unless "--fps_test" or "--qa_script"), key bindings,
// thread shut-down, display (HL_check_display_size), windows, window class, temporary folder, log. `full` 0: the same
// without preferences, key bindings and threads. Reports nothing.
void HL_quit(int full);

// Ends the process at once with the code: no exit handlers, no destructors.
[[noreturn]] void HL_abort(int code);
