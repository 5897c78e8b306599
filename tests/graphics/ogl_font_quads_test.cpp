// The glyph quads text drawing hands to GL, cut without a context: one
// quad a glyph with ink, at whole pixels from the pen, with the texture
// coordinates of the glyph's cache cell, in the lines and places the layout
// and the alignment give.
#include "graphics/ogl_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/lang.h"
#include "graphics/ogl_screen.h"
#include "platform/plat_utf8.h"

namespace {

struct quad {
    float s0, t0, s1, t1;   // texture corners (t0 the image's top row)
    float x0, y0, x1, y1;   // screen corners, y up
};

quad quad_at(const FONT_quads& q, size_t i)
{
    const float* v = q.v.data() + 16 * i;   // bottom-left, top-left, top-right, bottom-right
    return {v[4], v[5], v[8], v[1], v[2], v[3], v[10], v[11]};
}

size_t quad_count(const FONT_quads& q)
{
    return q.floats / 16;
}

// Where a glyph's ink sits across the screen: the coverage-weighted mean of
// the pixel centres of its quad's cache cell, placed at the quad's left
// edge. Read before the cache grows again (the quad's t depends on it).
float ink_centre(const FONT_face* face, const quad& r)
{
    const int c0 = int(std::lround(r.s0 * 1024)), c1 = int(std::lround(r.s1 * 1024));
    const int r0 = int(std::lround(r.t0 * face->cache_rows)), r1 = int(std::lround(r.t1 * face->cache_rows));
    double ink = 0, moment = 0;
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) {
            const double cover = face->pixels[size_t(row) * 1024 + size_t(col)];
            ink += cover;
            moment += cover * (col - c0 + 0.5);
        }
    return r.x0 + float(moment / ink);
}

// How many pixel rows a glyph's ink spans: in each column of its quad's
// cache cell, from the first row with ink to the last, each end row
// counted by its share of the column's strongest coverage (back through
// the coverage curve), so that a row the outline covers in part counts
// that part; the tallest column.
float ink_height(const FONT_face* face, const quad& r)
{
    const int c0 = int(std::lround(r.s0 * 1024)), c1 = int(std::lround(r.s1 * 1024));
    const int r0 = int(std::lround(r.t0 * face->cache_rows)), r1 = int(std::lround(r.t1 * face->cache_rows));
    float tallest = 0;
    for (int col = c0; col < c1; ++col) {
        std::vector<float> cover;
        for (int row = r0; row < r1; ++row)
            cover.push_back(std::pow(float(face->pixels[size_t(row) * 1024 + size_t(col)]) / 255, 1 / 0.6f));
        const auto first = std::find_if(cover.begin(), cover.end(), [](float c) { return c > 0; });
        if (first == cover.end())
            continue;
        const auto last = std::find_if(cover.rbegin(), cover.rend(), [](float c) { return c > 0; }).base() - 1;
        const float peak = *std::max_element(first, last + 1);
        const float span = first == last ? 1 : float(last - first - 1) + (*first + *last) / peak;
        tallest = std::max(tallest, span);
    }
    return tallest;
}

// The faces loaded for `lang` while it lives, English ones again after.
struct faces_for {
    explicit faces_for(int lang)
    {
        LANG_current = lang;
        FONT_load(FONT_both);
    }
    ~faces_for()
    {
        LANG_current = LANG_english;
        FONT_load(FONT_both);
    }
};

TEST(FontQuads, OneQuadAGlyphWithInk)
{
    const struct {
        const char* what;
        std::string text;
        float wrap;
        int style;
        size_t quads;
        float end_y;   // drawn at y 300
    } cases[] = {
        {"spaces have no ink", "AB C", 9999, 0, 3, 300},
        {"tabs draw nothing, a stray byte draws U+FFFD", "A\tB\x80" "C", 9999, 0, 4, 300},
        {"an encoded surrogate is three broken bytes", "\xED\xA0\x80", 9999, 0, 3, 300},
        {"Cyrillic and accents", "\xD0\x96\xC3\xA9", 9999, 0, 2, 300},
        {"bold with a fixed advance", "abcd", 9999, 2, 4, 300},
        {"wrapped lines are 10 units apart", "abcd efgh", 30, 2, 8, 280},
        {"a line end ends a wrapped line", "ab\ncd", 500, 0, 4, 280},
        {"unwrapped, a line end stays on the line", "ab\ncd", 9999, 0, 4, 300},
    };
    FONT_quads q;
    for (const auto& c : cases) {
        EXPECT_EQ(FONT_string_quads(100, 300, c.text, c.wrap, c.style, 0, q), c.end_y) << c.what;
        EXPECT_EQ(quad_count(q), c.quads) << c.what;
        EXPECT_EQ(q.face, FONT_get_face(c.style == 0 ? FONT_regular : FONT_bold)) << c.what;
    }
}

TEST(FontQuads, QuadsSitOnWholePixelsOverTheirCells)
{
    FONT_face* face = FONT_get_face(FONT_regular);
    FONT_quads q;
    const std::string text = "Wg\xD0\x96";
    FONT_string_quads(100.4f, 300.6f, text, 9999, 0, 0, q);
    ASSERT_EQ(quad_count(q), 3u);
    const int32_t codes[] = {'W', 'g', 0x416};
    float pen = 100.4f;
    for (size_t i = 0; i < 3; ++i) {
        const FONT_glyph* g = face->find(codes[i]);
        ASSERT_NE(g, nullptr);
        const quad r = quad_at(q, i);
        EXPECT_EQ(r.x0, std::floor(pen + g->left)) << i;
        EXPECT_EQ(r.y0, std::floor(300.6f + g->bottom)) << i;
        EXPECT_EQ(r.x1 - r.x0, g->x1 - g->x0) << i;
        EXPECT_EQ(r.y1 - r.y0, g->y1 - g->y0) << i;
        EXPECT_EQ(r.s0 * 1024, g->x0) << i;
        EXPECT_EQ(r.s1 * 1024, g->x1) << i;
        EXPECT_EQ(r.t0 * face->cache_rows, g->y0) << i;
        EXPECT_EQ(r.t1 * face->cache_rows, g->y1) << i;
        pen += g->advance;
    }
    EXPECT_LT(quad_at(q, 1).y0, quad_at(q, 0).y0) << "the descender of g reaches below W";
}

// Every glyph's ink stands where the exact sum of the advances before it
// puts the pen, within a fraction of a pixel, so the room between letters
// is as even as the letters' own shapes make it: in the narrowed Russian
// faces, whose advances are not whole pixels, as in the English ones. A
// glyph's own place is read from it drawn alone at a whole pixel.
TEST(FontQuads, InkStandsAtTheExactPenInEveryLanguage)
{
    const std::string words[] = {"\xD0\x9B\xD0\xB8\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB7\xD0\xB8\xD1\x8F",   // Лицензия
                                 "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBA\xD0\xB0",   // Проверка
                                 "www.quennard", "Installation"};
    for (int lang : {LANG_english, LANG_russian}) {
        const faces_for faces(lang);
        for (int style : {0, 1}) {
            FONT_face* face = FONT_get_face(style == 0 ? FONT_regular : FONT_bold);
            for (const std::string& word : words) {
                std::vector<float> own, advance;
                for (const char* p = word.data(); p < word.data() + word.size();) {
                    const char* c = p;
                    const int32_t code = PLAT_utf8_next(p, word.data() + word.size());
                    FONT_quads alone;
                    FONT_string_quads(200, 300, std::string(c, p), 9999, style, 0, alone);
                    ASSERT_EQ(quad_count(alone), 1u);
                    own.push_back(ink_centre(face, quad_at(alone, 0)) - 200);
                    advance.push_back(FONT_render_glyph(face, code));
                }
                FONT_quads q;
                FONT_string_quads(100, 300, word, 9999, style, 0, q);
                ASSERT_EQ(quad_count(q), own.size());
                float pen = 100, worst = 0;
                for (size_t i = 0; i < own.size(); ++i) {
                    worst = std::max(worst, std::fabs(ink_centre(face, quad_at(q, i)) - pen - own[i]));
                    pen += advance[i];
                }
                EXPECT_LT(worst, 0.4f) << "language " << lang << ", style " << style << ": " << word;
            }
        }
    }
}

TEST(FontQuads, AlignmentStartsThePenByTheLineWidth)
{
    FONT_face* face = FONT_get_face(FONT_regular);
    const std::string text = "Align me";
    std::vector<FONT_line> lines;
    FONT_layout(face, text.data(), text.data() + text.size(), 9999, 0, lines);
    ASSERT_EQ(lines.size(), 1u);
    const float width = lines[0].width;
    EXPECT_EQ(width, std::trunc(width)) << "a sum of whole advances";
    const float starts[] = {400, 400 - 0.5f * width, 400 - width};
    for (int align = 0; align < 3; ++align) {
        FONT_quads q;
        FONT_string_quads(400, 300, text, 9999, 0, align, q);
        ASSERT_EQ(quad_count(q), 7u) << align;
        float pen = starts[align];
        size_t i = 0;
        for (char c : text) {
            const FONT_glyph* g = face->find(c);
            ASSERT_NE(g, nullptr);
            if (g->x1 > g->x0) {
                EXPECT_EQ(quad_at(q, i).x0, std::floor(pen + g->left)) << align << " " << c;
                ++i;
            }
            pen += g->advance;
        }
    }
}

// In a layout drawn scaled down, each glyph comes from the face rendered at
// that scale and is drawn one texel a pixel: its quad's corners land on
// whole window pixels and span as many pixels as its cell has texels, near
// where the layout's pen puts it; the layout's lines stay as they were.
TEST(FontQuads, AScaledLayoutDrawsEachGlyphOneTexelAPixel)
{
    const struct {
        float scale;
        int x, y;   // the layout's corner in the window
    } places[] = {{0.75f, 200, 0}, {0.8f, 0, 0}, {0.795f, 0, 263}, {1.0f / 3, 16, 0}};
    const std::string text = "Wgif \xD0\x96 of";
    for (int lang : {LANG_english, LANG_russian}) {
        const faces_for faces(lang);
        FONT_quads whole;
        const float end_y = FONT_string_quads(100.4f, 300.6f, text + " long wrapped", 60, 0, 0, whole);
        for (const auto& at : places) {
            const std::string what = std::to_string(at.scale) + " language " + std::to_string(lang);
            OGL_screen.ui_scale = at.scale;
            OGL_screen.layout_x = at.x;
            OGL_screen.layout_y = at.y;
            FONT_quads q;
            EXPECT_EQ(FONT_string_quads(100.4f, 300.6f, text + " long wrapped", 60, 0, 0, q), end_y) << what;
            ASSERT_EQ(quad_count(q), quad_count(whole)) << what;
            ASSERT_NE(q.face, FONT_get_face(FONT_regular)) << what;
            const auto pixel_x = [&](float u) { return u * at.scale + float(at.x); };
            const auto pixel_y = [&](float u) { return u * at.scale + float(at.y); };
            for (size_t i = 0; i < quad_count(q); ++i) {
                const quad r = quad_at(q, i), own = quad_at(whole, i);
                for (float v : {pixel_x(r.x0), pixel_x(r.x1), pixel_y(r.y0), pixel_y(r.y1)})
                    EXPECT_NEAR(v, std::round(v), 1e-3f) << what << " glyph " << i;
                EXPECT_NEAR(pixel_x(r.x1) - pixel_x(r.x0), (r.s1 - r.s0) * 1024, 1e-3f) << what << " glyph " << i;
                EXPECT_NEAR(pixel_y(r.y1) - pixel_y(r.y0), (r.t1 - r.t0) * float(q.face->cache_rows), 1e-3f)
                    << what << " glyph " << i;
                EXPECT_NEAR(pixel_x(r.x0), pixel_x(own.x0), 2.0f) << what << " glyph " << i;
                EXPECT_NEAR(pixel_y(r.y0), pixel_y(own.y0), 2.0f) << what << " glyph " << i;
            }
        }
        OGL_screen.ui_scale = 1;
        OGL_screen.layout_x = OGL_screen.layout_y = 0;
    }
}

// The regular font loaded on its own at `scale` times its size, kept for
// the run as the program keeps its faces.
FONT_face* regular_face_at(float scale)
{
    static auto* faces = new std::map<float, FONT_face*>;   // never destroyed: still reachable at exit
    FONT_face*& face = (*faces)[scale];
    if (face == nullptr) {
        face = new FONT_face(0);
        FONT_face_load(face, "RESOURCE:DejaVuSans.ttf", 10.5f, scale);
    }
    return face;
}

// A layout drawn at one scale and then at another takes its glyphs from a
// face loaded for each: every glyph's quad is as many pixels high as its
// bitmap in the font loaded at that scale, whichever scale came first.
TEST(FontQuads, EachScaleDrawsFromTheFaceLoadedAtIt)
{
    const std::string text = "Hgbdl";
    for (const float scale : {0.5f, 0.8f, 0.8f, 0.5f}) {
        OGL_screen.ui_scale = scale;
        FONT_quads q;
        FONT_string_quads(100, 300, text, FONT_no_wrap, 0, 0, q);
        ASSERT_EQ(quad_count(q), text.size());
        FONT_face* own = regular_face_at(scale);
        for (size_t i = 0; i < text.size(); ++i) {
            FONT_render_glyph(own, text[i]);
            const FONT_glyph* g = own->find(text[i]);
            const quad r = quad_at(q, i);
            EXPECT_NEAR((r.y1 - r.y0) * scale, float(g->y1 - g->y0), 1e-3f) << text[i] << " at " << scale;
        }
    }
    OGL_screen.ui_scale = 1;
}

// Scaled down, a glyph is as high as at the layout's own size times the
// scale, in both styles and in the narrowed faces, and never higher by a
// pixel, so that lines the layout keeps apart stay apart. The capitals'
// height is brought down to whole pixels, so up to the capitals' height a
// glyph is its share within a pixel; a taller one (an accent or a
// descender beside the capitals' height, a Cyrillic "ф") may lose up to two
// pixels where the capitals lose most (at 0.6, 4.8 pixels to 4).
// Hinting at the scaled size fitted the x-height up and stretched whole
// glyphs: at 0.75 an "l" was 7 pixels high where 6 were its share.
TEST(FontQuads, AGlyphAtAScaleIsItsOwnHeightTimesTheScale)
{
    const struct {
        std::string text;
        std::vector<float> scales;
        float below, above;   // how far under and over its share a glyph may be
    } cases[] = {
        {"Hgbdlxfj\xC3\xA9\xC3\x87\xD0\x94", {0.9f, 0.8f, 0.75f, 0.7f, 0.5f}, 0.99f, 0.99f},   // é Ç Д
        {"Hgbdlxfj\xC3\xA9\xC3\x87\xD0\x94\xD0\xB9\xD1\x84", {0.9f, 0.8f, 0.75f, 0.7f, 0.6f, 0.5f, 0.45f},
         2.0f, 0.99f},   // and й ф
    };
    for (const auto& c : cases)
        for (int lang : {LANG_english, LANG_russian}) {
            const faces_for faces(lang);
            for (int style : {0, 1}) {
                OGL_screen.ui_scale = 1;
                FONT_quads whole;
                FONT_string_quads(100, 300, c.text, FONT_no_wrap, style, 0, whole);
                std::vector<float> own;
                for (size_t i = 0; i < quad_count(whole); ++i)
                    own.push_back(ink_height(whole.face, quad_at(whole, i)));
                for (const float scale : c.scales) {
                    OGL_screen.ui_scale = scale;
                    FONT_quads q;
                    FONT_string_quads(100, 300, c.text, FONT_no_wrap, style, 0, q);
                    ASSERT_EQ(quad_count(q), own.size());
                    for (size_t i = 0; i < own.size(); ++i) {
                        const float drawn = ink_height(q.face, quad_at(q, i)), share = own[i] * scale;
                        EXPECT_TRUE(drawn >= share - c.below && drawn <= share + c.above)
                            << "glyph " << i << " at " << scale << ", language " << lang << ", style " << style
                            << ": " << drawn << " rows for " << share;
                    }
                }
            }
        }
    OGL_screen.ui_scale = 1;
}

// The strongest coverage of each pixel row (y up) the quads `q` drawn at
// `scale` reach.
std::map<int, int> row_coverage(const FONT_quads& q, float scale)
{
    std::map<int, int> strongest;   // pixel row -> coverage
    for (size_t i = 0; i < quad_count(q); ++i) {
        const quad r = quad_at(q, i);
        const int c0 = int(std::lround(r.s0 * 1024)), c1 = int(std::lround(r.s1 * 1024));
        const int r0 = int(std::lround(r.t0 * q.face->cache_rows)), r1 = int(std::lround(r.t1 * q.face->cache_rows));
        const int top = int(std::lround(r.y1 * scale)) - 1;
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col)
                strongest[top - (row - r0)] =
                    std::max<int>(strongest[top - (row - r0)], q.face->pixels[size_t(row) * 1024 + size_t(col)]);
    }
    return strongest;
}

// The pixel rows (y up, lowest first) holding ink of the quads `q` drawn
// at `scale`, a row holding ink where a pixel of it is more than half
// covered (as drawn, through the coverage curve).
std::vector<int> ink_rows(const FONT_quads& q, float scale)
{
    std::vector<int> rows;
    for (const auto& [row, cover] : row_coverage(q, scale))
        if (cover > 127)
            rows.push_back(row);
    return rows;
}

// How many runs of rows next to each other the ink of the quads `q` drawn
// at `scale` holds (ink_rows).
int ink_row_runs(const FONT_quads& q, float scale)
{
    int runs = 0, last = INT32_MIN;
    for (const int row : ink_rows(q, scale)) {
        runs += row != last + 1;
        last = row;
    }
    return runs;
}

// Two lines of Russian text whose ink leaves a row between them at the
// layout's size (capitals, and a comma and the legs of "д" a row under the
// baseline) keep a row between them at every scale down to 0.45, wherever
// the baselines fall in their pixels: where the lines' step floored leaves
// no row under the capitals, what hangs under the baseline is drawn
// shorter. Drawn at the capitals' factor, the legs ran into the next line's
// capitals at 0.63 where the baselines came 6 pixels apart.
TEST(FontQuads, LinesARowApartStayApartAtEveryScale)
{
    const std::string text = "H\xD0\xB4, H\xD0\xB4\nH\xD0\xB4, \xD0\xB4H";   // "Hд, Hд" over "Hд, дH"
    const faces_for faces(LANG_russian);
    OGL_screen.ui_scale = 1;
    FONT_quads whole;
    FONT_string_quads(100, 300, text, 500, FONT_style_regular, 0, whole);
    ASSERT_EQ(ink_row_runs(whole, 1), 2);
    for (int hundredths = 45; hundredths < 100; ++hundredths)
        for (int eighth = 0; eighth < 8; ++eighth) {   // the baselines' place in their pixels
            const float scale = float(hundredths) / 100;
            OGL_screen.ui_scale = scale;
            FONT_quads q;
            FONT_string_quads(100, 300 + float(eighth) / 8 / scale, text, 500, FONT_style_regular, 0, q);
            EXPECT_EQ(ink_row_runs(q, scale), 2) << "at " << scale << ", baselines " << eighth << "/8 into a pixel";
        }
    OGL_screen.ui_scale = 1;
}

// The rows a glyph's ink fills above its baseline and below it drawn at
// `scale`, a row counted where a pixel of it is more than half covered (as
// drawn), the most at any of the pen's quarter pixels; the baseline is the
// foot of the image of an "H" drawn at the same place.
struct rows_filled {
    int up = 0, down = 0;
};

rows_filled rows_of(const std::string& glyph, int style, float scale)
{
    rows_filled most;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const float x = 100 + float(quarter) / 4 / scale;
        FONT_quads h, q;
        FONT_string_quads(x, 300, "H", FONT_no_wrap, style, 0, h);
        const int base = int(std::lround(quad_at(h, 0).y0 * scale));
        FONT_string_quads(x, 300, glyph, FONT_no_wrap, style, 0, q);
        const std::vector<int> rows = ink_rows(q, scale);
        if (!rows.empty()) {
            most.up = std::max(most.up, rows.back() - base + 1);
            most.down = std::max(most.down, base - rows.front());
        }
    }
    return most;
}

// The glyphs of a language's faces: printable ASCII, and the Latin letters
// of the program's languages or the Russian alphabet.
std::vector<std::string> glyphs_of(int lang)
{
    std::vector<std::string> glyphs;
    for (char c = 33; c < 127; ++c)
        glyphs.push_back(std::string(1, c));
    const auto add = [&](uint32_t code) {
        char bytes[4];
        glyphs.emplace_back(bytes, size_t(PLAT_utf8_encode(code, bytes)));
    };
    if (lang == LANG_russian) {
        for (uint32_t code = 0x410; code < 0x450; ++code)   // А to я
            add(code);
        add(0x401);   // Ё
        add(0x451);   // ё
        return glyphs;
    }
    const std::string latin = "àâäçéèêëîïôöûùüÿœßñáíóúìòÀÉÈÊÇÄÖÜÑ«»’";
    for (const char* p = latin.data(); p < latin.data() + latin.size();)
        add(PLAT_utf8_next(p, latin.data() + latin.size()));
    return glyphs;
}

// Lines whose ink leaves a row between them at the layout's size keep one
// at every scale down to 0.45, whichever glyphs they hold: for every glyph
// of a language's faces over every other, in either style over either,
// where the one above hangs b rows under its baseline and the one below
// fills a rows over its own with a + b under the lines' step, the two
// leave a row between them with the baselines as near as the scale brings
// them (the step floored). Each class of glyph kept its share and ran into
// the next line somewhere: the accents of lower-case letters under any
// line at 0.63-0.69 and 0.75-0.79, a comma under a Q at 0.5-0.59, the
// accent of "a" over a comma at 0.82 and from 0.9; and at 0.84 glyphs of
// one line stood on baselines a row apart.
TEST(FontQuads, LinesOfAnyGlyphsApartStayApartAtEveryScale)
{
    const int step = int(FONT_line_step);
    for (int lang : {LANG_french, LANG_russian}) {
        const faces_for faces(lang);
        const std::vector<std::string> glyphs = glyphs_of(lang);
        const auto rows_at = [&](float scale) {
            OGL_screen.ui_scale = scale;
            std::vector<std::vector<rows_filled>> rows(2);
            for (int style : {0, 1})
                for (const std::string& g : glyphs)
                    rows[size_t(style)].push_back(rows_of(g, style, scale));
            return rows;
        };
        const auto own = rows_at(1);
        for (int hundredths = 45; hundredths < 100; ++hundredths) {
            const float scale = float(hundredths) / 100;
            const auto drawn = rows_at(scale);
            const int nearest = int(std::floor(FONT_line_step * scale + 1e-3f));
            int joined = 0;
            std::string which;
            for (size_t over = 0; over < 2; ++over)
                for (size_t under = 0; under < 2; ++under)
                    for (size_t i = 0; i < glyphs.size(); ++i)
                        for (size_t j = 0; j < glyphs.size(); ++j) {
                            if (own[over][i].down + own[under][j].up > step - 1 ||
                                drawn[over][i].down + drawn[under][j].up <= nearest - 1)
                                continue;
                            if (++joined <= 5)
                                which += " " + glyphs[i] + " over " + glyphs[j] + " (styles " + std::to_string(over) +
                                         ", " + std::to_string(under) + ")";
                        }
            EXPECT_EQ(joined, 0) << "language " << lang << " at " << scale << ":" << which;
        }
    }
    OGL_screen.ui_scale = 1;
}

// An accented letter squeezed into the room over its line keeps its letter
// as the plain letter draws it, at the capitals' tight scale: only what
// stands above the capitals' height is brought down, so every row of the
// letter but its top one (which the accent may reach) is drawn as it is.
// At the program's faces an accented capital fills the whole line step and
// stands as it is; the lower-case letters' accents are squeezed.
TEST(FontQuads, AnAccentSqueezedKeepsTheRowsOfItsLetter)
{
    const faces_for faces(LANG_french);
    const struct {
        const char *accented, *plain;
    } pairs[] = {
        {"\xC3\xA0", "a"}, {"\xC3\xA2", "a"}, {"\xC3\xA4", "a"}, {"\xC3\xA9", "e"}, {"\xC3\xA8", "e"},
        {"\xC3\xAA", "e"}, {"\xC3\xAB", "e"}, {"\xC3\xB4", "o"}, {"\xC3\xB6", "o"}, {"\xC3\xBB", "u"},
        {"\xC3\xB9", "u"}, {"\xC3\xBC", "u"}, {"\xC3\xB1", "n"},   // à â ä é è ê ë ô ö û ù ü ñ
        {"\xC3\x89", "E"}, {"\xC3\x80", "A"}, {"\xC3\x8A", "E"}, {"\xC3\x84", "A"}, {"\xC3\x96", "O"},
        {"\xC3\x9C", "U"}, {"\xC3\x91", "N"},   // É À Ê Ä Ö Ü Ñ
    };
    for (int hundredths = 45; hundredths < 100; ++hundredths)
        for (int style : {0, 1})
            for (const auto& p : pairs) {
                const float scale = float(hundredths) / 100;
                OGL_screen.ui_scale = scale;
                FONT_quads plain, accented;   // each read before the cache grows again
                FONT_string_quads(100, 300, p.plain, FONT_no_wrap, style, 0, plain);
                const std::map<int, int> letter = row_coverage(plain, scale);
                FONT_string_quads(100, 300, p.accented, FONT_no_wrap, style, 0, accented);
                const std::map<int, int> drawn = row_coverage(accented, scale);
                int letter_top = 0;
                for (const auto& [row, cover] : letter)
                    letter_top = cover > 0 ? row : letter_top;
                std::string differ;
                for (const auto& [row, cover] : letter) {
                    const auto at = drawn.find(row);
                    if (cover > 0 && row < letter_top && (at == drawn.end() || at->second != cover))
                        differ += " " + std::to_string(row);
                }
                EXPECT_EQ(differ, "") << p.accented << " at " << scale << ", style " << style
                                      << ": rows of the letter drawn otherwise";
            }
    OGL_screen.ui_scale = 1;
}

TEST(FontQuads, AShortTextAfterALongOneCountsOnlyItsOwn)
{
    FONT_quads q;
    FONT_string_quads(0, 300, std::string(300, 'x'), 9999, 0, 0, q);
    EXPECT_EQ(quad_count(q), 300u);
    FONT_string_quads(0, 300, "xy", 9999, 0, 0, q);
    EXPECT_EQ(quad_count(q), 2u);
    EXPECT_EQ(quad_at(q, 0).x0, std::floor(FONT_get_face(FONT_regular)->find('x')->left));
    FONT_string_quads(0, 300, std::string(900, 'x'), 9999, 0, 0, q);
    EXPECT_EQ(quad_count(q), 900u);
}

}  // namespace
