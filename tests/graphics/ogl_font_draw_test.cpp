// Text drawing under a real context: a screen with English, French, German
// and Russian lines, checked loosely (ink where the text is, none elsewhere),
// alignment, and the glyph cache texture.
#include <gtest/gtest.h>

#include <string>

#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/tex_obj.h"
#include "graphics/tman.h"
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

}  // namespace
