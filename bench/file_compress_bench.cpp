// Throughput of the file signature and of zip extraction, each measured
// against the system's own tool doing the same work in the same run:
// FILE_md5_hex against md5sum over one large file, FILE_unzip against
// `unzip -o -q` over many small archives (one unzip process for all of
// them) and over one large archive. Counters: MB/s of both and their
// ratio (ours / tool), and the peak resident size of this process.
// VOL_BENCH_SMOKE=1 uses tiny sizes; the full sizes are 512 MiB for the
// signature, 2000 small archives and a 200 MiB archive.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <minizip/zip.h>
#include <sys/resource.h>

#include "files/file_compress.h"
#include "files/file_ops.h"
#include "tests/support/files_fixture.h"

namespace {

bool smoke()
{
    const char* s = std::getenv("VOL_BENCH_SMOKE");
    return s && *s && *s != '0';
}

// The benchmark's private folder, removed at exit.
struct bench_dir {
    std::string path;
    bench_dir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vol-bench-XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern + "/" : "";
    }
    ~bench_dir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

bench_dir& dir()
{
    static bench_dir d;
    return d;
}

// Text-like bytes that compress about as well as an installer's files,
// handed out in pieces so that no fixture is held whole in memory.
struct payload_source {
    unsigned x;
    explicit payload_source(unsigned seed) : x(seed * 2654435761u + 1) {}
    std::string next(size_t size)
    {
        static const char* const words[] = {"runway ", "heading ", "0.25 ", "altitude ", "vector\n", "flaps ", "1024 "};
        std::string s;
        s.reserve(size + 16);
        while (s.size() < size) {
            x = x * 1103515245u + 12345u;
            s += words[(x >> 16) % 7];
            s += static_cast<char>('a' + (x >> 8) % 26);
        }
        s.resize(size);
        return s;
    }
};

std::string payload(size_t size, unsigned seed)
{
    return payload_source(seed).next(size);
}

const size_t piece = 4u << 20;

void write_payload_file(const std::string& path, size_t size, unsigned seed)
{
    payload_source src(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t done = 0; done < size; done += piece) {
        std::string s = src.next(std::min(piece, size - done));
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
}

// A zip archive of one deflated entry of `size` payload bytes.
void write_payload_zip(const std::string& path, const char* name, size_t size, unsigned seed)
{
    zipFile zf = zipOpen64(path.c_str(), 0);
    zip_fileinfo info = {};
    zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
    payload_source src(seed);
    for (size_t done = 0; done < size; done += piece) {
        std::string s = src.next(std::min(piece, size - done));
        zipWriteInFileInZip(zf, s.data(), static_cast<unsigned>(s.size()));
    }
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
}

double seconds_of(const std::function<void()>& work)
{
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double peak_rss_mb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Throughput of both in units per second (`unit` names them), the ratio
// ours / tool (above 1: ours is faster) and the peak resident size.
void report(benchmark::State& state, const char* unit, double units, double ours, double tool)
{
    state.counters[std::string("ours_") + unit] = units / ours;
    state.counters[std::string("tool_") + unit] = units / tool;
    state.counters["ratio"] = tool / ours;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_md5_vs_md5sum(benchmark::State& state)
{
    const size_t size = smoke() ? (1u << 20) : (512u << 20);
    const std::string file = dir().path + "signature.bin";
    if (!FILE_exists(file))
        write_payload_file(file, size, 1);
    const std::string cmd = "md5sum '" + file + "' > /dev/null";
    std::string out;
    FILE_md5_hex(file, out);  // the file is in the page cache for both
    double ours = 0, tool = 0;
    for (auto _ : state) {
        ours += seconds_of([&] { benchmark::DoNotOptimize(FILE_md5_hex(file, out)); });
        tool += seconds_of([&] { benchmark::DoNotOptimize(std::system(cmd.c_str())); });
    }
    report(state, "MBps", double(size) / 1e6 * state.iterations(), ours, tool);
}

void BM_unzip_small_archives(benchmark::State& state)
{
    const int count = smoke() ? 20 : 2000;
    const std::string src = dir().path + "small/";
    if (!FILE_folder_exists(src)) {
        FILE_create_folder(src);
        for (int i = 0; i < count; i++)
            files_make_zip(src + "f" + std::to_string(i) + ".zip",
                           {{"f" + std::to_string(i) + ".txt", payload(2000 + (i * 37) % 6000, i)}});
    }
    const std::string ours_out = dir().path + "small_ours/", tool_out = dir().path + "small_tool/";
    FILE_create_folder(ours_out);
    FILE_create_folder(tool_out);
    const std::string cmd = "unzip -o -q '" + src + "*.zip' -d '" + tool_out + "' > /dev/null 2>&1";
    double ours = 0, tool = 0;
    for (auto _ : state) {
        ours += seconds_of([&] {
            for (int i = 0; i < count; i++)
                benchmark::DoNotOptimize(FILE_unzip(src + "f" + std::to_string(i) + ".zip", ours_out));
        });
        tool += seconds_of([&] { benchmark::DoNotOptimize(std::system(cmd.c_str())); });
    }
    state.counters["archives"] = count;
    report(state, "archives_per_s", double(count) * state.iterations(), ours, tool);
}

void BM_unzip_large_archive(benchmark::State& state)
{
    const size_t size = smoke() ? (2u << 20) : (200u << 20);
    const std::string zip = dir().path + "large.zip";
    if (!FILE_exists(zip))
        write_payload_zip(zip, "large.bin", size, 7);
    const std::string ours_out = dir().path + "large_ours/", tool_out = dir().path + "large_tool/";
    FILE_create_folder(ours_out);
    FILE_create_folder(tool_out);
    const std::string cmd = "unzip -o -q '" + zip + "' -d '" + tool_out + "' > /dev/null 2>&1";
    double ours = 0, tool = 0;
    for (auto _ : state) {
        ours += seconds_of([&] { benchmark::DoNotOptimize(FILE_unzip(zip, ours_out)); });
        tool += seconds_of([&] { benchmark::DoNotOptimize(std::system(cmd.c_str())); });
    }
    report(state, "MBps", double(size) / 1e6 * state.iterations(), ours, tool);
}

}  // namespace

BENCHMARK(BM_md5_vs_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unzip_small_archives)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unzip_large_archive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
