// File and folder operations over FILE_path text (UTF-8, "/" separators,
// folders end in "/"): existence tests, deletion, copying, folder creation,
// disk space, folder listings and opening a document or program.
// No state; every call stands alone and logs nothing. Results are FILE_error
// codes (0 or an errno value); callers decide whether to tell the user.
// Symbolic links are never followed when deleting or listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds of listing entries (FILE_kind): 0 plain file, 1 folder, 2..21 files
// by extension (see FILE_accept_entry). As a wanted kind: 0 keeps every
// entry, 22 lists nothing, 23 lists the command registry's virtual folders.
enum {
    FILE_kind_file = 0,
    FILE_kind_folder = 1,
    FILE_kind_image = 2,
    FILE_kind_panel = 12,
    FILE_kind_text = 20,
    FILE_kind_none = 22,
    FILE_kind_commands = 23,
};

// True when `path` names a file that can be opened for reading (not a folder).
bool FILE_exists(const std::string& path);

// True when `path` (with or without its trailing "/") names an existing
// folder, the name matched exactly; dot-names count.
bool FILE_folder_exists(const std::string& path);

// True when anything at all exists at `path` (file, folder, link, dot-name),
// a trailing "/" ignored. The test for "may I create this?".
bool FILE_entry_exists(const std::string& path);

// True when `path` is a file whose owner may not write it (the user or a
// copy from a read-only medium marked it so): writers leave it alone.
bool FILE_is_read_only(const std::string& path);

// Deletes a file, or an empty folder when the path ends in "/".
// 2 (ENOENT) for an empty path. A link is removed, never its target.
int FILE_delete(const std::string& path);

// Deletes the folder (path ends in "/") with everything listed in it, depth
// first, links removed as links. Stops at the first failure and returns it;
// what was deleted stays deleted. Dot-names are not listed, so a folder that
// holds one fails at its own removal (ENOTEMPTY), except the temporaries of
// interrupted file writes, which are removed too. Refuses "" and "/", and
// gives ENOTDIR, deleting nothing, when the folder itself is a link or a file.
int FILE_delete_tree(const std::string& folder);

// Gives the owner write permission when the file or folder lacks it; other
// mode bits stay. A symbolic link is left alone. 0 or the errno value.
int FILE_make_writable(const std::string& path);

// Copies a folder tree (merged into an existing destination) or one file
// (replacing any file there, keeping the source's permission bits). Paths
// have no trailing "/". A link is copied as the file it names, never
// descended into. Returns the first failure; the destination's parent must
// exist.
int FILE_copy_tree(const std::string& source, const std::string& dest);

// Creates one folder level (a trailing "/" is ignored). EEXIST when it
// exists, ENOENT when its parent is missing.
int FILE_create_folder(const std::string& path);

// Total and caller-available bytes of the file system holding the folder
// above the path's last component (paths of 3 bytes or less are asked about
// whole). Out values may be null; on failure they are untouched.
int FILE_disk_space(const std::string& path, uint64_t* total_bytes, uint64_t* free_bytes);

// Whether a file can be written at `path` now (see PLAT_probe_write: the
// file is created, written and removed). Returns 0 or the errno value.
int FILE_probe_write(const std::string& path);

// Whether a FILE_delete result is to be treated as a failure (never: a file
// that cannot be removed is left for the user).
bool FILE_delete_failed(int code);

// Whether a FILE_create_folder result is a failure: false for 0 and the
// "already exists" codes, true for any other.
bool FILE_create_failed(int code);

// Listing filter: sets `kind` of a file by its extension and answers whether
// the entry is kept for the wanted kind (`kind` is 1 for folders, 0 for files).
bool FILE_accept_entry(const std::string& folder, const std::string& name, int wanted, int& kind);

// Lists the folder (ending in "/") into parallel vectors of bare names and
// kinds, sorted case-free; returns the count. A missing folder lists nothing.
// Names beginning with "." are left out. A folder path without its trailing
// "/" is a programming error and ends the program.
int FILE_list_folder(const std::string& folder, int wanted, std::vector<std::string>& names,
                     std::vector<int>& kinds);

// Opens a document with the desktop's opener (PLAT_opener), or starts an
// executable program directly (`params`, when not empty, is its one
// argument); never through a shell. On success runs the full shut-down when
// `shut_down` is set and ends the process with exit code 1. On failure
// returns an errno value (ENOENT for a missing path) and nothing else happens.
int FILE_open_and_exit(const std::string& path, const std::string& params, int shut_down);

// Starts the program at `path` itself, never through a shell or the opener,
// and does not wait (`params`, when not empty, is its one argument). Only a
// regular file the user may execute runs: a missing path gives ENOENT, a
// symbolic link ELOOP (the link's target was never checked), anything else
// EACCES; a file the system cannot execute gives the system's error.
// Returns 0 when the program was started.
int FILE_start_program(const std::string& path, const std::string& params);

// FILE_start_program, and when the program started, the end that
// FILE_open_and_exit makes. Returns only on failure, with its errno value.
int FILE_run_and_exit(const std::string& path, const std::string& params, int shut_down);
