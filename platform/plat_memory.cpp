// Linux sources of the memory log's figures.
#include "platform/plat_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

// Value in kB of "<key>:" in a /proc file of "key: value kB" lines, as bytes.
static bool plat_kb_field(const char* file, const char* key, uint64_t* out)
{
    std::ifstream in(file);
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        // The colon test makes the key match whole, so a longer field name that merely begins with
        // it is passed over. For "VmRSS:   1234 kB" strtoull skips the blanks, stops at " kB", and
        // 1234 * 1024 gives 1263616 bytes.
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') {
            *out = std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024;
            return true;
        }
    }
    return false;
}

int PLAT_read_memory_status(PLAT_memory_status* out)
{
    struct sysinfo si {};
    if (sysinfo(&si) != 0)
        return errno;
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as 1 so the figures
    // don't all become 0.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    out->total_phys = uint64_t(si.totalram) * unit;
    out->total_swap = uint64_t(si.totalswap) * unit;
    out->avail_swap = uint64_t(si.freeswap) * unit;
    uint64_t avail = 0;
    if (!plat_kb_field("/proc/meminfo", "MemAvailable", &avail))
        avail = uint64_t(si.freeram + si.bufferram) * unit;
    out->avail_phys = avail;
    // The available share is rounded down, so the load rounds up: 1 of 3 bytes available is 33
    // percent, a load of 67. A total of 0 gives 0 instead of a division by zero.
    out->load = out->total_phys ? int(100 - avail * 100 / out->total_phys) : 0;
    return 0;
}

int PLAT_read_process_counters(PLAT_process_counters* out)
{
    struct rusage ru {};
    if (getrusage(RUSAGE_SELF, &ru) != 0)
        return errno;
    out->page_faults = uint64_t(ru.ru_minflt) + uint64_t(ru.ru_majflt);
    if (!plat_kb_field("/proc/self/status", "VmHWM", &out->peak_resident) ||
        !plat_kb_field("/proc/self/status", "VmRSS", &out->resident))
        return ENOENT;
    // Unlike the two fields above, this one is optional: without a VmSwap line `swapped` keeps its
    // earlier value and the call still succeeds.
    plat_kb_field("/proc/self/status", "VmSwap", &out->swapped);
    return 0;
}

int PLAT_memory_map(std::vector<PLAT_region>& out)
{
    out.clear();
    std::ifstream in("/proc/self/maps");
    if (!in)
        return errno ? errno : ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        PLAT_region r;
        char perms[8] = {};
        unsigned long long start = 0, end = 0, offset = 0, inode = 0;
        int used = 0;
        // Five conversions count: the device (%*s) is skipped and %n is not counted. The blank
        // before %n eats the padding, so `used` is where the path starts.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %llu %n", &start, &end, perms,
                        &offset, &inode, &used) < 5)
            continue;
        r.start = start;
        r.end = end;
        r.read = perms[0] == 'r';
        r.write = perms[1] == 'w';
        r.exec = perms[2] == 'x';
        r.shared = perms[3] == 's';
        r.inode = inode;
        // Taking the rest of the line keeps a path with blanks whole; `used` equal to the line's
        // length gives an empty path.
        if (used > 0 && size_t(used) <= line.size())
            r.path = line.substr(size_t(used));
        out.push_back(r);
    }
    return 0;
}

uint64_t PLAT_user_address_space()
{
    struct rlimit rl {};
    // A finite soft limit on the address space comes first; otherwise the size follows the pointer
    // width, 128 TiB or 3 GiB.
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        return uint64_t(rl.rlim_cur);
    return sizeof(void*) == 8 ? (uint64_t(1) << 47) : (uint64_t(3) << 30);
}

void PLAT_read_alloc_stats(PLAT_alloc_stats* out)
{
    struct mallinfo2 mi = mallinfo2();
    out->arena = mi.arena;
    out->ordblks = mi.ordblks;
    out->hblkhd = mi.hblkhd;
    out->usmblks = mi.usmblks;
    out->uordblks = mi.uordblks;
    out->fordblks = mi.fordblks;
    out->keepcost = mi.keepcost;
}

// Value of attribute `name` in the XML element text `elem`.
static uint64_t plat_attr(const std::string& elem, const char* name)
{
    const std::string key = std::string(name) + "=\"";
    const size_t at = elem.find(key);
    return at == std::string::npos ? 0 : std::strtoull(elem.c_str() + at + key.size(), nullptr, 10);
}

int PLAT_alloc_arenas(std::vector<PLAT_arena>& out)
{
    out.clear();
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f)
        return errno;
    malloc_info(0, f);
    // Closing the stream brings `text` and `size` up to date, so it must come before they are
    // read; the buffer is then ours to free.
    std::fclose(f);
    std::istringstream xml(std::string(text, size));
    std::free(text);
    // Per arena: <heap nr="N"> ... <total type="fast|rest" size=".."/> ...
    // <system type="current" size=".."/> ... </heap>
    std::string elem;
    PLAT_arena* current = nullptr;
    // Splitting at '>' leaves one tag per piece, without its '>', after any text before it.
    while (std::getline(xml, elem, '>')) {
        const size_t lt = elem.find('<');
        if (lt == std::string::npos)
            continue;
        elem.erase(0, lt);
        if (elem.compare(0, 5, "<heap") == 0) {
            out.push_back(PLAT_arena{int(plat_attr(elem, "nr")), 0, 0});
            // Growing `out` may move its elements, so the pointer is taken anew after each
            // push_back.
            current = &out.back();
        } else if (elem.compare(0, 6, "</heap") == 0) {
            // Totals that follow the last heap describe the whole process; with no current arena
            // they are ignored.
            current = nullptr;
        } else if (current && elem.compare(0, 6, "<total") == 0 &&
                   (elem.find("\"fast\"") != std::string::npos ||
                    elem.find("\"rest\"") != std::string::npos)) {
            // Both kinds add up: fast 100 and rest 900 give 1000 bytes free.
            current->free += plat_attr(elem, "size");
        } else if (current && elem.compare(0, 7, "<system") == 0 &&
                   elem.find("\"current\"") != std::string::npos) {
            current->size = plat_attr(elem, "size");
        }
    }
    return 0;
}
