// The memory log over platform/plat_memory.
#include "core/memory_log.h"

#include <set>
#include <vector>

#include "core/hl_log.h"
#include "core/hl_vars.h"
#include "core/hl_init.h"
#include "platform/plat_memory.h"

// Prints a plain-text account of memory, mostly as a label, a scaled figure and a sentence of
// explanation. MEM_dump_command calls MEM_dump_log, which picks the stream and hands it to
// MEM_write_report; that takes one snapshot of the address map and passes it to the section
// writers in report order. The figures come from the PLAT_ functions, and sizes go through
// MEM_scaled_size before they are printed. What one dump leaves behind for the next is
// MEM_log_first_dump, which has no lock.
int MEM_log_first_dump = 1;

// The named command that writes a report; joins the list before start-up.
static CMD_remote_command mem_dump_node("Dump Memory Info", MEM_dump_command);

// Named only: pools are never made lazily here, and nothing reads it.
static int32_t mem_lazy_pools = 0;
static DREF_var_bind mem_lazy_pools_var(&mem_lazy_pools, "memory/lazy_pools", 0);

// The report says so where a figure has no source on this system; the field
// is as wide as a number and its unit letter.
static const char mem_na[] = "  n/a";

// The 1.4 margin limits what the truncating shift can hide: 1433 bytes stay 1433B and 1434 become
// 1K, while 1468006 bytes give 1433K and 1468007 give 1M. A value in K or M is therefore at least
// 1. Because fractions are dropped, printed parts can add up to less than their printed total.
MEM_scaled MEM_scaled_size(uint64_t n)
{
    const double d = double(n);
    if (d > 1.4 * 1048576.0)
        return {n >> 20, 'M'};
    if (d > 1.4 * 1024.0)
        return {n >> 10, 'K'};
    return {n, 'B'};
}

const char* MEM_protect_text(bool read, bool write, bool exec, bool free_region)
{
    // The order of the tests decides the result. A free region ignores the other three flags, and
    // write without read must be caught before the execute test, or a write-and-execute mapping
    // would come out as "x" instead of "?".
    if (free_region)
        return "na";
    if (!read && write)
        return "?";
    // Write without read has already returned, so a missing read here means execute alone.
    if (exec)
        return !read ? "x" : (write ? "xrw" : "xr");
    if (read)
        return write ? "rw" : "r";
    return "?";
}

// Writes before, a size as a "% 5d%c" field, then after.
static void mem_size(FILE* f, const char* before, uint64_t bytes, const char* after)
{
    const MEM_scaled s = MEM_scaled_size(bytes);
    // The value is cast to a signed type because the space flag belongs to signed conversions. 512
    // bytes fill six characters as "  512B" and 3 MiB as "    3M"; a longer number is not cut but
    // pushes the text after it to the right.
    std::fprintf(f, "%s% 5lld%c%s", before, (long long)s.value, s.letter, after);
}

static void mem_na_field(FILE* f, const char* before, const char* after)
{
    // The five characters of mem_na and the space after them take the same six columns that
    // mem_size uses for a short number and its letter, so the explanations stay lined up.
    std::fprintf(f, "%s%s %s", before, mem_na, after);
}

static void mem_system_status(FILE* f, uint64_t total_virtual, uint64_t used_virtual)
{
    PLAT_memory_status ms;
    // A failed read does not end the section: the virtual-memory lines further down are worked out
    // from the arguments and are printed either way.
    const bool ok = PLAT_read_memory_status(&ms) == 0;
    std::fprintf(f, "Windows Virtual Memory Info:\n");
    if (ok)
        std::fprintf(f, "    Load:                  % 5d            Overall memory utilization, from 0 to 100.\n", ms.load);
    else
        std::fprintf(f, "    Load:                  %s            Overall memory utilization, from 0 to 100.\n", mem_na);
    struct { const char* label; uint64_t value; const char* text; } rows[] = {
        {"    Total Physical Memory: ", ms.total_phys, "           Total physical memory on this machine.\n"},
        {"    Avail Physical Memory: ", ms.avail_phys, "           Currently available physical memory.\n"},
        {"    Total Pagefile Memory: ", ms.total_swap, "           Total size of the paging file, used and available.\n"},
        {"    Avail Pagefile Memory: ", ms.avail_swap, "           Available paging file.\n"},
    };
    for (const auto& r : rows) {
        if (ok)
            mem_size(f, r.label, r.value, r.text);
        else
            mem_na_field(f, r.label, r.text);
    }
    // The subtraction two lines below is unsigned and needs used_virtual to be no larger than
    // total_virtual. MEM_write_report sees to that by clipping regions at the total before adding
    // them up, given regions that do not overlap.
    mem_size(f, "    Total Virtual Memory:  ", total_virtual,
             "           Total virtual address space available to Volnair, used and unused.\n");
    mem_size(f, "    Avail Virtual Memory:  ", total_virtual - used_virtual,
             "           Unused virutal address space for Volnair.\n");
    // The limit is 2 GiB and the comparison is strict, so a total of exactly 0x80000000 takes the
    // second text.
    if (total_virtual > 0x80000000ULL)
        std::fprintf(f, "    This copy of Volnair is running with 3 GB of available address space.\n");
    else
        std::fprintf(f, "\tThis copy of Volnair is running with 2 GB of available address space.\n");
}

static void mem_process_counters(FILE* f)
{
    PLAT_process_counters pc;
    // On failure this one line stands for the whole section, and the report goes on with the
    // region walk.
    if (PLAT_read_process_counters(&pc) != 0) {
        std::fprintf(f, "    This operating system is too old to list per-process information.\n");
        return;
    }
    std::fprintf(f, "    Page faults:          % 10lld             Total page faults Volnair has had in total.\n", (long long)pc.page_faults);
    mem_size(f, "    Peak working set size:     ", pc.peak_resident, "            This is the largest amount of physical RAM Volnair has ever needed at once time during this run.\n");
    mem_size(f, "    Curr working set size:     ", pc.resident, "            This is how much physical RAM Volnair needs now to run without page-faulting and virtual memory thrash.\n");
    mem_na_field(f, "    Peak Paged-Pool Usage:     ", "            This is the most memory the OS ever allocated for Volnair-related stuff (paged pool means this stuff could be paged out.)\n");
    mem_na_field(f, "    Curr Paged-Pool Usage:     ", "            This is how much memory the OS has allocated for Volnair-related stuff (paged pool, so it can be paged out.)\n");
    mem_na_field(f, "    Peak Non-Paged-Pool Usage: ", "            This is how much memory the OS ever allocated for Volnair-related stuff (non-paged pool means this stuff MUST be in physical RAM!!)\n");
    mem_na_field(f, "    Curr Non-Paged-Pool Usage: ", "            This is how much memory the OS ever allocated for Volnair-related stuff (paged pool means this stuff must be in RAM now. \n");
    mem_na_field(f, "    Peak Pagefile Usage:       ", "            This is the most page file Volnair used during this run.\n");
    mem_size(f, "    Curr Pagefile Usage:       ", pc.swapped, "            This is how much page file Volnair is using now.\n");
}

// Totals of the region walk.
struct mem_region_totals {
    // Free, committed and reserved split the space by state; image, mapped and priv split the
    // bytes that are not free by type. A region adds its size once to each split, so committed +
    // reserved equals image + mapped + priv.
    uint64_t free = 0, committed = 0, reserved = 0, image = 0, mapped = 0, priv = 0,
             largest_free = 0;
};

static const char* mem_base_name(const std::string& path)
{
    // The result points into the caller's string and is valid only while that string lives
    // unchanged. "/usr/lib/libm.so" gives "libm.so"; a name without a slash, such as "[heap]",
    // comes back whole, and an empty path gives an empty text.
    const size_t slash = path.find_last_of('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

static void mem_region_line(FILE* f, uint64_t at, uint64_t base, uint64_t size,
                            const char* prot, const char* state, const char* type,
                            const char* name)
{
    const MEM_scaled s = MEM_scaled_size(size);
    std::fprintf(f, "        0x%08llx 0x%08llx % 5lld%c    (%3s %7s %7s) %s\n",
                 (unsigned long long)at, (unsigned long long)base, (long long)s.value,
                 s.letter, prot, state, type, name);
}

static void mem_free_region(FILE* f, uint64_t from, uint64_t to, mem_region_totals& t)
{
    // Neighbouring regions leave no gap and get no line. The test also covers a region that starts
    // before the previous one ended, where the unsigned difference would wrap to a huge size.
    if (to <= from)
        return;
    mem_region_line(f, from, 0, to - from, "na", "free", "", "");
    t.free += to - from;
    if (to - from > t.largest_free)
        t.largest_free = to - from;
}

static void mem_region_walk(FILE* f, const std::vector<PLAT_region>& map, uint64_t total)
{
    // A program file or library is usually mapped in several pieces, of which only some are
    // executable. Collecting the paths in a pass of its own lets the main loop count the read-only
    // and data pieces as image too, even those that come before the executable piece.
    std::set<std::string> images;   // files mapped with execute permission
    for (const PLAT_region& r : map)
        if (r.exec && !r.path.empty() && r.path[0] == '/')
            images.insert(r.path);
    std::fprintf(f, "    I will now print the contents of virtual memory.\n");
    std::fprintf(f, "        ptr        base_ptr     len      prot   state  type\n");
    mem_region_totals t;
    // The end of the space accounted for so far. With a total of 0x8000 and regions 0x1000-0x3000
    // and 0x5000-0x9000, the gaps are 0-0x1000 and 0x3000-0x5000; the second region is clipped to
    // 0x3000 bytes and nothing is left at the end. Free is then 0x3000 and the largest gap 0x2000.
    uint64_t at = 0;
    uint64_t base = 0;
    const PLAT_region* previous = nullptr;
    for (const PLAT_region& r : map) {
        // Stopping here instead of skipping relies on the map being in ascending address order, as
        // does the search for gaps.
        if (r.start >= total)
            break;
        mem_free_region(f, at, r.start, t);
        const uint64_t end = r.end < total ? r.end : total;
        const uint64_t size = end - r.start;
        // A mapping without any access right counts as reserved address space; one with at least
        // one right counts as committed, whether or not its pages have been touched.
        const bool reserved = !r.read && !r.write && !r.exec;
        const bool file = !r.path.empty() && r.path[0] == '/';
        const char* type = "private";
        // Names in brackets such as "[heap]" do not start with a slash, so they are not files and
        // end up private unless the mapping is shared. "[vdso]" is code without a file and is
        // named here for that reason.
        if (r.path == "[vdso]" || (file && images.count(r.path)))
            type = "image";
        else if (file || r.shared)
            type = "mapped";
        // Pieces of one file that lie end to end keep the base of the first piece, which shows in
        // the report that they belong together. Inode 0 means no file behind the mapping, so such
        // regions start a base of their own even when they touch.
        const bool continues = previous && previous->end == r.start && r.inode != 0 &&
                               previous->inode == r.inode && previous->path == r.path;
        if (!continues)
            base = r.start;
        mem_region_line(f, r.start, base, size, reserved ? "?" : MEM_protect_text(r.read, r.write, r.exec, false),
                        reserved ? "reserve" : "commit", type, mem_base_name(r.path));
        (reserved ? t.reserved : t.committed) += size;
        // The first letter is enough to tell "image", "mapped" and "private" apart; a new type
        // name must keep its first letter distinct or this sum goes wrong.
        if (type[0] == 'i')
            t.image += size;
        else if (type[0] == 'm')
            t.mapped += size;
        else
            t.priv += size;
        at = end;
        // The pointer stays good because the map is const and does not grow during the walk.
        previous = &r;
    }
    // The tail from the last region to the end of the space. With an empty map this is the whole
    // space, reported as one free region.
    mem_free_region(f, at, total, t);
    mem_size(f, "    Total Free:    ", t.free, "     This is the total free virtual address space Volnair can use.\n");
    mem_size(f, "    Total Commited ", t.committed, "     This is all of the memory Volnair is actually using, physical and virtual, total.\n");
    mem_size(f, "    Total Reserved ", t.reserved, "     This is virtual address space Volnair has asked for that isn't backed with memory or pagefile yet.\n");
    mem_size(f, "    Total Images   ", t.image, "     This is the total address space used for DLLs and code.\n");
    mem_size(f, "    Total Mapped   ", t.mapped, "     This is the total address space used for memory-mapped files.  (Note: nedmalloc uses mapped memory for loaded scenery.)\n");
    mem_size(f, "    Total Private  ", t.priv, "     This is the total address space used for everything else, including heaps.\n");
    mem_size(f, "    Largest Free   ", t.largest_free, "     This is the largest contiguous free block of virtual address space.\n");
}

// The seven lines of one heap, or (all) of the summary over every heap.
static void mem_heap_lines(FILE* f, uint64_t size, uint64_t free, bool all)
{
    const char* scope = all ? "all heaps" : "this heap";
    char text[200];
    std::snprintf(text, sizeof text, "      This is the total size of %s including free, used blocks and overhead.\n", scope);
    mem_size(f, "        Total size:          ", size, text);
    std::snprintf(text, sizeof text, "      This is the total free space in %s.\n", scope);
    mem_size(f, "        Total free:          ", free, text);
    std::snprintf(text, sizeof text, "      This is the reserved memory for %s that isn't backed by anything yet.\n", scope);
    mem_na_field(f, "        Total uncommitted:   ", text);
    std::snprintf(text, sizeof text, "      This is how much memory is being used by Volnair in %s.\n", scope);
    // The sizes are unsigned, so a free figure above the size would wrap; it prints 0 instead. A
    // size of 100 and a free figure of 120 give 0.
    mem_size(f, "        Total used:          ", size > free ? size - free : 0, text);
    std::snprintf(text, sizeof text, "      This is the total overhead - the cost of bookkeeping for %s.\n", scope);
    mem_na_field(f, "        Total overhead:      ", text);
    // The summary needs "any heap" here, since a largest block lies in one heap and is not a sum
    // over all of them.
    std::snprintf(text, sizeof text, "      This is the largest single uncommitted block in %s.\n", all ? "any heap" : "this heap");
    mem_na_field(f, "        Biggest uncommitted: ", text);
    std::snprintf(text, sizeof text, "      This is the largest single free block in %s.\n", all ? "any heap" : "this heap");
    mem_na_field(f, "        Biggest free:        ", text);
}

static void mem_heaps(FILE* f)
{
    std::vector<PLAT_arena> arenas;
    PLAT_alloc_arenas(arenas);
    std::fprintf(f, "    Volnair has has %d heaps - I will now list them.\n", int(arenas.size()));
    // Running sums for the summary lines below; with no arenas the list is empty and the summary
    // shows zeros.
    uint64_t size = 0, free = 0;
    for (const PLAT_arena& a : arenas) {
        std::fprintf(f, "        %s 0x%04X\n", a.number == 0 ? "Process Heap" : "Additional Heap",
                     unsigned(a.number));
        std::fprintf(f, "            (the entries of a heap cannot be walked on this system)\n");
        mem_heap_lines(f, a.size, a.free, false);
        size += a.size;
        free += a.free;
    }
    std::fprintf(f, "    Summary info for all heaps:\n");
    mem_heap_lines(f, size, free, true);
}

static void mem_allocator(FILE* f)
{
    PLAT_alloc_stats a;
    // One read fills the structure for the whole section, so its lines describe the same moment
    // even if printing allocates memory.
    PLAT_read_alloc_stats(&a);
    std::fprintf(f, "NED-MALLOC INFO:\n");
    std::fprintf(f, "    This version of Volnair is using the NED allocator.\n");
    mem_size(f, "    Arena:             ", a.arena, "     This is the space NED is using that was not created using mmap.\n");
    // This is a number of chunks, not of bytes, so it is printed as it is and does not go through
    // mem_size.
    std::fprintf(f, "    Free Chunks:       %5llu       \n", (unsigned long long)a.ordblks);
    mem_size(f, "    Mapped Space:      ", a.hblkhd, "     This is the space NED has allocated for use via mmap.\n");
    mem_na_field(f, "    Max Alloc Space:   ", "     This is the most space NED ever had reserved from any source.\n");
    mem_size(f, "    Total Alloc Space: ", a.uordblks, "     This is the current space NED has reserved now from any source.\n");
    mem_size(f, "    Total Free Space:  ", a.fordblks, "     This is how much free space NED has in its reserves.\n");
    mem_size(f, "    Total Used Space:  ", a.uordblks - a.fordblks, "     This is how much space Volnair has allocated fmor NED.\n");
    mem_size(f, "    Releasable Space:  ", a.keepcost, "     This is how much space NED could give back to the OS if desired.\n");
}

void MEM_write_report(FILE* f)
{
    std::vector<PLAT_region> map;
    // The map is read once, before anything is printed, and serves both the used total and the
    // region walk. Memory that the report itself allocates later does not make the two disagree.
    PLAT_memory_map(map);
    const uint64_t total = PLAT_user_address_space();
    // Regions are clipped at the total in the same way as in mem_region_walk: with a total of
    // 0x8000, a region 0x5000-0x9000 adds 0x3000 and one starting at 0x8000 adds nothing.
    uint64_t used = 0;
    for (const PLAT_region& r : map)
        if (r.start < total)
            used += (r.end < total ? r.end : total) - r.start;
    mem_system_status(f, total, used);
    mem_process_counters(f);
    mem_region_walk(f, map, total);
    mem_heaps(f);
    mem_allocator(f);
}

void MEM_dump_log(const char* reason)
{
    HL_log << "I am dumping information about memory to MemoryLog.txt.  This memory dump was generated by: "
           << reason << ".\n";
    const std::string path = HL_root_folder + "MemoryLog.txt";
    FILE* f = std::fopen(path.c_str(), MEM_log_first_dump ? "w" : "a");
    // Cleared whether or not the file could be opened, so only the first attempt uses the mode
    // that empties it.
    MEM_log_first_dump = 0;
    MEM_write_report(f ? f : stdout);
    // Standard output belongs to the whole program, so it is flushed and left open; only a file
    // opened here is closed.
    if (f)
        std::fclose(f);
    else
        std::fflush(stdout);
}

void MEM_dump_command()
{
    MEM_dump_log("Remote command (from plugin)");
}
