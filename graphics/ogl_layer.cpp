// The still layer kept in a texture.
#include "graphics/ogl_layer.h"

#include <string>

#include "graphics/ogl_caps.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_bind.h"
#include "platform/plat_system.h"

static struct {
    GLuint name = 0;                     // the texture, in the current context; 0 none
    int tex_width = 0, tex_height = 0;   // its size, powers of two
    bool kept = false;                   // it holds the picture of `key` at `width` x `height`
    uint64_t key = 0;
    int width = 0, height = 0;
    uint64_t kept_count = 0;
} ogl_layer;

static int ogl_pow2_at_least(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Where the copy and the quad give back exactly the pixels drawn.
static bool ogl_layer_exact()
{
    GLint bits[3] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    return OGL_state.alias_level == 0 && bits[0] == 8 && bits[1] == 8 && bits[2] == 8;
}

static bool ogl_layer_usable()
{
    return OGL_frame_skipping() && OGL_screen.origin_x == 0 && OGL_screen.origin_y == 0;
}

bool OGL_layer_show(uint64_t key)
{
    const int w = OGL_screen.window_width, h = OGL_screen.window_height;
    if (!ogl_layer.kept || !ogl_layer_usable() || key != ogl_layer.key || w != ogl_layer.width ||
        h != ogl_layer.height)
        return false;
    OGL_frame_mix(uint32_t(key));
    OGL_frame_mix(uint32_t(key >> 32));
    // Nearest texels in place of the pixels: texel (i, j) at pixel (i, j).
    const float s = float(w) / float(ogl_layer.tex_width), t = float(h) / float(ogl_layer.tex_height);
    const float corners[4][4] = {{0, 0, 0, 0}, {0, float(h), 0, t}, {float(w), float(h), s, t}, {float(w), 0, s, 0}};
    TEX_bind_cache(int(ogl_layer.name), 0, GL_REPLACE, GL_TEXTURE_2D);
    OGL_draw_textured_quad(0, COLOR_window_fill, 1.0f, corners, 1, OGL_alpha_none, GL_REPLACE);
    return true;
}

// The texture at the window's size, made or grown as needed.
static void ogl_layer_texture(int tex_width, int tex_height)
{
    if (ogl_layer.name == 0)
        glGenTextures(1, &ogl_layer.name);
    TEX_bind_cache(int(ogl_layer.name), 0, GL_REPLACE, GL_TEXTURE_2D);
    if (tex_width == ogl_layer.tex_width && tex_height == ogl_layer.tex_height)
        return;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex_width, tex_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ogl_layer.tex_width = tex_width;
    ogl_layer.tex_height = tex_height;
}

void OGL_layer_keep(uint64_t key)
{
    const int w = OGL_screen.window_width, h = OGL_screen.window_height;
    const int tw = ogl_pow2_at_least(w), th = ogl_pow2_at_least(h);
    std::string env;
    // Checked before the flush: a layer that cannot be kept must not make
    // every frame run directly.
    if (!ogl_layer_usable() || (PLAT_getenv("VOLNAIR_BACK_LAYER", env) && env == "0") || w <= 0 || h <= 0 ||
        tw > OGL_caps.max_tex_size || th > OGL_caps.max_tex_size || !ogl_layer_exact())
        return;
    // The layer is on the back buffer once what was compiled has run, and
    // the copy must run now, not in a list that may be dropped.
    OGL_frame_flush();
    ogl_layer_texture(tw, th);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    ogl_layer.kept = true;
    ogl_layer.key = key;
    ogl_layer.width = w;
    ogl_layer.height = h;
    ++ogl_layer.kept_count;
}

void OGL_layer_stale()
{
    ogl_layer.kept = false;
}

void OGL_layer_forget()
{
    ogl_layer.name = 0;
    ogl_layer.tex_width = ogl_layer.tex_height = 0;
    ogl_layer.kept = false;
}

uint64_t OGL_layer_kept_count()
{
    return ogl_layer.kept_count;
}
