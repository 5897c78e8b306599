// Local signature scan: records, for the newest version of every wanted
// file, the MD5 of its copy in the install folder ("NONE" when there is no
// readable copy) and whether it matches the wanted signature. A missing
// install folder marks every entry at once; otherwise checksum jobs of at
// most 10 entries run on a job pool that lives for one run. Callers read the
// marks only after a call returned 1, and change nothing the jobs read before.
#pragma once

#include "core/work_pool.h"

#include <cstdint>
#include <string>

// One job: checks entries [first, end) of INST_file_table.
class checksum_task : public UTL_work_task {
public:
    checksum_task(int32_t first, int32_t end, int32_t mode);
    ~checksum_task() override;
    void run() override;
    int32_t result_text(std::string& out) override;   // empties `out`, returns 0

    int32_t first_entry;   // first entry index to check
    int32_t end_entry;     // one past the last entry to check
    int32_t mode;          // 0: compare MD5 signatures
};

// The pool of the run under way; null between runs.
extern UTL_work_pool* INST_scan_pool;

// One call of a run: hands out jobs from `cursor`, collects finished ones and
// writes the share of entries handed out to `progress`. 0 while work remains,
// 1 when the run is complete (pool destroyed). Start a run with cursor 0.
int32_t INST_plan_scan_signatures(uint32_t& cursor, int32_t mode, float& progress);
