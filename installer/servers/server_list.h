// Server list: reads the keyword lines of "serverlist9.txt" (release folder,
// newest installer version, mirror servers) into INST_release_folder and
// INST_server_list. Owns both, and INST_beta_wanted, which selects the BETA
// or the FINAL folder. Records are only appended; a record the HTTP client
// could not take (bad host or path) is dropped with a log line. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VMAP_file;
struct TXT_cursor;

// One mirror server.
struct INST_server_rec {
    std::string host;    // host name, as read
    std::string path;    // folder on the host + release folder + "/"
    std::string third;   // third value of the record; nothing reads it
};

extern std::vector<INST_server_rec> INST_server_list;   // mirrors in list order
extern std::string INST_release_folder;                 // "Not Yet Scanned" until set
extern int32_t INST_beta_wanted;                        // Welcome screen's beta box ("_get_beta")

// This installer's own version number; a newer one on the list stops it.
inline constexpr int32_t INST_installer_version = 20603;

// Reads the list's keyword lines from the cursor of `map` (left by the
// header check) to "ENDOFLIST" or the end. Returns true then; returns false
// after showing the newer-installer notice for an "INS_VERSION" above ours.
bool INST_server_list_read(VMAP_file& map);

// The reading of INST_server_list_read without the notice: returns true at
// the end, false at a newer "INS_VERSION" line with its page in `page`.
bool INST_server_list_scan(TXT_cursor& t, std::string& page);

// Appends `rec` to INST_server_list when the HTTP client can take it (host
// not empty, without blanks or control bytes and not ending in "/" or "\",
// path starting with "/"); otherwise
// logs the record and drops it. Returns 1 when appended, else 0.
int INST_server_list_add(INST_server_rec&& rec);
