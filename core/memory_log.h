// The memory log "MemoryLog.txt": a report on the machine's and the
// process's memory (system status, process counters, the address-space map
// region by region, the allocator's arenas and statistics) written when the
// program is about to end. The first dump of a process empties the file,
// later ones append. Figures without a source on this system are written as
// "n/a" with their labels. State: the first-dump flag. Main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// 1 until the first dump of the process.
extern int MEM_log_first_dump;

// A byte count as the report prints it: above 1.4 MiB in "M", above 1.4 KiB
// in "K", else in "B"; the shifts truncate.
struct MEM_scaled {
    uint64_t value;
    char letter;
};
MEM_scaled MEM_scaled_size(uint64_t bytes);

// Writes "I am dumping information about memory ..." with the reason to the
// log, then the report to MemoryLog.txt (standard output when it cannot be
// opened).
void MEM_dump_log(const char* reason);

// The report of MEM_dump_log, to an open stream.
void MEM_write_report(FILE* out);

// The protection text of a region line: "na" for a free region, else "r",
// "rw", "x", "xr", "xrw", or "?" for a mapping with no access or write only.
const char* MEM_protect_text(bool read, bool write, bool exec, bool free_region);

// The callback of the named command "Dump Memory Info".
void MEM_dump_command();
