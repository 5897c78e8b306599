// Transfer loop: carries out the plan in the file table, one slot per server
// of the server list. A slot deletes a file marked for deletion, fetches the
// archive of a file marked for download from its own server into the private
// temporary folder and has it expanded, or skips the file. Failed downloads
// (also an archive whose bytes are wrong: damaged, or its file not matching
// its signature) go to the front of the retry list, from which any slot that is due takes
// them (also one that ran past the table), and their slot rests 30 s. A file
// that every server has failed 3 times is given up: an alert, and the run
// ends as after a failed expansion. Owns the transfer state and the globals
// the Install screen reads between steps.
// Main thread only; a step never waits on the network (INST_xfer_wait does,
// between steps).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// One transfer slot; slot i serves server i over HTTP connection 3 + i.
//   busy:    file_index below the table size; a download is polled each step
//   resting: after a failed download, until the frame clock reaches retry_time
//   idle:    file_index at or past the table size; takes a failed file from
//            the retry list when one waits, else stays idle until a reset
struct INST_xfer_slot {
    uint32_t file_index = 0;   // entry worked on; at or past the table size: none
    int32_t take_next = 1;     // 1: take a new file index when next served
    float kb_in_flight = 0.0f; // received share of the current download, kilobytes
    float kb_done = 0.0f;      // download sizes of the files this slot completed
    float retry_time = 0.0f;   // frame-clock seconds before which the slot rests
    std::string status;        // translated failure text, once a download failed
};

struct INST_xfer_state_rec {
    uint32_t next_index = 0;             // next file index to hand out
    std::vector<INST_xfer_slot> slots;   // by slot number
    float start_time = 0.0f;             // frame-clock seconds at the last reset
    float kb_in_flight = 0.0f;           // sum of the slots' KB in flight, per step
    float kb_downloaded = 0.0f;          // download sizes of completed downloads
    float kb_installed = 0.0f;           // installed sizes of completed downloads
    std::deque<uint32_t> retry;          // failed file indices, latest first
    std::map<uint32_t, std::vector<uint32_t>> failures;  // failed downloads by file index, then by server
};

// What a slot did with the last file it worked on.
enum INST_action {
    INST_ACTION_DELETE = 0,      // deleting it
    INST_ACTION_DOWNLOAD = 1,    // downloading and installing it
    INST_ACTION_INSTALLED = 2,   // skipped: already up to date
    INST_ACTION_NOT_NEEDED = 3,  // skipped: neither to download nor to delete
};

extern INST_xfer_state_rec INST_xfer_state;
extern int32_t INST_action_code;          // an INST_action; 3 at start-up
extern std::string INST_current_file;     // last component of the last remote name
extern float INST_current_fraction;       // share of the last running download polled
// Local path of the first file given up, "" until then. Kept, like
// INST_install_problem, past the resets until start-up clears it.
extern std::string INST_xfer_given_up;

// HTTP connections 0 to 2 belong to other downloads; slot i uses 3 + i.
inline constexpr uint32_t INST_XFER_FIRST_CONNECTION = 3;
// Seconds a slot rests after a failed download.
inline constexpr float INST_XFER_RETRY_REST = 30.0f;
// Failed downloads of one file from each server of the list after which the
// file is given up. Fewer on any one server keep it going.
inline constexpr uint32_t INST_XFER_GIVE_UP_FAILURES = 3;

// Reset: next index 0, no slots, empty retry list and failure counts, KB
// counters 0, start time the frame clock's now. Touches nothing else.
void INST_xfer_reset();

// The loop as at program start: the reset above, and the action code 3, no
// current file, fraction 0, no file given up.
void INST_xfer_startup_reset();

// One step. 1 once every slot ran past the table (after removing emptied
// folders), or once an expansion failed or a file was given up; 0 while
// work goes on.
int32_t INST_xfer_step();

// The idle part of a pass, after a step that returned 0: when no slot has
// work to do without the network (a slot to make, a file to take, a failed
// file waiting on the retry list, the end of the run), waits in the kernel
// until a busy slot's download can move a byte or `seconds` of real time
// pass. Resting slots wait for the frame clock, which stands still until
// the next frame. True when it returned before the time-out.
bool INST_xfer_wait(double seconds);

// A copy of slot `slot`'s status text; "" for a number that has no slot.
std::string INST_xfer_slot_message(uint32_t slot);

// The temporary archive of slot `slot`: INST_temp_folder, the number, ".zip".
std::string INST_xfer_archive_name(uint32_t slot);

// Ends every slot's download (its connection closed, so that a request of a
// run that was given up never completes as the next run's) and deletes the
// slots' temporary archives (results ignored).
void INST_xfer_remove_archives();
