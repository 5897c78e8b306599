// Crash filter and stack crawl: real faults in child processes, crawl
// limits, and the shapes of address lines.
#include "core/crash_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sstream>
#include <string>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "core/hl_thread.h"
#include "core/work_pool.h"
#include "platform/plat_crash.h"
#include "tests/support/core_runtime.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(CrashLog, FaultKindsHaveTheirNames)
{
    const std::pair<int, const char*> rows[] = {
        {PLAT_fault_access, "EXCEPTION_ACCESS_VIOLATION"},
        {PLAT_fault_stack_overflow, "EXCEPTION_STACK_OVERFLOW"},
        {PLAT_fault_misaligned, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {PLAT_fault_in_page, "EXCEPTION_IN_PAGE_ERROR"},
        {PLAT_fault_int_divide, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {PLAT_fault_flt_invalid, "EXCEPTION_FLT_INVALID_OPERATION"},
        {PLAT_fault_illegal, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {PLAT_fault_privileged, "EXCEPTION_PRIV_INSTRUCTION"},
    };
    for (auto [kind, name] : rows)
        EXPECT_STREQ(CRASH_exception_name_of(CRASH_exception_code(kind)), name);
    EXPECT_EQ(CRASH_exception_name_of(CRASH_exception_code(PLAT_fault_other)), nullptr);
    int named = 0;
    while (CRASH_exception_names[named].name)
        ++named;
    EXPECT_EQ(named, 22);
}

TEST(CrashLog, ReportOfAnUnknownCode)
{
    core_temp_dir dir;
    const std::string path = dir.path + "report.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    CRASH_write_report(fd, 0x12345678u, 0x2, reinterpret_cast<const void*>(0x1234));
    close(fd);
    const std::vector<std::string> l = lines_of(core_read_file(path));
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "Unhandled exception: Unknown (12345678)");
    EXPECT_EQ(l[1], "Flags=2, Address = 0x00001234");
    EXPECT_EQ(l[2], "  0) 0x00001234 (\?\?\?)") << "an address in no module";
}

// Faults raised for real in a child; the child must end by the signal.
struct fault_case {
    const char* name;
    void (*raise_it)();
    int signal;
    const char* heading;
    const char* function = nullptr;   // named by line 0, when given
};

void write_protected_page()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}
// The fault is the point: UBSan must let the processor raise it.
__attribute__((no_sanitize("integer-divide-by-zero"))) void divide_by_zero()
{
    volatile int zero = 0;
    volatile int n = 7 / zero;
    (void)n;
}
void illegal_instruction()
{
    __builtin_trap();
}
volatile int recursion_limit = 1 << 30;   // far beyond any stack
__attribute__((noinline)) int recurse_forever(int n)
{
    volatile char frame[512];
    frame[0] = char(n);
    if (n > recursion_limit)
        return 0;
    return recurse_forever(n + 1) + frame[0];
}
void overflow_the_stack()
{
    recurse_forever(0);
}
void overflow_a_thread_stack()
{
    UTL_thread_handle h = nullptr, w = nullptr;
    int id = 0;
    UTL_thread_create([](void*) -> int { return recurse_forever(0); }, nullptr, &h, &id, &w);
    UTL_thread_join(&h, &w);
}

// Four threads of ours that fault at the same moment, as a renderer's
// threads may: the first writes the report while the others wait for its
// end. (A thread made elsewhere runs a sanitized build's handler on the
// sanitizer's own small signal stack, too small for the names.)
std::atomic<int> threads_ready{0};
int fault_when_all_are_ready(void*)
{
    ++threads_ready;
    while (threads_ready < 4) {
    }
    write_protected_page();
    return 0;
}
void fault_on_four_threads_at_once()
{
    UTL_thread_handle handles[4] = {}, waits[4] = {};
    int ids[4] = {};
    for (int i = 0; i < 4; ++i)
        UTL_thread_create(fault_when_all_are_ready, nullptr, &handles[i], &ids[i], &waits[i]);
    for (int i = 0; i < 4; ++i)
        UTL_thread_join(&handles[i], &waits[i]);
}

// A job of a worker pool whose stack runs out.
struct overflowing_job : UTL_work_task {
    void run() override { recurse_forever(0); }
    int result_text(std::string&) override { return 0; }
};
void overflow_a_pool_thread_stack()
{
    UTL_work_pool pool(2, 4);
    pool.submit(new overflowing_job);
    for (;;)
        pool.take_done();
}

TEST(CrashLog, FaultsWriteCrashLogAndEndBySignal)
{
    const fault_case cases[] = {
        {"write to a protected page", write_protected_page, SIGSEGV,
         "Unhandled exception: EXCEPTION_ACCESS_VIOLATION (C0000005)"},
        {"integer division by zero", divide_by_zero, SIGFPE,
         "Unhandled exception: EXCEPTION_INT_DIVIDE_BY_ZERO (C0000094)"},
        {"illegal instruction", illegal_instruction, SIGILL,
         "Unhandled exception: EXCEPTION_ILLEGAL_INSTRUCTION (C000001D)"},
        {"stack overflow", overflow_the_stack, SIGSEGV,
         "Unhandled exception: EXCEPTION_STACK_OVERFLOW (C00000FD)", "recurse_forever(int) + "},
        {"stack overflow on another thread", overflow_a_thread_stack, SIGSEGV,
         "Unhandled exception: EXCEPTION_STACK_OVERFLOW (C00000FD)", "recurse_forever(int) + "},
        {"stack overflow on a worker pool's thread", overflow_a_pool_thread_stack, SIGSEGV,
         "Unhandled exception: EXCEPTION_STACK_OVERFLOW (C00000FD)", "recurse_forever(int) + "},
        {"four threads faulting at once", fault_on_four_threads_at_once, SIGSEGV,
         "Unhandled exception: EXCEPTION_ACCESS_VIOLATION (C0000005)", "fault_when_all_are_ready(void*) + "},
    };
    for (const fault_case& c : cases) {
        core_temp_dir dir;
        const std::string log = dir.path + "app.log";
        std::FILE* f = std::fopen(log.c_str(), "w");
        std::fputs("before\n", f);
        std::fclose(f);
        const core_child_end end = core_run_child(dir.path, [&] {
            CRASH_install_filter();
            CRASH_set_log_path(log);
            c.raise_it();
        });
        EXPECT_TRUE(end.signaled) << c.name;
        EXPECT_EQ(end.signal, c.signal) << c.name;
        const std::vector<std::string> l = lines_of(core_read_file(dir.path + "crash_log.txt"));
        ASSERT_GE(l.size(), 6u) << c.name;
        EXPECT_EQ(l[0], c.heading);
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Unhandled", 0) == 0; }),
                  1) << c.name << ": one report";
        EXPECT_EQ(l[1].rfind("Flags=", 0), 0u);
        EXPECT_NE(l[1].find(", Address = 0x"), std::string::npos);
        EXPECT_EQ(l[2].rfind("  0) ", 0), 0u);
        EXPECT_EQ(l[3].rfind("  1) ", 0), 0u);
        if (c.function) {
            // The first lines may lie in a sanitizer's helpers of the last call
            // (four of them where the stack ran out inside its allocator).
            std::string crawl;
            for (size_t i = 2; i < std::min<size_t>(l.size(), 10); ++i)
                crawl += l[i] + "\n";
            EXPECT_NE(crawl.find(c.function), std::string::npos) << c.name << ": " << crawl;
        }
        EXPECT_EQ(core_read_file(log),
                  "before\nThis application has crashed.  Please send the file crash_log.txt to "
                  "Quennard Research.\n");
    }
}

// The places the next test's crawl must name, by function, file and line.
volatile int* fault_target = nullptr;   // a page that may not be written
__attribute__((noinline)) void fault_in_named_function()
{
    *fault_target = 1;
}
constexpr int fault_line = __LINE__ - 2;
__attribute__((noinline)) void call_the_faulting_function()
{
    fault_in_named_function();
    fault_target = nullptr;   // keeps the call from being the function's last act
}
constexpr int caller_line = __LINE__ - 3;

TEST(CrashLog, CrawlNamesFunctionsWithFileAndLine)
{
    core_temp_dir dir;
    const core_child_end end = core_run_child(dir.path, [] {
        CRASH_install_filter();
        fault_target = static_cast<volatile int*>(
            mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        call_the_faulting_function();
    });
    EXPECT_EQ(end.signal, SIGSEGV);
    const std::vector<std::string> l = lines_of(core_read_file(dir.path + "crash_log.txt"));
    ASSERT_GE(l.size(), 5u);
    const std::string own = " (core_crash_log_test + ";
    const std::string at = "(anonymous namespace)::fault_in_named_function() + ";
    EXPECT_EQ(l[2].rfind("  0) " + at, 0), 0u) << l[2];
    EXPECT_NE(l[2].find(" (crash_log_test.cpp:" + std::to_string(fault_line) + ")" + own), std::string::npos)
        << l[2];
    const std::string caller = "  1) (anonymous namespace)::call_the_faulting_function() + ";
    EXPECT_EQ(l[3].rfind(caller, 0), 0u) << l[3];
    EXPECT_NE(l[3].find(" (crash_log_test.cpp:" + std::to_string(caller_line) + ")" + own), std::string::npos)
        << l[3];
    // Frames of system libraries keep their module and offset.
    bool in_libc = false;
    for (const std::string& line : l)
        in_libc = in_libc || line.find(" (libc.so.6 + ") != std::string::npos;
    EXPECT_TRUE(in_libc);
}

#if !defined(VOL_SANITIZED)
// A fault inside the allocator while it holds its lock (a bin of freed
// blocks made to point nowhere, then walked): the lookup of the crawl's
// names would wait for that lock for ever. The write after the free is the
// point.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
void fault_inside_the_allocator()
{
    std::thread([] {}).join();   // with threads about, the allocator locks
    void* fill[7];
    void* block[3];
    for (void*& f : fill)
        f = std::malloc(40);
    for (void*& b : block)
        b = std::malloc(40);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block[1]);
    for (void* f : fill)
        std::free(f);            // the per-thread cache of this size is full
    std::free(block[1]);         // so this one goes to the shared bin
    *reinterpret_cast<volatile uintptr_t*>(at) = (at >> 12) ^ uintptr_t(0x10000);
    const struct mallinfo2 info = mallinfo2();
    std::printf("%zu\n", info.arena);
}
#pragma GCC diagnostic pop
#endif

TEST(CrashLog, FaultInsideTheAllocatorStillWritesItsCrawl)
{
#if defined(VOL_SANITIZED)
    GTEST_SKIP() << "a sanitizer's allocator stands in for the one whose bins are broken here";
#else
    core_temp_dir dir;
    const auto start = std::chrono::steady_clock::now();
    const core_child_end end = core_run_child(dir.path, [] {
        CRASH_install_filter();
        fault_inside_the_allocator();
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(end.signal, SIGSEGV);
    EXPECT_LT(seconds, 10.0) << "the lookup is given up";
    const std::vector<std::string> l = lines_of(core_read_file(dir.path + "crash_log.txt"));
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "Unhandled exception: EXCEPTION_ACCESS_VIOLATION (C0000005)");
    EXPECT_NE(l[3].find("mallinfo2 + "), std::string::npos) << l[3];
    EXPECT_NE(l.back().find(" (core_crash_log_test + "), std::string::npos) << "the crawl goes on to the end";
#endif
}

__attribute__((noinline)) int crawl_deep(int depth, int fd, const void* ip)
{
    volatile int here = depth;   // read after the call: a real frame per level
    if (depth > 0)
        return crawl_deep(depth - 1, fd, ip) + here;
    CRASH_stack_crawl(fd, ip);
    return here;
}

TEST(CrashLog, CrawlStopsAtOneHundredLines)
{
    for (const void* ip : {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(0x10)}) {
        core_temp_dir dir;
        const std::string path = dir.path + "crawl.txt";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        crawl_deep(150, fd, ip);
        close(fd);
        const std::vector<std::string> l = lines_of(core_read_file(path));
        ASSERT_EQ(l.size(), 100u);
        EXPECT_EQ(l[99].rfind("  99) ", 0), 0u);
        if (ip) {
            EXPECT_EQ(l[0], "  0) 0x00000010 (\?\?\?)");
        }
    }
}

TEST(CrashLog, AddressInALibraryNamesSymbolAndModule)
{
    core_temp_dir dir;
    const std::string path = dir.path + "address.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    const char* at = reinterpret_cast<const char*>(&::getpid) + 4;
    CRASH_print_address(fd, at);
    close(fd);
    const std::string text = core_read_file(path);
    EXPECT_NE(text.find(" + 4 (libc.so.6 + "), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(CrashLog, StackCrawlFileIsAppended)
{
    core_temp_dir dir;
    const core_child_end end = core_run_child(dir.path, [] {
        CRASH_append_stack_crawl("stack_crawl.txt");
        CRASH_append_stack_crawl("stack_crawl.txt");
    });
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(core_count(core_read_file(dir.path + "stack_crawl.txt"), "  0) "), 2);
}

}  // namespace
