// The window's frames under a private Xvfb with Mesa's software renderer,
// side by side in one run:
//   program idle frame   one frame of the program with no input (APP_frame:
//                        the wizard on Welcome and the frame end); frames
//                        per second against the wall
//                        clock (goal: at least 50)
//   bare clear and swap  a loop of ours that only pumps the events, clears
//                        the window and swaps, under the same driver, as
//                        fast as it goes
// The idle frame's CPU time against the bare loop's is wizard_bench's.
// CPU times are the whole process's (the renderer's threads included); set
// LP_NUM_THREADS to compare renderer thread counts.
#include <benchmark/benchmark.h>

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

void bare_frame()
{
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
        bare_frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareClearAndSwap)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
