// Text: laying out a 2,000-character paragraph (goal: at least 20,000
// layouts a second); the glyph cache's first rendering of every glyph that
// the four languages' texts use, and under a real context (a private Xvfb)
// their first draw with the cache uploads, and the redraw of a full screen
// of cached text (goal: at most 1 ms of CPU; the GL work is finished
// outside the timed part).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_window.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"

namespace {

// Sentences in the four languages the program shows.
const char* const bench_sentences[] = {
    "The installer downloads the demo from several mirror servers at once. ",
    "Le programme d'installation télécharge la démo depuis plusieurs serveurs à la fois. ",
    "Das Installationsprogramm lädt die Demo von mehreren Spiegelservern gleichzeitig herunter. ",
    "Программа установки загружает демоверсию сразу с нескольких серверов. ",
};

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
            FONT_render_glyph(face, FONT_next_char(p, all.data() + all.size()));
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
            FONT_draw_string(0, 10, 580 - 20.0f * i, bench_sentences[i], 780, 0, 0);
            FONT_draw_string(0, 10, 480 - 20.0f * i, bench_sentences[i], 780, 1, 0);
        }
        glFinish();
    }
}
BENCHMARK(BM_GlyphCacheFirstDraw)->Unit(benchmark::kMicrosecond);

void BM_ScreenRedrawCached(benchmark::State& state)
{
    if (!bench_window_ready(state, bench_tex_window()))
        return;
    // 56 lines of about 100 characters fill the 800 x 600 window.
    std::vector<std::string> lines;
    for (int i = 0; i < 56; ++i)
        lines.push_back(bench_paragraph(100 + i % 4));
    for (const std::string& l : lines)
        FONT_draw_string(0, 5, 590, l, 9999, 0, 0);
    glFinish();
    for (auto _ : state) {
        for (size_t i = 0; i < lines.size(); ++i)
            FONT_draw_string(0, 5, 590 - 10.5f * i, lines[i], 9999, 0, 0);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenRedrawCached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
