// The install engine end to end, side by side with common download tools in
// the same run, every figure from a fresh process (wall time, user+system
// CPU time and peak resident memory from wait4):
//   small files   a release of 500 files of 30 KiB (about 15 MiB of archives;
//                 60 files under VOL_BENCH_SMOKE, VOL_BENCH_FILES when set)
//                 from four nginx mirror hosts:
//                 headless-install against "curl -Z --parallel-max 4" plus one
//                 extracting process, and against "aria2c -j4" plus unzip of
//                 each archive; goals: <= 1.5 x the curl pair, <= 1.0 s, faster
//                 than the aria2 pair
//   large files   20 files of 5 MiB: throughput >= 0.8 x the curl pair
//   parallel      each host limited to 256 KiB/s: four mirrors against one,
//                 goal <= 0.35 of the time
//   slow mirrors  the loopback mirror sending every answer at 4 KB/s
//                 (tests/support/mirror.py): headless-install's CPU share of
//                 one core over its whole run, goal <= 0.05, beside the curl
//                 pair's over the same mirrors; ranges of repeated runs
//   scan          the signature scan of the installed small release against
//                 md5sum over the same files, and the job pool against one thread
// The ratios are printed after the benchmark table. Large files and parallel
// mirrors run only without VOL_BENCH_SMOKE.
#include <benchmark/benchmark.h>

#include "bench/bench_release.h"
#include "bench/bench_summary.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/directory/dir_read.h"
#include "installer/directory/file_table.h"
#include "installer/app/app_startup.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_prepare.h"
#include "installer/planning/plan_scan.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_run.h"
#include "tests/support/nginx.h"

namespace fs = std::filesystem;

namespace {

bool smoke()
{
    return std::getenv("VOL_BENCH_SMOKE") != nullptr;
}

// Runs argv to its end; environment as this process has it.
bench_cost run_process(const std::vector<std::string>& argv)
{
    bench_cost c;
    const auto t0 = std::chrono::steady_clock::now();
    const int pid = mirror_spawn(argv, nullptr, nullptr);
    int status = 0;
    rusage ru{};
    if (pid > 0 && wait4(pid, &status, 0, &ru) == pid)
        c.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    c.rss_mb = double(ru.ru_maxrss) / 1024.0;
    return c;
}

// The URL of archive i, spread over the hosts in turn, blanks as "%20".
std::string archive_url(const bench_release& r, size_t i)
{
    std::string url = "http://" + r.hosts[i % r.hosts.size()];
    for (char c : r.archives[i])
        url += c == ' ' ? std::string("%20") : std::string(1, c);
    return url;
}

// curl fetching every archive over four connections, then one python3
// process extracting all of them.
bench_cost run_curl_pair(const bench_release& r, const std::string& work, const std::string& proxy = "")
{
    fs::remove_all(work);
    fs::create_directories(work + "/dl");
    std::string config;
    for (size_t i = 0; i < r.archives.size(); ++i) {
        config += "url = \"" + archive_url(r, i) + "\"\n";
        config += "output = \"" + work + "/dl/" + std::to_string(i) + ".zip\"\n";
    }
    install_write_file(work + "/curl.txt", config);
    bench_cost c = run_process({"curl", "-s", "--no-progress-meter", "-Z", "--parallel-max", "4", "-x", proxy.empty() ? r.proxy() : proxy, "-K", work + "/curl.txt"});
    c += run_process({"python3", "-c",
                      "import sys, zipfile, glob\n"
                      "for f in glob.glob(sys.argv[1] + '/dl/*.zip'):\n"
                      "    zipfile.ZipFile(f).extractall(sys.argv[1] + '/out')\n", work});
    return c;
}

// aria2c with four downloads at once, then unzip of each archive.
bench_cost run_aria_pair(const bench_release& r, const std::string& work)
{
    fs::remove_all(work);
    fs::create_directories(work + "/dl");
    std::string list;
    for (size_t i = 0; i < r.archives.size(); ++i)
        list += archive_url(r, i) + "\n out=" + std::to_string(i) + ".zip\n";
    install_write_file(work + "/aria.txt", list);
    bench_cost c = run_process({"aria2c", "-q", "-j4", "--all-proxy=http://" + r.proxy(), "-d", work + "/dl",
                          "-i", work + "/aria.txt"});
    for (size_t i = 0; i < r.archives.size(); ++i)
        c += run_process({"unzip", "-qo", work + "/dl/" + std::to_string(i) + ".zip", "-d", work + "/out"});
    return c;
}

void report(benchmark::State& state, const char* name, const bench_cost& c)
{
    if (c.code != 0)
        state.SkipWithError((std::string(name) + " failed with exit code " + std::to_string(c.code)).c_str());
    state.counters[std::string(name) + "_wall_s"] = c.wall;
    state.counters[std::string(name) + "_cpu_s"] = c.cpu;
    state.counters[std::string(name) + "_rss_MB"] = c.rss_mb;
}

std::vector<std::string> g_summary;

void summary(const std::string& line)
{
    g_summary.push_back(line);
}

// The tool and the curl pair over one release; reports both and the
// tool's wall time per curl pair's. Returns the tool's cost.
bench_cost tool_against_curl(benchmark::State& state, const bench_release& r, const std::string& work)
{
    const bench_cost tool = bench_headless(r, work + "/tool", 4);
    const bench_cost curl = run_curl_pair(r, work + "/curl");
    report(state, "tool", tool);
    report(state, "curl", curl);
    state.counters["tool_per_curl"] = tool.wall / curl.wall;
    state.counters["curl_wall_s"] = curl.wall;
    return tool;
}

// The small release's file count: VOL_BENCH_FILES when set (to see the cost
// per file over sizes), else 500, or 60 under VOL_BENCH_SMOKE.
int small_files()
{
    const char* text = std::getenv("VOL_BENCH_FILES");
    const int wanted = text ? std::atoi(text) : 0;
    return wanted > 0 ? wanted : smoke() ? 60 : 500;
}

void BM_SmallFiles(benchmark::State& state)
{
    const int files = small_files();
    bench_release r(files, 30, BENCH_HOSTS);
    MirrorTempDir work;
    for (auto _ : state) {
        const bench_cost tool = tool_against_curl(state, r, work.path());
        const double ratio = state.counters["tool_per_curl"];
        char line[200];
        std::snprintf(line, sizeof line, "small files (%d): tool %.3f s, curl pair %.3f s, ratio %.2f (goal <= 1.5, <= 1.0 s)",
                      files, tool.wall, tool.wall / ratio, ratio);
        summary(line);
        if (fs::exists("/usr/bin/aria2c")) {
            const bench_cost aria = run_aria_pair(r, work.path() + "/aria");
            report(state, "aria", aria);
            state.counters["tool_per_aria"] = tool.wall / aria.wall;
            std::snprintf(line, sizeof line, "small files: aria2 pair %.3f s, tool/aria2 %.2f (goal < 1.0)",
                          aria.wall, tool.wall / aria.wall);
            summary(line);
        }
    }
}

void BM_LargeFiles(benchmark::State& state)
{
    bench_release r(20, 5120, BENCH_HOSTS);
    MirrorTempDir work;
    for (auto _ : state) {
        const bench_cost tool = tool_against_curl(state, r, work.path());
        const double ratio = state.counters["tool_per_curl"];
        char line[200];
        std::snprintf(line, sizeof line, "large files: tool %.3f s, curl pair %.3f s, throughput ratio %.2f (goal >= 0.8)",
                      tool.wall, tool.wall / ratio, 1.0 / ratio);
        summary(line);
    }
}

void BM_ParallelMirrors(benchmark::State& state)
{
    bench_release r(8, 512, BENCH_HOSTS, "limit_rate 256k; sendfile off; output_buffers 1 16k;");
    MirrorTempDir work;
    for (auto _ : state) {
        const bench_cost one = bench_headless(r, work.path() + "/one", 1);
        const bench_cost four = bench_headless(r, work.path() + "/four", 4);
        report(state, "one", one);
        report(state, "four", four);
        state.counters["one_wall_s"] = one.wall;
        state.counters["four_wall_s"] = four.wall;
        state.counters["four_per_one"] = four.wall / one.wall;
        char line[200];
        std::snprintf(line, sizeof line, "rate-limited mirrors: one %.2f s, four %.2f s, ratio %.2f (goal <= 0.35)",
                      one.wall, four.wall, four.wall / one.wall);
        summary(line);
        summary("  one mirror: " + one.last_line);
        summary("  four mirrors: " + four.last_line);
    }
}

// Every answer of `mirror` at 4 KB/s; the program options that make it the proxy.
std::vector<std::string> slow_mirror_args(MirrorServer& mirror)
{
    mirror.fault("*", "*", "rate", -1, 4096);
    return {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror.port())};
}

void BM_SlowMirrors(benchmark::State& state)
{
    const int files = smoke() ? 12 : 40;
    bench_release r(files, 16, BENCH_HOSTS);
    MirrorServer mirror(r.dir.path() + "/root");
    if (!mirror.ok()) {
        state.SkipWithError("the loopback mirror did not start");
        return;
    }
    const std::vector<std::string> proxy = slow_mirror_args(mirror);
    MirrorTempDir work;
    bench_series tool_share{"tool_cpu_share", {}}, tool_wall{"tool_wall_s", {}}, curl_share{"curl_cpu_share", {}},
        curl_wall{"curl_wall_s", {}};
    for (auto _ : state) {
        const bench_cost tool = bench_headless(r, work.path() + "/tool", 4, proxy);
        const bench_cost curl = run_curl_pair(r, work.path() + "/curl", "127.0.0.1:" + std::to_string(mirror.port()));
        if (tool.code != 0 || curl.code != 0) {
            state.SkipWithError(tool.code != 0 ? "headless-install failed" : "the curl pair failed");
            return;
        }
        tool_share.values.push_back(tool.cpu / tool.wall);
        tool_wall.values.push_back(tool.wall);
        curl_share.values.push_back(curl.cpu / curl.wall);
        curl_wall.values.push_back(curl.wall);
    }
    bench_set_counters(state, {&tool_share, &tool_wall, &curl_share, &curl_wall});
    summary("slow mirrors (4 KB/s each, " + std::to_string(files) + " files): CPU share of one core over the run: "
            "headless-install " + bench_range_text(tool_share.values, "%.3f") + " (" +
            bench_range_text(tool_wall.values, "%.1f") + " s), curl pair " +
            bench_range_text(curl_share.values, "%.3f") + " (" + bench_range_text(curl_wall.values, "%.1f") +
            " s); goal <= 0.05");
}

void BM_SignatureScan(benchmark::State& state)
{
    const int files = smoke() ? 60 : 500;
    bench_release r(files, 30, BENCH_HOSTS);
    MirrorTempDir work;
    const std::string inst = work.path() + "/tool/inst/";
    bench_headless(r, work.path() + "/tool", 4);
    INST_dir_read(install_release_folder(r.dir.path() + "/root", r.hosts[0].c_str()) + "directory.txt");
    INST_install_path = inst;
    INST_target_os = INST_OS_LIN;
    std::vector<std::string> md5sum = {"md5sum"};
    double bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(inst))
        if (e.is_regular_file()) {
            md5sum.push_back(e.path().string());
            bytes += double(e.file_size());
        }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        INST_plan_prepare();   // the tally it adds is one pass over the table
        const double pool = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        checksum_task(0, int32_t(INST_file_table.size()), 0).run();
        const double single = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bench_cost sum = run_process(md5sum);
        state.counters["pool_MBps"] = bytes / 1e6 / pool;
        state.counters["one_thread_MBps"] = bytes / 1e6 / single;
        state.counters["md5sum_MBps"] = bytes / 1e6 / sum.wall;
        char line[200];
        std::snprintf(line, sizeof line, "signature scan: pool %.0f MB/s, one thread %.0f MB/s (speed-up %.2f), md5sum %.0f MB/s (ratio %.2f)",
                      bytes / 1e6 / pool, bytes / 1e6 / single, single / pool, bytes / 1e6 / sum.wall, sum.wall / pool);
        summary(line);
    }
    INST_file_table.clear();
}

}  // namespace

BENCHMARK(BM_SmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlowMirrors)->Iterations(smoke() ? 1 : 3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SignatureScan)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    APP_connect_layers();
    if (!smoke()) {
        benchmark::RegisterBenchmark("BM_LargeFiles", BM_LargeFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("BM_ParallelMirrors", BM_ParallelMirrors)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return bench_main_with_summary(argc, argv, g_summary);
}
