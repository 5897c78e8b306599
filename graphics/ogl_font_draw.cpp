// Text drawing: the glyph cache textures and the quads of each line.
#include <cmath>
#include <cstring>

#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_record.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tman.h"
#include "platform/plat_utf8.h"

void FONT_upload_cache(FONT_face* face)
{
    if (!face->dirty || face->cache_rows == 0)
        return;
    face->dirty = 0;
    TMAN_scratch_width = FONT_cache_width;
    TMAN_scratch_height = face->cache_rows;
    std::memcpy(TMAN_scratch_pixels, face->pixels.data(), static_cast<size_t>(FONT_cache_width) * face->cache_rows);
    TMAN_load(4, face->tex_ref, 0x40203, 2, "scratch_array-fonts");
}

// The cached glyph's quad at pen (x, y): four (s, t, x, y) vertices into
// `out`, image top row (t0) at the top edge; `inv_rows` is 1 / the cache's
// rows, a power of two, so the product equals the quotient.
static inline void font_glyph_quad(const FONT_glyph* g, float x, float y, float inv_rows, float* out)
{
    const float s0 = g->x0 / 1024.0f, s1 = g->x1 / 1024.0f, t0 = g->y0 * inv_rows, t1 = g->y1 * inv_rows;
    const float X0 = std::floor(x + g->left), Y0 = std::floor(y) + g->bottom;
    const float X1 = X0 + static_cast<float>(g->x1 - g->x0), Y1 = Y0 + static_cast<float>(g->y1 - g->y0);
    const float v[16] = {s0, t1, X0, Y0, s0, t0, X0, Y1, s1, t0, X1, Y1, s1, t1, X1, Y0};
    std::memcpy(out, v, sizeof v);
}

// A usable cell of `code`, or null (tab, never rendered, or failed).
static inline const FONT_glyph* font_cell(const FONT_face* face, int32_t code)
{
    if (code == 9)
        return nullptr;
    const FONT_glyph* g = face->find(code);
    return g != nullptr && g->error == 0 ? g : nullptr;
}

float FONT_draw_glyph(FONT_face* face, int32_t code, float x, float y)
{
    const FONT_glyph* g = font_cell(face, code);
    if (g == nullptr)
        return 0;
    if (g->x1 > g->x0 && face->cache_rows > 0) {
        float v[16];
        font_glyph_quad(g, x, y, 1.0f / static_cast<float>(face->cache_rows), v);
        for (int i = 0; i < 4; ++i) {
            OGL_gl_tex_coord(v[4 * i], v[4 * i + 1]);
            OGL_gl_vertex(v[4 * i + 2], v[4 * i + 3]);
        }
    }
    return g->advance;
}

// Calls fn(code, cell, pen) for each character of `line` from pen `pen`,
// the cell null for a tab or an unusable character; the pen moves by each
// cell's advance (or `fixed`), exactly, never rounded.
template <class Fn>
static inline void font_walk_line(const FONT_face* face, const FONT_line& line, float pen, float fixed, Fn fn)
{
    for (const char* p = line.begin; p < line.end;) {
        const int32_t code = PLAT_utf8_next(p, line.end);
        const FONT_glyph* g = font_cell(face, code);
        fn(code, g, pen);
        pen += fixed != 0 ? fixed : (g != nullptr ? g->advance : 0.0f);
    }
}

// The whole pixel left of the quarter pixel nearest `pen`, and that
// quarter's number (0 to 3) from it.
static inline int font_pen_phase(float pen, float& whole)
{
    const float quarters = std::floor(pen * FONT_pen_phases + 0.5f);
    whole = std::floor(quarters / FONT_pen_phases);
    return static_cast<int>(quarters - whole * FONT_pen_phases);
}

// A narrowed face renders the cells its line will be drawn from, before any
// quad is made: a new cell may grow the cache, which moves every t.
static void font_place_line(FONT_face* face, const FONT_line& line, float pen, float fixed)
{
    font_walk_line(face, line, pen, fixed, [face](int32_t code, const FONT_glyph* g, float at) {
        float whole = 0;
        if (g != nullptr)
            FONT_placed_glyph(face, code, font_pen_phase(at, whole));
    });
}

// The quads of one laid-out line from pen position `pen` into `out`;
// returns the floats written. The cache has rows. A narrowed face draws
// each glyph from its cell at the pen's quarter pixel, so its ink stands
// where the exact pen puts it.
static size_t font_line_quads(const FONT_face* face, const FONT_line& line, float pen, float y, float fixed,
                              float* out)
{
    const float inv_rows = 1.0f / static_cast<float>(face->cache_rows);
    const bool narrowed = face->narrowed();
    float* q = out;
    font_walk_line(face, line, pen, fixed, [&](int32_t code, const FONT_glyph* g, float at) {
        float x = at;
        if (g != nullptr && narrowed)
            g = face->find_placed(code, font_pen_phase(at, x));
        if (g != nullptr && g->error == 0 && g->x1 > g->x0) {
            font_glyph_quad(g, x, y, inv_rows, q);
            q += 16;
        }
    });
    return static_cast<size_t>(q - out);
}

// A layout drawn scaled down takes its glyphs from the face rendered at
// its scale, each image one texel a pixel at the window pixel its pen
// falls on (the quarter pixel's cell), so that no texture filtering blurs
// small text further; the pens keep the layout's advances. Renders the
// cells of the line (`quads` false) or writes its quads into `out` and
// returns the floats written.
struct font_scaled_pen {
    FONT_face* small;
    float scale, x0, y0;   // window pixel = unit * scale + (x0, y0)

    const FONT_glyph* cell(int32_t code, float at, float& whole, bool render) const
    {
        const int phase = font_pen_phase(at * scale + x0, whole);
        return render ? FONT_placed_glyph(small, code, phase) : small->find_placed(code, phase);
    }
};

static size_t font_scaled_line(const FONT_face* face, const font_scaled_pen& sp, const FONT_line& line, float pen,
                               float y, float fixed, bool quads, float* out)
{
    const float inv_rows = quads ? 1.0f / static_cast<float>(sp.small->cache_rows) : 0.0f;
    float* q = out;
    font_walk_line(face, line, pen, fixed, [&](int32_t code, const FONT_glyph* g, float at) {
        float whole = 0;
        if (g != nullptr)
            g = sp.cell(code, at, whole, !quads);
        if (!quads || g == nullptr || g->error != 0 || g->x1 <= g->x0)
            return;
        // The quad of pixels, and back in units.
        font_glyph_quad(g, whole, y * sp.scale + sp.y0, inv_rows, q);
        for (int i = 0; i < 4; ++i) {
            q[4 * i + 2] = (q[4 * i + 2] - sp.x0) / sp.scale;
            q[4 * i + 3] = (q[4 * i + 3] - sp.y0) / sp.scale;
        }
        q += 16;
    });
    return static_cast<size_t>(q - out);
}

float FONT_string_quads(float x, float y, const std::string& text, float wrap, int style, int align,
                        FONT_quads& out)
{
    int font = 0;
    float fixed = 0;
    FONT_style(style, font, fixed);
    FONT_face* face = FONT_get_face(font);
    out.face = face;
    out.floats = 0;
    static std::vector<FONT_line> lines;   // main thread only; kept to spare allocations
    FONT_layout(face, text.data(), text.data() + text.size(), wrap, fixed, lines);
    // Every glyph takes a byte at least: room for the whole text, made once.
    if (out.v.size() < 16 * text.size())
        out.v.resize(16 * text.size());
    const auto line_pen = [x, align](const FONT_line& line) {
        return align == FONT_align_centre ? x - 0.5f * line.width : align == FONT_align_right ? x - line.width : x;
    };
    const bool wrapping = wrap > 0.0f && wrap < FONT_no_wrap;
    const float scale = OGL_screen.ui_scale;
    if (scale > 0 && scale < 1) {
        const font_scaled_pen sp{FONT_get_scaled_face(font, scale), scale, float(OGL_screen.layout_x),
                                 float(OGL_screen.layout_y)};
        out.face = sp.small;
        for (int pass = 0; pass < 2; ++pass) {   // the cells first: a new one may grow the cache
            float line_y = y;
            for (const FONT_line& line : lines) {
                if (pass == 0 || sp.small->cache_rows > 0)
                    out.floats += font_scaled_line(face, sp, line, line_pen(line), line_y, fixed, pass == 1,
                                                   out.v.data() + out.floats);
                if (wrapping)
                    line_y -= FONT_line_step;
            }
            if (pass == 1)
                y = line_y;
        }
        return y;
    }
    if (face->narrowed())
        for (const FONT_line& line : lines)
            font_place_line(face, line, line_pen(line), fixed);
    const bool ink = face->cache_rows > 0;   // else no glyph drawn so far has pixels
    for (const FONT_line& line : lines) {
        if (ink)
            out.floats += font_line_quads(face, line, line_pen(line), y, fixed, out.v.data() + out.floats);
        if (wrapping)
            y -= FONT_line_step;
    }
    return y;
}

// All lines share the state and the texture; their quads go to GL as one
// vertex array, which costs a fraction of a call per vertex.
static void font_draw_quads(int colour, const FONT_quads& quads)
{
    ogl_set_state(OGL_2d_textured_blend);
    ogl_set_id_color(colour, 1.0f);
    TMAN_bind(quads.face->tex_ref, 0, 0);
    OGL_gl_quad_array(quads.v.data(), quads.floats);
}

float FONT_draw_string(int colour, float x, float y, const std::string& text, float wrap, int style, int align)
{
    if (text.empty())
        return y;
    const float ox = OGL_screen.origin_x, oy = OGL_screen.origin_y;
    static FONT_quads quads;   // main thread only; kept to spare allocations
    const float end_y = FONT_string_quads(x + ox, y + oy, text, wrap, style, align, quads);
    FONT_upload_cache(quads.face);   // the layout has rendered every character drawn
    if (quads.floats > 0)
        font_draw_quads(colour, quads);
    return end_y - oy;
}
