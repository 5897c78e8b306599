// The start-up progress screen as it is presented: the window fill, the
// dark panel with the maker's address, the bar filled to its fraction and
// the status text, under a real context with the built-in images.
#include "ui/progress_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/btn_input.h"
#include "core/hl_progress.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/tex_startup.h"
#include "installer/app/app_startup.h"
#include "tests/support/tex_fixture.h"
#include "tools/make-images/interface_layout.h"
#include "ui/popup.h"

namespace {

// The back buffer's pixel (x, y), y up.
std::vector<int> back(int x, int y)
{
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Bright pixels in a box of the back buffer.
int bright(int x0, int y0, int x1, int y1, int level = 150)
{
    std::vector<unsigned char> px(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        n += px[i] > level && px[i + 1] > level && px[i + 2] > level;
    return n;
}

TEST(ProgressScreen, DrawsOnlyOnceThePopupStateIsSet)
{
    TexTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    TEX_startup_images();
    BTN_input.ui_ready = 0;
    HL_progress_count = 0;
    HL_draw_progress("Will init plugins.", nullptr);
    EXPECT_EQ(HL_progress_count, 0) << "nothing before the first pop-up type";

    // The hooks draw and present; the check paints the same into the back buffer.
    std::vector<float> fractions;
    static std::vector<float>* seen = &fractions;
    HL_set_progress_drawer([](const std::string&, float f) { seen->push_back(f); });
    POPUP_set_type(-1);
    HL_draw_progress("Will init plugins.", nullptr);
    EXPECT_EQ(fractions, std::vector<float>{0.02f});
    PROGRESS_paint("Will init plugins.", 0.5f);
    const images::swatch& fill = images::interface_swatches[0];   // slot 39
    ASSERT_EQ(fill.slot, 39);
    const std::vector<int> background = {fill.r, fill.g, fill.b};
    EXPECT_EQ(back(600, 400), background) << "window fill outside the panel";
    const std::vector<int> panel = back(300, 150);
    EXPECT_LT(panel[0] + panel[1] + panel[2], 3 * 110) << "the dark progress panel";
    EXPECT_NE(panel, background);
    // The bar runs from x 8 for 1008 units; half of it is filled.
    const std::vector<int> filled = back(200, 15), empty = back(700, 15);
    EXPECT_GT(filled[2], filled[0] + 40) << "blue fill";
    EXPECT_LT(empty[0] + empty[1] + empty[2], filled[0] + filled[1] + filled[2]);
    EXPECT_GT(bright(20, 55, 240, 72, 100), 30) << "the status text (grey)";
    EXPECT_GT(bright(20, 205, 300, 222), 30) << "the address";
    EXPECT_EQ(bright(20, 90, 460, 190, 100), 0) << "nothing else in the panel";
    APP_connect_layers();
}

// The whole back buffer, read once.
struct screen_read {
    std::vector<unsigned char> px = std::vector<unsigned char>(800 * 600 * 4);
    screen_read()
    {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    std::vector<int> at(int x, int y) const
    {
        const unsigned char* p = &px[(static_cast<size_t>(y) * 800 + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels in the box whose three channels are all above `level`.
    int ink(int x0, int y0, int x1, int y1, int level) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::vector<int> p = at(x, y);
                n += p[0] > level && p[1] > level && p[2] > level;
            }
        return n;
    }
    // The last column of the bar's row showing the filled part's blue.
    int filled_end() const
    {
        int end = -1;
        for (int x = 0; x < 800; ++x)
            if (at(x, 15)[2] > at(x, 15)[0] + 40)
                end = x;
        return end;
    }
};

TEST(ProgressScreen, PresentsThePanelTheBarToItsFractionAndTheStatusLine)
{
    TexTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    TEX_startup_images();
    // The screen is painted as PROGRESS_draw paints it, and read before it
    // would be presented (the real program's test sees the presented frames).
    HL_set_progress_drawer(PROGRESS_paint);
    POPUP_set_type(-1);
    const std::vector<int> background = {images::interface_swatches[0].r, images::interface_swatches[0].g,
                                         images::interface_swatches[0].b};
    const struct {
        const char* text;
        float fraction;   // < 0: none, after `count` calls without one
        int count;
        float shown;      // the bar's fraction
    } cases[] = {
        {"Will init plugins.", -1, 0, 0.02f},
        {"Starting application.", 0.25f, 0, 0.25f},
        {"Loading bitmap RESOURCE:map.png.", 0.5f, 0, 0.5f},
        {"W", 0.01f, 0, 0.02f},
        {"Starting application.", -1, 60, 0.6f},
        {"Will init plugins.", 7.0f, 0, 1.0f},
    };
    for (const auto& c : cases) {
        HL_progress_count = c.count;
        HL_draw_progress(c.text, c.fraction < 0 ? nullptr : &c.fraction);
        EXPECT_EQ(HL_progress_count, c.count + (c.fraction < 0)) << c.text;
        const screen_read screen;
        EXPECT_EQ(screen.at(600, 400), background) << c.text;
        const std::vector<int> panel = screen.at(300, 150);
        EXPECT_LT(panel[0] + panel[1] + panel[2], 3 * 110) << c.text;
        EXPECT_NE(panel, background) << c.text;
        // The bar runs from 8 to 1016 (past the window's right edge).
        const float end = 8 + c.shown * 1008;
        EXPECT_NEAR(screen.filled_end(), std::min(end, 799.0f), 3) << c.text << " at " << c.shown;
        // The status line at (22, 60): ink as wide as its text, none after it.
        const int width = static_cast<int>(FONT_string_width(c.text));
        EXPECT_GT(screen.ink(20, 55, 24 + width, 72, 100), 8) << c.text;
        EXPECT_EQ(screen.ink(26 + width, 50, 470, 80, 100), 0) << c.text;
        EXPECT_EQ(screen.ink(20, 90, 460, 190, 100), 0) << "nothing else in the panel";
        EXPECT_EQ(screen.ink(480, 40, 800, 600, 100), 0) << "nothing right of the panel";
    }
    APP_connect_layers();
}

}  // namespace
