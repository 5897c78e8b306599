// Text: laying out a 2,000-character paragraph (goal: at least 20,000
// layouts a second); the glyph cache's first rendering of every glyph that
// the four languages' texts use, and under a real context (a private Xvfb)
// their first draw with the cache uploads, and the redraw of a full screen
// of cached text (goal: at most 1 ms of CPU; the GL work is finished
// outside the timed part). A last run does the redraw's work in our code
// alone, without a GL call (layout and quads), and the summary line splits
// the redraw's CPU between it and the GL driver.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_cpu.h"
#include "bench/bench_summary.h"
#include "bench/bench_window.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "platform/plat_utf8.h"

namespace {

// Sentences in the four languages the program shows.
const char* const bench_sentences[] = {
    "The installer downloads the demo from several mirror servers at once. ",
    "Le programme d'installation télécharge la démo depuis plusieurs serveurs à la fois. ",
    "Das Installationsprogramm lädt die Demo von mehreren Spiegelservern gleichzeitig herunter. ",
    "Программа установки загружает демоверсию сразу с нескольких серверов. ",
};

std::vector<std::string> g_summary;
double g_redraw_us = 0;           // main-thread CPU of one cached redraw, GL included
double g_redraw_process_us = 0;   // the process's, with the finish and the rasterising threads

double thread_cpu_us()
{
    return 1e6 * bench_cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
}

std::string bench_paragraph(size_t chars)
{
    std::string p;
    size_t count = 0;
    for (int i = 0; count < chars; i = (i + 1) % 4) {
        const std::string s = bench_sentences[i];
        for (size_t k = 0; k < s.size() && count < chars; ++k) {
            p += s[k];
            if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80)
                ++count;
        }
    }
    return p;
}

void BM_LayoutParagraph(benchmark::State& state)
{
    const std::string text = bench_paragraph(2000);
    FONT_face* face = FONT_get_face(FONT_regular);
    std::vector<FONT_line> lines;
    FONT_layout(face, text.data(), text.data() + text.size(), 540, 0, lines);   // glyphs cached
    for (auto _ : state) {
        FONT_layout(face, text.data(), text.data() + text.size(), 540, 0, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_LayoutParagraph);

void BM_MeasureParagraph(benchmark::State& state)
{
    const std::string text = bench_paragraph(2000);
    FONT_string_width(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(FONT_string_width(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureParagraph);

void BM_GlyphFirstRender(benchmark::State& state)
{
    std::string all;
    for (const char* s : bench_sentences)
        all += s;
    FONT_face* face = FONT_get_face(FONT_regular);
    for (auto _ : state) {
        state.PauseTiming();
        FONT_load(FONT_regular);   // an empty cache
        state.ResumeTiming();
        for (const char* p = all.data(); p < all.data() + all.size();)
            FONT_render_glyph(face, PLAT_utf8_next(p, all.data() + all.size()));
    }
    state.counters["cache_rows"] = face->cache_rows;
}
BENCHMARK(BM_GlyphFirstRender)->Unit(benchmark::kMicrosecond);

void BM_GlyphCacheFirstDraw(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_tex_window()))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        FONT_load(FONT_both);
        glFinish();
        state.ResumeTiming();
        for (int i = 0; i < 4; ++i) {
            FONT_draw_string(COLOR_white, 10, 580 - 20.0f * i, bench_sentences[i], 780, FONT_style_regular,
                             FONT_align_left);
            FONT_draw_string(COLOR_white, 10, 480 - 20.0f * i, bench_sentences[i], 780, FONT_style_bold,
                             FONT_align_left);
        }
        glFinish();
    }
}
BENCHMARK(BM_GlyphCacheFirstDraw)->Unit(benchmark::kMicrosecond);

// 56 lines of about 100 characters fill the 800 x 600 window.
std::vector<std::string> screen_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 56; ++i)
        lines.push_back(bench_paragraph(100 + i % 4));
    return lines;
}

void BM_ScreenRedrawCached(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_tex_window()))
        return;
    const std::vector<std::string> lines = screen_lines();
    for (const std::string& l : lines)
        FONT_draw_string(COLOR_white, 5, 590, l, FONT_no_wrap, FONT_style_regular, FONT_align_left);
    glFinish();
    double cpu = 0;
    const double p0 = 1e6 * bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        const double t0 = thread_cpu_us();
        for (size_t i = 0; i < lines.size(); ++i)
            FONT_draw_string(COLOR_white, 5, 590 - 10.5f * i, lines[i], FONT_no_wrap, FONT_style_regular,
                             FONT_align_left);
        cpu += thread_cpu_us() - t0;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    g_redraw_us = cpu / static_cast<double>(state.iterations());
    g_redraw_process_us =
        (1e6 * bench_cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenRedrawCached)->Unit(benchmark::kMicrosecond);

// The same redraw's work in our code without a GL call: every line laid
// out and its glyph quads cut, as FONT_draw_string hands them to GL.
void BM_ScreenRedrawWithoutGl(benchmark::State& state)
{
    const std::vector<std::string> lines = screen_lines();
    FONT_quads quads;
    for (const std::string& l : lines)
        FONT_string_quads(5, 590, l, 9999, 0, 0, quads);   // glyphs cached
    const double t0 = thread_cpu_us();
    for (auto _ : state)
        for (size_t i = 0; i < lines.size(); ++i) {
            FONT_string_quads(5, 590 - 10.5f * i, lines[i], 9999, 0, 0, quads);
            benchmark::DoNotOptimize(quads.v.data());
        }
    const double ours = (thread_cpu_us() - t0) / static_cast<double>(state.iterations());
    char line[300];
    if (g_redraw_us > 0)
        std::snprintf(line, sizeof line,
                      "screen redraw: %.0f us CPU (goal <= 1000 us: %s); our code's work without GL %.0f us "
                      "(%.0f %%), the GL driver the rest; with the finish and the driver's rasterising "
                      "threads the process spends %.0f us",
                      g_redraw_us, g_redraw_us <= 1000 ? "met" : "missed", ours, 100 * ours / g_redraw_us,
                      g_redraw_process_us);
    else
        std::snprintf(line, sizeof line, "screen redraw: no GL run; our code's work without GL %.0f us", ours);
    g_summary.assign(1, line);
}
BENCHMARK(BM_ScreenRedrawWithoutGl)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench_main_with_summary(argc, argv, g_summary);
}
