// Fixtures of the file tests and benchmarks: writing plain files, zip and
// 7z archives built with the archive libraries' own writers (so the readers
// are tested against archives made by someone else's code), and a mapped
// file's view over bytes in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct VMAP_file;

// Writes `data` to `path` (replacing it); false when it cannot.
bool files_write(const std::string& path, const std::string& data);

// One archive member: a file (data), a folder (name ending in "/") or a
// symbolic link (unix_mode 0120777, data the target).
struct files_item {
    std::string name;
    std::string data;
    unsigned unix_mode = 0100644;  // stored in the upper 16 bits of the external attributes (7z: its mode)
    bool deflate = true;           // zip: deflated (else stored)
    unsigned made_by = 3;          // zip: the system that made the entry (3 Unix, 0 MS-DOS)
};

// Writes a zip archive of `items` in that order; false on failure.
bool files_make_zip(const std::string& path, const std::vector<files_item>& items);
// Writes a 7z archive of `items` in that order; false on failure.
bool files_make_7z(const std::string& path, const std::vector<files_item>& items);

// The entries of a zip (minizip) or 7z archive (libarchive; by the name's
// ".7z") in the order the archive stores them (a writer may store them in
// another order than it was given them), read with the libraries rather
// than the program's readers: names as stored (UTF-8 where the archive says
// so), folders ending in "/", files with their data, each with its mode and
// (zip) the system that made it as stored. Empty when the archive cannot be
// read to its end.
std::vector<files_item> files_stored_entries(const std::string& path);

// Runs the shell commands `script` (sh -c) in the folder `dir`, as archive
// tools are run by hand; true when they exit 0.
bool files_run_in(const std::string& dir, const std::string& script);

// Offsets of every occurrence of the 4-byte little-endian `signature`.
std::vector<size_t> files_find_signature(const std::string& bytes, unsigned signature);

// Points `f` at the `size` bytes at `bytes` as a built-in resource is
// viewed: nothing is unmapped when it goes. No bytes give the view of an
// empty file (begin null).
void files_view_bytes(VMAP_file& f, const char* bytes, size_t size);
