// Memory figures of this machine and process for the memory log: system
// memory (sysinfo, /proc/meminfo), process counters (getrusage,
// /proc/self/status), the address-space map (/proc/self/maps) and the C
// library allocator's statistics and arenas. No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PLAT_memory_status {
    int load = 0;                   // percent of physical memory in use
    uint64_t total_phys = 0, avail_phys = 0;
    uint64_t total_swap = 0, avail_swap = 0;
};
// Returns 0 or an errno value.
int PLAT_read_memory_status(PLAT_memory_status* out);

struct PLAT_process_counters {
    uint64_t page_faults = 0;       // minor and major
    uint64_t peak_resident = 0;     // bytes
    uint64_t resident = 0;          // bytes
    uint64_t swapped = 0;           // bytes
};
// Returns 0 or an errno value.
int PLAT_read_process_counters(PLAT_process_counters* out);

// One mapping of the address space.
struct PLAT_region {
    uint64_t start = 0, end = 0;
    bool read = false, write = false, exec = false, shared = false;
    uint64_t inode = 0;
    std::string path;               // file, "[heap]", "[stack]" ..., empty when anonymous
};
// The mappings in address order. Returns 0 or an errno value.
int PLAT_memory_map(std::vector<PLAT_region>& out);

// Size of the user address space in bytes.
uint64_t PLAT_user_address_space();

struct PLAT_alloc_stats {
    uint64_t arena = 0, ordblks = 0, hblkhd = 0, usmblks = 0;
    uint64_t uordblks = 0, fordblks = 0, keepcost = 0;
};
void PLAT_read_alloc_stats(PLAT_alloc_stats* out);

// One arena of the allocator.
struct PLAT_arena {
    int number = 0;                 // 0 is the main arena
    uint64_t size = 0;              // bytes taken from the system
    uint64_t free = 0;              // bytes in free chunks
};
// The allocator's arenas. Returns 0 or an errno value.
int PLAT_alloc_arenas(std::vector<PLAT_arena>& out);
