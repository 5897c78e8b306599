// Server check engine: polled once a frame by the Check Servers screen, it
// fetches the server list from the maker's host (HTTP connection 0), reads
// it and applies the server options, then fetches, unpacks and reads the
// directory file from a mirror (connection 1). Owns INST_server_state and
// INST_server_current. Each call runs at most one stage and never blocks on
// the network; no host is asked again sooner than INST_SERVER_REQUEST_GAP
// after its last answer or failure. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// States of the check, while INST_server_list is non-empty.
enum INST_server_state_value : int32_t {
    INST_server_downloading = 0,   // fetching and unpacking "directory.txt.zip"; next 1
    INST_server_reading = 1,       // "directory.txt" waits to be read; next 2 or 3, or 0 when it is damaged
    INST_server_problem = 2,       // the directory file was refused; the program quits
    INST_server_ready = 3,         // the file table is built
};

extern int32_t INST_server_state;     // one of INST_server_state_value
extern int32_t INST_server_current;   // index in INST_server_list of the directory server

// A fetch that failed because its temporary file could not be created or
// written: the errno value (0 while the last fetch failed for no local
// reason or succeeded) and the file. Logged once when it first appears.
extern int INST_server_fetch_error;
extern std::string INST_server_fetch_file;

// The last fetch of the check that failed: the host asked and why, in
// English (the download client's reason, or the unpacking's error), which
// server it was (its index in INST_server_list, -1 for the list host), and
// how many fetches have failed since the reset, and, when the directory
// file's archive came whole but could not be unpacked, the unpacking's
// FILE_error (else 0), or whether the directory file unpacked but the
// reader could not take it. A server list read whole that leaves no server
// to ask is its fetch's failure too, and so is a damaged directory file.
// The check itself asks again without end; this is for a caller that gives
// up on its own.
struct INST_server_failure_rec {
    std::string host;
    std::string reason;
    int32_t server = -1;
    uint32_t count = 0;
    int unpack_error = 0;
    bool directory_damaged = false;
};
const INST_server_failure_rec& INST_server_last_failure();

// Moves the directory stage to another server, drawn as after a failed
// download: 0 with one server in the list, else rand() modulo their number
// (the same one may come again). The check itself draws after a failed
// download and a damaged directory file, and asks the same server again
// after a failed unpacking.
void INST_server_draw_next();

// What a notice ended the check with (the program quits after that frame),
// for a caller without a window to say why: the file refused, and the host
// it came from. Set by the step that showed the notice.
enum INST_server_stop_value : int32_t {
    INST_server_not_stopped = 0,
    INST_server_list_refused = 1,        // the server list's header was not accepted
    INST_server_directory_refused = 2,   // the directory file's header was not accepted
    INST_server_newer_installer = 3,     // the server list announced a newer installer
};
struct INST_server_stop_rec {
    int32_t why = INST_server_not_stopped;   // one of INST_server_stop_value
    std::string host;
};
const INST_server_stop_rec& INST_server_stopped_by();

// Seconds from the end of one request of the check to a host before the
// next request to that host may start.
inline constexpr float INST_SERVER_REQUEST_GAP = 1.0f;

// HTTP connection indices of the check.
inline constexpr int INST_conn_server_list = 0;
inline constexpr int INST_conn_directory = 1;

// The check as at program start: state 0, server 0, no host resting, no
// fetch error, no failure or stop recorded. The list itself is the list module's.
void INST_server_check_reset();

// One step: the list stage while INST_server_list is empty, else the
// directory stage (state 0) or the scan stage (state 1); nothing at 2 or 3,
// and nothing while INST_temp_folder is empty (no temporary folder could be
// made: the fetches would write into the current folder).
void INST_server_check_step();

// Between steps, for a caller with nothing else to do: waits in the kernel
// until the running fetch of the list or directory stage can move a byte,
// or its host's rest ends, or `seconds` of real time pass. Returns at once
// when the next step has work that needs no network. True when it returned
// before the time-out.
bool INST_server_check_wait(double seconds);

// The list stage alone: polls the list fetch; when it is done, checks the
// header (newer-formats notice when refused), reads the list (stops at a
// newer installer) and applies the server options; a list that leaves no
// server is logged and noted as a failure, and fetched again.
void INST_server_list_stage();

// The directory stage: polls the fetch of the current server's
// "directory.txt.zip"; a failure draws another server at random; a finished
// archive is unpacked (only its "directory.txt") and deleted: state 1 on
// success, an alert and state 0 on failure.
void INST_dir_fetch_stage();

// The scan stage: INST_server_state becomes the directory reader's result
// (2 with the newer-formats notice, or 3). A directory file the reader
// cannot take is its server's damaged download, as a failed one is: logged
// with the reader's reason, noted as that fetch's failure, another server
// drawn, and state 0.
void INST_dir_scan_stage();

// The most bytes the directory file's archive may unpack to: far above any
// real catalogue, far below a full disk.
inline constexpr uint64_t INST_DIR_UNPACK_MAX_BYTES = 256ull * 1024 * 1024;

// Unpacks "directory.txt" alone from `archive` into `folder` (ending in
// "/"), first deleting any "directory.txt" there, writing at most
// INST_DIR_UNPACK_MAX_BYTES (past it: 20013), in a work folder that goes
// whole afterwards. An archive without that file (or with a folder of that
// name) fails with 20015, a damaged download as any failure of the
// archive's bytes is. Returns 0 or a FILE_error.
int INST_dir_unpack(const std::string& archive, const std::string& folder);
