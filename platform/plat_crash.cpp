// Signal handlers, alternate stack and frame lookups behind plat_crash.h.
#include "platform/plat_crash.h"

#include "platform/plat_spawn.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

// Module state.
static struct {
    PLAT_fault_handler handler = nullptr;  // the crash filter
    int folder_fd = -1;                    // folder current at install
    void* main_stack = nullptr;            // alternate stack of the installing thread
    std::atomic<pid_t> faulting{0};        // the thread whose fault is being written up
} plat_crash;

// The debug-information lookup: one session over the process's modules and
// the way out of a fault inside it.
static struct {
    Dwfl* session = nullptr;               // made on first use, then kept
    std::atomic<int> busy{0};              // a thread is inside the lookup
    std::atomic<pid_t> owner{0};           // that thread
    sigjmp_buf escape;                     // where a fault or a stall inside it lands
    struct sigaction saved[3];             // SIGSEGV's, SIGBUS's and SIGALRM's actions meanwhile
} plat_debug;

// How long one lookup may take before it is given up: a fault inside the
// allocator leaves its lock held, and the lookup's allocation would wait
// for it forever.
static constexpr int plat_debug_seconds = 3;
static const int plat_debug_signals[3] = {SIGSEGV, SIGBUS, SIGALRM};

// The alternate signal stacks: room for the handler and the debug lookup,
// with an inaccessible page below, so running out of it faults instead of
// overwriting what lies below.
static constexpr size_t plat_alt_stack_size = 256 * 1024;
static constexpr size_t plat_guard_size = 4096;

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

// The first thread to fault writes the report and then ends the process by
// the signal's default action. A thread that faults meanwhile (a renderer's
// threads may fail together) waits for that end instead of taking the
// default action at once, which would end the process before the report is
// written; a fault inside the report's own writing ends it at once. The
// helpers that end with the program end first, so that no chooser waits on
// screen while the report is written.
static void plat_on_fault(int signo, siginfo_t* info, void* context)
{
    const int saved_errno = errno;
    pid_t none = 0;
    const bool first = plat_crash.faulting.compare_exchange_strong(none, gettid());
    if (!first && none != gettid())
        for (;;)
            pause();
    if (first)
        PLAT_child_end_all();
    uintptr_t ip = 0, sp = 0;
    plat_context(context, &ip, &sp);
    PLAT_fault fault{plat_fault_kind(signo, info->si_code,
                                     reinterpret_cast<uintptr_t>(info->si_addr), sp),
                     info->si_code, reinterpret_cast<const void*>(ip)};
    if (first && plat_crash.handler)
        plat_crash.handler(fault);
    errno = saved_errno;
    // Back to the default action: a fault strikes again on return, a sent
    // signal is delivered once the handler ends.
    signal(signo, SIG_DFL);
    raise(signo);
}

void* PLAT_crash_stack_attach()
{
    void* map = mmap(nullptr, plat_guard_size + plat_alt_stack_size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(map) + plat_guard_size;
    ss.ss_size = plat_alt_stack_size;
    if (mprotect(map, plat_guard_size, PROT_NONE) != 0 || sigaltstack(&ss, nullptr) != 0) {
        munmap(map, plat_guard_size + plat_alt_stack_size);
        return nullptr;
    }
    return map;
}

void PLAT_crash_stack_detach(void* stack)
{
    if (!stack)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(stack, plat_guard_size + plat_alt_stack_size);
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

    if (!plat_crash.main_stack && !(plat_crash.main_stack = PLAT_crash_stack_attach()))
        return errno ? errno : ENOMEM;
    struct sigaction sa {};
    sa.sa_sigaction = plat_on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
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

// Only the module's own debug information is read: no separate debug files
// are looked for, and nothing is fetched over the network.
static int plat_no_debuginfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*,
                             const char*, GElf_Word, char**)
{
    return -1;
}

static const Dwfl_Callbacks plat_dwfl_callbacks = {
    dwfl_linux_proc_find_elf, plat_no_debuginfo, nullptr, nullptr};

// Reads the process's modules into the session (again, after a module was
// loaded that it does not know). False when they cannot be read.
static bool plat_debug_report(Dwfl* session)
{
    dwfl_report_begin(session);
    const int err = dwfl_linux_proc_report(session, getpid());
    return dwfl_report_end(session, nullptr, nullptr) == 0 && err == 0;
}

static Dwfl_Module* plat_debug_module(Dwarf_Addr a)
{
    if (!plat_debug.session) {
        plat_debug.session = dwfl_begin(&plat_dwfl_callbacks);
        if (!plat_debug.session)
            return nullptr;
        if (!plat_debug_report(plat_debug.session))
            return nullptr;
    }
    Dwfl_Module* module = dwfl_addrmodule(plat_debug.session, a);
    if (!module && plat_debug_report(plat_debug.session))
        module = dwfl_addrmodule(plat_debug.session, a);
    return module;
}

static void plat_copy(char* out, size_t size, const char* text)
{
    size_t n = 0;
    for (; text[n] && n + 1 < size; ++n)
        out[n] = text[n];
    out[n] = 0;
}

static void plat_copy_demangled(char* out, size_t size, const char* name)
{
    int status = -1;
    char* plain = name[0] == '_' && name[1] == 'Z'
        ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
    plat_copy(out, size, status == 0 && plain ? plain : name);
    std::free(plain);
}

static void plat_debug_find(const void* address, char* symbol, size_t symbol_size,
                            const void** symbol_start, char* source, size_t source_size,
                            int* line)
{
    const Dwarf_Addr a = reinterpret_cast<uintptr_t>(address);
    Dwfl_Module* module = plat_debug_module(a);
    if (!module)
        return;
    GElf_Off offset = 0;
    GElf_Sym sym;
    if (const char* name = dwfl_module_addrinfo(module, a, &offset, &sym, nullptr, nullptr, nullptr)) {
        plat_copy_demangled(symbol, symbol_size, name);
        *symbol_start = static_cast<const char*>(address) - offset;
    }
    int number = 0;
    Dwfl_Line* found = dwfl_module_getsrc(module, a);
    const char* file = found ? dwfl_lineinfo(found, nullptr, &number, nullptr, nullptr, nullptr) : nullptr;
    if (file && number > 0) {
        plat_copy(source, source_size, file);
        *line = number;
    }
}

// A fault or the time limit of the thread inside the lookup ends the lookup;
// a fault of another thread goes back to the action it had, and strikes
// again there.
static void plat_debug_guard(int signo, siginfo_t*, void*)
{
    if (plat_debug.owner == gettid())
        siglongjmp(plat_debug.escape, 1);
    for (int i = 0; i < 3; ++i)
        if (plat_debug_signals[i] == signo && signo != SIGALRM)
            sigaction(signo, &plat_debug.saved[i], nullptr);
}

// A timer that sends SIGALRM to the calling thread alone once the lookup's
// time is up; false when none could be made.
static bool plat_debug_timer(timer_t* timer)
{
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGALRM;
    ev._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &ev, timer) != 0)
        return false;
    itimerspec limit{};
    limit.it_value.tv_sec = plat_debug_seconds;
    if (timer_settime(*timer, 0, &limit, nullptr) == 0)
        return true;
    timer_delete(*timer);
    return false;
}

int PLAT_lookup_debug(const void* address, char* symbol, size_t symbol_size,
                      const void** symbol_start, char* source, size_t source_size, int* line)
{
    symbol[0] = source[0] = 0;
    *symbol_start = nullptr;
    *line = -1;
    int idle = 0;
    if (!plat_debug.busy.compare_exchange_strong(idle, 1))
        return 0;
    plat_debug.owner = gettid();
    struct sigaction guard {};
    guard.sa_sigaction = plat_debug_guard;
    guard.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&guard.sa_mask);
    sigset_t guarded, before;
    sigemptyset(&guarded);
    for (int i = 0; i < 3; ++i) {
        sigaction(plat_debug_signals[i], &guard, &plat_debug.saved[i]);
        sigaddset(&guarded, plat_debug_signals[i]);
    }
    timer_t timer{};
    const bool timed = plat_debug_timer(&timer);
    if (timed && sigsetjmp(plat_debug.escape, 1) == 0) {
        // A crash handler runs with its own signal blocked; here a fault
        // must reach the guard.
        pthread_sigmask(SIG_UNBLOCK, &guarded, &before);
        plat_debug_find(address, symbol, symbol_size, symbol_start, source, source_size, line);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    } else if (timed) {
        // The session may be half made or half changed, a lock may be held:
        // the lookup is never tried again.
        plat_debug.session = nullptr;
        plat_debug.busy.store(2);
        symbol[0] = source[0] = 0;
        *symbol_start = nullptr;
        *line = -1;
    }
    // Once the timer is gone no SIGALRM of it can come any more: one sent
    // before reached this thread, unblocked, at once.
    if (timed)
        timer_delete(timer);
    for (int i = 0; i < 3; ++i)
        sigaction(plat_debug_signals[i], &plat_debug.saved[i], nullptr);
    plat_debug.owner = 0;
    int expected = 1;
    plat_debug.busy.compare_exchange_strong(expected, 0);
    return symbol[0] || source[0];
}
