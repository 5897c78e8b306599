// The wizard in the program's own frame (APP_frame) under a private Xvfb with
// Mesa's software renderer, the built-in images loaded as start-up loads
// them, side by side in one run under the same driver:
//   idle screens    Welcome, License, Pick Destination and Finish, each
//                   current with no input and the frame skip on as the
//                   program runs it, alternately with a bare loop of ours
//                   that waits for input as long, pumps the events, clears
//                   and swaps: the process's CPU time per frame (the
//                   renderer's threads included), the wizard's over the bare
//                   loop's (goal: at most 1); the main thread's share and the
//                   frames the skip presented are given too. Run it with
//                   LP_NUM_THREADS=0 as well for the renderer on one thread.
//   Check Servers   against the loopback mirror: wall seconds from the start
//                   of the frame in which Check Servers is current (the frame
//                   after the click on License's CONTINUE) to the end of the
//                   frame that hands over to Pick Destination, against the
//                   server check alone driven as headless-install drives it
//                   (a step, the frame clock, a wait on its fetch); goal: at most
//                   0.1 s more. Both start from a client without connections.
//   slow Install    the Install screen current while the mirrors send 4 KB
//                   a second each, in turns with the bare loop: the CPU
//                   share of one core of either; goal: at most 2 times the
//                   bare loop's
// Each figure is measured several times and given as its range; the summary
// lines come after the benchmark table. VOL_BENCH_SMOKE runs each once.
#include <benchmark/benchmark.h>

#include "bench/bench_cpu.h"
#include "bench/bench_summary.h"
#include "bench/bench_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "files/http.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "installer/app/app_frame.h"
#include "installer/app/app_startup.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_prepare.h"
#include "installer/planning/target_os.h"
#include "installer/run/install_run.h"
#include "installer/run/run_install_screen.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/wizard/wiz_check_servers.h"
#include "installer/wizard/wiz_frame.h"
#include "installer/run/run_finish_screen.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_pick_destination.h"
#include "installer/wizard/wiz_welcome.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/support/install_fixture.h"
#include "tests/support/install_run.h"
#include "tests/support/ui_screen.h"
#include "tests/support/xvfb.h"

namespace {

bool smoke()
{
    return std::getenv("VOL_BENCH_SMOKE") != nullptr;
}

// The window, the images and the fonts for the whole run. The X server is
// started first, so that it ends after the window at exit.
UiScreen& bench_screen()
{
    xvfb_shared();
    static UiScreen screen;
    return screen;
}

std::vector<std::string> g_summary;

void bench_ignore(const PLAT_message&) {}

// The bare frame: the same 16 ms wait for input as the program's idle frame,
// the events pumped, a clear and the swap.
void bare_frame()
{
    PLAT_wait_for_input(16);
    PLAT_pump_messages(bench_ignore);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    PLAT_gl_swap(0);
}

// `frames` frames of `frame`: process and main-thread CPU seconds.
template <class Frame>
std::pair<double, double> cpu_of(int frames, Frame frame)
{
    const double p = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), t = bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < frames; ++i)
        frame();
    return {bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p, bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t};
}

// The idle screens measured, by name.
struct idle_screen {
    const char* name;
    INST_screen_fn screen;
};
const idle_screen idle_screens[] = {
    {"Welcome", nullptr},   // the wizard's start
    {"License", INST_screen_license},
    {"Pick Destination", INST_screen_pick_destination},
    {"Finish", INST_screen_finish},
};

void BM_IdleScreenAgainstBare(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_screen().tex))
        return;
    const idle_screen& idle = idle_screens[state.range(0)];
    install_temp_dir temp;   // Welcome's first entry clears archives in the temporary folder
    INST_temp_folder = temp.path;
    INST_wizard_reset();
    APP_frame();   // Welcome's first entry: the step list
    if (idle.screen)
        INST_screen_current = idle.screen;
    const int frames = smoke() ? 5 : 120;
    for (int i = 0; i < 10; ++i)   // the first entry, the glyph caches filled
        APP_frame();
    uint64_t presented = 0, drawn_frames = 0;
    bench_series wizard_us{"wizard_cpu_us_per_frame", {}}, main_us{"wizard_main_thread_us_per_frame", {}},
        bare_us{"bare_cpu_us_per_frame", {}}, bare_main_us{"bare_main_thread_us_per_frame", {}}, ratios{"ratio", {}};
    for (auto _ : state) {
        const OGL_frame_counts before = OGL_frame_counted();
        OGL_frame_skip_start();   // as the program's main loop runs; the bare loop draws directly
        const auto wizard = cpu_of(frames, [] {
            HL_quit_flag = 0;
            APP_frame();
        });
        const OGL_frame_counts counted = OGL_frame_counted();
        OGL_frame_skip_stop();
        presented += counted.presented - before.presented;
        drawn_frames += counted.presented + counted.dropped - before.presented - before.dropped;
        const auto bare = cpu_of(frames, bare_frame);
        wizard_us.values.push_back(wizard.first / frames * 1e6);
        main_us.values.push_back(wizard.second / frames * 1e6);
        bare_us.values.push_back(bare.first / frames * 1e6);
        bare_main_us.values.push_back(bare.second / frames * 1e6);
        ratios.values.push_back(bare.first > 0 ? wizard.first / bare.first : 0);
    }
    bench_set_counters(state, {&wizard_us, &main_us, &bare_us, &bare_main_us, &ratios});
    g_summary.push_back(std::string("idle ") + idle.name + ": wizard " + bench_range_text(wizard_us.values, "%.0f") +
                        " us CPU a frame (main thread " + bench_range_text(main_us.values, "%.0f") +
                        " us), bare loop " + bench_range_text(bare_us.values, "%.0f") + " us (main thread " +
                        bench_range_text(bare_main_us.values, "%.0f") + " us); ratio " +
                        bench_range_text(ratios.values, "%.2f") + " (goal <= 1); frames presented " +
                        std::to_string(presented) + " of " + std::to_string(drawn_frames));
    INST_wizard_reset();
    INST_temp_folder.clear();
}
BENCHMARK(BM_IdleScreenAgainstBare)->DenseRange(0, 3)->Iterations(smoke() ? 1 : 7)->Unit(benchmark::kSecond);

// A sample release on the loopback mirror, the client's proxy, a temporary
// folder and a log of the benchmark's own.
struct check_scene {
    MirrorTempDir root;
    install_temp_dir temp;
    std::unique_ptr<MirrorServer> mirror;
    bool ok = false;

    check_scene(int files = smoke() ? 10 : 200, int kb = 1)
    {
        if (!install_make_release(root.path(), files, kb))
            return;
        mirror = std::make_unique<MirrorServer>(root.path());
        ok = mirror->ok() && HL_log_open(temp.path + "log.txt") == 0;
        INST_temp_folder = temp.path;
    }
    ~check_scene()
    {
        fresh();
        INST_temp_folder.clear();
        HL_log_close();
    }
    // The check as at program start, the client without connections.
    void fresh() const
    {
        if (mirror)
            mirror_use_as_proxy(*mirror);
        INST_server_list.clear();
        INST_release_folder = "Not Yet Scanned";
        INST_server_check_reset();
        INST_file_table_clear();
        HL_quit_flag = 0;
    }
};

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The check alone, as headless-install runs it. Seconds, or -1 when it
// ended other than ready.
double engine_check(const check_scene& scene)
{
    scene.fresh();
    const auto t0 = std::chrono::steady_clock::now();
    while (INST_server_list.empty() || INST_server_state == INST_server_downloading ||
           INST_server_state == INST_server_reading) {
        INST_server_check_step();
        FRAME_tick();
        INST_server_check_wait(1.0);
        if (seconds_since(t0) > 30)
            return -1;
    }
    return INST_server_state == INST_server_ready ? seconds_since(t0) : -1;
}

// The wizard's frames from License's CONTINUE to the hand-over. Seconds and
// frames, or -1 seconds when Pick Destination was not reached.
std::pair<double, int> wizard_check(const check_scene& scene)
{
    scene.fresh();
    INST_eula_agreed = 1;
    INST_screen_current = INST_screen_license;
    APP_frame();
    INST_screen_current = INST_screen_check_servers;   // the click's move
    const INST_screen_fn pick = INST_step_screen(INST_step_pick_destination);
    const auto t0 = std::chrono::steady_clock::now();
    int frames = 0;
    while (INST_screen_current == INST_screen_check_servers && seconds_since(t0) < 30) {
        APP_frame();
        ++frames;
    }
    return {INST_screen_current == pick ? seconds_since(t0) : -1, frames};
}

void BM_CheckServersAgainstEngine(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_screen().tex))
        return;
    check_scene scene;
    if (!scene.ok) {
        state.SkipWithError("the release or the mirror could not be made");
        return;
    }
    INST_wizard_reset();
    APP_frame();   // Welcome's first entry: the step list
    bench_series engine_s{"engine_s", {}}, wizard_s{"wizard_s", {}}, extra_s{"wizard_extra_s", {}},
        frames{"wizard_frames", {}};
    for (auto _ : state) {
        const double engine = engine_check(scene);
        const auto wizard = wizard_check(scene);
        if (engine < 0 || wizard.first < 0) {
            state.SkipWithError("a server check did not complete");
            break;
        }
        engine_s.values.push_back(engine);
        wizard_s.values.push_back(wizard.first);
        extra_s.values.push_back(wizard.first - engine);
        frames.values.push_back(wizard.second);
    }
    INST_wizard_reset();
    INST_eula_agreed = 0;
    if (extra_s.values.empty())
        return;
    bench_set_counters(state, {&engine_s, &wizard_s, &extra_s, &frames});
    g_summary.push_back("Check Servers: wizard " + bench_range_text(wizard_s.values, "%.3f") + " s in " +
                        bench_range_text(frames.values, "%.0f") + " frames, the check alone " +
                        bench_range_text(engine_s.values, "%.3f") + " s; the wizard's extra " +
                        bench_range_text(extra_s.values, "%.3f") + " s (goal <= 0.1)");
}
BENCHMARK(BM_CheckServersAgainstEngine)->Iterations(smoke() ? 1 : 9)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `seconds` of wall time of `frame`, run over and over, cost: CPU
// seconds per wall second of the process (every thread counted) and of the
// main thread, and the frames run.
struct share_figures {
    double process = 0, main_thread = 0;
    int frames = 0;
};
template <class Frame>
share_figures share_over(double seconds, Frame frame)
{
    const double p = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), t = bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    share_figures f;
    while (seconds_since(t0) < seconds) {
        frame();
        ++f.frames;
    }
    const double wall = seconds_since(t0);
    f.process = (bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p) / wall;
    f.main_thread = (bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t) / wall;
    return f;
}

// The Install screen current while every mirror sends 4 KB a second, in
// turns of 2 s with the bare loop: the CPU share of one core of each, and
// the Install screen's over the bare loop's (goal: at most 2).
void BM_SlowInstallAgainstBare(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_screen().tex))
        return;
    check_scene scene(smoke() ? 20 : 60, 16);
    if (!scene.ok) {
        state.SkipWithError("the release or the mirror could not be made");
        return;
    }
    INST_wizard_reset();
    APP_frame();   // Welcome's first entry: the step list
    scene.mirror->fault("*", "*", "rate", -1, 4096);
    if (engine_check(scene) < 0) {
        state.SkipWithError("the server check did not complete");
        return;
    }
    INST_install_path = scene.temp.path + "inst/";
    INST_target_os = INST_OS_LIN;
    INST_plan_prepare();
    INST_screen_current = INST_screen_install;
    bench_series install_share{"install_cpu_share", {}}, bare_share{"bare_cpu_share", {}}, ratios{"ratio", {}},
        install_fps{"install_fps", {}}, install_main{"install_main_thread_share", {}};
    // Mid-install: the first seconds (the first connections and archives,
    // the glyphs of the figures) are not measured.
    OGL_frame_skip_start();
    share_over(smoke() ? 0.2 : 2.0, [] {
        HL_quit_flag = 0;
        APP_frame();
    });
    OGL_frame_skip_stop();
    uint64_t presented = 0, in_part = 0, frames = 0;
    for (auto _ : state) {
        const OGL_frame_counts before = OGL_frame_counted();
        OGL_frame_skip_start();   // as the program's main loop runs; the bare loop draws directly
        const auto install = share_over(2.0, [] {
            HL_quit_flag = 0;
            APP_frame();
        });
        const OGL_frame_counts counted = OGL_frame_counted();
        OGL_frame_skip_stop();
        presented += counted.presented - before.presented;
        in_part += counted.parts - before.parts;
        frames += counted.presented + counted.dropped - before.presented - before.dropped;
        const auto bare = share_over(2.0, bare_frame);
        if (INST_screen_current != INST_screen_install) {
            state.SkipWithError("the installation ended before the measurements did");
            break;
        }
        install_share.values.push_back(install.process);
        install_main.values.push_back(install.main_thread);
        bare_share.values.push_back(bare.process);
        ratios.values.push_back(bare.process > 0 ? install.process / bare.process : 0);
        install_fps.values.push_back(install.frames / 2.0);
    }
    INST_xfer_remove_archives();
    INST_install_started = 0;
    INST_wizard_reset();
    if (ratios.values.empty())
        return;
    bench_set_counters(state, {&install_share, &install_main, &bare_share, &ratios, &install_fps});
    g_summary.push_back("Install from mirrors at 4 KB/s: CPU share of one core " +
                        bench_range_text(install_share.values, "%.3f") + " (main thread " +
                        bench_range_text(install_main.values, "%.3f") + ", " +
                        bench_range_text(install_fps.values, "%.0f") + " frames a second), bare loop " +
                        bench_range_text(bare_share.values, "%.3f") + "; ratio " +
                        bench_range_text(ratios.values, "%.2f") + " (goal <= 2); frames presented " +
                        std::to_string(presented) + " of " + std::to_string(frames) + ", " + std::to_string(in_part) +
                        " of them in part");
}
BENCHMARK(BM_SlowInstallAgainstBare)->Iterations(smoke() ? 1 : 5)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    APP_connect_layers();
    return bench_main_with_summary(argc, argv, g_summary);
}
