// The texture binding cache.
#include "graphics/tex_bind.h"

#include "core/hl_vars.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"

// Skips GL work by remembering the last name and mode of each texture unit. TEX_bind_cache
// compares a bind with that memory and sends the name and the environment separately, each only
// when it differs. With combine support, a mode listed in tex_presets goes out as a GL_COMBINE
// setup through tex_apply_preset; other modes are sent as plain GL_TEXTURE_ENV_MODE values. The
// memory holds only while nothing else changes a unit's binding or environment, and binds on unit
// 0 rely on unit 0 being active on entry.
int TEX_bound_names[TEX_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};
int TEX_bound_modes[TEX_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};

static DREF_var_owned tex_kill("perf/kill_tex", 4, 0.0f);   // non-zero: every bind shows the grey texture

namespace {

// One combiner argument: source and operand.
struct tex_arg {
    GLint source, operand;
};

// A combine preset; a zero function ends its argument list early.
struct tex_preset {
    int mode;
    GLint rgb_func;
    tex_arg rgb[3];
    GLint alpha_func;
    tex_arg alpha[3];
    int colour;          // environment colour: 0 none, 1 ones before the mode, 2 ones after, 3 zeros after (+ float pass)
    float rgb_scale;     // 0 none
    float alpha_scale;   // 0 none
    bool float_scale;    // scales set through the float call
};

constexpr GLint P = GL_PREVIOUS, T = GL_TEXTURE, C = GL_CONSTANT, Q = GL_PRIMARY_COLOR;
constexpr GLint RGB = GL_SRC_COLOR, A = GL_SRC_ALPHA, NA = GL_ONE_MINUS_SRC_ALPHA;

// GL_INTERPOLATE gives arg0 * arg2 + arg1 * (1 - arg2), so mode 24 lays the texture over the
// previous colour by the texture's alpha: at alpha 0.25, a quarter texture and three quarters
// previous. Rows that read C with colour 0 use whatever environment colour the unit already holds.
const tex_preset tex_presets[] = {
    {1, GL_ADD, {{P, RGB}, {T, RGB}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {2, GL_ADD, {{P, RGB}, {T, RGB}}, GL_ADD, {{P, A}, {T, A}}, 0, 0, 0, false},
    {3, GL_INTERPOLATE, {{P, RGB}, {T, RGB}, {C, RGB}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {4, GL_INTERPOLATE, {{P, RGB}, {T, RGB}, {C, RGB}}, GL_INTERPOLATE, {{P, A}, {T, A}, {C, A}}, 0, 0, 0, false},
    {5, GL_MODULATE, {{P, RGB}, {C, RGB}}, GL_REPLACE, {{P, A}}, 0, 4, 0, false},
    {6, GL_MODULATE, {{P, RGB}, {C, RGB}}, GL_MODULATE, {{P, A}, {C, A}}, 0, 4, 4, false},
    {14, GL_MODULATE, {{P, RGB}, {T, RGB}}, GL_REPLACE, {{T, A}}, 0, 0, 1, true},
    {15, GL_REPLACE, {{P, RGB}}, GL_SUBTRACT, {{T, A}, {P, A}}, 0, 0, 4, true},
    {16, GL_REPLACE, {{P, RGB}}, GL_MODULATE, {{P, NA}, {T, A}}, 0, 0, 0, false},
    {17, GL_MODULATE, {{P, RGB}, {P, NA}}, GL_REPLACE, {{C, A}}, 2, 0, 0, false},
    {18, GL_REPLACE, {{P, RGB}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {19, GL_REPLACE, {{P, RGB}}, GL_REPLACE, {{C, A}}, 1, 0, 0, false},
    {20, GL_MODULATE, {{P, RGB}, {T, RGB}}, GL_REPLACE, {{C, A}}, 1, 0, 0, false},
    {21, GL_MODULATE, {{P, RGB}, {T, RGB}}, GL_REPLACE, {{P, A}}, 0, 0, 1, true},
    {22, GL_REPLACE, {{T, A}}, GL_REPLACE, {{C, A}}, 1, 0, 0, false},
    {23, GL_REPLACE, {{P, RGB}}, GL_REPLACE, {{T, A}}, 0, 0, 0, false},
    {24, GL_INTERPOLATE, {{T, RGB}, {P, RGB}, {T, A}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {25, GL_INTERPOLATE, {{T, RGB}, {P, RGB}, {P, A}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {26, GL_MODULATE, {{P, RGB}, {T, A}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {27, GL_INTERPOLATE, {{T, RGB}, {P, RGB}, {C, RGB}}, GL_INTERPOLATE, {{T, A}, {P, A}, {C, A}}, 0, 0, 0, false},
    {28, GL_INTERPOLATE, {{T, RGB}, {C, RGB}, {T, A}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {29, GL_MODULATE, {{P, RGB}, {Q, RGB}}, GL_REPLACE, {{P, A}}, 0, 0, 0, false},
    {30, GL_MODULATE, {{P, RGB}, {C, RGB}}, GL_MODULATE, {{P, A}, {C, A}}, 0, 0, 0, false},
    {31, GL_INTERPOLATE, {{P, RGB}, {C, RGB}, {T, RGB}}, GL_REPLACE, {{P, A}}, 3, 0, 0, false},
    {32, GL_INTERPOLATE, {{Q, RGB}, {C, RGB}, {T, RGB}}, GL_REPLACE, {{T, A}}, 3, 0, 0, false},
};

// Must agree with the argument lists in tex_presets: the functions there besides replace and
// interpolate (add, modulate, subtract) take two arguments.
int tex_arg_count(GLint func)
{
    return func == GL_REPLACE ? 1 : func == GL_INTERPOLATE ? 3 : 2;
}

const tex_preset* tex_find_preset(int mode)
{
    for (const tex_preset& p : tex_presets)
        if (p.mode == mode)
            return &p;
    return nullptr;
}

void tex_set_env_colour(float v)
{
    const GLfloat c[4] = {v, v, v, v};
    OGL_gl_tex_env(GL_TEXTURE_ENV_COLOR, c);
}

// The preset's mode, functions and arguments, through the int or the float call.
void tex_send_preset(const tex_preset& p, bool as_float)
{
    // The argument's type picks the overload, so one list of settings serves both the int and the
    // float call.
    auto set = [as_float](GLenum pname, GLint v) {
        if (as_float)
            OGL_gl_tex_env(pname, static_cast<GLfloat>(v));
        else
            OGL_gl_tex_env(pname, v);
    };
    set(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (p.colour == 2 || p.colour == 3)
        tex_set_env_colour(p.colour == 2 ? 1.0f : 0.0f);
    set(GL_COMBINE_RGB, p.rgb_func);
    // GL numbers the sources and operands of arguments 0 to 2 consecutively, so adding i reaches
    // the next one.
    for (int i = 0; i < tex_arg_count(p.rgb_func); ++i) {
        set(GL_SOURCE0_RGB + i, p.rgb[i].source);
        set(GL_OPERAND0_RGB + i, p.rgb[i].operand);
    }
    set(GL_COMBINE_ALPHA, p.alpha_func);
    for (int i = 0; i < tex_arg_count(p.alpha_func); ++i) {
        set(GL_SOURCE0_ALPHA + i, p.alpha[i].source);
        set(GL_OPERAND0_ALPHA + i, p.alpha[i].operand);
    }
}

void tex_apply_preset(const tex_preset& p)
{
    if (p.colour == 1)
        tex_set_env_colour(1.0f);
    tex_send_preset(p, false);
    if (p.colour == 3)
        tex_send_preset(p, true);   // the mode and every value again, through the float call
    // Zero leaves the scale of 1 that TEX_bind_cache has just set. Mode 5 multiplies previous by
    // constant and then by 4, so 0.5 * 0.25 comes out as 0.5.
    if (p.rgb_scale != 0)
        OGL_gl_tex_env(GL_RGB_SCALE, static_cast<GLint>(p.rgb_scale));
    if (p.alpha_scale != 0) {
        if (p.float_scale)
            OGL_gl_tex_env(GL_ALPHA_SCALE, p.alpha_scale);
        else
            OGL_gl_tex_env(GL_ALPHA_SCALE, static_cast<GLint>(p.alpha_scale));
    }
}

}  // namespace

void TEX_bind_cache(int name, int unit, int mode, int target)
{
    // Done before the comparison, so 0 and GL_MODULATE share one cache entry.
    if (mode == 0)
        mode = GL_MODULATE;
    // Replaced ahead of the comparison too, so switching the variable takes effect at a unit's
    // next bind without a reset.
    if (tex_kill.own.f != 0.0f)
        name = 934;
    // The target is not compared: the same name and mode under another target count as a repeat.
    // TEX_env_keep is never stored, so a keep bind always passes this test, and the two tests
    // below decide what is sent.
    if (name == TEX_bound_names[unit] && mode == TEX_bound_modes[unit])
        return;
    if (unit > 0)
        OGL_gl_active_texture(GL_TEXTURE0 + unit);
    if (name != TEX_bound_names[unit]) {
        OGL_gl_bind_texture(static_cast<GLenum>(target), static_cast<GLuint>(name));
        TEX_bound_names[unit] = name;
    }
    // Keep leaves the remembered mode as it was, since the unit's environment still matches it.
    if (mode != TEX_env_keep && mode != TEX_bound_modes[unit]) {
        TEX_bound_modes[unit] = mode;
        // Presets set a scale only when they need one, so both go back to 1 first; otherwise the 4
        // of mode 5 would carry over into the next preset.
        OGL_gl_tex_env(GL_RGB_SCALE, GLint(1));
        OGL_gl_tex_env(GL_ALPHA_SCALE, GLint(1));
        const tex_preset* p = OGL_caps.combine_avail ? tex_find_preset(mode) : nullptr;
        if (p != nullptr)
            tex_apply_preset(*p);
        else
            OGL_gl_tex_env(GL_TEXTURE_ENV_MODE, GLint(mode));
    }
    // Restores the state that binds on unit 0 depend on, as they never select their unit.
    if (unit > 0)
        OGL_gl_active_texture(GL_TEXTURE0);
}

// Makes no GL calls; -1 matches no real name or mode, so the next bind on a unit sends its name
// again.
void TEX_reset_bind_cache()
{
    for (int i = 0; i < TEX_bind_units; ++i)
        TEX_bound_names[i] = TEX_bound_modes[i] = -1;
}
