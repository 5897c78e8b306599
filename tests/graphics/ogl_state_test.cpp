// The state cache, the colour rules and the 2D primitives: the colour
// arithmetic as tables, and the primitives drawn under Xvfb and read back.
#include "graphics/ogl_state.h"

#include <gtest/gtest.h>

#include "graphics/color_table.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"

namespace {

// Keeps the colour table's rules as built for every test.
struct ColorRules : ::testing::Test {
    // COLOR_table is global and the tests write tints, grey rules and single colours into it, so
    // the whole record is copied before a test and put back after it.
    void SetUp() override { saved = COLOR_table; }
    void TearDown() override { COLOR_table = saved; }
    COLOR_table_rec saved;
};

TEST_F(ColorRules, TintDesaturationMonochrome)
{
    // At a desaturation of 0.25 green and blue are halved, 0.4 to 0.2 and 0.6 to 0.3; at 0.5 they
    // are gone and red holds the sum, 0.2 + 0.1 + 0.1 = 0.4. Monochrome puts the sum into green
    // but not below 0.01, which is why 0.005 comes out as 0.01. The first five rows pass no_tint
    // as 1, so the grey rules apply even to colours that are not tinted.
    const struct {
        float tint, desaturation;
        int mono, no_tint;
        float in[3], out[3];
    } rows[] = {
        {1, 0.25f, 0, 1, {0.2f, 0.4f, 0.6f}, {0.6f, 0.2f, 0.3f}},
        {1, 0.5f, 0, 1, {0.2f, 0.1f, 0.1f}, {0.4f, 0, 0}},     // fully a red-only grey
        {1, 0.9f, 0, 1, {0.6f, 0.6f, 0.6f}, {1.0f, 0, 0}},     // the sum is clamped to 1
        {1, 0, 1, 1, {0.005f, 0, 0}, {0, 0.01f, 0}},
        {1, 0.25f, 1, 1, {0.2f, 0.4f, 0.6f}, {0.6f, 0.2f, 0.3f}},  // desaturation wins
        {0.5f, 0, 0, 0, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
        {0.5f, 0, 0, 1, {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto& r : rows) {
        COLOR_table.tint[0] = COLOR_table.tint[1] = COLOR_table.tint[2] = r.tint;
        COLOR_table.desaturation = r.desaturation;
        COLOR_table.monochrome = r.mono;
        // The function changes the channels in place, so the row is copied first; alpha is passed
        // along with them and must come back unchanged.
        float c[3] = {r.in[0], r.in[1], r.in[2]}, a = 0.5f;
        OGL_tint_color(&c[0], &c[1], &c[2], &a, r.no_tint);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c[i], r.out[i], 1e-6) << "channel " << i << " desat " << r.desaturation;
        EXPECT_EQ(a, 0.5f);
    }
}

TEST(OglClamp, ClampsAndInterpolation)
{
    EXPECT_EQ(HL_clamp_int(-3, 0, 2), 0);
    EXPECT_EQ(HL_clamp_int(3, 0, 2), 2);
    EXPECT_EQ(HL_clamp_int(1, 0, 2), 1);
    EXPECT_EQ(HL_clamp_float(0.5f, 1.0f, 2.0f), 1.0f);
    // Outside the two points the nearer end's value holds: x = 20 gives 100 and x = -5 gives 0.
    // The fourth row has a falling line, 100 - 2 * 10 = 80. In the last row both points share x =
    // 3, where a slope would divide by zero; the result is the middle of 1 and 2.
    const struct {
        float x1, y1, x2, y2, x, want;
    } rows[] = {
        {0, 0, 10, 100, 5, 50}, {0, 0, 10, 100, 20, 100}, {0, 0, 10, 100, -5, 0},
        {0, 100, 10, 0, 2, 80}, {3, 1, 3, 2, 7, 1.5f},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(HL_interp_clamped(r.x1, r.y1, r.x2, r.y2, r.x), r.want) << r.x;
}

// Adds a GL window to the saved colour table. The base SetUp runs first, so the copy is taken
// before colour 39 is overwritten, and the inherited TearDown undoes that change too.
struct Drawing : ColorRules {
    void SetUp() override
    {
        ColorRules::SetUp();
        ASSERT_TRUE(window.ok()) << window.why();
        // A new window starts with GL's default state, while the cache may still describe the
        // context of an earlier test; left alone, it would skip calls this context needs.
        OGL_forget_state_cache();
        // Set for every test because OGL_state outlives the fixture and the cache test lowers the
        // number to 2.
        OGL_state.tex_units = 4;
        // The window fill is expected in this colour: a blue of 0.2 reads back as 0.2 * 255 = 51.
        COLOR_set(39, 0.0f, 0.0f, 0.2f);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    GlTestWindow window;
};

TEST_F(Drawing, FilledRectLineAndOrigin)
{
    // The rectangle covers x 100 to 149 and y 100 to 139: the far corner pixel is red, while the
    // pixels at x = 150 and y = 140 are still black.
    OGL_fill_rect(COLOR_red, 1.0f, 100, 100, 50, 40);   // pure red
    EXPECT_TRUE(gl_pixel_is(100, 100, 255, 0, 0, 0, "rect_corner"));
    EXPECT_TRUE(gl_pixel_is(149, 139, 255, 0, 0, 0, "rect_far_corner"));
    EXPECT_TRUE(gl_pixel_is(150, 120, 0, 0, 0, 0, "rect_right_of"));
    EXPECT_TRUE(gl_pixel_is(120, 140, 0, 0, 0, 0, "rect_above"));

    OGL_draw_line(COLOR_green, 1.0f, 10, 300, 60, 300);   // pure green
    EXPECT_TRUE(gl_pixel_is(30, 300, 0, 255, 0, 0, "line"));
    EXPECT_TRUE(gl_pixel_is(30, 301, 0, 0, 0, 0, "line_above"));

    // Every primitive draws from the pop-up's origin.
    OGL_screen.origin_x = 100;
    OGL_screen.origin_y = 50;
    OGL_draw_line(COLOR_green, 1.0f, 0, 0, 10, 0);
    EXPECT_TRUE(gl_pixel_is(105, 50, 0, 255, 0, 0, "line_from_origin"));
    // With the origin at (100, 50) the rectangle begins at (400, 350), so (405, 355) lies inside
    // it. Half of 255 over black gives about 128.
    OGL_fill_rect(COLOR_red, 0.5f, 300, 300, 10, 10);   // half alpha, blended over black
    EXPECT_TRUE(gl_pixel_is(405, 355, 128, 0, 0, 2, "rect_from_origin_blended"));

    // The window fill covers the whole window wherever the origin is.
    OGL_screen.origin_x = 150;
    OGL_screen.origin_y = 100;
    OGL_fill_window();
    EXPECT_TRUE(gl_pixel_is(0, 0, 0, 0, 51, 1, "fill_bottom_left"));
    EXPECT_TRUE(gl_pixel_is(799, 599, 0, 0, 51, 1, "fill_top_right"));
    // OGL_screen is global and the fixture does not restore it, so the origin goes back to 0 by
    // hand.
    OGL_screen.origin_x = OGL_screen.origin_y = 0;
}

TEST_F(Drawing, TintOnlyForTheLowIdsAndTheGreyRules)
{
    // Only red is tinted, so white turns to (128, 255, 255) and the other two channels show that
    // each has its own factor.
    COLOR_table.tint[0] = 0.5f;
    OGL_fill_rect(COLOR_last_tinted_white, 1.0f, 0, 0, 10, 10);    // white, tinted
    EXPECT_TRUE(gl_pixel_is(5, 5, 128, 255, 255, 1, "tinted_38"));
    COLOR_set(40, 1, 1, 1);
    // The red tint of 0.5 is still set, so full white here can only mean that this id passes it
    // by.
    OGL_fill_rect(COLOR_bevel_light, 1.0f, 20, 0, 10, 10);   // white, never tinted
    EXPECT_TRUE(gl_pixel_is(25, 5, 255, 255, 255, 0, "untinted_40"));
    COLOR_table.tint[0] = 1;

    COLOR_table.desaturation = 0.5f;
    OGL_fill_rect(COLOR_slate, 1.0f, 40, 0, 10, 10);   // (0.5, 0.55, 0.6) sums past 1
    EXPECT_TRUE(gl_pixel_is(45, 5, 255, 0, 0, 0, "desaturated"));
    // Desaturation wins over monochrome, so it must be back at 0 before the monochrome rule can
    // show.
    COLOR_table.desaturation = 0;
    COLOR_table.monochrome = 1;
    OGL_fill_rect(COLOR_dark_grey, 1.0f, 60, 0, 10, 10);    // (0.3, 0.3, 0.3): green 0.9
    EXPECT_TRUE(gl_pixel_is(65, 5, 0, 230, 0, 1, "monochrome"));
}

TEST_F(Drawing, TexturedQuad)
{
    // A 2 x 2 texture: red, green / blue, white (rows bottom-up).
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    // The quad call below is not given this name, so it samples the texture bound here.
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps, and with one level the texture would be
    // incomplete and not applied. Nearest sampling also keeps each texel a flat quarter of the
    // quad, with no blending between neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // Each corner is x, y and then the texture's s, t. Pixel (275, 225) is three quarters across
    // and one quarter up, which falls in the second texel of the bottom row, green.
    const float corners[4][4] = {{200, 200, 0, 0}, {200, 300, 0, 1}, {300, 300, 1, 1}, {300, 200, 1, 0}};
    // White leaves the texels as they are under GL_MODULATE, so the four pixels show the texture
    // alone.
    COLOR_set(41, 1, 1, 1);
    OGL_draw_textured_quad(0, COLOR_hover_fill, 1.0f, corners, 1, OGL_alpha_blend, GL_MODULATE);
    EXPECT_TRUE(gl_pixel_is(225, 225, 255, 0, 0, 0, "quad_bottom_left"));
    EXPECT_TRUE(gl_pixel_is(275, 225, 0, 255, 0, 0, "quad_bottom_right"));
    EXPECT_TRUE(gl_pixel_is(225, 275, 0, 0, 255, 0, "quad_top_left"));
    EXPECT_TRUE(gl_pixel_is(275, 275, 255, 255, 255, 0, "quad_top_right"));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // The colour modulates the texture; a flat primitive turns texturing off.
    COLOR_set(42, 0.5f, 1, 1);
    OGL_draw_textured_quad(0, COLOR_bevel_dark, 1.0f, corners, 1, OGL_alpha_blend, GL_MODULATE);
    // The white texel times (0.5, 1, 1) gives (128, 255, 255).
    EXPECT_TRUE(gl_pixel_is(275, 275, 128, 255, 255, 1, "quad_modulated"));
    OGL_fill_rect(COLOR_red, 1.0f, 0, 0, 1, 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glDeleteTextures(1, &name);
}

TEST_F(Drawing, CacheSkipsWhatGlAlreadyHas)
{
    OGL_fill_rect(COLOR_red, 1.0f, 0, 0, 1, 1);
    // gl_calls counts the GL calls the cache let through. The second rectangle and the line need
    // the same state as the first, so the count must stand still.
    const int after_first = OGL_state_cache.gl_calls;
    EXPECT_GT(after_first, 0) << "blending goes on for the first rectangle";
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    OGL_fill_rect(COLOR_red, 1.0f, 0, 0, 1, 1);
    OGL_draw_line(77, 1.0f, 0, 0, 5, 5);
    EXPECT_EQ(OGL_state_cache.gl_calls, after_first);

    // Three units asked on hardware with two: two are cached, and asking three
    // again enables the active unit and selects unit 0 again, nothing else.
    OGL_state.tex_units = 2;
    ogl_set_state(true, 3, true, OGL_alpha_blend, true, true);
    EXPECT_EQ(OGL_state_cache.units, 2);
    EXPECT_EQ(OGL_state_cache.last_units, 2);
    const int before = OGL_state_cache.gl_calls;
    ogl_set_state(true, 3, true, OGL_alpha_blend, true, true);
    EXPECT_EQ(OGL_state_cache.gl_calls - before, 2);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    ogl_set_state(true, 0, true, OGL_alpha_both, true, true);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // The mode before this one turned on both the alpha test and blending; an unknown number must
    // leave GL and the cache's own record at that.
    ogl_set_state(true, 0, true, 7, true, true);   // no such mode: the pair stays
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(OGL_state_cache.alpha_test, 1);
    // The flags switch things off when true, so passing false for them brings fog, lighting, the
    // depth test and depth writes back on.
    ogl_set_state(false, 0, false, OGL_alpha_none, false, false);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Starts at the opposite of the expected value, so the check cannot pass unless GL has filled
    // it in.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Drawing, AlphaChoosesTheColourCall)
{
    // From 0.99 upwards the colour is set fully opaque, and the middle row shows that the limit
    // itself is included; 0.98 is passed on as it is.
    const struct {
        float alpha, want;
    } rows[] = {{0.995f, 1.0f}, {0.99f, 1.0f}, {0.98f, 0.98f}};
    for (const auto& r : rows) {
        ogl_set_color(0.2f, 0.4f, 0.6f, r.alpha, 1);
        GLfloat c[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_FLOAT_EQ(c[3], r.want) << r.alpha;
        EXPECT_FLOAT_EQ(c[0], 0.2f);
    }
}

TEST_F(Drawing, Scissor)
{
    OGL_screen.origin_x = 5;
    // The origin is added to the box, 5 + 10 = 15. The negative width must become 0 before it
    // reaches GL, since glScissor rejects a negative size with an error and would keep the old
    // box.
    OGL_set_scissor(10, 10, -5, 20);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 15);
    EXPECT_EQ(box[2], 0) << "a negative width clips everything";
    EXPECT_EQ(box[3], 20);
    // The rectangle would cover (20, 20) if nothing clipped it, so black there comes from the
    // empty scissor box.
    OGL_fill_rect(COLOR_red, 1.0f, 0, 0, 100, 100);
    EXPECT_TRUE(gl_pixel_is(20, 20, 0, 0, 0, 0, "scissored_away"));
    OGL_clear_scissor();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    OGL_screen.origin_x = 0;
}

TEST(OglStateDefaults, AfterDetection)
{
    // Starts from cleared caps, so the defaults depend only on the values set here and not on what
    // an earlier test detected.
    OGL_caps = OGL_caps_rec{};
    OGL_caps.glsl_avail = 1;
    OGL_state.max_aniso = 16;
    OGL_init_state_defaults();
    EXPECT_EQ(OGL_state.prefer_dds, 1);
    // The level is 4 when the hardware allows 16, and it stays within the hardware's limit: the
    // second pass, with a maximum of 1, gives 1.
    EXPECT_EQ(OGL_state.aniso_level, 4);
    EXPECT_EQ(OGL_state.use_glsl, 1);
    // glsl_avail is still 1, so the 0 expected below shows that first-generation shaders rule GLSL
    // out even where it is available.
    OGL_caps.first_gen_shaders = 1;
    OGL_state.max_aniso = 1;
    OGL_init_state_defaults();
    EXPECT_EQ(OGL_state.use_glsl, 0);
    EXPECT_EQ(OGL_state.aniso_level, 1);
}

}  // namespace
