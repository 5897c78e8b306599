// Reading a large directory file: MB/s of INST_dir_read, the ratio of its
// speed to `wc -l` over the same file in the same run, and the heap blocks
// taken per version record beyond the strings the record keeps. The file
// (200,000 FILE lines; 20,000 with VOL_BENCH_SMOKE=1) is written by
// make-release, found beside this program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/directory/dir_read.h"
#include "installer/directory/file_table.h"

namespace fs = std::filesystem;

// Every heap block the process takes is counted here, so that the reader's
// allocations can be told apart from the strings it keeps.
static std::atomic<long> bench_blocks{0};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BENCH_SANITIZED 1
#endif
#endif

#ifdef BENCH_SANITIZED
// A sanitizer owns the allocator (a block from the C library's own would
// reach its free): it reports each allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*));
static void bench_count_block(const volatile void*, size_t)
{
    bench_blocks.fetch_add(1, std::memory_order_relaxed);
}
static void bench_ignore_free(const volatile void*) {}
[[maybe_unused]] static const int bench_hooks = __sanitizer_install_malloc_and_free_hooks(bench_count_block, bench_ignore_free);
#else
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n)
{
    bench_blocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void free(void* p) { __libc_free(p); }
void* calloc(size_t a, size_t b)
{
    bench_blocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n)
{
    bench_blocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n)
{
    bench_blocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n)
{
    *out = memalign(align, n);
    return *out ? 0 : 12;
}
}
#endif

struct bench_file {
    fs::path folder;    // temporary folder of the release
    std::string path;   // its directory.txt
    double bytes = 0;
    ~bench_file()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
};

static bench_file& bench_catalogue()
{
    static bench_file file;
    if (!file.path.empty())
        return file;
    const bool smoke = std::getenv("VOL_BENCH_SMOKE") != nullptr;
    const int lines = smoke ? 20000 : 200000;
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "make-release";
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/dir-read-bench-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        std::abort();
    file.folder = templ;
    // The release's fixed files add 12 FILE lines to the data files.
    const std::string cmd = "'" + tool.string() + "' '" + templ + "' --catalogue-only --kb 0 --files " +
                            std::to_string(lines - 12) + " >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    file.path = templ + "/mirror/Volnair9Demo/directory.txt";
    file.bytes = static_cast<double>(fs::file_size(file.path));
    return file;
}

// Seconds `wc -l` takes over the file, best of three runs.
static double bench_wc_seconds(const std::string& path)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string cmd = "wc -l < '" + path + "' > /dev/null";
        if (std::system(cmd.c_str()) != 0)
            return 0;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

// Heap blocks the table's kept strings hold (longer than the inline buffer).
static long bench_string_blocks()
{
    long n = 0;
    const std::string probe;
    for (const INST_file_entry& e : INST_file_table)
        for (const INST_file_version& v : e)
            n += (v.path.size() > probe.capacity() ? 1 : 0) + (v.sig_want.size() > probe.capacity() ? 1 : 0);
    return n;
}

static void BM_DirRead(benchmark::State& state)
{
    bench_file& file = bench_catalogue();
    double read_seconds = 0;
    long blocks = 0;
    long records = 0;
    for (auto _ : state) {
        INST_file_table_clear();
        const long before = bench_blocks.load();
        const auto start = std::chrono::steady_clock::now();
        const int result = INST_dir_read(file.path);
        read_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        blocks = bench_blocks.load() - before;
        benchmark::DoNotOptimize(result);
    }
    for (const INST_file_entry& e : INST_file_table)
        records += static_cast<long>(e.size());
    const double per_read = read_seconds / static_cast<double>(state.iterations());
    const double wc = bench_wc_seconds(file.path);
    state.SetBytesProcessed(static_cast<int64_t>(file.bytes) * state.iterations());
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB_per_s"] = file.bytes / per_read / 1e6;
    state.counters["wc_MB_per_s"] = wc > 0 ? file.bytes / wc / 1e6 : 0;
    state.counters["time_vs_wc"] = wc > 0 ? per_read / wc : 0;
    state.counters["extra_blocks_per_record"] =
        records > 0 ? static_cast<double>(blocks - bench_string_blocks()) / static_cast<double>(records) : 0;
}
BENCHMARK(BM_DirRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
