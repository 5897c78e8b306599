// The view: metrics from the window size, the 2D projection loaded into GL
// under Xvfb, the viewport rules, and the matrices of the perspective view.
#include "graphics/ogl_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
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

// A window of another size keeps the 800 x 600 layout at its own size,
// centred (rounded toward zero); the window's pixels are the frame's box,
// and a mouse place in window pixels comes back in the layout's units.
TEST(OglView, LayoutCentredInAWindowOfAnotherSize)
{
    const struct {
        int w, h, x, y;
    } rows[] = {
        {800, 600, 0, 0}, {1000, 750, 100, 75}, {1600, 1200, 400, 300},
        {300, 200, -250, -200}, {1, 1, -399, -299}, {1000, 300, 100, -150},
    };
    for (const auto& r : rows) {
        OGL_screen = OGL_screen_rec{};
        OGL_screen.window_width = 800;
        OGL_screen.window_height = 600;
        OGL_init_view_metrics(0);
        OGL_window_resized(r.w, r.h);
        EXPECT_EQ(OGL_screen.layout_x, r.x) << r.w << "x" << r.h;
        EXPECT_EQ(OGL_screen.layout_y, r.y) << r.w << "x" << r.h;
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
