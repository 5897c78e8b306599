// One widget frame under the software GL renderer (llvmpipe in a private
// Xvfb): 50 push buttons, 10 text fields (one focused, with its caret) and
// 20 lines of text, then the buffer swap. Reports the process CPU time per
// frame and the share of it spent in our code against the GL driver; goal:
// our code at most 0.5 ms a frame.
//
// The share comes from a CPU-time sampler of the main thread (a profiling
// timer every 100 us of its CPU time) that looks at where each sample
// interrupted it: the benchmark's own program text (our code, linked in
// statically), the GL libraries (the driver), or the C and C++ runtimes
// that both call. CPU time of other threads (llvmpipe's rasterizers) is the
// driver's. A second benchmark runs the frame's work of our code without
// any GL call, which bounds the runtime share our code can owe.
#include <benchmark/benchmark.h>

#include "bench/bench_cpu.h"
#include "bench/bench_summary.h"

#include <link.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/btn_input.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_view.h"
#include "tests/support/edit_owner.h"
#include "tests/support/ui_screen.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/text_edit.h"

namespace {

// ---- where the main thread's samples fall --------------------------------

enum where { in_ours, in_driver, in_runtime, in_other, where_count };

struct code_range {
    uintptr_t begin, end;
    where kind;
};

std::vector<code_range> g_ranges;   // sorted by begin; read by the signal handler
std::atomic<long> g_samples[where_count];
std::atomic<bool> g_sampling{false};

where classify(const char* name)
{
    const std::string n = name ? name : "";
    if (n.empty())
        return in_ours;   // the executable itself
    for (const char* lib : {"libGL", "libGLX", "libglapi", "libgallium", "_dri", "libLLVM", "libdrm",
                            "libxcb", "libX11", "libEGL", "libexpat", "libz", "libzstd"})
        if (n.find(lib) != std::string::npos)
            return in_driver;
    for (const char* lib : {"libc.so", "libc-", "libstdc++", "libm.so", "libgcc", "ld-linux"})
        if (n.find(lib) != std::string::npos)
            return in_runtime;
    return in_other;
}

int add_object(dl_phdr_info* info, size_t, void*)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X))
            continue;
        const uintptr_t b = info->dlpi_addr + ph.p_vaddr;
        g_ranges.push_back({b, b + ph.p_memsz, classify(info->dlpi_name)});
    }
    return 0;
}

void on_sample(int, siginfo_t*, void* context)
{
    if (!g_sampling.load(std::memory_order_relaxed))
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
    const uintptr_t pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    where w = in_other;
    auto it = std::upper_bound(g_ranges.begin(), g_ranges.end(), pc,
                               [](uintptr_t p, const code_range& r) { return p < r.begin; });
    if (it != g_ranges.begin() && pc < (it - 1)->end)
        w = (it - 1)->kind;
    g_samples[w].fetch_add(1, std::memory_order_relaxed);
}

struct sampler {
    timer_t timer{};
    bool ok = false;
    sampler()
    {
        g_ranges.clear();
        dl_iterate_phdr(add_object, nullptr);   // after every GL library is loaded
        std::sort(g_ranges.begin(), g_ranges.end(),
                  [](const code_range& a, const code_range& b) { return a.begin < b.begin; });
        struct sigaction sa {};
        sa.sa_sigaction = on_sample;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGPROF, &sa, nullptr);
        sigevent ev{};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = SIGPROF;
        ev._sigev_un._tid = gettid();
        ok = timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer) == 0;
        itimerspec spec{};
        spec.it_interval.tv_nsec = 100000;
        spec.it_value.tv_nsec = 100000;
        if (ok)
            timer_settime(timer, 0, &spec, nullptr);
    }
    ~sampler()
    {
        if (ok)
            timer_delete(timer);
        signal(SIGPROF, SIG_IGN);
    }
};

// ---- the frame -------------------------------------------------------------

std::string g_fields[10];
std::vector<std::string> g_summary;

void widget_frame()
{
    BTN_begin_frame();
    for (int i = 0; i < 50; ++i)
        BTN_button(60.0f + (i % 5) * 150, 40.0f + (i / 5) * 26, 0, i % 7 == 0, BTN_mode_normal,
                   "Button " + std::to_string(i) + "{help", "-");
    for (int i = 0; i < 10; ++i)
        BTN_text_field(80, 320.0f + i * 18, g_fields[i], 256, "Field|unit", 200, i == 0);
    for (int i = 0; i < 20; ++i)
        FONT_draw_string(COLOR_label_text, 420, 580.0f - i * 13,
                         "A line of text of about sixty characters to draw, number " + std::to_string(i),
                         FONT_no_wrap, FONT_style_regular, FONT_align_left);
    glFinish();
}

void BM_WidgetFrame(benchmark::State& state)
{
    UiScreen ui;
    if (!ui.ok()) {
        state.SkipWithError(ui.why().c_str());
        return;
    }
    BTN_input.mouse_x = BTN_input.mouse_y = -100;   // over nothing
    for (int i = 0; i < 10; ++i)
        g_fields[i] = "field text " + std::to_string(i);
    for (int i = 0; i < 5; ++i) {   // glyph caches filled, the focus taken
        widget_frame();
        OGL_swap_buffers();
    }

    sampler s;
    for (auto& c : g_samples)
        c = 0;
    const double p0 = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), t0 = bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    long frames = 0;
    g_sampling = true;
    for (auto _ : state) {
        widget_frame();
        OGL_swap_buffers();
        ++frames;
    }
    g_sampling = false;
    const double process = bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    const double main_thread = bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    long total = 0;
    for (auto& c : g_samples)
        total += c;
    auto share = [&](where w) { return total > 0 ? double(g_samples[w]) / total : 0.0; };
    const double per = frames > 0 ? 1000.0 / frames : 0;
    const double ours = main_thread * share(in_ours) * per;
    const double runtime = main_thread * share(in_runtime) * per;
    const double driver = (process - main_thread) * per + main_thread * (share(in_driver) + share(in_other)) * per;
    state.counters["cpu_ms"] = process * per;
    state.counters["ours_ms"] = ours;
    state.counters["runtime_ms"] = runtime;
    state.counters["driver_ms"] = driver;
    char line[300];
    std::snprintf(line, sizeof line,
                  "widget frame: %.3f ms CPU a frame (main thread %.3f ms): our code %.3f ms "
                  "(goal <= 0.5 ms: %s), C/C++ runtime %.3f ms, GL driver %.3f ms; %ld samples",
                  process * per, main_thread * per, ours, ours <= 0.5 ? "met" : "missed", runtime, driver,
                  total);
    g_summary.resize(2);
    g_summary[0] = line;
}
BENCHMARK(BM_WidgetFrame)->Unit(benchmark::kMillisecond);

// The same frame's work in our code alone, without a GL call: the labels
// split and measured, every frame's quads cut, the focused field's text
// laid out and its caret placed, the lines of text measured. An upper bound
// of what the frame's C and C++ runtime share can owe to our code.
void BM_WidgetFrameWithoutGl(benchmark::State& state)
{
    std::vector<BTN_quad> quads;
    std::string left, right, help, l1, l2;
    std::string field = "field text 0";
    edit_owner owner(field, 200);
    const double t0 = bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    long frames = 0;
    for (auto _ : state) {
        ++frames;
        for (int i = 0; i < 50; ++i) {
            BTN_split_label("Button " + std::to_string(i) + "{help", left, right, help);
            const float w = FONT_string_width(left) + 21;
            BTN_frame1_quads(BTN_bar_button, 60.0f + (i % 5) * 150, 40.0f + (i / 5) * 26, w, quads);
            if (i % 7 == 0)
                BTN_frame1_quads(BTN_bar_button_pressed, 60.0f + (i % 5) * 150, 40.0f + (i / 5) * 26, w, quads);
            BTN_label_lines(left, BTN_label_centred, l1, l2);
        }
        for (int i = 0; i < 10; ++i) {
            BTN_split_label("Field|unit", left, right, help);
            BTN_frame1_quads(BTN_bar_field, 180, 323.0f + i * 18, 210, quads);
            BTN_label_lines(left, BTN_label_right_at_x, l1, l2);
            BTN_label_lines(right, BTN_label_left_at_x, l1, l2);
        }
        EDIT_relayout_all(owner.state);
        EDIT_draw(owner.state, 1);
        owner.rects.clear();
        owner.drawn.clear();
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(
                FONT_string_width("A line of text of about sixty characters to draw, number " + std::to_string(i)));
        benchmark::DoNotOptimize(quads.data());
    }
    char line[200];
    std::snprintf(line, sizeof line, "the same frame's work in our code without GL: %.1f us",
                  frames > 0 ? (bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1e6 / frames : 0.0);
    g_summary.resize(1);
    g_summary.push_back(line);
}
BENCHMARK(BM_WidgetFrameWithoutGl)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char** argv)
{
    return bench_main_with_summary(argc, argv, g_summary);
}
