// The window's frames under a private Xvfb with Mesa's software renderer,
// side by side in one run:
//   program idle frame   one frame of the program with no input (APP_frame:
//                        the wizard on Welcome and the frame end); frames
//                        per second against the wall
//                        clock (goal: at least 50)
//   bare clear and swap  a loop of ours that only pumps the events, clears
//                        the window and swaps, under the same driver, as
//                        fast as it goes
//   idle against bare    both alternately in one measurement, the bare loop
//                        paced by the same 16 ms wait for input: the
//                        program's CPU time per idle frame over the bare
//                        loop's (goal: at most 1.3)
// CPU times are the whole process's (the renderer's threads included); set
// LP_NUM_THREADS to compare renderer thread counts.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_cpu.h"
#include "bench/bench_window.h"
#include "core/hl_init.h"
#include "graphics/ogl_gl.h"
#include "installer/app/app_frame.h"
#include "installer/app/app_startup.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "tests/support/xvfb.h"

namespace {

// One window for the whole run with the built-in images, as start-up leaves
// it, and the layers connected as the program connects them. The X server
// is started first, so that it ends after the window at exit.
UiScreen& bench_window()
{
    xvfb_shared();
    APP_connect_layers();
    static UiScreen window;
    return window;
}

void bench_ignore(const PLAT_message&) {}

// `paced`: waits for input up to 16 ms first, as an idle frame of the
// program does, so that both run on a cache and renderer as idle.
void bare_frame(bool paced)
{
    if (paced)
        PLAT_wait_for_input(16);
    PLAT_pump_messages(bench_ignore);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    PLAT_gl_swap(0);
}

void BM_ProgramIdleFrame(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_window()))
        return;
    for (auto _ : state) {
        HL_quit_flag = 0;
        APP_frame();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProgramIdleFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareClearAndSwap(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_window()))
        return;
    for (auto _ : state)
        bare_frame(false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareClearAndSwap)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdleAgainstBare(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_window()))
        return;
    const int frames = std::getenv("VOL_BENCH_SMOKE") ? 5 : 60;
    double program = 0, bare = 0;
    long rounds = 0;
    for (auto _ : state) {
        double t = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < frames; ++i)
            APP_frame();
        program += bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - t;
        t = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < frames; ++i)
            bare_frame(true);
        bare += bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - t;
        ++rounds;
    }
    const double n = double(rounds) * frames;
    state.counters["program_cpu_us_per_frame"] = program / n * 1e6;
    state.counters["bare_cpu_us_per_frame"] = bare / n * 1e6;
    state.counters["ratio"] = bare > 0 ? program / bare : 0;
}
BENCHMARK(BM_IdleAgainstBare)->Iterations(std::getenv("VOL_BENCH_SMOKE") ? 1 : 5)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
