// Shut-down as the lower layers see it: `HL_quit` runs the program's quit,
// which the program's top module sets once at start-up (HL_set_quit), in a
// full form (normal end) and a short one (fatal alerts: no preferences, no
// thread shut-down). The alerts, a report shown off the main thread and the
// launch of another program call it. It does not end the process; callers
// do, with the exit codes of HL_exit_code.
#pragma once

// The program's quit; null: HL_quit runs only the framework's own part
// (threads when full, then the log closed).
void HL_set_quit(void (*quit)(int full));

// Process exit codes of the ways the program ends.
enum HL_exit_code : int {
    HL_exit_normal = 0,     // main loop ended, report off the main thread
    HL_exit_relaunch = 1,   // started the simulator or the DVD copy through the shell
    HL_exit_abort = 1,      // any fatal alert: t_quit, t_crash or nested, in test mode too
};

// `full` 1: the whole shut-down, preferences included (unless the settings
// are kept, below); `full` 0: the short one, without preferences, key
// bindings and threads. Reports nothing.
void HL_quit(int full);

// False under "--fps_test" or "--qa_script", whose runs leave the
// preference files as they were.
bool HL_quit_writes_settings();

// Ends the process at once with the code: no exit handlers, no destructors.
[[noreturn]] void HL_abort(int code);
