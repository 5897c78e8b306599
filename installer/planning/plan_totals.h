// Install totals: what the planned installation fetches and occupies, summed
// over the newest versions after a signature scan. Owns INST_totals, which
// the disk-space panel and the Install screen read; only the tally and the
// server check (which zeroes it before reading a catalogue) write it. Main
// thread only.
#pragma once

#include <cstdint>

struct INST_totals_rec {
    float kb_to_download = 0.0f;  // summed archive sizes of the files to fetch
    float kb_to_install = 0.0f;   // summed installed sizes of the same files
    int32_t files_to_install = 0; // number of those files
    int32_t files_to_delete = 0;  // wanted files that are gone and have a local copy
};

extern INST_totals_rec INST_totals;

// Recomputes INST_totals from INST_file_table; sums in table order in floats.
void INST_plan_tally();
