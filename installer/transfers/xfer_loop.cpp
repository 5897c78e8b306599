#include "installer/transfers/xfer_loop.h"

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/http.h"
#include "files/http_wait.h"
#include "graphics/frame_clock.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_cleanup.h"
#include "installer/transfers/xfer_expand.h"

#include <algorithm>

// Module state: the transfer state and what the Install screen reads of the
// last file worked on.
INST_xfer_state_rec INST_xfer_state;
int32_t INST_action_code = INST_ACTION_NOT_NEEDED;
std::string INST_current_file;
float INST_current_fraction = 0.0f;
std::string INST_xfer_given_up;

void INST_xfer_reset()
{
    INST_xfer_state.next_index = 0;
    INST_xfer_state.retry.clear();
    INST_xfer_state.failures.clear();
    INST_xfer_state.slots.clear();
    INST_xfer_state.start_time = FRAME_now();
    INST_xfer_state.kb_in_flight = 0.0f;
    INST_xfer_state.kb_downloaded = 0.0f;
    INST_xfer_state.kb_installed = 0.0f;
}

void INST_xfer_startup_reset()
{
    INST_xfer_reset();
    INST_action_code = INST_ACTION_NOT_NEEDED;
    INST_current_file.clear();
    INST_current_fraction = 0.0f;
    INST_xfer_given_up.clear();
}

std::string INST_xfer_slot_message(uint32_t slot)
{
    return slot < INST_xfer_state.slots.size() ? INST_xfer_state.slots[slot].status : std::string();
}

std::string INST_xfer_archive_name(uint32_t slot)
{
    return INST_temp_folder + std::to_string(slot) + ".zip";
}

void INST_xfer_remove_archives()
{
    for (uint32_t i = 0; i < INST_xfer_state.slots.size(); ++i) {
        HTTP_drop(INST_XFER_FIRST_CONNECTION + i);
        FILE_delete(INST_xfer_archive_name(i));
    }
}

// What a slot is doing. Resting (not served) and holding a file are apart:
// a slot whose failed file another slot took again rests without it.
enum class xfer_mode {
    busy,      // served, holds a file below the table size
    resting,   // not served before its retry time, holds its failed file
    idle,      // served, holds no file
    emptied,   // not served before its retry time, holds no file
};

static xfer_mode xfer_slot_mode(const INST_xfer_slot& slot, uint32_t table_size)
{
    const bool holds = slot.file_index < table_size;
    if (FRAME_now() < slot.retry_time)
        return holds ? xfer_mode::resting : xfer_mode::emptied;
    return holds ? xfer_mode::busy : xfer_mode::idle;
}

static bool xfer_rests(xfer_mode m)
{
    return m == xfer_mode::resting || m == xfer_mode::emptied;
}

static bool xfer_holds_file(xfer_mode m)
{
    return m == xfer_mode::busy || m == xfer_mode::resting;
}

// A served slot takes a file when it wants one, or when it holds none and a
// failed file waits: otherwise a file that keeps failing on one server would
// be retried only there.
static bool xfer_wants_file(const INST_xfer_slot& slot, xfer_mode m)
{
    return slot.take_next || (m == xfer_mode::idle && !INST_xfer_state.retry.empty());
}

// Deletes the local copy of a file marked for deletion; always handled.
static void xfer_delete(const std::string& local)
{
    INST_action_code = INST_ACTION_DELETE;
    FILE_make_writable(local);
    const int r = FILE_delete(local);
    if (INST_log_actions)
        HL_log << "now we want to nuke a file: DELETING  file " << local << ", with result=" << r << ".\n";
    INST_cleanup_record(local);
}

// The received share of connection k's response: 0 before the connection
// exists, -0.01 before its length is known.
static float xfer_fraction(uint32_t k)
{
    HTTP_reserve_slots(k);
    const HTTP_connection* c = HTTP_client.connections[k];
    float percent = 0.0f;
    if (c && c->content_length == -1)
        percent = -1.0f;
    else if (c && c->content_length > 0)
        percent = float(double(c->received) * 100.0 / double(c->content_length));
    return percent * 0.01f;
}

// Counts a failed download of entry k from server i. True once every
// server of the list has failed it INST_XFER_GIVE_UP_FAILURES times.
static bool xfer_count_failure(uint32_t k, uint32_t i)
{
    std::vector<uint32_t>& counts = INST_xfer_state.failures[k];
    counts.resize(std::max(counts.size(), INST_server_list.size()), 0);
    ++counts[i];
    return std::all_of(counts.begin(), counts.end(), [](uint32_t n) { return n >= INST_XFER_GIVE_UP_FAILURES; });
}

// Gives up the file of `local` after its last failure, on server i: the
// run ends with the problem flag, and the alert (and so the log) names the
// file and what that server's answer met.
static void xfer_give_up(uint32_t i, const std::string& local, const std::string& what)
{
    INST_install_problem = 1;
    if (INST_xfer_given_up.empty())
        INST_xfer_given_up = local;
    ZAZIZU_alert(0, INST_translate(FILE_error_text(FILE_ERR_NET_GIVEN_UP).c_str()),
                 INST_translate("Error: ") + INST_server_list[i].host + ": " + what,
                 INST_translate("Destination: ") + local, "", t_info, "xfer_loop", __LINE__);
}

// Slot i failed entry k, for the reason `what`: the slot rests, and the
// file goes to the front of the retry list unless every server has now
// failed it often enough to give it up.
static void xfer_fail(uint32_t i, uint32_t k, const std::string& local, const std::string& what)
{
    INST_xfer_slot& slot = INST_xfer_state.slots[i];
    slot.take_next = 1;
    slot.retry_time = FRAME_now() + INST_XFER_RETRY_REST;
    slot.status = INST_translate("Server is not responding normally.");
    if (xfer_count_failure(k, i))
        xfer_give_up(i, local, what);
    else
        INST_xfer_state.retry.push_front(k);
}

// Polls slot i's download of entry k. Returns true when the file is handled.
static bool xfer_download(uint32_t i, uint32_t k, const std::string& local, const std::string& remote,
                          const std::string& archive)
{
    INST_xfer_slot& slot = INST_xfer_state.slots[i];
    INST_file_version& v = INST_file_table[k].back();
    INST_action_code = INST_ACTION_DOWNLOAD;
    std::string host = INST_server_list[i].host;
    std::string path = remote;
    const HTTP_result result = HTTP_poll_download(INST_XFER_FIRST_CONNECTION + i, host, path, archive,
                                                  INST_xfer_size_limit(v.size_download));
    if (result == HTTP_running) {
        INST_current_fraction = xfer_fraction(INST_XFER_FIRST_CONNECTION + i);
        INST_xfer_state.kb_in_flight += INST_current_fraction * v.size_download;
        slot.kb_in_flight += INST_current_fraction * v.size_download;
        return false;
    }
    if (result != HTTP_done) {
        xfer_fail(i, k, local, HTTP_failure_text(INST_XFER_FIRST_CONNECTION + i));
        return false;
    }
    // An archive whose bytes are wrong is that server's failure, as a broken
    // download is: the file is fetched again, from another server first.
    const int err = INST_xfer_expand(archive, local, v.sig_want, INST_xfer_size_limit(v.size_install));
    if (INST_xfer_bad_download(err)) {
        xfer_fail(i, k, local, INST_translate(FILE_error_text(err).c_str()));
        return false;
    }
    // A file whose expansion failed is neither marked installed nor counted.
    if (err == 0) {
        v.up_to_date = 1;
        INST_xfer_state.kb_downloaded += v.size_download;
        slot.kb_done += v.size_download;
        INST_xfer_state.kb_installed += v.size_install;
    }
    return true;
}

// Slot i works on entry k. Returns true when the file is handled.
static bool xfer_work(uint32_t i, uint32_t k)
{
    INST_file_version& v = INST_file_table[k].back();
    const std::string local = INST_plan_local_path(v.path);
    const std::string remote = INST_server_list[i].path + v.path + ".zip";
    HL_path_file_name(INST_current_file, remote);
    if (v.to_delete) {
        xfer_delete(local);
        return true;
    }
    if (v.to_download)
        return xfer_download(i, k, local, remote, INST_xfer_archive_name(i));
    INST_action_code = v.up_to_date ? INST_ACTION_INSTALLED : INST_ACTION_NOT_NEEDED;
    return true;
}

// A failed file taken again moves with the retry: a slot resting after it
// no longer holds it, so the run can end while that slot still rests.
static void xfer_take_file(INST_xfer_slot& slot, uint32_t table_size)
{
    if (!INST_xfer_state.retry.empty()) {
        slot.file_index = INST_xfer_state.retry.front();
        INST_xfer_state.retry.pop_front();
        for (INST_xfer_slot& other : INST_xfer_state.slots)
            if (&other != &slot && other.file_index == slot.file_index &&
                xfer_slot_mode(other, table_size) == xfer_mode::resting)
                other.file_index = table_size;
    } else {
        slot.file_index = INST_xfer_state.next_index;
        INST_xfer_state.next_index = std::min(INST_xfer_state.next_index + 1, table_size);
    }
    slot.take_next = 0;
}

int32_t INST_xfer_step()
{
    const uint32_t table_size = uint32_t(INST_file_table.size());
    INST_xfer_state.kb_in_flight = 0.0f;
    for (INST_xfer_slot& slot : INST_xfer_state.slots)
        slot.kb_in_flight = 0.0f;
    for (uint32_t i = 0; i < INST_server_list.size(); ++i) {
        if (i < INST_xfer_state.slots.size() && xfer_rests(xfer_slot_mode(INST_xfer_state.slots[i], table_size)))
            continue;
        while (INST_xfer_state.slots.size() <= i) {
            INST_xfer_state.slots.emplace_back();
            INST_xfer_state.slots.back().retry_time = FRAME_now();
        }
        INST_xfer_slot& slot = INST_xfer_state.slots[i];
        if (xfer_wants_file(slot, xfer_slot_mode(slot, table_size)))
            xfer_take_file(slot, table_size);
        const uint32_t k = slot.file_index;
        if (k < table_size && xfer_work(i, k))
            INST_xfer_state.slots[i].take_next = 1;
    }
    const auto holds_none = [&](const INST_xfer_slot& s) { return !xfer_holds_file(xfer_slot_mode(s, table_size)); };
    const bool all_idle = INST_xfer_state.retry.empty() &&
                          std::all_of(INST_xfer_state.slots.begin(), INST_xfer_state.slots.end(), holds_none);
    if (all_idle) {
        INST_cleanup_run();
        INST_xfer_remove_archives();
        return 1;
    }
    if (INST_install_problem)
        INST_xfer_remove_archives();
    return INST_install_problem;
}

// The connections of the busy slots, when every slot waits on the network
// or rests; false when a slot has work that needs none, or the run ends.
static bool xfer_busy_connections(std::vector<HTTP_connection_index>& busy)
{
    const uint32_t table_size = uint32_t(INST_file_table.size());
    if (INST_install_problem || INST_xfer_state.slots.size() < INST_server_list.size())
        return false;
    bool resting = false;
    for (uint32_t i = 0; i < INST_server_list.size(); ++i) {
        const INST_xfer_slot& slot = INST_xfer_state.slots[i];
        const xfer_mode m = xfer_slot_mode(slot, table_size);
        if (xfer_rests(m)) {
            resting = resting || m == xfer_mode::resting;
            continue;
        }
        if (xfer_wants_file(slot, m))
            return false;
        if (m == xfer_mode::busy)
            busy.push_back(INST_XFER_FIRST_CONNECTION + i);
    }
    return resting || !busy.empty();
}

bool INST_xfer_wait(double seconds)
{
    static std::vector<HTTP_connection_index> busy;   // kept, so a wait allocates only to grow
    busy.clear();
    if (!xfer_busy_connections(busy))
        return true;
    return HTTP_wait(busy.data(), busy.size(), seconds);
}
