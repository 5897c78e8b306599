// TrueType faces, the glyph cache, and text measuring and layout.
#include "graphics/ogl_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/lang.h"

namespace {

TEST(OglFont, CoverageCurve)
{
    const struct {
        int in, out;
    } cases[] = {{0, 0}, {1, 9}, {64, 111}, {128, 168}, {192, 215}, {254, 254}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(FONT_coverage_table[c.in], c.out) << c.in;
}

// Every broken byte measures as one U+FFFD; fitting steps over it alone and
// never reads outside the range.
TEST(OglFont, BrokenBytesMeasureAsReplacementCharacters)
{
    FONT_face* face = FONT_get_face(FONT_regular);
    const float r = FONT_render_glyph(face, 0xFFFD);
    const float a = FONT_render_glyph(face, 'A');
    ASSERT_GT(r, 0.0f);
    const struct {
        const char* what;
        std::string bytes;
        float width;
    } cases[] = {
        {"a stray continuation byte", "A\x80" "A", a + r + a},
        {"a lead byte before a plain byte", "\xC3" "A", r + a},
        {"a sequence cut by the end", "A\xE2\x82", a + r + r},
        {"an encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"an overlong form", "\xC0\xAF", r + r},
        {"U+FFFD itself is one character", "\xEF\xBF\xBD", r},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FONT_range_width(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.width) << c.what;
    const std::string cut = "A\xE2\x82";
    const char* b = cut.data();
    EXPECT_EQ(FONT_fit_suffix(b, b + 3, r), b + 2) << "the last broken byte alone fits";
    EXPECT_EQ(FONT_fit_prefix(b, b + 3, a + r), b + 2);
}

// Lines of `text` with the fixed advance `a` (no face): as "first|second" texts and widths.
std::string lines(const std::string& text, float wrap, float a = 10, std::vector<float>* widths = nullptr)
{
    std::vector<FONT_line> out;
    FONT_layout(nullptr, text.data(), text.data() + text.size(), wrap, a, out);
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        joined += (i ? "|" : "") + std::string(out[i].begin, out[i].end);
        if (widths != nullptr)
            widths->push_back(out[i].width);
    }
    return joined;
}

TEST(OglFont, LayoutRules)
{
    const struct {
        const char* what;
        std::string text;
        float wrap;
        std::string lines;
        std::vector<float> widths;
    } cases[] = {
        {"empty text has no line", "", 100, "", {}},
        {"no wrapping with 9999", "abc", 9999, "abc", {30}},
        {"no wrapping with 0", "abc def", 0, "abc def", {70}},
        {"a text that fits is one line", "abc", 100, "abc", {30}},
        // "ab", space and one letter reach 40.
        {"break at the last space", "ab cd", 40, "ab|cd", {20, 20}},
        {"a long word is cut before the letter that passes the wrap", "abcdefgh", 35, "abc|def|gh", {30, 30, 20}},
        {"a word that ends on the wrap stays", "abcd", 40, "abcd", {40}},
        {"the last word goes down when it passes the wrap", "ab cd", 35, "ab|cd", {20, 20}},
        {"one letter wider than the wrap is a line of its own", "ab", 5, "a|b", {10, 10}},
        {"line feed", "a\nb", 100, "a|b", {10, 10}},
        {"carriage return and line feed: an empty line between", "a\r\nb", 100, "a||b", {10, 0, 10}},
        {"a final line feed adds no line", "a\n", 100, "a", {10}},
        {"the break is the last space the scan met; later spaces are dropped", "ab   cd", 40, "ab |cd", {30, 20}},
        {"spaces at the start of the text stay", "  ab", 100, "  ab", {40}},
        {"a last line ending in spaces keeps them", "ab  ", 100, "ab  ", {40}},
        {"two words ended by a line feed: both on the line", "ab cd\nx", 100, "ab cd|x", {50, 10}},
        {"without wrapping line ends still split", "a\nb", 9999, "a|b", {10, 10}},
    };
    for (const auto& c : cases) {
        std::vector<float> widths;
        EXPECT_EQ(lines(c.text, c.wrap, 10, &widths), c.lines) << c.what;
        EXPECT_EQ(widths, c.widths) << c.what;
    }
    std::vector<float> digits;
    lines("1234", 9999, 8, &digits);
    EXPECT_EQ(digits, std::vector<float>{32}) << "style 3 digits";
}

TEST(OglFont, Styles)
{
    const struct {
        int style, font;
        float fixed;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 6}, {3, 1, 8}, {4, 1, 10}, {5, 0, 0}, {255, 0, 0}};
    for (const auto& c : cases) {
        int font = -1;
        float fixed = -1;
        FONT_style(c.style, font, fixed);
        EXPECT_EQ(font, c.font) << c.style;
        EXPECT_EQ(fixed, c.fixed) << c.style;
    }
}

// A fresh regular face (reloaded, so its cache is empty).
FONT_face* fresh_face()
{
    FONT_face* f = FONT_get_face(FONT_regular);
    FONT_load(FONT_regular);
    return f;
}

TEST(OglFont, GlyphCacheGrowsInPowersOfTwo)
{
    FONT_face* f = fresh_face();
    const float before = FONT_tex_mem();
    EXPECT_EQ(FONT_render_glyph(f, 9), 0.0f) << "tab";
    EXPECT_EQ(f->find(9), nullptr);
    EXPECT_GT(FONT_render_glyph(f, ' '), 0.0f);
    EXPECT_EQ(f->cache_rows, 0) << "a space has no pixels";
    const float adv = FONT_render_glyph(f, 'M');
    const FONT_glyph* m = f->find('M');
    ASSERT_NE(m, nullptr);
    const int h = m->y1 - m->y0;
    int rows = 1;
    while (rows < h)
        rows <<= 1;
    EXPECT_EQ(f->cache_rows, rows);
    EXPECT_EQ(FONT_tex_mem() - before, static_cast<float>(rows));
    EXPECT_EQ(f->dirty, 1);
    // Asked again, the character is served from the cache.
    f->dirty = 0;
    EXPECT_EQ(FONT_render_glyph(f, 'M'), adv);
    EXPECT_EQ(f->dirty, 0);
    // Cells keep the coverage curve's values: some pixel of 'M' is full.
    bool full = false;
    for (int y = m->y0; y < m->y1; ++y)
        for (int x = m->x0; x < m->x1; ++x)
            full = full || f->pixels[static_cast<size_t>(y) * FONT_cache_width + x] == 255;
    EXPECT_TRUE(full);
}

TEST(OglFont, BothBuiltInFacesLoad)
{
    FONT_face* regular = FONT_get_face(FONT_regular);
    FONT_face* bold = FONT_get_face(FONT_bold);
    ASSERT_NE(regular, bold);
    EXPECT_EQ(regular->tex_ref, 360);
    EXPECT_EQ(bold->tex_ref, 361);
    EXPECT_EQ(FONT_get_face(FONT_bold), bold) << "made once";
    // The bold face is a face of its own: its strokes are wider.
    const float r = FONT_render_glyph(regular, 'W'), b = FONT_render_glyph(bold, 'W');
    EXPECT_GT(b, r);
    EXPECT_EQ(bold->find('W')->error, 0);
}

TEST(OglFont, ShelvesOpenWhenARowIsFull)
{
    FONT_face* f = fresh_face();
    FONT_render_glyph(f, 'W');
    const FONT_glyph w = *f->find('W');
    const int width = w.x1 - w.x0;
    // 'W' again on a reloaded face whose shelf has exactly its width left: it stays.
    FONT_load(FONT_regular);
    f->pen_x = FONT_cache_width - width;
    FONT_render_glyph(f, 'W');
    EXPECT_EQ(f->find('W')->x0, FONT_cache_width - width);
    EXPECT_EQ(f->find('W')->y0, 0);
    // One column less: a new shelf below the first.
    FONT_load(FONT_regular);
    f->pen_x = FONT_cache_width - width + 1;
    f->shelf_h = 9;
    FONT_render_glyph(f, 'W');
    EXPECT_EQ(f->find('W')->x0, 0);
    EXPECT_EQ(f->find('W')->y0, 9);
    EXPECT_GE(f->cache_rows, 9 + (w.y1 - w.y0));
}

TEST(OglFont, RussianFacesAreNarrower)
{
    FONT_face* f = fresh_face();
    const float plain = FONT_render_glyph(f, 0x416);
    const int saved = LANG_current;
    LANG_current = 3;
    FONT_load(FONT_regular);
    const float narrow = FONT_render_glyph(f, 0x416);
    LANG_current = saved;
    FONT_load(FONT_regular);
    EXPECT_EQ(f->x_factor, 1.0f);
    EXPECT_LT(narrow, plain);
    EXPECT_GT(narrow, plain * 0.8f);
}

TEST(OglFont, MeasuringAndFitting)
{
    const std::string abc = "abc";
    const char* b = abc.data();
    const char* e = b + 3;
    const float a = FONT_range_width(b, b + 1), bb = FONT_range_width(b + 1, b + 2), c = FONT_range_width(b + 2, e);
    EXPECT_FLOAT_EQ(FONT_string_width(abc), a + bb + c);
    EXPECT_EQ(FONT_string_width(std::string("ab\0c", 4)), FONT_string_width("ab")) << "stops at a zero byte";
    EXPECT_EQ(FONT_string_width(""), 0.0f);
    EXPECT_EQ(FONT_fit_prefix(b, e, a + bb), b + 2);
    EXPECT_EQ(FONT_fit_prefix(b, e, 0), b);
    EXPECT_EQ(FONT_fit_prefix(b, e, 1000), e);
    EXPECT_EQ(FONT_fit_prefix(b, b, 5), b);
    EXPECT_EQ(FONT_fit_suffix(b, e, bb + c), b + 1);
    EXPECT_EQ(FONT_fit_suffix(b, e, c - 0.5f), e);
    EXPECT_EQ(FONT_fit_suffix(b, e, 1000), b);
    // Over multi-byte characters the results fall on character starts.
    const std::string cyr = "\xD0\x96\xD0\x96";
    const float zh = FONT_range_width(cyr.data(), cyr.data() + 2);
    EXPECT_EQ(FONT_fit_prefix(cyr.data(), cyr.data() + 4, zh), cyr.data() + 2);
    EXPECT_EQ(FONT_fit_suffix(cyr.data(), cyr.data() + 4, zh), cyr.data() + 2);
    // A range starting on a continuation byte reads it as a broken byte and reads nothing before it.
    EXPECT_EQ(FONT_range_width(cyr.data() + 1, cyr.data() + 4),
              FONT_render_glyph(FONT_get_face(0), 0xFFFD) + zh);
}

}  // namespace
