// The GL state record, the state cache, the colour rules and the primitives.
#include "graphics/ogl_state.h"

#include <algorithm>
#include <cmath>

#include "core/hl_init.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_view.h"
#include "graphics/tman.h"

// Draws lines, rectangles and textured quads in 2D, and remembers the GL state it has set so that
// switches and colours already in force are mostly not sent again. A primitive sets its state,
// then its colour, and then emits vertices offset by the pop-up's origin. The calls go through the
// recording wrappers, so the cache follows the order of issue, not the moment GL runs them.
// Colours pass through the tint, desaturation and monochrome rules before they are compared with
// the last one sent.
OGL_state_rec OGL_state;
OGL_state_cache_rec OGL_state_cache;

static void ogl_switch(GLenum what, bool on)
{
    OGL_gl_switch(what, on);
    ++OGL_state_cache.gl_calls;
}

static void ogl_select_unit(int k)
{
    OGL_gl_active_texture(GLenum(GL_TEXTURE0 + k));
    ++OGL_state_cache.gl_calls;
}

// Asks GL itself, so the answers cover what has already run. One query cannot tell how many units
// are on, so an enabled texture switch is taken to mean the last count set.
static void ogl_read_cache()
{
    OGL_state_cache_rec& c = OGL_state_cache;
    c.known = true;
    c.fog_off = !glIsEnabled(GL_FOG);
    c.units = glIsEnabled(GL_TEXTURE_2D) ? c.last_units : 0;
    c.lighting_off = !glIsEnabled(GL_LIGHTING);
    c.blend = glIsEnabled(GL_BLEND) ? 1 : 0;
    c.alpha_test = glIsEnabled(GL_ALPHA_TEST) ? 1 : 0;
    c.depth_off = !glIsEnabled(GL_DEPTH_TEST);
}

// Expects unit 0 to be active on entry, since the first switch acts on the active unit. Going from
// 1 unit to 3, the first loop enables units 1 and 2; going back from 3 to 1, the second loop
// disables them. Between 0 and 1 the first switch is enough and no unit is selected.
static void ogl_set_units(int asked)
{
    OGL_state_cache_rec& c = OGL_state_cache;
    if (c.units == asked)
        return;
    ogl_switch(GL_TEXTURE_2D, asked > 0);
    const int n = HL_clamp_int(asked, 0, OGL_state.tex_units);
    c.last_units = n;
    if (n > 1 || c.units > 1) {
        for (int k = 0; k < 8; ++k)
            if (c.units <= k && n > k) {
                ogl_select_unit(k);
                ogl_switch(GL_TEXTURE_2D, true);
            }
        for (int k = 0; k < 8; ++k)
            if (n <= k && c.units > k) {
                ogl_select_unit(k);
                ogl_switch(GL_TEXTURE_2D, false);
            }
        // Unit 0 is made active again for the texture calls that follow and for the next change of
        // units.
        ogl_select_unit(0);
    }
    c.units = n;
}

void ogl_set_state(bool fog_off, int units, bool lighting_off, int alpha_mode, bool depth_off,
                   bool depth_writes_off)
{
    OGL_state_cache_rec& c = OGL_state_cache;
    if (!c.known)
        ogl_read_cache();
    if (c.fog_off != int(fog_off))
        ogl_switch(GL_FOG, !fog_off);
    ogl_set_units(units);
    if (c.lighting_off != int(lighting_off)) {
        ogl_switch(GL_LIGHTING, !lighting_off);
        ogl_switch(GL_LIGHT0, !lighting_off);
    }
    // The mode is read as two bits, one for blending and one for the alpha test. A value outside
    // the range leaves both as they are, in GL and in the cache.
    if (alpha_mode >= OGL_alpha_none && alpha_mode <= OGL_alpha_both) {
        const int blend = (alpha_mode & OGL_alpha_blend) ? 1 : 0;
        const int test = (alpha_mode & OGL_alpha_test) ? 1 : 0;
        if (c.blend != blend)
            ogl_switch(GL_BLEND, blend);
        if (c.alpha_test != test)
            ogl_switch(GL_ALPHA_TEST, test);
        c.blend = blend;
        c.alpha_test = test;
    }
    if (c.depth_off != int(depth_off))
        ogl_switch(GL_DEPTH_TEST, !depth_off);
    if (c.depth_writes_off != int(depth_writes_off)) {
        OGL_gl_depth_mask(depth_writes_off ? GL_FALSE : GL_TRUE);
        ++c.gl_calls;
    }
    c.fog_off = fog_off;
    c.lighting_off = lighting_off;
    c.depth_off = depth_off;
    c.depth_writes_off = depth_writes_off;
}

void OGL_forget_state_cache()
{
    // Every field goes back to its initial value, the remembered colour and the call count
    // included.
    OGL_state_cache = OGL_state_cache_rec{};
}

void OGL_tint_color(float* red, float* green, float* blue, float* alpha, int no_tint)
{
    const COLOR_table_rec& t = COLOR_table;
    // Skips the tint alone: desaturation, monochrome and the global alpha still apply to an
    // untinted colour.
    if (!no_tint) {
        *red *= t.tint[0];
        *green *= t.tint[1];
        *blue *= t.tint[2];
    }
    // Moves the colour's sum into red as desaturation goes from 0 to 0.5, and wins over
    // monochrome. At 0.25, (0.2, 0.3, 0.1) has the sum 0.6 and becomes (0.4, 0.15, 0.05); from 0.5
    // on it is (0.6, 0, 0). The lower limit of 0.01 keeps black from ending at exactly 0.
    if (t.desaturation > 0) {
        const float s = HL_clamp_float(*red + *green + *blue, 0.01f, 1.0f);
        *red = HL_interp_clamped(0.0f, *red, 0.5f, s, t.desaturation);
        *green = HL_interp_clamped(0.0f, *green, 0.5f, 0.0f, t.desaturation);
        *blue = HL_interp_clamped(0.0f, *blue, 0.5f, 0.0f, t.desaturation);
    } else if (t.monochrome) {
        *green = HL_clamp_float(*red + *green + *blue, 0.01f, 1.0f);
        *red = *blue = 0;
    }
    *alpha *= HL_global_alpha;
}

void ogl_set_color(float red, float green, float blue, float alpha, int no_tint)
{
    OGL_tint_color(&red, &green, &blue, &alpha, no_tint);
    // The opaque colour names its alpha of 1: Mesa may keep the alpha of an
    // earlier glColor4f across a glColor3f of the same red, green and blue,
    // and the next quad would be drawn translucent.
    const float rgba[4] = {red, green, blue, double(alpha) > 0.99 ? 1.0f : alpha};
    // The same colour again is not set again: a software renderer pays for
    // each colour call, and so does the frame's record.
    OGL_state_cache_rec& c = OGL_state_cache;
    // Compared after the colour rules, so a new tint or global alpha alters the values and is sent
    // even when the caller's colour is the same.
    if (c.color_known && std::equal(rgba, rgba + 4, c.color))
        return;
    std::copy(rgba, rgba + 4, c.color);
    c.color_known = true;
    OGL_gl_color(rgba);
}

void ogl_set_id_color(COLOR_id id, float alpha)
{
    const float* rgb = COLOR_table.rgb[id];
    ogl_set_color(rgb[0], rgb[1], rgb[2], alpha, id >= COLOR_first_untinted ? 1 : 0);
}

// Flat 2D drawing with blending.
static void ogl_flat_state()
{
    ogl_set_state(OGL_2d_flat_blend);
}

void OGL_draw_line(COLOR_id id, float alpha, float x1, float y1, float x2, float y2)
{
    // State and colour come before glBegin, because GL refuses switches inside a begin-end run.
    ogl_flat_state();
    ogl_set_id_color(id, alpha);
    // The half unit puts the line on pixel centres of the 1:1 projection.
    const float ox = OGL_screen.origin_x + 0.5f, oy = OGL_screen.origin_y + 0.5f;
    OGL_gl_begin(GL_LINES);
    OGL_gl_vertex(ox + x1, oy + y1);
    OGL_gl_vertex(ox + x2, oy + y2);
    OGL_gl_end();
}

void OGL_fill_rect(COLOR_id id, float alpha, float x, float y, float width, float height)
{
    ogl_flat_state();
    ogl_set_id_color(id, alpha);
    const float ox = OGL_screen.origin_x + x, oy = OGL_screen.origin_y + y;
    OGL_gl_begin(GL_QUADS);
    OGL_gl_vertex(ox, oy);
    OGL_gl_vertex(ox, oy + height);
    OGL_gl_vertex(ox + width, oy + height);
    OGL_gl_vertex(ox + width, oy);
    OGL_gl_end();
}

void OGL_fill_window()
{
    // An opaque fill of the whole window gives the pixels a clear gives, and
    // a software renderer clears many times faster than it blends a quad.
    const float* rgb = COLOR_table.rgb[COLOR_window_fill];
    float r = rgb[0], g = rgb[1], b = rgb[2], a = 1.0f;
    // The alpha that comes back is the global alpha, so the clear is used only while that is above
    // 0.99.
    OGL_tint_color(&r, &g, &b, &a, 1);
    if (double(a) > 0.99) {
        const float rgba[4] = {r, g, b, 1.0f};
        OGL_gl_clear_color(rgba);
        OGL_gl_clear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The negative origin cancels the one OGL_fill_rect adds. The alpha passed is 1, not `a`,
    // because the fill applies the global alpha itself: at 0.5 it would otherwise count twice and
    // give 0.25.
    OGL_fill_rect(COLOR_window_fill, 1.0f, -OGL_screen.origin_x, -OGL_screen.origin_y,
                  float(OGL_screen.window_width), float(OGL_screen.window_height));
}

void OGL_draw_textured_quad(int ref, COLOR_id id, float alpha, const float corners[4][4], int units,
                            int alpha_mode, int env_mode)
{
    ogl_set_state(true, units, true, alpha_mode, true, true);
    // With a `ref` of 0 or less, the texture already bound and its environment stay in use and
    // `env_mode` is ignored.
    if (ref > 0)
        TMAN_bind(ref, 0, env_mode);
    ogl_set_id_color(id, alpha);
    OGL_gl_begin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        // A corner is x, y, s, t. The texture coordinate goes first because glVertex takes the one
        // current at that moment.
        OGL_gl_tex_coord(corners[i][2], corners[i][3]);
        OGL_gl_vertex(OGL_screen.origin_x + corners[i][0], OGL_screen.origin_y + corners[i][1]);
    }
    OGL_gl_end();
}

void OGL_set_scissor(float x, float y, float width, float height)
{
    float x0, y0, x1, y1;
    OGL_units_to_pixels(x, y, &x0, &y0);
    OGL_units_to_pixels(x + width, y + height, &x1, &y1);
    // Edges become whole pixels before the size is taken, so two boxes meeting at the same
    // coordinate share one pixel edge.
    const GLint left = OGL_pixel_edge(x0), bottom = OGL_pixel_edge(y0);
    const GLint right = OGL_pixel_edge(x1), top = OGL_pixel_edge(y1);
    OGL_gl_switch(GL_SCISSOR_TEST, true);
    // GL rejects a negative size and would keep the previous box; 0 gives an empty box that lets
    // nothing through.
    OGL_gl_scissor(left, bottom, GLsizei(std::max(right - left, 0)), GLsizei(std::max(top - bottom, 0)));
}

void OGL_clear_scissor()
{
    OGL_gl_switch(GL_SCISSOR_TEST, false);
}

void OGL_init_state_defaults()
{
    OGL_state.prefer_dds = 1;
    // Needs max_aniso filled in beforehand: a limit of 16 gives 4, a limit of 2 stays 2.
    OGL_state.aniso_level = std::min(int(OGL_state.max_aniso), 4);
    OGL_state.use_glsl = OGL_caps.glsl_avail && !OGL_caps.first_gen_shaders;
}

int HL_clamp_int(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

float HL_clamp_float(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

float HL_interp_clamped(float x1, float y1, float x2, float y2, float x)
{
    // Equal x values would divide by zero, so the middle of the two y values is returned.
    if (x1 == x2)
        return (y1 + y2) * 0.5f;
    const float y = y1 + (y2 - y1) / (x2 - x1) * (x - x1);
    // The line may fall, so the limits are sorted first: from (0, 0.3) to (0.5, 0), x = 0.8 gives
    // -0.18, which is held at 0.
    return HL_clamp_float(y, std::min(y1, y2), std::max(y1, y2));
}
