// Text drawing: the glyph cache textures and the quads of each line.
#include <cmath>
#include <cstring>

#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tman.h"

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

float FONT_draw_glyph(FONT_face* face, int32_t code, float x, float y)
{
    if (code == 9)
        return 0;
    const FONT_glyph* g = face->find(code);
    if (g == nullptr || g->error != 0)
        return 0;
    if (g->x1 > g->x0 && face->cache_rows > 0) {
        const float rows = static_cast<float>(face->cache_rows);
        const float s0 = g->x0 / 1024.0f, s1 = g->x1 / 1024.0f, t0 = g->y0 / rows, t1 = g->y1 / rows;
        const float X0 = std::floor(x + g->left), Y0 = std::floor(y + g->bottom);
        const float X1 = X0 + static_cast<float>(g->x1 - g->x0), Y1 = Y0 + static_cast<float>(g->y1 - g->y0);
        glTexCoord2f(s0, t1);
        glVertex2f(X0, Y0);
        glTexCoord2f(s0, t0);
        glVertex2f(X0, Y1);
        glTexCoord2f(s1, t0);
        glVertex2f(X1, Y1);
        glTexCoord2f(s1, t1);
        glVertex2f(X1, Y0);
    }
    return g->advance;
}

float FONT_draw_string(int colour, float x, float y, const std::string& text, float wrap, int style, int align)
{
    if (text.empty())
        return y;
    int font = 0;
    float fixed = 0;
    FONT_style(style, font, fixed);
    const float ox = OGL_screen.origin_x, oy = OGL_screen.origin_y;
    x += ox;
    y += oy;
    FONT_face* face = FONT_get_face(font);
    const bool wrapping = wrap > 0.0f && wrap < 9999.0f;
    static std::vector<FONT_line> lines;   // main thread only; kept to spare allocations
    FONT_layout(face, text.data(), text.data() + text.size(), wrap, fixed, lines);
    FONT_upload_cache(face);   // the layout has rendered every character drawn
    const bool ink = face->cache_rows > 0;   // else no glyph drawn so far has pixels: nothing to bind
    for (const FONT_line& line : lines) {
        if (!ink) {
            if (wrapping)
                y -= 10.0f;
            continue;
        }
        ogl_set_state(true, 1, true, 1, true, true);
        const float* rgb = COLOR_table.rgb[colour];
        ogl_set_color(rgb[0], rgb[1], rgb[2], 1.0f, colour >= COLOR_first_untinted ? 1 : 0);
        TMAN_bind(face->tex_ref, 0, 0);
        float pen = align == 1 ? x - 0.5f * line.width : align == 2 ? x - line.width : x;
        glBegin(GL_QUADS);
        for (const char* p = line.begin; p < line.end;) {
            const float adv = FONT_draw_glyph(face, FONT_next_char(p, line.end), pen, y);
            pen += fixed != 0 ? fixed : adv;
        }
        glEnd();
        if (wrapping)
            y -= 10.0f;
    }
    return y - oy;
}
