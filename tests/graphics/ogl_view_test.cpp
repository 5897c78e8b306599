// The view: metrics from the window size, the 2D projection loaded into GL
// under Xvfb, the viewport rules, and the matrices of the perspective view.
#include "graphics/ogl_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/color_table.h"
#include "graphics/ogl_damage.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "tests/support/gl_window.h"

namespace {

void expect_matrix(const float* got, const float* want, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5 * std::max(1.0f, std::fabs(want[i]))) << what << " element " << i;
}

TEST(OglView, TwoDimensionalViewOfTheWindow)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    EXPECT_EQ(OGL_screen.view_right, 800.0f);
    EXPECT_EQ(OGL_screen.view_top, 600.0f);
    EXPECT_EQ(OGL_screen.margin, 0.0f);

    GLint mode = 0, vp[4] = {};
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // What GL itself makes of glOrtho(0, 800, 0, 600, -1, 1).
    float want[16], got[16];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glGetFloatv(GL_PROJECTION_MATRIX, want);
    glPopMatrix();
    glGetFloatv(GL_PROJECTION_MATRIX, got);
    expect_matrix(got, want, "projection");
    expect_matrix(OGL_view.projection, want, "view record");
    glMatrixMode(GL_MODELVIEW);
    float identity[16];
    OGL_matrix_identity(identity);
    glGetFloatv(GL_MODELVIEW_MATRIX, got);
    expect_matrix(got, identity, "model-view");
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0] + vp[1], 0);
    EXPECT_EQ(vp[2], 800);
    EXPECT_EQ(vp[3], 600);

    // A viewport of (10, 20) to (110, 70) with the aspect flag: the bounds'
    // height is scaled by 50 / 100; fractions are cut toward zero.
    OGL_set_view(2, 0, 10, -100, 20, 100, 110, -1, 100, 70, 1, 1.0f, 1, 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 20);
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 50);
    EXPECT_EQ(OGL_view.bounds[0], 50.0f) << "top";
    EXPECT_EQ(OGL_view.bounds[3], -50.0f) << "bottom";
    OGL_set_view(2, 0, 99.9f, 0, -0.5f, 100, 300, -1, 100, 200, 1, 1.0f, 0, 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 99);
    EXPECT_EQ(vp[1], 0);
}

// Without a context the view's GL calls go nowhere; the metrics are ours.
TEST(OglView, MetricsFollowTheWindowAndThePopUpType)
{
    const struct {
        int w, h, popup;
        float margin;
    } rows[] = {
        {800, 600, 0, 0}, {1280, 1024, 0, 128}, {1024, 768, 0, 0}, {1280, 1024, -1, 0},
    };
    for (const auto& r : rows) {
        OGL_screen = OGL_screen_rec{};
        OGL_screen.window_width = r.w;
        OGL_screen.window_height = r.h;
        OGL_screen.popup_type = r.popup;
        OGL_view.projection[0] = 0;
        OGL_init_view_metrics(0);
        EXPECT_EQ(OGL_screen.view_right, float(r.w));
        EXPECT_EQ(OGL_screen.view_top, float(r.h));
        EXPECT_EQ(OGL_screen.margin, r.margin) << r.w << " pop-up " << r.popup;
        EXPECT_EQ(OGL_view.projection[0] != 0, r.popup >= 0) << "the view is set only from pop-up type 0";
    }
}

// A larger window keeps the 800 x 600 layout at its own size, centred
// (rounded toward zero); the window's pixels are the frame's box, and a
// mouse place in window pixels comes back in the layout's units.
TEST(OglView, LayoutCentredInALargerWindow)
{
    const struct {
        int w, h, x, y;
    } rows[] = {
        {800, 600, 0, 0}, {1000, 750, 100, 75}, {1600, 1200, 400, 300}, {801, 1000, 0, 200},
    };
    for (const auto& r : rows) {
        OGL_screen = OGL_screen_rec{};
        OGL_screen.window_width = 800;
        OGL_screen.window_height = 600;
        OGL_init_view_metrics(0);
        OGL_window_resized(r.w, r.h);
        EXPECT_EQ(OGL_screen.layout_x, r.x) << r.w << "x" << r.h;
        EXPECT_EQ(OGL_screen.layout_y, r.y) << r.w << "x" << r.h;
        EXPECT_EQ(OGL_screen.ui_scale, 1.0f) << "never scaled up";
        const OGL_box b = OGL_drawable_box();
        EXPECT_EQ(b.x1 - b.x0, r.w);
        EXPECT_EQ(b.y1 - b.y0, r.h);
        EXPECT_EQ(OGL_screen.view_right, 800.0f) << "the layout keeps its size";
        float ux = 0, uy = 0;
        OGL_mouse_point(0, r.x + 25, r.y + 577, &ux, &uy);
        EXPECT_EQ(ux, 25.0f);
        EXPECT_EQ(uy, 577.0f);
    }
}

// A window smaller than the layout in either direction shows it scaled
// down to fit, its proportions kept, centred: the tiles a tiling window
// manager gives, a small screen, a sliver, a pixel. The view keeps the
// layout's 800 x 600 units, and a mouse place maps back through the scale.
TEST(OglView, LayoutScaledDownToFitASmallerWindow)
{
    const struct {
        int w, h;
        float scale;
        int x, y, pw, ph;   // corner and pixels covered
    } rows[] = {
        {640, 480, 0.8f, 0, 0, 640, 480},       {1000, 450, 0.75f, 200, 0, 600, 450},
        {636, 1004, 0.795f, 0, 263, 636, 477},  {1276, 492, 0.82f, 310, 0, 656, 492},
        {799, 600, 0.99875f, 0, 0, 799, 599},   {800, 599, 599.0f / 600, 0, 0, 799, 599},
        {300, 200, 1.0f / 3, 16, 0, 267, 200},  {1000, 300, 0.5f, 300, 0, 400, 300},
        {10, 10, 0.0125f, 0, 1, 10, 7},         {1, 1, 0.00125f, 0, 0, 1, 1},
    };
    for (const auto& r : rows) {
        const std::string at = std::to_string(r.w) + "x" + std::to_string(r.h);
        OGL_screen = OGL_screen_rec{};
        OGL_screen.window_width = 800;
        OGL_screen.window_height = 600;
        OGL_init_view_metrics(0);
        OGL_window_resized(r.w, r.h);
        const OGL_screen_rec& s = OGL_screen;
        EXPECT_FLOAT_EQ(s.ui_scale, r.scale) << at;
        EXPECT_EQ(s.layout_x, r.x) << at;
        EXPECT_EQ(s.layout_y, r.y) << at;
        EXPECT_EQ(s.layout_width, r.pw) << at;
        EXPECT_EQ(s.layout_height, r.ph) << at;
        EXPECT_NEAR(s.view_right, 800.0f, 1.0f / r.scale) << at;
        EXPECT_NEAR(s.view_top, 600.0f, 1.0f / r.scale) << at;
        float ux = 0, uy = 0;
        OGL_mouse_point(0, r.x + int(std::lround(400 * r.scale)), r.y + int(std::lround(300 * r.scale)), &ux, &uy);
        EXPECT_NEAR(ux, 400.0f, 0.51f / r.scale) << at;
        EXPECT_NEAR(uy, 300.0f, 0.51f / r.scale) << at;
        float px = 0, py = 0;
        OGL_units_to_pixels(ux, uy, &px, &py);
        EXPECT_NEAR(px, r.x + std::lround(400 * r.scale), 1e-3f) << at << ": the way back";
    }
}

// The box of the back buffer's pixels of colour (r, g, b); empty for none.
OGL_box pixels_of(int r, int g, int b)
{
    std::vector<unsigned char> px(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    OGL_box box{800, 600, 0, 0};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const unsigned char* p = &px[(size_t(y) * 800 + size_t(x)) * 4];
            if (p[0] == r && p[1] == g && p[2] == b)
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
        }
    return box;
}

std::string text(const OGL_box& b)
{
    return "[" + std::to_string(b.x0) + " " + std::to_string(b.y0) + " " + std::to_string(b.x1) + " " +
           std::to_string(b.y1) + "]";
}

// In a layout scaled down, what is drawn, the scissor over the same units,
// the box the frame skip copies for the drawing and the mouse all take the
// same pixels: a rectangle of units lands at corner + units x scale, the
// scissor passes exactly its pixels, the drawing's box holds them (a
// little margin past), and its corner pixel maps back into it.
TEST(OglView, ScaledLayoutDrawsClipsCopiesAndPointsAlike)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    COLOR_set(COLOR_red, 1, 0, 0);
    COLOR_set(COLOR_green, 0, 1, 0);
    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {700, 450}, {636, 590}, {333, 555}, {800, 600}};
    const float ux = 101, uy = 77, uw = 53, uh = 41;
    for (const auto& sz : sizes) {
        const std::string at = std::to_string(sz.w) + "x" + std::to_string(sz.h);
        OGL_window_resized(sz.w, sz.h);
        const float f = std::min({float(sz.w) / 800, float(sz.h) / 600, 1.0f});
        const float lx = float((sz.w - int(std::lround(800 * f))) / 2);
        const float ly = float((sz.h - int(std::lround(600 * f))) / 2);
        OGL_clear_scissor();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        OGL_record_start();
        OGL_fill_rect(COLOR_red, 1.0f, ux, uy, uw, uh);
        OGL_record_stop();
        const OGL_view_state view = OGL_damage_gl_state();
        OGL_state_slots slots;
        std::vector<OGL_drawing> drawings;
        ASSERT_TRUE(OGL_damage_scan(OGL_record_words.data(), OGL_record_words.size(), view, OGL_drawable_box(),
                                    slots, drawings));
        OGL_record_run();
        const OGL_box red = pixels_of(255, 0, 0);
        EXPECT_NEAR(red.x0, lx + ux * f, 1.0f) << at << " " << text(red);
        EXPECT_NEAR(red.y0, ly + uy * f, 1.0f) << at << " " << text(red);
        EXPECT_NEAR(red.x1, lx + (ux + uw) * f, 1.0f) << at << " " << text(red);
        EXPECT_NEAR(red.y1, ly + (uy + uh) * f, 1.0f) << at << " " << text(red);

        ASSERT_FALSE(drawings.empty()) << at;
        const OGL_box copied = drawings.back().box;
        EXPECT_TRUE(copied.x0 <= red.x0 && copied.y0 <= red.y0 && copied.x1 >= red.x1 && copied.y1 >= red.y1 &&
                    copied.x0 >= red.x0 - 3 && copied.y0 >= red.y0 - 3 && copied.x1 <= red.x1 + 3 &&
                    copied.y1 <= red.y1 + 3)
            << at << ": the copy " << text(copied) << " for the drawing " << text(red);

        OGL_set_scissor(ux, uy, uw, uh);
        OGL_fill_rect(COLOR_green, 1.0f, 0, 0, 800, 600);
        OGL_clear_scissor();
        EXPECT_EQ(text(pixels_of(0, 255, 0)), text(red)) << at << ": the scissor passes the drawing's pixels";

        float mx = 0, my = 0;
        OGL_mouse_point(0, red.x0, red.y0, &mx, &my);
        EXPECT_TRUE(mx >= ux - 1 / f && mx < ux + 1 / f && my >= uy - 1 / f && my < uy + 1 / f)
            << at << ": the drawing's corner pixel points at " << mx << ", " << my;
    }
    OGL_window_resized(800, 600);
}

TEST(OglView, MatricesAsGlDefinesThem)
{
    float m[16];
    OGL_matrix_frustum(m, -1, 1, -2, 2, 1, 10);
    const float want[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -11.0f / 9, -1, 0, 0, -20.0f / 9, 0};
    expect_matrix(m, want, "frustum");

    OGL_kill_clip.own.f = 1;
    OGL_view_set_perspective(-1, 1, -1, 1, 1, 10);
    OGL_matrix_frustum(m, -0.1f, 0.1f, -0.1f, 0.1f, 1, 10);
    expect_matrix(OGL_view.projection, m, "narrowed frustum");
    OGL_kill_clip.own.f = 0;
    EXPECT_EQ(OGL_view.kind, 0);
    EXPECT_EQ(OGL_view.near_clip, -1.0f);
    EXPECT_EQ(OGL_view.far_clip[0], -10.0f);
    EXPECT_EQ(OGL_view.far_clip[1], -10.0f);
    // The planes of a square frustum at 45 degrees: top plane normal (0, 1, 1)/sqrt 2 up to sign.
    const float s = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(std::fabs(OGL_view.planes[0][1]), s, 1e-5);
    EXPECT_NEAR(std::fabs(OGL_view.planes[0][2]), s, 1e-5);
    EXPECT_NEAR(OGL_view.planes[0][0], 0, 1e-6);
    EXPECT_NEAR(std::fabs(OGL_view.planes[1][0]), s, 1e-5);
}

}  // namespace
