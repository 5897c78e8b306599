// The alert service: the one way of telling the user something, from any
// thread. Up to four lines, a kind, and the caller's source file and line.
// Owns `HL_alert_active` and HL_alert_hooks, through which the interface and
// the translation (higher layers) plug in. Fatal kinds do not return: they
// log, write the memory log, shut down and end the process. Off the main
// thread (once the thread layer is ready) alerts travel to the main thread.
#pragma once

#include <string>

// Kinds of alert (`HL_alert_kind`).
enum HL_alert_kind : int {
    t_language = 0,   // the language chooser instead of the four lines
    t_info = 1,       // information; the program goes on
    t_quit = 2,       // fatal: shuts down, exit code 1
    t_crash = 3,      // failed consistency check: stack crawl, exit code 1
};

// 1 while the main thread handles an alert; an alert that finds it at 1 is
// a nested alert, which always ends the process with exit code 1.
extern int HL_alert_active;

// The in-window alert pop-up: draws the alert and runs frames until it is
// acknowledged. It gets the return pop-up, the four lines, the kind and the
// location line.
using HL_alert_popup_fn = void (*)(int return_popup, const std::string& line1,
                                   const std::string& line2, const std::string& line3,
                                   const std::string& line4, int kind,
                                   const std::string& location);

// What the higher layers provide; a null entry is skipped.
struct HL_alert_hooks {
    HL_alert_popup_fn popup = nullptr;      // null: alerts with the interface up show nothing
    void (*apply_language)() = nullptr;     // translation tables to the current language
};
void HL_alert_set_hooks(const HL_alert_hooks& hooks);

// Shows (or, off the main thread, posts) an alert. `file` is a bare module
// name the caller owns (a literal). For t_quit and t_crash it does not return.
void ZAZIZU_alert(int return_popup, const std::string& line1, const std::string& line2,
                  const std::string& line3, const std::string& line4, int kind,
                  const char* file, int line);

// The system's own words for the failure behind the next alert (the window
// system's error text when the window cannot be made). The message box shows
// them below the alert's lines as "Cause: <text>"; the alert then forgets
// them. Main thread only.
void HL_alert_set_cause(const std::string& cause);

// "(" file " line " number ")", the number as `HL_int_to_text` writes it.
std::string HL_alert_location(const char* file, int line);

// The text of the system message box: the four lines joined by blank lines,
// shortened to 1999 bytes (on a character boundary) when longer.
std::string HL_alert_box_text(const std::string& line1, const std::string& line2,
                              const std::string& line3, const std::string& line4);

// '0' to '9' for 0 to 9; '0' for any other value.
char HL_digit_char(int value);

// Opens a document or web page with the desktop's opener (PLAT_opener:
// VOLNAIR_OPENER or xdg-open), spawned with an argument list (never through
// a shell). Refuses, with a log line, a target that is empty, starts with
// "-", holds a control byte, or names a scheme other than http or https.
// The opener's result is not looked at.
void HL_shell_open(const std::string& target);

// True when HL_shell_open would hand the target on.
bool HL_shell_target_ok(const std::string& target);

// Switches the translation to the current language (English resets it),
// through the apply_language hook.
void HL_apply_language();
