// Walking catalogue entries that an install does not need. A release of a
// few files whose catalogue also lists many entries for another system
// (1,000,000; 100,000 under VOL_BENCH_SMOKE) is installed by headless-install
// from the loopback mirror, and so is the same release without them:
//   whole run     wall seconds of both runs and their difference per entry
//   after the     seconds from the last change of the install folder's
//   downloads     bytes (the last file written, sampled every few ms) to
//                 the end of the run (goal <= 2 s)
//   steps         the transfer loop alone over a table of such entries, in
//                 this process: nanoseconds per entry (goal about 1000)
#include <benchmark/benchmark.h>

#include "bench/bench_summary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/frame_clock.h"
#include "installer/directory/file_table.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "tests/support/install_run.h"

namespace fs = std::filesystem;

namespace {

bool smoke()
{
    return std::getenv("VOL_BENCH_SMOKE") != nullptr;
}

int unneeded_count()
{
    return smoke() ? 100000 : 1000000;
}

struct walk_run {
    double wall = 0;       // seconds of the whole run
    double after = 0;      // seconds after the last download
    int code = -1;
    std::string last_line; // the tool's last output line
};

// One headless install from a fresh folder below `work`. The last download
// is over when its file is written: the time after it is the run's end less
// the last change of the install folder's bytes. (The progress lines come
// once a second, too seldom for a run that ends within one.)
walk_run run_install(const std::string& work, uint16_t port)
{
    fs::remove_all(work);
    fs::create_directories(work);
    walk_run w;
    const install_run_result r = install_run_headless(
        work, {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(port), "--os=LIN",
               "--dest=" + work + "/inst/"});
    w.wall = r.wall_s;
    w.after = r.wall_s - r.dest_settled_s;
    w.code = r.exit_code;
    w.last_line = r.lines.empty() ? "" : r.lines.back();
    return w;
}

std::vector<std::string> g_summary;

void BM_WholeRun(benchmark::State& state)
{
    const int n = unneeded_count();
    MirrorTempDir plain, extra, work;
    if (!install_make_release(plain.path(), 10, 4) || !install_make_release(extra.path(), 10, 4) ||
        !install_edit_catalogue(extra.path(), [n](const std::string& text) { return text + install_other_system_lines(n); })) {
        state.SkipWithError("the releases could not be written");
        return;
    }
    MirrorServer plain_mirror(plain.path()), extra_mirror(extra.path());
    for (auto _ : state) {
        const walk_run base = run_install(work.path() + "/plain", plain_mirror.port());
        const walk_run walk = run_install(work.path() + "/extra", extra_mirror.port());
        if (base.code != 0 || walk.code != 0)
            state.SkipWithError("an install failed");
        state.counters["plain_s"] = base.wall;
        state.counters["unneeded_s"] = walk.wall;
        state.counters["after_downloads_s"] = walk.after;
        state.counters["us_per_entry"] = (walk.wall - base.wall) * 1e6 / n;
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d unneeded entries: run %.2f s (without them %.2f s), %.2f s after the downloads (goal <= 2)",
                      n, walk.wall, base.wall, walk.after);
        g_summary.push_back(line);
        g_summary.push_back("  without them: " + base.last_line);
        g_summary.push_back("  with them: " + walk.last_line);
    }
}

void BM_StepsOverUnneeded(benchmark::State& state)
{
    const int n = unneeded_count();
    INST_file_table_clear();
    for (int i = 0; i < n; ++i) {
        INST_file_version v;
        v.path = "Volnair 9 Demo/Other/other_" + std::to_string(i) + ".dat";
        v.os_code = 1;
        INST_file_table.push_back({v});
    }
    INST_server_list.clear();
    for (const char* host : INSTALL_HOSTS)
        INST_server_list.push_back({host, "/mirror/Volnair9Demo/", ""});
    double ns = 0;
    for (auto _ : state) {
        INST_xfer_reset();
        const auto t0 = std::chrono::steady_clock::now();
        while (INST_xfer_step() == 0) {
        }
        ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
    }
    state.counters["ns_per_entry"] = ns;
    char line[200];
    std::snprintf(line, sizeof line, "transfer steps: %.0f ns per unneeded entry (goal about 1000)", ns);
    g_summary.push_back(line);
    INST_file_table_clear();
    INST_server_list.clear();
}

}  // namespace

BENCHMARK(BM_StepsOverUnneeded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench_main_with_summary(argc, argv, g_summary);
}
