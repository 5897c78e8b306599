// Fault handling for the crash log: handlers for SIGSEGV, SIGBUS, SIGFPE and
// SIGILL on an alternate stack, descriptors opened in advance, and the frame
// and address lookups of a stack crawl. Everything a handler calls here is
// async-signal-safe (the frame walk and the address lookup are loaded at
// install so that they allocate nothing later), except the debug-information
// lookup, which allocates and must only ever add to what the others found.
// State: the handler, the alternate stack, the descriptor of the folder
// current at install, the thread whose fault is handled and the
// debug-information session.
#pragma once

#include <cstddef>

// What went wrong, in our own terms.
enum PLAT_fault_kind : int {
    PLAT_fault_other = 0,
    PLAT_fault_access,          // invalid address or protection
    PLAT_fault_stack_overflow,  // the stack ran into its guard
    PLAT_fault_misaligned,      // misaligned access
    PLAT_fault_in_page,         // a mapped page could not be read
    PLAT_fault_int_divide,
    PLAT_fault_int_overflow,
    PLAT_fault_flt_divide,
    PLAT_fault_flt_overflow,
    PLAT_fault_flt_underflow,
    PLAT_fault_flt_inexact,
    PLAT_fault_flt_invalid,
    PLAT_fault_flt_subscript,
    PLAT_fault_illegal,         // illegal instruction
    PLAT_fault_privileged,      // privileged instruction
};

struct PLAT_fault {
    int kind;                   // a PLAT_fault_kind
    int signal_code;            // the kernel's code for the signal
    const void* ip;             // instruction that faulted, null when unknown
};

// Called on the faulting thread, on the alternate stack, for the first fault
// of the process only: threads that fault while it runs wait. The helpers
// bound to the program (PLAT_child_end_all) are ended before it is called.
// When it returns, the process ends by the signal.
using PLAT_fault_handler = void (*)(const PLAT_fault& fault);

// Installs the handler for the four fault signals, with an alternate stack
// for the calling thread. Returns 0 or errno.
int PLAT_crash_install(PLAT_fault_handler handler);

// Gives the calling thread an alternate signal stack of its own, so that a
// thread whose stack overflows can still run the handler. Returns what
// PLAT_crash_stack_detach takes, before the thread ends; null on failure.
void* PLAT_crash_stack_attach();
void PLAT_crash_stack_detach(void* stack);

// Opens `name` for appending (created 0644) in the current folder, or with
// `install_folder` in the folder that was current at install (the current
// one before install). Returns a descriptor or -1.
int PLAT_crash_open_append(const char* name, bool install_folder);
// Opens an absolute or relative path for appending without creating it.
int PLAT_crash_open_existing(const char* path);
void PLAT_crash_write(int fd, const char* text, size_t length);
void PLAT_crash_close(int fd);
int PLAT_crash_stderr();        // the standard error descriptor

// Return addresses of the calling thread, innermost first. Returns the count.
int PLAT_backtrace(void** frames, int max);

// The module and symbol holding `address`. Any out value may be null/0 when
// unknown. Returns 1 when a module was found.
int PLAT_lookup_address(const void* address, const char** module, const void** module_base,
                        const char** symbol, const void** symbol_start);

// The function, source file and line of `address` from the debug information
// of its module (a module's own symbol table and DWARF; nothing is fetched
// from elsewhere). The function's name is demangled. Writes "" and null / -1
// for what is unknown; returns 1 when a function or a line was found. It
// allocates (the session is made on first use, then kept); it gives up at
// once, finding nothing, while another thread is inside it, and a fault
// inside it ends the lookup instead of the process.
int PLAT_lookup_debug(const void* address, char* symbol, size_t symbol_size,
                      const void** symbol_start, char* source, size_t source_size, int* line);
