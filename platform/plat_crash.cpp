// Signal handlers, alternate stack and frame lookups behind plat_crash.h.
#include "platform/plat_crash.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

// Module state.
static struct {
    PLAT_fault_handler handler = nullptr;  // the crash filter
    int folder_fd = -1;                    // folder current at install
    alignas(16) char alt_stack[64 * 1024]; // where the handler runs
} plat_crash;

static const int plat_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// How close to the stack pointer a bad address counts as stack overflow.
static constexpr uintptr_t plat_stack_reach = 64 * 1024;

static int plat_fault_kind(int signo, int code, uintptr_t address, uintptr_t sp)
{
    switch (signo) {
    case SIGSEGV:
        if (sp && address + plat_stack_reach > sp && address < sp + plat_stack_reach)
            return PLAT_fault_stack_overflow;
        return PLAT_fault_access;
    case SIGBUS:
        return code == BUS_ADRALN ? PLAT_fault_misaligned : PLAT_fault_in_page;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return PLAT_fault_int_divide;
        case FPE_INTOVF: return PLAT_fault_int_overflow;
        case FPE_FLTDIV: return PLAT_fault_flt_divide;
        case FPE_FLTOVF: return PLAT_fault_flt_overflow;
        case FPE_FLTUND: return PLAT_fault_flt_underflow;
        case FPE_FLTRES: return PLAT_fault_flt_inexact;
        case FPE_FLTINV: return PLAT_fault_flt_invalid;
        case FPE_FLTSUB: return PLAT_fault_flt_subscript;
        default: return PLAT_fault_other;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? PLAT_fault_privileged
                                                        : PLAT_fault_illegal;
    default:
        return PLAT_fault_other;
    }
}

// The interrupted instruction and stack pointers; 0 where unknown.
static void plat_context(void* context, uintptr_t* ip, uintptr_t* sp)
{
    const auto& mc = static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    *ip = uintptr_t(mc.gregs[REG_RIP]);
    *sp = uintptr_t(mc.gregs[REG_RSP]);
#elif defined(__i386__)
    *ip = uintptr_t(mc.gregs[REG_EIP]);
    *sp = uintptr_t(mc.gregs[REG_ESP]);
#elif defined(__aarch64__)
    *ip = uintptr_t(mc.pc);
    *sp = uintptr_t(mc.sp);
#else
    (void)mc;
    *ip = 0;
    *sp = 0;
#endif
}

static void plat_on_fault(int signo, siginfo_t* info, void* context)
{
    const int saved_errno = errno;
    uintptr_t ip = 0, sp = 0;
    plat_context(context, &ip, &sp);
    PLAT_fault fault{plat_fault_kind(signo, info->si_code,
                                     reinterpret_cast<uintptr_t>(info->si_addr), sp),
                     info->si_code, reinterpret_cast<const void*>(ip)};
    if (plat_crash.handler)
        plat_crash.handler(fault);
    errno = saved_errno;
    // The action is back to the default (SA_RESETHAND): a fault strikes again
    // on return, a sent signal is delivered once the handler ends.
    raise(signo);
}

int PLAT_crash_install(PLAT_fault_handler handler)
{
    plat_crash.handler = handler;
    if (plat_crash.folder_fd < 0)
        plat_crash.folder_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    void* warm[2];
    backtrace(warm, 2);                    // loads the unwinder now, not in a handler
    Dl_info dl;
    dladdr(reinterpret_cast<void*>(&PLAT_crash_install), &dl);

    stack_t ss{};
    ss.ss_sp = plat_crash.alt_stack;
    ss.ss_size = sizeof plat_crash.alt_stack;
    if (sigaltstack(&ss, nullptr) != 0)
        return errno;
    struct sigaction sa {};
    sa.sa_sigaction = plat_on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int s : plat_fault_signals)
        if (sigaction(s, &sa, nullptr) != 0)
            return errno;
    return 0;
}

int PLAT_crash_open_append(const char* name, bool install_folder)
{
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (install_folder && plat_crash.folder_fd >= 0)
        return openat(plat_crash.folder_fd, name, flags, 0644);
    return open(name, flags, 0644);
}

int PLAT_crash_open_existing(const char* path)
{
    return open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

void PLAT_crash_write(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void PLAT_crash_close(int fd)
{
    if (fd > 2)
        close(fd);
}

int PLAT_crash_stderr()
{
    return STDERR_FILENO;
}

int PLAT_backtrace(void** frames, int max)
{
    return backtrace(frames, max);
}

int PLAT_lookup_address(const void* address, const char** module, const void** module_base,
                        const char** symbol, const void** symbol_start)
{
    *module = nullptr;
    *module_base = nullptr;
    *symbol = nullptr;
    *symbol_start = nullptr;
    Dl_info dl{};
    if (dladdr(address, &dl) == 0)
        return 0;
    *module = dl.dli_fname;
    *module_base = dl.dli_fbase;
    *symbol = dl.dli_sname;
    *symbol_start = dl.dli_saddr;
    return 1;
}
