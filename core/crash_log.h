// Crash log and stack crawl. The crash filter catches the fatal hardware
// faults, appends "crash_log.txt" (fault name, code, flags, address and a
// stack crawl) in the folder current when it was installed, notes the crash
// in the application log and lets the process end by its signal. The crawl
// also serves the t_crash alert ("stack_crawl.txt"). Everything reachable
// from the filter is async-signal-safe (fixed buffers and plain writes)
// except the debug-information lookup of function names and source lines,
// which allocates; when it fails, a line keeps what the dynamic symbols tell.
#pragma once

#include <cstdint>
#include <string>

// What one code address resolves to; cleared before each lookup.
struct CRASH_address_info {
    char module[1024];          // module file name, empty when not found
    uintptr_t module_base;      // 0 when not found
    char symbol[512];           // symbol name, empty when not found
    uintptr_t symbol_start;     // 0 when not found
    char source[512];           // source file name, empty when not found
    int line;                   // -1 when not found
};

struct CRASH_exception_name {
    uint32_t code;
    const char* name;           // null ends the table
};
// The 22 named fault codes, then the end row.
extern const CRASH_exception_name CRASH_exception_names[23];

// Installs the filter; called first of all by start-up. Descriptors it needs
// later are opened here.
void CRASH_install_filter();

// Also writes the crash line to the application log at `path`, which must
// already exist (start-up calls it once the log is open).
void CRASH_set_log_path(const std::string& path);

// The fault code of a platform fault kind (PLAT_fault_kind).
uint32_t CRASH_exception_code(int fault_kind);
// The name of a fault code; null when it is not in the table.
const char* CRASH_exception_name_of(uint32_t code);

// Writes the crash report of one fault to `fd`: the two heading lines and a
// stack crawl starting at `ip`. Used by the filter.
void CRASH_write_report(int fd, uint32_t code, int flags, const void* ip);

// Writes one line per frame to `fd`: line 0 is `ip` when given, then the
// frames of the calling thread from the place the crawl returns to (or, with
// `ip`, from the frame above it), passing over `skip` more frames of the
// caller's own helpers. At most 100 lines.
void CRASH_stack_crawl(int fd, const void* ip, int skip = 0);

// Writes one address as "symbol + offset (file:line) (module + offset)" and
// ends the line.
void CRASH_print_address(int fd, const void* address);

// Fills `out` for `address` as far as the system tells.
void CRASH_lookup_address(const void* address, CRASH_address_info* out);

// Appends a stack crawl of the calling thread, from the place this call
// returns to, to `name` in the current folder; silently does nothing when it
// cannot be opened.
void CRASH_append_stack_crawl(const char* name);
