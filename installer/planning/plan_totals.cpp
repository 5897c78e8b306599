/*
 * Starts from zero on every call and sorts each wanted newest version into files to delete, files
 * to fetch or files that need nothing.
 */
#include "installer/planning/plan_totals.h"

#include "installer/directory/file_table.h"
#include "installer/planning/plan_select.h"

INST_totals_rec INST_totals;

void INST_plan_tally()
{
    INST_totals = INST_totals_rec{};
    for (size_t e = 0; e < INST_file_table.size(); ++e) {
        const INST_file_entry& entry = INST_file_table[e];
        // back() is the newest version, so an entry must hold at least one.
        const INST_file_version& v = entry.back();
        if (!INST_plan_is_wanted(unsigned(e), unsigned(entry.size() - 1)))
            continue;
        // A tile whose cell is not selected is treated like a file that is gone, even when its
        // copy is up to date.
        const bool tile_off = v.is_tile && !INST_plan_tile_selected(v.lon_cell, v.lat_cell);
        const bool gone = v.sig_want == INST_SIG_GONE || tile_off;
        if (gone) {
            if (!v.sig_have.empty() && v.sig_have != INST_SIG_NONE)
                ++INST_totals.files_to_delete;
            continue;
        }
        if (v.up_to_date)
            continue;
        INST_totals.kb_to_download += v.size_download;
        INST_totals.kb_to_install += v.size_install;
        ++INST_totals.files_to_install;
    }
}
