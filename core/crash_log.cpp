// Crash filter, stack crawl and address printing over platform/plat_crash.
#include "core/crash_log.h"

#include <cstring>

#include "platform/plat_crash.h"

// Turns a fatal fault into a text report. The filter maps the platform's fault kind to a code,
// names it from this table, and writes a heading and a stack crawl to one descriptor. Each crawl
// line resolves its address to symbol, source and module before printing. The log descriptor is
// the only state kept between calls, and it must be opened before a fault for the filter to use
// it.
const CRASH_exception_name CRASH_exception_names[23] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0x80000001u, "EXCEPTION_GUARD_PAGE"},
    {0xC0000008u, "EXCEPTION_INVALID_HANDLE"},
    {0, nullptr},
};

// Code written for a fault that has no counterpart in the table.
static constexpr uint32_t crash_unknown_code = 0xE0000000u;
static constexpr int crash_max_lines = 100;

// Module state: the application log, opened in advance for the filter.
static struct {
    int log_fd = -1;            // appended to by the filter; -1 when none
} crash;

// A line being formatted into a fixed buffer, written out in pieces.
struct crash_out {
    int fd;
    char buf[256];
    // Bytes of buf not yet written, 0 to 256.
    size_t n = 0;

    explicit crash_out(int f) : fd(f) {}
    // Leaving the scope writes the rest, so two writers on one descriptor keep their order only if
    // the first is gone before the second flushes.
    ~crash_out() { flush(); }
    void flush()
    {
        PLAT_crash_write(fd, buf, n);
        n = 0;
    }
    void put(char c)
    {
        // Flushing before storing keeps the index inside buf; longer text goes out in several
        // writes.
        if (n == sizeof buf)
            flush();
        buf[n++] = c;
    }
    void put(const char* s)
    {
        while (*s)
            put(*s++);
    }
    void dec(long long v)
    {
        char d[24];
        int k = 0;
        // Negating as unsigned gives the magnitude of the lowest long long too, where -v would
        // overflow.
        unsigned long long m = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        // Digits come out lowest first: 305 is stored as 5, 0, 3 and printed backwards. Testing at
        // the end gives 0 its one digit.
        do {
            d[k++] = char('0' + m % 10);
            m /= 10;
        } while (m);
        if (v < 0)
            put('-');
        while (k)
            put(d[--k]);
    }
    // Padding goes into d as well, so min_digits may be at most 24. With 8, 0x1f stores f, 1 and
    // six zeros, and prints 0000001f.
    void hex(unsigned long long v, int min_digits, bool upper)
    {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char d[24];
        int k = 0;
        do {
            d[k++] = digits[v & 15];
            v >>= 4;
        } while (v);
        while (k < min_digits)
            d[k++] = '0';
        while (k)
            put(d[--k]);
    }
};

// Returns a pointer into path, not a copy: "a/b.cpp" gives "b.cpp", and a path ending in a
// separator gives "".
static const char* crash_base_name(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}

// Cuts src to size - 1 bytes and treats null as empty. The terminator is always written, so size
// must be at least 1.
static void crash_copy(char* dst, size_t size, const char* src)
{
    size_t i = 0;
    if (src)
        for (; src[i] && i + 1 < size; ++i)
            dst[i] = src[i];
    dst[i] = 0;
}

static void crash_filter(const PLAT_fault& fault)
{
    int fd = PLAT_crash_open_append("crash_log.txt", true);
    const bool to_file = fd >= 0;
    // Standard error stands in when the file cannot be opened; to_file remembers this so that only
    // a descriptor opened here is closed.
    if (!to_file)
        fd = PLAT_crash_stderr();
    CRASH_write_report(fd, CRASH_exception_code(fault.kind), fault.signal_code, fault.ip);
    if (to_file)
        PLAT_crash_close(fd);
    if (crash.log_fd >= 0) {
        static const char line[] =
            "This application has crashed.  Please send the file crash_log.txt to Quennard Research.\n";
        PLAT_crash_write(crash.log_fd, line, sizeof line - 1);
    }
}

void CRASH_install_filter()
{
    PLAT_crash_install(crash_filter);
}

void CRASH_set_log_path(const std::string& path)
{
    // A second call replaces the descriptor instead of leaking the first. A negative result makes
    // the filter leave out the log line.
    if (crash.log_fd >= 0)
        PLAT_crash_close(crash.log_fd);
    crash.log_fd = PLAT_crash_open_existing(path.c_str());
}

uint32_t CRASH_exception_code(int kind)
{
    switch (kind) {
    case PLAT_fault_access: return 0xC0000005u;
    case PLAT_fault_stack_overflow: return 0xC00000FDu;
    case PLAT_fault_misaligned: return 0x80000002u;
    case PLAT_fault_in_page: return 0xC0000006u;
    case PLAT_fault_int_divide: return 0xC0000094u;
    case PLAT_fault_int_overflow: return 0xC0000095u;
    case PLAT_fault_flt_divide: return 0xC000008Eu;
    case PLAT_fault_flt_overflow: return 0xC0000091u;
    case PLAT_fault_flt_underflow: return 0xC0000093u;
    case PLAT_fault_flt_inexact: return 0xC000008Fu;
    case PLAT_fault_flt_invalid: return 0xC0000090u;
    case PLAT_fault_flt_subscript: return 0xC000008Cu;
    case PLAT_fault_illegal: return 0xC000001Du;
    case PLAT_fault_privileged: return 0xC0000096u;
    // This code is not in the table, so the report calls the fault "Unknown".
    default: return crash_unknown_code;
    }
}

const char* CRASH_exception_name_of(uint32_t code)
{
    // The null name ends the search, not the code, so looking up 0 returns null.
    for (const CRASH_exception_name* e = CRASH_exception_names; e->name; ++e)
        if (e->code == code)
            return e->name;
    return nullptr;
}

void CRASH_write_report(int fd, uint32_t code, int flags, const void* ip)
{
    {
        // The inner block ends before the crawl, so the heading is flushed ahead of the frame
        // lines.
        crash_out out(fd);
        const char* name = CRASH_exception_name_of(code);
        out.put("Unhandled exception: ");
        out.put(name ? name : "Unknown");
        out.put(" (");
        out.hex(code, 8, true);
        out.put(")\nFlags=");
        // The cast keeps a negative value at 32 bits: -1 prints as ffffffff.
        out.hex((unsigned)flags, 1, false);
        out.put(", Address = 0x");
        out.hex(reinterpret_cast<uintptr_t>(ip), 8, false);
        out.put("\n");
    }
    CRASH_stack_crawl(fd, ip);
}

static void crash_print(int fd, const void* address, bool return_address);

static void crash_frame_line(int fd, int n, const void* address, bool return_address)
{
    {
        // This writer must be flushed before crash_print starts its own, or the number would land
        // after the address.
        crash_out out(fd);
        out.put("  ");
        out.dec(n);
        out.put(") ");
    }
    crash_print(fd, address, return_address);
}

// Kept out of line because the frame counting relies on this function having a frame of its own.
__attribute__((noinline)) void CRASH_stack_crawl(int fd, const void* ip, int skip)
{
    void* frames[crash_max_lines + 64];
    const int count = PLAT_backtrace(frames, int(sizeof frames / sizeof frames[0]));
    int n = 0;
    int first = 1 + (skip > 0 ? skip : 0);   // frames[0] lies in this function
    if (ip) {
        crash_frame_line(fd, n++, ip, false);
        // Finding the fault address in the backtrace drops the handler's own frames: a match at
        // index 4 continues from 5, whatever skip says. Without a match, the crawl starts at the
        // first frame after skip.
        for (int i = 1; i < count; ++i)
            if (frames[i] == ip) {
                first = i + 1;
                break;
            }
    }
    // n already counts the line for ip, so the limit of 100 includes it.
    for (int i = first; i < count && n < crash_max_lines; ++i)
        crash_frame_line(fd, n++, frames[i], true);
}

void CRASH_lookup_address(const void* address, CRASH_address_info* out)
{
    // Clearing comes first, so a failed lookup still leaves the "not found" values that
    // crash_print tests.
    out->module[0] = out->symbol[0] = out->source[0] = 0;
    out->module_base = out->symbol_start = 0;
    out->line = -1;
    const char* module = nullptr;
    const char* symbol = nullptr;
    const void* base = nullptr;
    const void* start = nullptr;
    if (!PLAT_lookup_address(address, &module, &base, &symbol, &start))
        return;
    crash_copy(out->module, sizeof out->module, module);
    out->module_base = reinterpret_cast<uintptr_t>(base);
    // The debug information names what the dynamic symbols leave out (our
    // own functions) and gives the source line; without it the dynamic
    // symbol, if any, stays.
    const void* debug_start = nullptr;
    PLAT_lookup_debug(address, out->symbol, sizeof out->symbol, &debug_start, out->source,
                      sizeof out->source, &out->line);
    // A debug name counts only together with its start; otherwise both are replaced by the dynamic
    // pair, so the offset always belongs to the printed name.
    if (out->symbol[0] && debug_start) {
        out->symbol_start = reinterpret_cast<uintptr_t>(debug_start);
        return;
    }
    crash_copy(out->symbol, sizeof out->symbol, symbol);
    out->symbol_start = reinterpret_cast<uintptr_t>(start);
}

// A return address is looked up one byte back, inside the call it returns
// from: the line is the call's, even when the call ends its function.
static void crash_print(int fd, const void* address, bool return_address)
{
    CRASH_address_info info;
    // Only the lookup moves back a byte; offsets use the true address. Return address 0x1005 is
    // looked up as 0x1004, yet prints as + 5 from a symbol at 0x1000.
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    CRASH_lookup_address(return_address && a > 1 ? reinterpret_cast<const void*>(a - 1) : address,
                         &info);
    crash_out out(fd);
    if (info.symbol[0] && info.symbol_start) {
        out.put(info.symbol);
        out.put(" + ");
        out.dec((long long)(a - info.symbol_start));
    } else if (info.symbol_start) {
        out.put("0x");
        out.hex(info.symbol_start, 8, false);
        out.put(" + ");
        out.dec((long long)(a - info.symbol_start));
    } else {
        out.put("0x");
        out.hex(a, 8, false);
    }
    if (info.source[0]) {
        out.put(" (");
        out.put(crash_base_name(info.source));
        out.put(":");
        out.dec(info.line);
        out.put(")");
    }
    if (info.module[0] && info.module_base) {
        out.put(" (");
        out.put(crash_base_name(info.module));
        out.put(" + ");
        out.dec((long long)(a - info.module_base));
        out.put(")\n");
    } else if (info.module_base) {
        out.put(" (0x");
        out.hex(info.module_base, 8, false);
        out.put(" + ");
        out.dec((long long)(a - info.module_base));
        out.put(")\n");
    } else {
        out.put(" (\?\?\?)\n");
    }
}

void CRASH_print_address(int fd, const void* address)
{
    crash_print(fd, address, false);
}

__attribute__((noinline)) void CRASH_append_stack_crawl(const char* name)
{
    const int fd = PLAT_crash_open_append(name, false);
    if (fd < 0)
        return;
    CRASH_stack_crawl(fd, nullptr, 1);
    PLAT_crash_close(fd);
}
