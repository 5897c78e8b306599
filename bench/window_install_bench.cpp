// The install benchmark's small release (500 files of 30 KiB from its four
// nginx mirror hosts; 60 files under VOL_BENCH_SMOKE) installed through the
// window and without one, in turn, on the same mirrors:
//   window     the real program under a private Xvfb with Mesa's software
//              renderer, clicked through its wizard with xdotool to Pick
//              Destination, timed from the click on its CONTINUE to the first
//              picture of the window that shows Finish (read every 5 ms)
//   headless   headless-install, its whole run: start-up and the server
//              check count against it, so its time is also taken the way
//              the window's can be, from the first installed byte to the
//              last (both destinations sampled every few milliseconds)
// Figures: the throughput in MB/s of installed bytes over either time and
// the window's over headless-install's (goal: at least 0.5); the CPU share
// of one core while installing, every thread counted (the window's from
// /proc between the click and Finish, its main thread's beside it;
// headless-install's over its whole run); the peak resident memory of each
// whole run (wait4: both at least the anonymous memory of this process
// that the fork copied, given too). Each figure is a range over the repetitions, after the
// benchmark table; the ratios give their medians too.
#include <benchmark/benchmark.h>

#include "bench/bench_release.h"
#include "bench/bench_summary.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/lang.h"
#include "installer/app/app_startup.h"
#include "tests/support/install_watch.h"
#include "tests/support/program_run.h"
#include "tests/support/wizard_window.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace wizard_window;

namespace {

bool smoke()
{
    return std::getenv("VOL_BENCH_SMOKE") != nullptr;
}

std::vector<std::string> g_summary;

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// User and system CPU seconds of `stat_path` (a /proc/<pid>/stat, the whole
// process, or a /proc/<pid>/task/<tid>/stat, one thread); -1 when unreadable.
double proc_cpu_seconds(const std::string& stat_path)
{
    std::ifstream in(stat_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');   // the command name may hold blanks
    if (name_end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {   // fields 14 and 15, in clock ticks
        if (i == 14)
            utime = std::atof(field.c_str());
        if (i == 15)
            stime = std::atof(field.c_str());
    }
    return fields ? (utime + stime) / double(sysconf(_SC_CLK_TCK)) : -1;
}

// CPU seconds of the whole process `pid` and of its main thread.
struct cpu_reading {
    double process = 0, main_thread = 0;
};
cpu_reading read_cpu(int pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    return {proc_cpu_seconds(proc + "/stat"), proc_cpu_seconds(proc + "/task/" + std::to_string(pid) + "/stat")};
}

// What one installation cost: the install's wall time and CPU seconds (for
// the window, from the click to Finish), the seconds from the first
// installed byte to the last, the whole run's peak memory and the bytes
// installed; `why` says what went wrong, empty when nothing did.
struct install_figures {
    double wall = 0, cpu = 0, main_cpu = 0, files_s = 0, rss_mb = 0;
    std::uintmax_t bytes = 0;
    std::string why;
};

install_figures run_headless(const bench_release& r, const std::string& work)
{
    const bench_cost c = bench_headless(r, work, 4);
    install_figures f{c.wall, c.cpu, 0, c.dest_settled_s - c.dest_first_s, c.rss_mb,
                      install_tree_bytes(work + "/inst/"), ""};
    if (c.code != 0)
        f.why = "headless-install ended with " + std::to_string(c.code) + ": " + c.last_line;
    return f;
}

// The program runs in English ("--lang=en").
const wizard_bar english_bar = wizard_bar_of(LANG_english);

// The window shows `i` lit; `poll` between readings.
bool reach(ProgramRun& prog, unsigned long window, int i, int seconds = 30,
           std::chrono::milliseconds poll = std::chrono::milliseconds(20))
{
    return wait_for(window, prog, [i](const shot& s) { return on_step(s, i); }, std::chrono::seconds(seconds),
                    poll) == wait_seen;
}

// Started and clicked to Pick Destination with CONTINUE enabled; "" or what failed.
std::string walk_to_pick_destination(ProgramRun& prog, unsigned long window)
{
    if (!reach(prog, window, welcome))
        return "Welcome never showed";
    click(window, english_bar.next);
    if (!reach(prog, window, license))
        return "License never showed";
    click(window, agree_box);
    if (wait_for(window, prog, next_enabled, std::chrono::seconds(10)) != wait_seen)
        return "CONTINUE never acted on License";
    click(window, english_bar.next);
    const auto ready = [](const shot& s) { return on_step(s, pick_destination) && next_enabled(s); };
    if (wait_for(window, prog, ready, std::chrono::seconds(30)) != wait_seen)
        return "Pick Destination never showed with CONTINUE enabled";
    return "";
}

// From Pick Destination's CONTINUE to Finish installing into `dest`, then
// Finish's QUIT.
void install_to_finish(ProgramRun& prog, unsigned long window, const std::string& dest, install_figures& f)
{
    install_disk_watch watch({dest});
    const cpu_reading before = read_cpu(prog.pid());
    const auto t0 = std::chrono::steady_clock::now();
    click(window, english_bar.next);
    if (!reach(prog, window, finish, 300, std::chrono::milliseconds(5))) {
        f.why = "Finish never showed";
        return;
    }
    f.wall = seconds_since(t0);
    const cpu_reading after = read_cpu(prog.pid());
    f.cpu = after.process - before.process;
    f.main_cpu = after.main_thread - before.main_thread;
    watch.stop();
    f.files_s = std::chrono::duration<double>(watch.last_change(0) - watch.first_change(0)).count();
    click(window, english_bar.finish_quit);
    if (const int code = prog.wait_exit(20000); code != 0)
        f.why = "the program ended with " + std::to_string(code);
}

// The real program run in `prog`, which has not run yet.
install_figures run_window(const bench_release& r, ProgramRun& prog)
{
    install_figures f;
    if (!prog.ok()) {
        f.why = "no folder for the program";
        return f;
    }
    const std::string desktop = prog.dir() + "/home/Desktop/";
    fs::create_directories(desktop);
    std::vector<std::string> args = r.proxy_args();
    args.push_back("--os=LIN");
    args.push_back("--lang=en");
    unsigned long window = 0;
    if (!prog.start(args) || (window = prog.wait_window(30000)) == 0) {
        f.why = "the program did not show its window: " + prog.read("err.txt");
        return f;
    }
    const std::string dest = desktop + "Volnair 9 Demo/";
    f.why = walk_to_pick_destination(prog, window);
    if (f.why.empty())
        install_to_finish(prog, window, dest, f);
    f.rss_mb = prog.peak_rss_mb();
    f.bytes = install_tree_bytes(dest);
    return f;
}

// This process's anonymous resident memory now, MiB: a child forked now
// starts with it, and the peak wait4 gives the child counts it.
double own_anonymous_mb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atof(line.c_str() + 8) / 1024.0;   // in kB
    return 0;
}

// ", median M" of a ratio's repetitions: on a busy machine single runs stray.
std::string median_text(const bench_series& s)
{
    char text[40];
    std::snprintf(text, sizeof text, ", median %.2f", bench_median(s.values));
    return text;
}

// The figures of every repetition, and the summary lines they make.
struct comparison {
    bench_series window_mbps{"window_MBps", {}}, headless_mbps{"headless_MBps", {}}, ratio{"ratio", {}},
        window_s{"window_s", {}}, headless_s{"headless_s", {}}, window_files_s{"window_files_s", {}},
        headless_files_s{"headless_files_s", {}}, files_ratio{"files_ratio", {}}, window_share{"window_cpu_share", {}},
        window_main_share{"window_main_thread_share", {}}, headless_share{"headless_cpu_share", {}},
        window_rss{"window_rss_MB", {}}, headless_rss{"headless_rss_MB", {}};
    double own_mb = 0;   // the largest anonymous resident size of this process before a run

    void add(const install_figures& w, const install_figures& h)
    {
        window_mbps.values.push_back(double(w.bytes) / 1e6 / w.wall);
        headless_mbps.values.push_back(double(h.bytes) / 1e6 / h.wall);
        ratio.values.push_back(window_mbps.values.back() / headless_mbps.values.back());
        window_s.values.push_back(w.wall);
        headless_s.values.push_back(h.wall);
        window_files_s.values.push_back(w.files_s);
        headless_files_s.values.push_back(h.files_s);
        files_ratio.values.push_back(w.files_s > 0 ? h.files_s / w.files_s : 0);
        window_share.values.push_back(w.cpu / w.wall);
        window_main_share.values.push_back(w.main_cpu / w.wall);
        headless_share.values.push_back(h.cpu / h.wall);
        window_rss.values.push_back(w.rss_mb);
        headless_rss.values.push_back(h.rss_mb);
    }
    void report(benchmark::State& state, int files, std::uintmax_t bytes) const
    {
        bench_set_counters(state, {&window_mbps, &headless_mbps, &ratio, &window_s, &headless_s, &window_files_s,
                                   &headless_files_s, &files_ratio, &window_share, &window_main_share,
                                   &headless_share, &window_rss, &headless_rss});
        char head[120];
        std::snprintf(head, sizeof head, "window install (%d files, %.1f MB): window ", files, double(bytes) / 1e6);
        g_summary.push_back(head + bench_range_text(window_mbps.values, "%.1f") + " MB/s (" +
                            bench_range_text(window_s.values, "%.2f") + " s from CONTINUE to Finish), headless " +
                            bench_range_text(headless_mbps.values, "%.1f") + " MB/s (" +
                            bench_range_text(headless_s.values, "%.2f") + " s, its whole run); ratio " +
                            bench_range_text(ratio.values, "%.2f") + median_text(ratio) + " (goal >= 0.5)");
        g_summary.push_back("  from the first installed byte to the last: window " +
                            bench_range_text(window_files_s.values, "%.2f") + " s, headless " +
                            bench_range_text(headless_files_s.values, "%.2f") + " s; ratio " +
                            bench_range_text(files_ratio.values, "%.2f") + median_text(files_ratio) +
                            " (goal >= 0.5)");
        g_summary.push_back("  CPU share of one core while installing: window " +
                            bench_range_text(window_share.values, "%.2f") + " (main thread " +
                            bench_range_text(window_main_share.values, "%.2f") + "), headless " +
                            bench_range_text(headless_share.values, "%.2f"));
        char own[40];
        std::snprintf(own, sizeof own, "%.0f MB", own_mb);
        g_summary.push_back("  peak memory: window " + bench_range_text(window_rss.values, "%.0f") +
                            " MB, headless " + bench_range_text(headless_rss.values, "%.0f") +
                            " MB (each at least the " + own + " of this process's own that the fork carries)");
    }
};

void BM_WindowAgainstHeadless(benchmark::State& state)
{
    if (!xvfb_shared().ok()) {
        state.SkipWithError(xvfb_shared().why().c_str());
        return;
    }
    const int files = smoke() ? 60 : 500;
    bench_release r(files, 30, BENCH_HOSTS);
    // Every run's folders stay until the end: a file system without a
    // journal passes over the inodes freed in the last seconds when it makes
    // a file, so a run among the freed inodes of the run before would make
    // its files ever more slowly.
    MirrorTempDir work;
    std::vector<std::unique_ptr<ProgramRun>> programs;
    comparison c;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        c.own_mb = std::max(c.own_mb, own_anonymous_mb());
        const install_figures h = run_headless(r, work.path() + "/headless-" + std::to_string(programs.size()));
        programs.push_back(std::make_unique<ProgramRun>());
        const install_figures w = run_window(r, *programs.back());
        const std::string why = !h.why.empty() ? h.why
                                : !w.why.empty() ? w.why
                                : w.bytes != h.bytes ? "the window installed other bytes than headless-install"
                                                     : "";
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        bytes = h.bytes;
        c.add(w, h);
    }
    c.report(state, files, bytes);
}
BENCHMARK(BM_WindowAgainstHeadless)->Iterations(smoke() ? 1 : 7)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    APP_connect_layers();
    return bench_main_with_summary(argc, argv, g_summary);
}
