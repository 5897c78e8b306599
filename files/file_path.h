// Paths in their one form, `FILE_path`: UTF-8 bytes, "/" as the directory
// character, folders end in "/". A path is absolute when it starts with "/"
// or "\", or with a three-byte drive prefix (any byte, ":", "\"). Relative
// paths get `HL_root_folder` in front (empty in this program, so they
// resolve against the current folder). Also the operating-system folders.
#pragma once

#include <string>

#include "core/hl_init.h"

using FILE_path = std::string;

// Folder kinds of `FILE_os_dir`.
enum FILE_os_dir_kind : unsigned char {
    os_dir_this_app = 0,      // the program's folder, ending in "/"
    os_dir_this_app_file = 1, // the program file's full path
    os_dir_desktop = 2,       // the user's desktop folder, ending in "/"
    os_dir_default_apps = 3,  // the same as os_dir_desktop
    os_dir_temp = 4,          // this run's private temporary folder, ending in "/"
    os_dir_prefs = 5,         // the per-user application data folder, ending in "/"
};

// `out` := the folder of `kind` as a FILE_path; returns &out. When the
// folder cannot be found or made, and for an unknown kind, `out` is ""
// (check it: a file name put after "" would land in the current folder);
// the reason is logged once, as soon as the log is open, as "FILE: no ...".
// Making the temporary folder removes those of ended runs beside it; each
// gets a "TEMP: removed" log line, written once the log is open.
std::string* FILE_os_dir(unsigned char kind, std::string& out);

// Why the last lookup of `kind` found no folder; "" when it found one.
std::string FILE_os_dir_problem(unsigned char kind);

// Brings a native path into FILE_path form in place; on this system the
// two forms are the same, so every byte is kept. Returns &s.
std::string* FILE_native_to_path(std::string& s);

// True for "/x", "\x" and "C:\x"; false for "", "a", "C:/x", "C:".
bool FILE_is_absolute(const std::string& s);

// True when the relative path `rel`, put below a folder, stays inside it:
// not empty, not absolute ("/" or "\" first), no drive prefix (a letter and
// ":"), no empty, "." or ".." component ("/" and "\" both separate, so a
// trailing separator fails too) and no control byte (below 0x20, or 0x7F).
// Paths from downloaded files (catalogue lines, archive entries) must pass.
bool FILE_path_stays_inside(const std::string& rel);

// Puts `HL_root_folder` in front of `s` unless it is absolute.
void FILE_make_absolute(std::string& s);

// `out` := the UTF-16 form of `path` made absolute; `path` is unchanged.
void FILE_path_to_native(const std::string& path, std::u16string& out);

// Removes this run's temporary folder (kind 4) and everything in it, if it
// was made. Called once at quit; safe to call when it never was.
void FILE_os_dir_remove_temp();
