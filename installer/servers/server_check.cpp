// Server check engine: list stage, directory fetch and scan stages.
#include "installer/servers/server_check.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_compress.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/http.h"
#include "files/http_lookup.h"
#include "files/http_wait.h"
#include "files/lang.h"
#include "files/vmap.h"
#include "graphics/frame_clock.h"
#include "installer/directory/dir_read.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/maker_site.h"
#include "installer/servers/notices.h"
#include "installer/servers/server_list.h"
#include "installer/servers/server_options.h"
#include "installer/transfers/xfer_cleanup.h"
#include "platform/plat_files.h"

int32_t INST_server_state = INST_server_downloading;   // see server_check.h
int32_t INST_server_current = 0;                       // see server_check.h
int INST_server_fetch_error = 0;                       // see server_check.h
std::string INST_server_fetch_file;                    // see server_check.h
static INST_server_failure_rec check_last_failure;     // see INST_server_last_failure
static INST_server_stop_rec check_stop;                // see INST_server_stopped_by

// Frame-clock time before which no new request starts: by host, and by
// local file after a failure on this side (whichever server is asked).
static std::map<std::string, float> check_not_before;

// The server list accepts only version 820.
static const int check_list_versions[] = {820, 0};

static bool check_due(const std::string& key)
{
    const auto it = check_not_before.find(key);
    return it == check_not_before.end() || FRAME_now() >= it->second;
}

static bool check_fetch_due(const std::string& host, const std::string& local)
{
    return check_due(host) && check_due(local);
}

// A fetch from `host` into `local` has ended: the host rests, and a failure
// is judged: when the temporary file cannot be written here, the cause is
// ours, and its first occurrence is logged with the system's text.
static void check_fetch_ended(const std::string& host, const std::string& local, bool failed)
{
    check_not_before[host] = FRAME_now() + INST_SERVER_REQUEST_GAP;
    const int err = failed ? FILE_probe_write(local) : 0;
    if (err != 0)
        check_not_before[local] = FRAME_now() + INST_SERVER_REQUEST_GAP;
    if (err != 0 && (err != INST_server_fetch_error || local != INST_server_fetch_file)) {
        HL_log << "SERVERS: cannot write the temporary file " << local << ": " << FILE_error_text(err)
               << ". Trying again once a second.\n";
        HL_log.flush();
    }
    INST_server_fetch_error = err;
    INST_server_fetch_file = err != 0 ? local : std::string();
}

// A fetch from `host` (server `server`, -1 for the list host) failed for
// `reason`; `unpack_error` when its archive did not unpack,
// `directory_damaged` when its directory file could not be read.
static void check_note_failure(const std::string& host, int32_t server, std::string reason, int unpack_error = 0,
                               bool directory_damaged = false)
{
    check_last_failure.host = host;
    check_last_failure.reason = std::move(reason);
    check_last_failure.server = server;
    check_last_failure.unpack_error = unpack_error;
    check_last_failure.directory_damaged = directory_damaged;
    ++check_last_failure.count;
}

// The most bytes the two fetches of the check may bring: far above any real
// server list or zipped catalogue, far below a disk that a server without end
// would fill.
static const uint64_t check_server_list_limit = uint64_t(16) << 20;
static const uint64_t check_directory_archive_limit = uint64_t(256) << 20;

void INST_server_check_reset()
{
    INST_server_state = INST_server_downloading;
    INST_server_current = 0;
    INST_server_fetch_error = 0;
    INST_server_fetch_file.clear();
    check_not_before.clear();
    check_last_failure = INST_server_failure_rec{};
    check_stop = INST_server_stop_rec{};
}

const INST_server_failure_rec& INST_server_last_failure()
{
    return check_last_failure;
}

const INST_server_stop_rec& INST_server_stopped_by()
{
    return check_stop;
}

void INST_server_draw_next()
{
    const int count = static_cast<int>(INST_server_list.size());
    INST_server_current = count <= 1 ? 0 : std::rand() % count;
}

void INST_server_check_step()
{
    if (INST_temp_folder.empty())
        return;
    if (INST_server_list.empty()) {
        INST_server_list_stage();
        return;
    }
    if (INST_server_state == INST_server_downloading)
        INST_dir_fetch_stage();
    else if (INST_server_state == INST_server_reading)
        INST_dir_scan_stage();
}

// The frame-clock time at which a fetch from `host` into `local` is due.
static float check_due_time(const std::string& host, const std::string& local)
{
    float due = 0;
    for (const std::string* key : {&host, &local}) {
        const auto it = check_not_before.find(*key);
        if (it != check_not_before.end())
            due = std::max(due, it->second);
    }
    return due;
}

bool INST_server_check_wait(double seconds)
{
    if (INST_temp_folder.empty())
        return true;
    HTTP_connection_index k = INST_conn_server_list;
    std::string host = INST_list_host, local = INST_temp_folder + "serverlist9.txt";
    if (!INST_server_list.empty()) {
        const size_t current = size_t(INST_server_current);
        if (INST_server_state != INST_server_downloading || current >= INST_server_list.size())
            return true;
        k = INST_conn_directory;
        host = INST_server_list[current].host;
        local = INST_temp_folder + "directory.txt.zip";
    }
    const double rest = double(check_due_time(host, local)) - double(FRAME_now());
    if (rest > 0) {
        HTTP_wait(nullptr, 0, std::min(rest, seconds));
        return rest < seconds;
    }
    return HTTP_wait(&k, 1, seconds);
}

void INST_server_list_stage()
{
    const std::string local = INST_temp_folder + "serverlist9.txt";
    if (!check_fetch_due(INST_list_host, local))
        return;
    const HTTP_result result = HTTP_poll_download(INST_conn_server_list, INST_list_host, INST_server_list_path, local,
                                                  check_server_list_limit);
    if (result != HTTP_running)
        check_fetch_ended(INST_list_host, local, result != HTTP_done);
    if (result == HTTP_failed)
        check_note_failure(INST_list_host, -1, HTTP_failure_text(INST_conn_server_list));
    if (result != HTTP_done)
        return;
    VMAP_file map(local);
    if (map.begin == nullptr || map.check_file(VMAP_text, check_list_versions, "SERVERS") != 820) {
        check_stop = {INST_server_list_refused, INST_list_host};
        INST_server_notice_newer_formats(local);
        map.VMAP_destroy();
        return;
    }
    if (INST_server_list_read(map)) {
        INST_apply_server_options();
        // Every mirror's name is looked up now, all together, for the
        // directory file and the downloads to come.
        for (const INST_server_rec& rec : INST_server_list)
            HTTP_look_up(rec.host);
    } else
        check_stop = {INST_server_newer_installer, INST_list_host};
    map.VMAP_destroy();
    if (INST_server_list.empty() && check_stop.why == INST_server_not_stopped) {
        // Nothing to ask: the list is fetched again, and this fetch failed.
        HL_log << "SERVERS: the server list from " << HL_outside(INST_list_host) << " names no server that can be asked.\n";
        check_note_failure(INST_list_host, -1, "the server list names no server that can be asked");
    }
}

// Removes the unpack's own folder `work` (ending in "/") whole: the
// archive's dot-names too, which the ordinary tree deletion keeps.
static void dir_remove_work(const std::string& work)
{
    PLAT_delete_tree(work.substr(0, work.size() - 1), false);
}

int INST_dir_unpack(const std::string& archive, const std::string& folder)
{
    const std::string target = folder + "directory.txt";
    const std::string work = folder + "directory.unpack/";
    FILE_delete(target);
    dir_remove_work(work);
    int err = FILE_create_folder(work);
    if (FILE_create_failed(err))
        return err;
    FILE_unpack_opts opts;
    opts.max_bytes = INST_DIR_UNPACK_MAX_BYTES;
    err = FILE_unzip(archive, work, nullptr, 0, opts);
    if (err == 0) {
        const std::string unpacked = work + "directory.txt";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unpacked, ec)))
            err = FILE_ERR_ZIP_NO_FILE;   // also a folder of that name: the download is damaged
        else if (std::filesystem::rename(unpacked, target, ec); ec)
            err = ec.value();
    }
    dir_remove_work(work);
    return err;
}

// The extraction alert: translated templates filled with the error text,
// the archive and the destination folder.
static void fetch_unpack_alert(int err, const std::string& archive)
{
    std::string l1, l2, l3, l4, templ;
    LANG_translate(l1, "The installer cannot extract a file.", 0);
    LANG_subst_1(l2, LANG_translate(templ, "Error: %1:message%.", 0), FILE_error_text(err));
    LANG_subst_1(l3, LANG_translate(templ, "Compressed File  %1:file%.", 0), archive);
    LANG_subst_1(l4, LANG_translate(templ, "Destination Path: %1:file%.", 0), INST_temp_folder);
    ZAZIZU_alert(0, l1, l2, l3, l4, t_info, "main", 624);
}

void INST_dir_fetch_stage()
{
    if (INST_server_current < 0 || static_cast<size_t>(INST_server_current) >= INST_server_list.size())
        INST_server_current = 0;   // the list only grows; this keeps a stray index harmless
    const INST_server_rec& rec = INST_server_list[static_cast<size_t>(INST_server_current)];
    const std::string archive = INST_temp_folder + "directory.txt.zip";
    if (!check_fetch_due(rec.host, archive))
        return;
    const HTTP_result result = HTTP_poll_download(INST_conn_directory, rec.host, rec.path + "directory.txt.zip",
                                                  archive, check_directory_archive_limit);
    if (result != HTTP_running)
        check_fetch_ended(rec.host, archive, result != HTTP_done);
    if (result == HTTP_failed) {
        check_note_failure(rec.host, INST_server_current, HTTP_failure_text(INST_conn_directory));
        INST_server_draw_next();
        return;
    }
    if (result != HTTP_done)
        return;
    const int err = INST_dir_unpack(archive, INST_temp_folder);
    if (err == 0) {
        INST_server_state = INST_server_reading;
    } else {
        check_note_failure(rec.host, INST_server_current,
                           "the directory file could not be unpacked: " + FILE_error_text(err), err);
        fetch_unpack_alert(err, archive);
    }
    FILE_delete(archive);
}

void INST_dir_scan_stage()
{
    // A new catalogue: nothing derived from the old one stays.
    INST_cleanup_set.clear();
    INST_totals = INST_totals_rec{};
    const std::string path = INST_temp_folder + "directory.txt";
    const size_t current = size_t(INST_server_current);
    const std::string host = current < INST_server_list.size() ? INST_server_list[current].host : std::string();
    std::string fault;
    const int result = INST_dir_read(path, &fault);
    if (result == INST_dir_damaged) {
        HL_log << "SERVERS: the directory file from " << HL_outside(host) << " is damaged: "
               << HL_outside(fault) << "; another server is asked.\n";
        check_note_failure(host, INST_server_current, "the directory file is damaged: " + fault, 0, true);
        INST_server_state = INST_server_downloading;
        INST_server_draw_next();
        return;
    }
    INST_server_state = result;
    if (INST_server_state != INST_server_problem)
        return;
    check_stop = {INST_server_directory_refused, host};
    INST_server_notice_newer_formats(path);
}
