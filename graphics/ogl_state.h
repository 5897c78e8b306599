// The GL state record OGL_state, the state cache of the few switches 2D
// drawing toggles, the colour rules (tint, desaturation, monochrome, the
// global alpha), and the 2D primitives: lines, filled rectangles, textured
// quads and the scissor, in interface units from the current pop-up's
// origin. Each drawing call states the whole state it needs; only the
// switches that differ from the cache reach GL. One cache per process: it
// matches the context current on the main thread. Main thread only.
#pragma once

#include "graphics/color_table.h"

struct OGL_state_rec {
    float max_aniso = 0;            // the hardware's maximum anisotropic filtering, or 1.0
    int tex_units = 0;              // texture units; the state cache clamps to it
    int tex_image_units = 0;
    int tex_coord_sets = 0;
    const char* vendor = "";        // the GL strings, owned by GL; "" where GL gave none
    const char* renderer = "";
    const char* version = "";
    const char* extensions = "";
    int tex_res = 0;                // texture resolution; 5 is full
    int use_vsync1 = 0;             // swap interval = use_vsync1 + 2 x use_vsync2
    int use_vsync2 = 0;
    int alias_req = 0;              // multisample request, 0 to 4
    int alias_level = 0;            // multisample level obtained
    // Rendering defaults (OGL_init_state_defaults).
    int prefer_dds = 0;             // look for a ".dds" file first where compression allows
    int aniso_level = 0;            // min(whole max_aniso, 4)
    int use_glsl = 0;               // shading language on, not first generation
};
extern OGL_state_rec OGL_state;

// What the cache believes GL's switches are.
struct OGL_state_cache_rec {
    bool known = false;         // the switches were read from GL (on the first drawing call)
    int fog_off = 0;            // GL_FOG disabled
    int units = 0;              // units with 2D texturing on: 0 when GL_TEXTURE_2D is off
    int last_units = 1;         // the count (clamped) the last change of units asked for
    int lighting_off = 0;       // GL_LIGHTING disabled
    int blend = 0;              // GL_BLEND enabled
    int alpha_test = 0;         // GL_ALPHA_TEST enabled
    int depth_off = 0;          // GL_DEPTH_TEST disabled
    int depth_writes_off = 1;   // the depth mask is off; never read from GL
    int gl_calls = 0;           // switch calls the cache has issued (for tests)
    bool color_known = false;   // `color` is GL's current colour
    float color[4] = {};        // the colour last set
};
extern OGL_state_cache_rec OGL_state_cache;

// Alpha modes: the blend and alpha-test pair.
enum OGL_alpha_mode : int {
    OGL_alpha_none = 0,
    OGL_alpha_blend = 1,
    OGL_alpha_test = 2,
    OGL_alpha_both = 3,
};

// Brings GL into this state, calling GL only for what differs from the cache.
// 2D drawing passes fog, lighting, depth test and depth writes off; units 0
// for flat colour, 1 for one texture.
void ogl_set_state(bool fog_off, int units, bool lighting_off, int alpha_mode, bool depth_off,
                   bool depth_writes_off);

// A whole state for ogl_set_state, and the ones 2D drawing uses.
struct OGL_state_preset {
    bool fog_off;
    int units;
    bool lighting_off;
    int alpha_mode;
    bool depth_off;
    bool depth_writes_off;
};
constexpr OGL_state_preset OGL_2d_flat = {true, 0, true, OGL_alpha_none, true, true};
constexpr OGL_state_preset OGL_2d_flat_blend = {true, 0, true, OGL_alpha_blend, true, true};
constexpr OGL_state_preset OGL_2d_textured_blend = {true, 1, true, OGL_alpha_blend, true, true};
inline void ogl_set_state(const OGL_state_preset& s)
{
    ogl_set_state(s.fog_off, s.units, s.lighting_off, s.alpha_mode, s.depth_off, s.depth_writes_off);
}

// Forgets what the cache knows, so the next call reads GL again (a new context).
void OGL_forget_state_cache();

// The colour to draw, computed in place: the tint unless `no_tint`, then the
// desaturation or the monochrome rule, the alpha times HL_global_alpha.
void OGL_tint_color(float* red, float* green, float* blue, float* alpha, int no_tint);

// The same, set as GL's colour: alpha 1 when it is above 0.99.
void ogl_set_color(float red, float green, float blue, float alpha, int no_tint);
// The colour of table slot `id` at `alpha`, tinted below COLOR_first_untinted.
void ogl_set_id_color(COLOR_id id, float alpha);

// Primitives; ids 0 to 38 are tinted. All add the current pop-up's origin.
void OGL_draw_line(COLOR_id id, float alpha, float x1, float y1, float x2, float y2);
void OGL_fill_rect(COLOR_id id, float alpha, float x, float y, float width, float height);
// The whole window in colour 39, whatever the origin (inside the scissor
// when one is set). Opaque, as in this program, it is a clear.
void OGL_fill_window();
// One quad with texture coordinates; corners as (x, y, s, t), clockwise on
// the screen (bottom-left, top-left, top-right, bottom-right). A ref of 0
// or less draws with whatever texture is bound; a ref above 0 is bound to
// unit 0 through the texture manager (TMAN_bind).
void OGL_draw_textured_quad(int ref, COLOR_id id, float alpha, const float corners[4][4], int units,
                            int alpha_mode, int env_mode);

// Clips drawing to the rectangle (a negative size clips everything); or stops clipping.
void OGL_set_scissor(float x, float y, float width, float height);
void OGL_clear_scissor();

// The rendering defaults of OGL_state; after capability detection.
void OGL_init_state_defaults();

int HL_clamp_int(int value, int low, int high);
float HL_clamp_float(float value, float low, float high);
// y1 + (y2 - y1) / (x2 - x1) x (x - x1), kept between y1 and y2; the mean of
// the two when x1 equals x2.
float HL_interp_clamped(float x1, float y1, float x2, float y2, float x);
