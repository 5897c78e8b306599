// Start-up: the real program's process time (all its threads) from its
// start to its first frame, under the benchmark's private Xvfb (goal: at
// most 0.3 s), and in this process the two shares of it that are ours to
// make fast: decoding the built-in images into textures, and building the
// glyph cache of the progress screen's texts. The first frame is known by
// the window fill where the progress screen has its panel and its bar.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bench/bench_window.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/tex_startup.h"
#include "graphics/tman.h"
#include "tests/support/program_run.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace {

// User plus system seconds the process `pid` has used so far.
double bench_process_seconds(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_ProgramStartToFirstFrame(benchmark::State& state)
{
    if (!xvfb_shared().ok()) {
        state.SkipWithError(xvfb_shared().why().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        ProgramRun prog;
        if (!prog.start({})) {
            state.SkipWithError("the program did not start");
            return;
        }
        const unsigned long window = prog.wait_window(30000);
        const double cpu =
            window != 0 && program_wait_window_fill(window, 600, 100) ? bench_process_seconds(prog.pid()) : -1;
        if (window != 0)
            x_send_close_request(window);
        prog.wait_exit(20000);
        if (cpu < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        total += cpu;
        state.SetIterationTime(cpu);
    }
    state.counters["process_s"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProgramStartToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StartupImages(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_tex_window()))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        TMAN_reset();
        TEX_startup_manager();
        state.ResumeTiming();
        TEX_startup_images();
        TEX_load_elements_image();
        glFinish();
        state.PauseTiming();
        TEX_startup_close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupImages)->Unit(benchmark::kMillisecond);

void BM_StartupGlyphCaches(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_tex_window()))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        FONT_load(FONT_both);
        state.ResumeTiming();
        FONT_draw_string(COLOR_frame_white, 22, 210, "www.quennard-research.example", 440, FONT_style_regular,
                         FONT_align_left);
        FONT_draw_string(COLOR_grey, 22, 60, "Will init plugins.", 440, FONT_style_regular, FONT_align_left);
        FONT_draw_string(COLOR_grey, 22, 60, "Starting application.", 440, FONT_style_regular, FONT_align_left);
        glFinish();
    }
}
BENCHMARK(BM_StartupGlyphCaches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
