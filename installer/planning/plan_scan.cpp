/*
 * Fills in sig_have and up_to_date for the newest version of wanted entries by hashing local files
 * in pool jobs. The caller repeats INST_plan_scan_signatures with the same cursor, starting at 0,
 * until it returns 1; each call submits what the pool accepts and frees finished jobs. Jobs write
 * straight into the table, so it must not be reshaped while a run is under way.
 */
#include "installer/planning/plan_scan.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_compress.h"
#include "files/file_ops.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"

#include <algorithm>

// Module state: the pool of the run under way.
UTL_work_pool* INST_scan_pool = nullptr;

static constexpr uint32_t SCAN_ENTRIES_PER_JOB = 10;
static constexpr int SCAN_JOBS_PER_CPU = 4;

static void scan_set_up_to_date(INST_file_version& v)
{
    v.up_to_date = INST_sig_same(v.sig_want, v.sig_have) ? 1 : 0;
}

checksum_task::checksum_task(int32_t first, int32_t end, int32_t mode_)
    : first_entry(first), end_entry(end), mode(mode_)
{
}

checksum_task::~checksum_task() = default;

void checksum_task::run()
{
    for (int32_t i = first_entry; i < end_entry; ++i) {
        INST_file_entry& entry = INST_file_table[size_t(i)];
        INST_file_version& v = entry.back();
        if (!INST_plan_is_wanted(unsigned(i), unsigned(entry.size() - 1)))
            continue;
        const std::string local = INST_plan_local_path(v.path);
        v.sig_have = INST_SIG_NONE;
        // Any other mode skips hashing and leaves the file recorded as having no copy.
        if (mode == 0)
            FILE_md5_hex(local, v.sig_have);   // on failure it stays "NONE"
        scan_set_up_to_date(v);
    }
}

int32_t checksum_task::result_text(std::string& out)
{
    out.clear();
    return 0;
}

int32_t INST_plan_scan_signatures(uint32_t& cursor, int32_t mode, float& progress)
{
    const uint32_t count = uint32_t(INST_file_table.size());
    // Quick path for a folder that does not exist; never while jobs of a run
    // are still out, so a folder that vanishes mid-run ends the run normally.
    if (!INST_scan_pool && !FILE_folder_exists(INST_install_path)) {
        // Unlike the jobs, this path sets every entry, wanted or not.
        for (INST_file_entry& entry : INST_file_table) {
            entry.back().sig_have = INST_SIG_NONE;
            scan_set_up_to_date(entry.back());
        }
        return 1;
    }
    if (!INST_scan_pool) {
        const int cpus = std::max(1, UTL_cpu_count());
        INST_scan_pool = new UTL_work_pool(cpus, SCAN_JOBS_PER_CPU * cpus);
        HL_log << " Start of MD5 at " << HL_seconds() << "\n";
    }
    while (cursor < count && INST_scan_pool->can_accept()) {
        // Ranges never overlap, so no two jobs write the same entry: 25 entries give 0 to 10, 10
        // to 20 and 20 to 25, end excluded.
        const uint32_t n = std::min(count - cursor, SCAN_ENTRIES_PER_JOB);
        INST_scan_pool->submit(new checksum_task(int32_t(cursor), int32_t(cursor + n), mode));
        cursor += n;
    }
    while (UTL_work_task* done = INST_scan_pool->take_done())
        delete done;
    // Counts entries handed out, not hashed, so it can reach 1 while the function still returns 0.
    progress = count == 0 ? 0.0f : float(cursor) / float(count);
    // The pool goes only once nothing is in flight; the null pointer then lets the next call start
    // a new run.
    if (cursor >= count && INST_scan_pool->in_flight() == 0) {
        delete INST_scan_pool;
        INST_scan_pool = nullptr;
        HL_log << " End of MD5 at " << HL_seconds() << "\n";
        return 1;
    }
    return 0;
}
