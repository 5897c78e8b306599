// Small framework routines used across the program: the program's own path,
// the last component of a path, the random-range routine, number formatting
// and the program-wide clock. No state except the clock's start value, `HL_case_sensitive` and HL_utils_hooks (set once at
// start-up, before other threads exist); all but `HL_rand_range` may run on
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the file layer provides; a null entry is skipped.
struct HL_utils_hooks {
    // Brings a native path into the program's path form in place.
    std::string* (*native_to_path)(std::string& path) = nullptr;
};
void HL_utils_set_hooks(const HL_utils_hooks& hooks);

// Printed by the system report; `HL_app_path` sets it to 0.
extern int HL_case_sensitive;

// `out` := the program file's path (`full` non-zero) or its folder ending in
// "/" (`full` 0), in `FILE_path` form (the native_to_path hook). A path of 3 bytes or fewer is kept
// whole when `full` is 0.
void HL_app_path(std::string& out, int full);

// `out` := the last component of `path` ("/" and "\" separate; one trailing
// separator is passed over and kept): "a/b/" gives "b/", "a/" and "/" give "".
void HL_path_file_name(std::string& out, const std::string& path);

// The folder of `path`: the path less its last component as
// HL_path_file_name gives it, so it keeps its trailing separator
// ("a/b/c" gives "a/b/", "a/b/" gives "a/"). A path of 3 bytes or fewer is
// its own folder.
std::string HL_path_folder(const std::string& path);

// A random integer from 0 to `high` from the C library's generator; 0 for 0
// without drawing. A negative `high` raises the fatal "int rand range
// negative!" alert. Main thread only.
int HL_rand_range(int high);

// Both numbers, widened to double, formatted through the printf `format`.
std::string HL_sprintf_floats(const char* format, float first, float second);

// Decimal text of `value`: "-" for a negative value, then at most the last
// eight digits of the magnitude without leading zeros. The most negative
// value is written as "-" and the last eight digits of 2147483648.
std::string HL_int_to_text(int32_t value);

// The integer at the start of `text`, read by the program's one rule for
// numbers in texts: white space (blank, tab, line feed, vertical tab, form
// feed, carriage return) skipped, an optional sign, then decimal digits up
// to the first other byte. No digits gives 0; a number outside the signed
// 32-bit range gives the nearest limit of that range.
int32_t HL_text_to_int(std::string_view text);

// The same rule over the signed 64-bit range (lengths that may pass 2 GiB).
int64_t HL_text_to_int64(std::string_view text);

// Outside text (what a server or a downloaded file sent) as the program
// shows or logs it: each byte of a control character (C0 below 0x20, DEL,
// and C1, U+0080 to U+009F, two bytes in UTF-8) and each byte that begins
// no well-formed UTF-8 character written as "\xNN" in lower-case
// hexadecimal, a backslash as "\\", every other character as it is. So no
// such text moves a terminal's cursor, sets its colours or title, or puts a
// NUL in the log, and an escape reads apart from the same letters sent.
std::string HL_escape_controls(std::string_view text);

// The same rule for whole text as the log and the alert's standard-error
// copy write it: line feeds and tabs, which lay out the program's own
// lines, stay; every other control character is escaped. Outside text
// logged as HL_outside has its line feeds and tabs escaped as well.
std::string HL_escape_written(std::string_view text);

// Whole microseconds since the first reading of this clock anywhere in the
// program (the first call returns about 0). Monotonic, never below an
// earlier reading on the same thread; any thread.
uint64_t HL_microseconds();

// HL_microseconds in seconds.
double HL_seconds();
