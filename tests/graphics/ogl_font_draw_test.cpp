// Text drawing under a real context: a screen with English, French, German
// and Russian lines, checked loosely (ink where the text is, none elsewhere),
// alignment, and the glyph cache texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "files/lang.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_view.h"
#include "graphics/tex_obj.h"
#include "graphics/tman.h"
#include "tests/support/box_filter.h"
#include "tests/support/png_file.h"
#include "tests/support/tex_fixture.h"

namespace {

// Bright pixels in the box x0..x1, y0..y1 of the back buffer.
int ink(int x0, int y0, int x1, int y1)
{
    std::vector<unsigned char> px(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        n += px[i] > 128 && px[i + 1] > 128 && px[i + 2] > 128;
    return n;
}

struct FontScreen : ::testing::Test {
    TexTestWindow window;
    void SetUp() override
    {
        ASSERT_TRUE(window.ok()) << window.why();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(FontScreen, FourLanguagesDrawWhereTheyAreAsked)
{
    const char* lines[] = {"Install the demo", "Télécharger la démo", "Größe prüfen", "Выбор папки"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FONT_draw_string(COLOR_white, 100, 500 - 40.0f * i, lines[i], FONT_no_wrap, FONT_style_regular,
                                   FONT_align_left),
                  500 - 40.0f * i);
    for (int i = 0; i < 4; ++i) {
        const int base = 500 - 40 * i;
        EXPECT_GT(ink(100, base - 4, 300, base + 12), 40) << lines[i];
        EXPECT_EQ(ink(100, base + 16, 300, base + 34), 0) << "above line " << i;
    }
    EXPECT_EQ(ink(0, 0, 800, 300), 0) << "nothing below the text";
    EXPECT_EQ(ink(400, 300, 800, 600), 0) << "nothing right of the text";
    EXPECT_GT(TMAN_get_obj(TMAN_ref_font_regular)->byte_size, 0);
}

TEST_F(FontScreen, AlignmentAndWrapping)
{
    // Right-aligned at 700: ink ends at 700; centred at 400: ink on both sides.
    FONT_draw_string(COLOR_white, 700, 100, "Right", FONT_no_wrap, FONT_style_bold, FONT_align_right);
    EXPECT_GT(ink(640, 96, 701, 112), 20);
    EXPECT_EQ(ink(702, 90, 800, 120), 0);
    FONT_draw_string(COLOR_white, 400, 200, "Centred text", FONT_no_wrap, FONT_style_regular, FONT_align_centre);
    EXPECT_GT(ink(340, 196, 400, 212), 10);
    EXPECT_GT(ink(400, 196, 460, 212), 10);
    // Wrapped at 100 units: two lines 10 units apart; the result is below both.
    EXPECT_EQ(FONT_draw_string(COLOR_white, 100, 400, "abcd efgh", 30, FONT_style_fixed6, FONT_align_left), 380.0f)
        << "fixed advance 6: two lines";
    EXPECT_EQ(FONT_draw_string(COLOR_white, 100, 400, "", 100, FONT_style_regular, FONT_align_left), 400.0f);
    EXPECT_EQ(FONT_draw_string(COLOR_white, 100, 300, "   ", 100, FONT_style_regular, FONT_align_left), 290.0f)
        << "spaces only";
}

TEST_F(FontScreen, UntintedColoursAreDrawnAsStored)
{
    COLOR_set(COLOR_pale_yellow, 0.0f, 1.0f, 0.0f);
    FONT_draw_string(COLOR_pale_yellow, 100, 100, "MMMM", FONT_no_wrap, FONT_style_bold, FONT_align_left);
    std::vector<unsigned char> px(60 * 16 * 4);
    glReadPixels(100, 98, 60, 16, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int green = 0, other = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        green += px[i + 1] > 200 && px[i] < 40 && px[i + 2] < 40;
        other += px[i] > 60 || px[i + 2] > 60;
    }
    EXPECT_GT(green, 30);
    EXPECT_EQ(other, 0);
}

// The highest row (y up) of `p` between rows `low` and `high` holding ink
// in columns `left` to `right`, a pixel of ink a quarter of the way or more
// from the black background to the white text (a row that faint still
// makes a letter read taller); low - 1 when none does.
int top_ink_row(const box_picture& p, int left, int right, int low, int high)
{
    for (int row = std::min(high, p.height - 1); row >= std::max(0, low); --row)
        for (int x = std::max(0, left); x <= std::min(right, p.width - 1); ++x)
            if (p.at(x, row) >= 64)
                return row;
    return low - 1;
}

// Lines of body text in windows of 0.5, 0.45 and 0.4 of the wizard's size, at
// twenty places of their baselines within a pixel, held against their
// 800 x 600 pictures shrunk as a box filter does: where the shrunk
// picture's capitals and tall letters reach a row above the x-height (the
// top of a row of x-high letters drawn beside the line on its baseline),
// the drawn ones reach a row above it too. With the capitals' height
// floored to whole pixels, a line was 4 rows with none above the x-height
// where the shrunk picture has 5 with one, and words read as blobs of one
// height.
TEST_F(FontScreen, TallLettersStandAboveTheXHeightAsInTheWizardShrunk)
{
    const struct {
        int lang, style;
        const char* line;
        const char* x_high;   // letters as high as the x-height, none taller
    } texts[] = {
        {LANG_english, FONT_style_regular, "I will guide you through the process of installing Volnair",
         "acemnorsuvwxz"},
        {LANG_english, FONT_style_bold, "Pick Install Destination for the Demo", "acemnorsuvwxz"},
        {LANG_french, FONT_style_regular, "Je vais vous guider pendant l'installation de la", "acemnorsuvwxz"},
        {LANG_russian, FONT_style_regular,
         "\xD0\xAF \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBE\xD0\xB3\xD1\x83 \xD0\x92\xD0\xB0\xD0\xBC "
         "\xD1\x83\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x82\xD1\x8C Volnair",
         "\xD0\xB0\xD0\xB2\xD0\xB5\xD0\xBA\xD0\xBC\xD0\xBD\xD0\xBE\xD0\xBF\xD1\x81\xD1\x82\xD1\x85"},
    };
    for (const auto& t : texts) {
        LANG_current = t.lang;
        FONT_load(FONT_both);
        const auto draw = [&] {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            for (int i = 0; i < 20; ++i) {   // baselines 29 units apart: 20 places within a pixel of 0.45
                const float y = 20 + 29.0f * float(i);
                FONT_draw_string(COLOR_white, 20, y, t.line, FONT_no_wrap, t.style, FONT_align_left);
                FONT_draw_string(COLOR_white, 620, y, t.x_high, FONT_no_wrap, t.style, FONT_align_left);
            }
        };
        OGL_window_resized(800, 600);
        draw();
        const box_picture big = box_picture_of_back_buffer(800, 600);
        for (const int width : {400, 360, 320}) {
            const int height = width * 3 / 4;
            OGL_window_resized(width, height);
            draw();
            const float scale = OGL_screen.ui_scale;
            const box_picture drawn = box_picture_of_back_buffer(width, height);
            const box_picture shrunk = box_filter_shrink(big, scale, width, height);
            int flat = 0;
            std::string where;
            for (int i = 0; i < 20; ++i) {
                const float y = 20 + 29.0f * float(i);
                const int low = int(std::floor((y - 4) * scale)), high = int(std::ceil((y + 14) * scale));
                const int line_right = int(600 * scale), x_left = int(std::ceil(620 * scale));
                const auto above = [&](const box_picture& p) {
                    return top_ink_row(p, 0, line_right, low, high) - top_ink_row(p, x_left, width, low, high);
                };
                const int want = above(shrunk), got = above(drawn);
                if (want >= 1 && got < 1 && flat++ == 0)
                    where = "baseline at " + std::to_string(int(y)) + ": " + std::to_string(got) +
                            " rows above against " + std::to_string(want);
            }
            const std::string name = "tall_letters_" + std::to_string(t.lang) + "_" + std::to_string(t.style) + "_" +
                                     std::to_string(width);
            EXPECT_EQ(flat, 0) << "language " << t.lang << ", style " << t.style << " at " << scale << ": " << flat
                               << " of 20 lines, first with its " << where << " (pictures "
                               << png_file_screen_path(name) << " and _shrunk)";
            if (flat != 0) {
                box_picture_save(drawn, name);
                box_picture_save(shrunk, name + "_shrunk");
            }
        }
    }
    LANG_current = LANG_english;
    FONT_load(FONT_both);
    OGL_window_resized(800, 600);
}

}  // namespace
