// Frame geometry, label splitting and label lines; a box with a flat middle
// drawn under Xvfb against its tiled pieces.
#include "ui/butn_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "tests/support/box_filter.h"
#include "tests/support/gl_window.h"
#include "tests/support/png_file.h"
#include "tests/support/ui_screen.h"

namespace {

TEST(ButnFrame, BarWidthIsRoundedEvenAndWidened)
{
    const struct {
        int kind;
        float x, width;
        float left, right;
    } cases[] = {
        {BTN_bar_button, 100.4f, 101, 49, 151},    // x to 100, width to 102
        {BTN_bar_button, 100.5f, 60, 71, 131},     // halves away from zero
        {BTN_bar_field, 0, 100, -52, 52},         // a text field is 4 wider
        {BTN_bar_list, 0, 100, -52, 52},
    };
    for (const auto& c : cases) {
        std::vector<BTN_quad> q;
        ASSERT_TRUE(BTN_frame1_quads(c.kind, c.x, 50, c.width, q));
        EXPECT_FLOAT_EQ(q.front().x0, c.left) << c.kind << " " << c.width;
        EXPECT_FLOAT_EQ(q.back().x1, c.right) << c.kind << " " << c.width;
    }
    std::vector<BTN_quad> q;
    for (int bad : {int(BTN_bar_without_layout), -1, int(BTN_box_first)})
        EXPECT_FALSE(BTN_frame1_quads(bad, 0, 0, 50, q)) << bad;
}

TEST(ButnFrame, BarPiecesAndTheirCut)
{
    std::vector<BTN_quad> q;
    ASSERT_TRUE(BTN_frame1_quads(BTN_bar_button, 30, 50, 60, q));   // left edge at 0
    ASSERT_EQ(q.size(), 4u);
    const float xs[][2] = {{0, 10}, {10, 42}, {42, 50}, {50, 60}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x0, xs[i][0]) << i;
        EXPECT_FLOAT_EQ(q[i].x1, xs[i][1]) << i;
        EXPECT_FLOAT_EQ(q[i].y0, 37);                 // cell height 26 centred on y
        EXPECT_FLOAT_EQ(q[i].y1, 63);
        EXPECT_FLOAT_EQ(q[i].v0, 486);
        EXPECT_FLOAT_EQ(q[i].v1, 512);
    }
    EXPECT_FLOAT_EQ(q[0].u0, 304);
    EXPECT_FLOAT_EQ(q[1].u1, 304 + 42);
    EXPECT_FLOAT_EQ(q[2].u1, 304 + 10 + 8.0f * 32 / 42);   // interpolated over width - cap
    EXPECT_FLOAT_EQ(q[3].u1, 304 + 52);

    ASSERT_TRUE(BTN_frame1_quads(BTN_bar_button, 26, 50, 52, q));
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[2].x0, q[2].x1);                     // the second middle piece is empty

    ASSERT_TRUE(BTN_frame1_quads(BTN_bar_menu, 0, 50, 100, q));
    EXPECT_FLOAT_EQ(q[0].y0, 50 - 3 - 13);                 // the menu bar sits 3 lower
}

TEST(ButnFrame, BoxCoversTheRectangleAndItsMargins)
{
    std::vector<BTN_quad> q;
    ASSERT_TRUE(BTN_frame2_quads(BTN_box_panel, 10, 10, 200, 100, q));
    float l = 1e9f, b = 1e9f, r = -1e9f, t = -1e9f;
    for (const BTN_quad& p : q) {
        l = std::min(l, p.x0), b = std::min(b, p.y0);
        r = std::max(r, p.x1), t = std::max(t, p.y1);
        EXPECT_GE(p.u0, 203.0f);
        EXPECT_LE(p.u1, 303.0f);
        EXPECT_GE(p.v0, 358.0f);
        EXPECT_LE(p.v1, 458.0f);
    }
    EXPECT_FLOAT_EQ(l, 1);
    EXPECT_FLOAT_EQ(b, -4);
    EXPECT_FLOAT_EQ(r, 219);
    EXPECT_FLOAT_EQ(t, 114);
    // 218 x 118, caps 35 across and 30 up: 4 + 1 middle columns, 1 + 1 rows.
    EXPECT_EQ(q.size(), 7u * 4u);
    EXPECT_FALSE(BTN_frame2_quads(BTN_bar_last, 0, 0, 10, 10, q));
    EXPECT_FALSE(BTN_frame2_quads(BTN_box_last + 1, 0, 0, 10, 10, q));
}

// The wizard's two panels over a fill, drawn by BTN_frame2 (its middle
// runs stretched) and piece by piece as the layout tiles them: every pixel
// on rows and columns across the caps, the seams and the middle is the same.
TEST(ButnFrame, FlatBoxDrawsTheSamePixelsAsItsTiledPieces)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const float panels[2][4] = {{10, 50, 190, 453}, {210, 50, 580, 453}};
    const auto fill = [] { OGL_fill_rect(COLOR_id(12), 1, 0, 0, 800, 600); };
    const auto read = [] {
        std::vector<GlPixel> px;
        for (int y : {40, 45, 52, 60, 63, 70, 300, 301, 489, 495, 500, 503, 508})
            for (int x = 0; x < 800; ++x)
                px.push_back(gl_read_pixel(x, y));
        for (int x : {5, 9, 12, 20, 24, 100, 199, 205, 212, 223, 500, 777, 788, 795})
            for (int y = 0; y < 600; ++y)
                px.push_back(gl_read_pixel(x, y));
        return px;
    };
    ui_frame({}, [&] {
        fill();
        for (const auto& p : panels)
            BTN_frame2(BTN_box_wizard, p[0], p[1], p[2], p[3], "", 1);
    });
    const std::vector<GlPixel> stretched = read();
    ui_frame({}, [&] {
        fill();
        for (const auto& p : panels) {
            std::vector<BTN_quad> quads;
            ASSERT_TRUE(BTN_frame2_quads(BTN_box_wizard, p[0], p[1], p[2], p[3], quads));
            for (const BTN_quad& q : quads) {
                const float s0 = q.u0 / 1024, s1 = q.u1 / 1024, t0 = q.v0 / 128, t1 = q.v1 / 128;
                const float corners[4][4] = {
                    {q.x0, q.y0, s0, t0}, {q.x0, q.y1, s0, t1}, {q.x1, q.y1, s1, t1}, {q.x1, q.y0, s1, t0}};
                OGL_draw_textured_quad(BTN_elements_ref, COLOR_id(57), 1, corners, 1, OGL_alpha_blend, 0);
            }
        }
    });
    const std::vector<GlPixel> tiled = read();
    ASSERT_EQ(stretched.size(), tiled.size());
    int differ = 0;
    for (size_t i = 0; i < tiled.size(); ++i)
        differ += tiled[i].r != stretched[i].r || tiled[i].g != stretched[i].g || tiled[i].b != stretched[i].b;
    EXPECT_EQ(differ, 0);
    const GlPixel inside = tiled[6 * 800 + 500], outside = tiled[500];   // (500, 300) and (500, 40)
    EXPECT_GT(std::abs(inside.r - outside.r) + std::abs(inside.g - outside.g), 60) << "the panels were drawn";
}

// How many pixels along a frame's borders stand out from their line: in
// the bands of `band` rows along the bottom and top of the box (x0, y0) to
// (x1, y1), window pixels, across its columns `inset` in from either side,
// and in the bands of columns along its sides across its rows `inset` in,
// each pixel's red is compared with its line's median. A border drawn
// whole is one colour along each line.
int border_marks(const std::vector<unsigned char>& rgba, int width, int height, const int (&box)[4], int inset,
                 int band)
{
    const auto red = [&](int x, int y) {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : int(rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]);
    };
    int marks = 0;
    const auto line = [&](int fixed, bool row, int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            v.push_back(row ? red(i, fixed) : red(fixed, i));
        if (v.size() < 3)
            return;
        std::vector<int> sorted = v;
        std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(sorted.size() / 2), sorted.end());
        for (int value : v)
            marks += std::abs(value - sorted[sorted.size() / 2]) > 40;
    };
    const int x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    for (int k = -2; k <= band; ++k) {
        line(y0 + k, true, x0 + inset, x1 - inset);
        line(y1 - k, true, x0 + inset, x1 - inset);
        line(x0 + k, false, y0 + inset, y1 - inset);
        line(x1 - k, false, y0 + inset, y1 - inset);
    }
    return marks;
}

// Frames of every kind drawn in windows smaller than the wizard, from 0.4
// of its size to its own: each border is one colour along its length
// between the corners, with no mark where one piece meets the next and no
// row or column of a piece missing. The pieces are shrunk from the atlas's
// mipmaps as they fall; moved onto whole pixels, the open menu's box showed
// a light mark at every seam of its sides at 0.88.
TEST(ButnFrame, BordersWholeAtEveryScale)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const struct {
        const char* what;
        int kind;
        float x, y, width, height;   // height 0: a BTN_frame1 bar centred at (x, y)
    } frames[] = {
        {"text field", BTN_bar_field, 550, 203, 400, 0},
        {"text field off the pixels", BTN_bar_field, 550.5f, 203.25f, 400, 0},
        {"button", BTN_bar_button, 300, 100.5f, 250, 0},
        {"progress track", BTN_bar_track, 500, 155, 520, 0},
        {"title bar", BTN_bar_title, 400, 500, 500, 0},
        {"menu bar", BTN_bar_menu, 400, 580, 700, 0},
        {"image button", BTN_bar_image, 300, 400, 200, 0},
        {"wizard panel", BTN_box_wizard, 210, 50, 580, 453},
        {"panel", BTN_box_panel, 100.5f, 100.5f, 300, 200},
        {"window", BTN_box_window, 150, 100, 500, 400},
        {"tip", BTN_box_tip, 200, 200, 200, 60},
        {"open menu", BTN_box_menu, 300, 150, 160, 200},
        {"progress screen", BTN_box_progress, 100, 100, 600, 400},
    };
    std::vector<unsigned char> rgba;
    for (const auto& f : frames)
        for (int width = 320; width <= 800; width += 4) {
            const int height = width * 3 / 4;
            OGL_window_resized(width, height);
            ui_frame({}, [&] {
                OGL_fill_rect(COLOR_white, 1, 0, 0, 800, 600);
                if (f.height == 0)
                    BTN_frame1(f.kind, f.x, f.y, f.width, COLOR_frame_white);
                else
                    BTN_frame2(f.kind, f.x, f.y, f.width, f.height, "", 1);
            });
            rgba.resize(size_t(width) * size_t(height) * 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            BTN_frame_box b{f.x, f.y, f.x + f.width, f.y + f.height};
            if (f.height == 0) {
                ASSERT_TRUE(BTN_frame1_box(f.kind, f.x, f.y, f.width, b)) << f.what;
            }
            float px[4];
            OGL_units_to_pixels(b.left, b.bottom, &px[0], &px[1]);
            OGL_units_to_pixels(b.right, b.top, &px[2], &px[3]);
            const int box[4] = {int(px[0]), int(px[1]), int(px[2]), int(px[3])};
            const float scale = OGL_screen.ui_scale;
            const int inset = int((f.height == 0 ? 14 : 40) * scale), band = int(12 * scale) + 2;
            EXPECT_EQ(border_marks(rgba, width, height, box, inset, band), 0) << f.what << " at " << scale;
        }
    OGL_window_resized(800, 600);
}

// One side of a frame's box in window pixels: along `from` to `to` (rows
// of a left or right side, columns of a bottom or top one), across the
// band `near` to `far` that holds its border.
struct frame_side {
    const char* name;
    bool vertical;
    int from, to, near, far;
};

// The four sides of the box (units) at `scale` pixels a unit, each band
// reaching `across` units in from the edge and a pixel out, each run
// `inset` units short of the corners.
std::vector<frame_side> sides_of(const BTN_frame_box& b, float scale, float across, float inset)
{
    const auto px = [scale](float u) { return u * scale; };
    const int x0 = int(std::floor(px(b.left))), x1 = int(std::floor(px(b.right)));
    const int y0 = int(std::floor(px(b.bottom))), y1 = int(std::floor(px(b.top)));
    const int in = int(std::ceil(across * scale));
    const int rows[2] = {int(std::ceil(px(b.bottom + inset))), int(std::floor(px(b.top - inset)))};
    const int cols[2] = {int(std::ceil(px(b.left + inset))), int(std::floor(px(b.right - inset)))};
    return {{"left", true, rows[0], rows[1], x0 - 1, x0 + in},
            {"right", true, rows[0], rows[1], x1 - in, x1 + 1},
            {"bottom", false, cols[0], cols[1], y0 - 1, y0 + in},
            {"top", false, cols[0], cols[1], y1 - in, y1 + 1}};
}

// The darkest red across the side's band at each place along it.
std::vector<float> side_darkness(const box_picture& p, const frame_side& s)
{
    std::vector<float> out;
    for (int along = s.from; along <= s.to; ++along) {
        float darkest = 255;
        for (int k = s.near; k <= s.far; ++k) {
            const int x = s.vertical ? k : along, y = s.vertical ? along : k;
            if (x >= 0 && y >= 0 && x < p.width && y < p.height)
                darkest = std::min(darkest, p.at(x, y));
        }
        out.push_back(darkest);
    }
    return out;
}

// How many places along the sides of the `kind` bars at `places` are
// lighter in `drawn` than in `shrunk` by more than `tolerance`, and where
// the first is.
int light_places(int kind, const std::vector<std::pair<float, float>>& places, float width, const box_picture& drawn,
                 const box_picture& shrunk, float scale, std::string& first)
{
    int light = 0;
    for (const auto& [x, y] : places) {
        BTN_frame_box b;
        if (!BTN_frame1_box(kind, x, y, width, b))
            return -1;
        for (const frame_side& s : sides_of(b, scale, 4, 8)) {
            const std::vector<float> want = side_darkness(shrunk, s), got = side_darkness(drawn, s);
            for (size_t i = 0; i < want.size(); ++i)
                if (got[i] > want[i] + 20 && light++ == 0)
                    first = std::string(s.name) + " side of the bar at (" + std::to_string(int(x)) + ", " +
                            std::to_string(int(y)) + "): " + std::to_string(int(got[i])) + " against " +
                            std::to_string(int(want[i]));
        }
    }
    return light;
}

// Text fields, lists and buttons at every place their sides can fall on
// within a pixel, drawn at 0.5, 0.45 and 0.4 of the wizard's size: along
// each side of each bar the border is as dark as in the 800 x 600 picture
// shrunk as a box filter does, 20 red steps lighter at most. Drawn where
// the layout puts them, shrunk from the atlas's mipmaps, a side through
// the middle of a pixel took its border texel at a quarter of its weight:
// the right side of a text field read 220 at 0.5 where the shrunk picture
// has 183.
TEST(ButnFrame, FieldSidesAsDarkAsTheWizardShrunk)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    // Two columns of twenty bars 29 units apart, whose ends move by 7 and
    // by 3 units a row: all 20 places within a pixel that 0.45 repeats over
    // (and the 2 of 0.5 and 5 of 0.4), for either parity of the half width.
    std::vector<std::pair<float, float>> left, right;
    for (int i = 0; i < 20; ++i) {
        left.emplace_back(140 + 7.0f * float(i), 20 + 29.0f * float(i));
        right.emplace_back(560 + 3.0f * float(i), 20 + 29.0f * float(i));
    }
    for (const int kind : {BTN_bar_field, BTN_bar_list, BTN_bar_button}) {
        const auto draw = [&] {
            OGL_fill_rect(COLOR_white, 1, 0, 0, 800, 600);
            for (const auto& [x, y] : left)
                BTN_frame1(kind, x, y, 200, COLOR_frame_white);
            for (const auto& [x, y] : right)
                BTN_frame1(kind, x, y, 290, COLOR_frame_white);
        };
        OGL_window_resized(800, 600);
        ui_frame({}, draw);
        const box_picture big = box_picture_of_back_buffer(800, 600);
        for (const int width : {400, 360, 320}) {
            const int height = width * 3 / 4;
            OGL_window_resized(width, height);
            ui_frame({}, draw);
            const box_picture drawn = box_picture_of_back_buffer(width, height);
            const float scale = OGL_screen.ui_scale;
            const box_picture shrunk = box_filter_shrink(big, scale, width, height);
            std::string first;
            const int light = light_places(kind, left, 200, drawn, shrunk, scale, first) +
                              light_places(kind, right, 290, drawn, shrunk, scale, first);
            const std::string name = "bar_sides_" + std::to_string(kind) + "_" + std::to_string(width);
            EXPECT_EQ(light, 0) << "kind " << kind << " at " << scale << ", first: " << first << " (pictures "
                                << png_file_screen_path(name) << " and _shrunk)";
            if (light != 0) {
                box_picture_save(drawn, name);
                box_picture_save(shrunk, name + "_shrunk");
            }
        }
    }
    OGL_window_resized(800, 600);
}

TEST(ButnFrame, SplitLabel)
{
    const struct {
        const char* label;
        const char* left;
        const char* right;
        const char* help;
    } cases[] = {
        {"Name | left side {Help text", "Name", "left side", "Help text"},
        {"Plain", "Plain", "", ""},
        {"A|B|C", "A|B", "C", ""},
        {"Only {help", "Only", "", "help"},
        {"a  |  b", "a ", " b", ""},   // one blank on each side goes
        {"x{a{b", "x{a", "", "b"},
        {"", "", "", ""},
        {"|", "", "", ""},
    };
    for (const auto& c : cases) {
        std::string l, r, h;
        BTN_split_label(c.label, l, r, h);
        EXPECT_EQ(l, c.left) << c.label;
        EXPECT_EQ(r, c.right) << c.label;
        EXPECT_EQ(h, c.help) << c.label;
    }
}

TEST(ButnFrame, LabelLines)
{
    const struct {
        const char* label;
        int mode;
        const char* line1;
        const char* line2;
        float lift;
    } cases[] = {
        {"Destination folder", BTN_label_right_at_x, "Destination", "folder", 5},
        {"-Destination folder", BTN_label_right_at_x, "Destination folder", "", 0},
        {"Installation-Path", BTN_label_left_at_x, "Installation-", "Path", 5},
        {"Twelve bytes", BTN_label_right_at_x, "Twelve bytes", "", 0},      // exactly 12: never split
        {"Destination folder", BTN_label_centred, "Destination folder", "", 0},
        {"Longlonglonglong", BTN_label_right_at_x, "Longlonglonglong", "", 0},   // nowhere to break
        {"A very/longer", BTN_label_right_at_x, "A very/", "longer", 5},
        {"ab cdefghijklmn", BTN_label_right_at_x, "ab", "cdefghijklmn", 5},
        {"abcdefghijklmn z", BTN_label_right_at_x, "abcdefghijklmn z", "", 0},   // the break would leave 1 byte
    };
    for (const auto& c : cases) {
        std::string a, b;
        EXPECT_EQ(BTN_label_lines(c.label, c.mode, a, b), c.lift) << c.label;
        EXPECT_EQ(a, c.line1) << c.label;
        EXPECT_EQ(b, c.line2) << c.label;
    }
}

}   // namespace
