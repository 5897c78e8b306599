// Fixtures of the file tests and benchmarks: writing plain files, and zip
// and 7z archives built with the archive libraries' own writers (so the
// readers are tested against archives made by someone else's code).
#pragma once

#include <string>
#include <vector>

// Writes `data` to `path` (replacing it); false when it cannot.
bool files_write(const std::string& path, const std::string& data);

// One archive member: a file (data), a folder (name ending in "/") or a
// symbolic link (unix_mode 0120777, data the target).
struct files_item {
    std::string name;
    std::string data;
    unsigned unix_mode = 0100644;  // stored in the upper 16 bits of the external attributes
    bool deflate = true;           // zip: deflated (else stored)
};

// Writes a zip archive of `items` in that order; false on failure.
bool files_make_zip(const std::string& path, const std::vector<files_item>& items);
// Writes a 7z archive of `items` in that order; false on failure.
bool files_make_7z(const std::string& path, const std::vector<files_item>& items);

// Offsets of every occurrence of the 4-byte little-endian `signature`.
std::vector<size_t> files_find_signature(const std::string& bytes, unsigned signature);
