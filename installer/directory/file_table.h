// The file table: the release catalogue in memory, one entry per file, each
// entry the versions of that file oldest first (the last is the newest).
// Owns the one global INST_file_table. Only the directory reader reshapes it
// (empty, then append); planning and transfers mark the newest version of an
// entry in place and name entries by index, valid until the next read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// OS codes of FILE lines run from 0 to this; the reader clamps others into it.
inline constexpr int32_t INST_OS_CODE_LAST = 6;

// One accepted FILE line of the directory file.
struct INST_file_version {
    int32_t os_code = 0;          // 0 every system, 1 APL, 2 IBM, 3 LIN, 4..6 others (6 counts as LIN)
    int32_t spare = 0;            // third field of the FILE line; unused
    float size_download = 0.0f;   // kilobytes of the archive on the servers
    float size_install = 0.0f;    // kilobytes of the unpacked file
    std::string sig_want;         // MD5 as 32 hex digits (either case), or "GONE"
    std::string sig_have;         // local copy: "" not scanned, "NONE" no copy, else its MD5
    std::string path;             // folder text of the last DIR line + the line's path tail
    int32_t disk = 0;             // last DISK number before the line; unused
    int32_t up_to_date = 0;       // 1 when the local copy matches sig_want
    int32_t is_tile = 0;          // 1 for a scenery tile file
    int32_t lat_cell = 0;         // 0..17 when is_tile, else 0
    int32_t lon_cell = 0;         // 0..35 when is_tile, else 0
    int32_t to_download = 0;      // planning: download and unpack this version
    int32_t to_delete = 0;        // planning: delete the local copy
    float progress_start = 0.0f;  // planning: share of install size before this entry
};

// The versions of one file, oldest first; every version has the same path.
using INST_file_entry = std::vector<INST_file_version>;

// The catalogue: entries in the order their first FILE line appears.
using INST_file_list = std::vector<INST_file_entry>;

extern INST_file_list INST_file_table;

// Signature texts with a meaning of their own (compared byte for byte).
inline constexpr const char* INST_SIG_GONE = "GONE";   // release removed the file
inline constexpr const char* INST_SIG_NONE = "NONE";   // no readable local copy

// 1 when `sig` is an MD5 signature: 32 hexadecimal digits, either case.
int INST_sig_is_md5(const std::string& sig);

// True when two signatures name the same content: two MD5s are compared
// without regard to the case of their digits, any other texts ("GONE",
// "NONE", "") byte for byte.
bool INST_sig_same(const std::string& a, const std::string& b);

// Empties the table, destroying entries from the last to the first.
void INST_file_table_clear();

// Appends one accepted version: begins a new entry when the table is empty or
// `version.path` differs byte for byte from `prev_path`, then sets
// `prev_path` to the path; returns 0. A path that is empty or ends in "/"
// names no file: returns 1 and changes nothing (the caller raises the alert).
int INST_file_table_add(INST_file_version&& version, std::string& prev_path);
