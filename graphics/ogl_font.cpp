// TrueType faces, the glyph cache, and text measuring and layout.
#include "graphics/ogl_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/hl_alert.h"
#include "core/hl_vars.h"
#include "files/lang.h"
#include "files/resources.h"
#include "graphics/tman.h"
#include "platform/plat_utf8.h"

namespace {

struct font_entry {
    FONT_face* face;       // null until first use
    const char* path;
    float points;
};

// Module state.
struct {
    font_entry table[2] = {{nullptr, "RESOURCE:DejaVuSans.ttf", 10.5f},
                           {nullptr, "RESOURCE:DejaVuSansBold.ttf", 10.5f}};
    FT_Library library = nullptr;   // made by the first face load, kept for the run
    // The faces rendered at a layout's scale, null until first use, and the
    // scale each was loaded at (0: to be loaded again).
    FONT_face* scaled[2] = {nullptr, nullptr};
    float scaled_at[2] = {0, 0};
} font;

DREF_var_owned font_tex_mem("font/tex_mem", 0, 0.0f);   // cache kilobytes of all faces

struct coverage_curve {
    unsigned char v[256];
    coverage_curve()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = static_cast<unsigned char>(255.0f * std::pow(static_cast<float>(i) / 255.0f, 0.6f));
    }
};
const coverage_curve coverage;

void font_add_mem(float rows)
{
    font_tex_mem.own.f += rows;   // one cache row is 1024 bytes: a kilobyte
}

FONT_glyph& font_store(FONT_face* face, int32_t code, const FONT_glyph& g)
{
    if (code >= 0 && code < FONT_direct_codes) {
        face->direct_has[code] = 1;
        return face->direct[code] = g;
    }
    return face->glyphs[code] = g;
}

}  // namespace

const unsigned char* const FONT_coverage_table = coverage.v;

FONT_face::FONT_face(int32_t ref)
    : tex_ref(ref), direct(FONT_direct_codes), direct_has(FONT_direct_codes, 0) {}

const FONT_glyph* FONT_face::find_other(int32_t code) const
{
    const auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

FONT_face* FONT_get_face(int font_id)
{
    font_entry& e = font.table[font_id == FONT_bold ? 1 : 0];
    if (e.face == nullptr) {
        e.face = new FONT_face(360 + (font_id == FONT_bold ? 1 : 0));
        FONT_load(font_id == FONT_bold ? 1 : 0);
    }
    return e.face;
}

// The face's horizontal factor and size factor, the images moved `shift`
// 64ths of a pixel to the right.
static void font_set_transform(FONT_face* face, FT_Pos shift)
{
    const float size = face->size_factor;
    FT_Matrix m{static_cast<FT_Fixed>(face->x_factor * size * 65536), 0, 0, static_cast<FT_Fixed>(face->y_factor * 65536)};
    FT_Vector delta{shift, 0};
    FT_Set_Transform(static_cast<FT_Face>(face->ft_face), &m, &delta);
}

// The vertical factor of `face`, loaded at its size and drawn `scale`
// times as large: the scale less the little that brings the capitals'
// height (the hinted "H", as high as the ascenders) down to whole pixels,
// so that their tops end on a pixel's edge as the baseline does.
static void font_y_factor(FONT_face* face, FT_Face ft, float scale)
{
    face->y_factor = scale;
    face->cap_rows = 0;
    if (scale == 1 || FT_Load_Char(ft, 'H', FT_LOAD_TARGET_LIGHT) != 0 || ft->glyph->metrics.height < 64)
        return;
    const float cap = static_cast<float>(ft->glyph->metrics.height) / 64.0f;
    face->cap_rows = static_cast<int>(std::max(1.0f, std::floor(cap * scale + 1e-3f)));
    face->y_factor = static_cast<float>(face->cap_rows) / cap;
}

// Where a face drawn smaller than the layout puts its x-height: where the
// factor leaves it inside the capitals' top row (at 0.45 a quarter of a
// pixel into it), so that capitals and tall letters would stand no higher
// than the rest, it is brought down under that row, and what lies between
// it and the capitals' height is stretched to fill the row.
static void font_x_height(FONT_face* face, FT_Face ft)
{
    face->x_top = face->x_drawn = 0;
    if (face->cap_rows < 2 || FT_Load_Char(ft, 'x', FT_LOAD_TARGET_LIGHT) != 0)
        return;
    face->x_top = std::lround(static_cast<float>(ft->glyph->metrics.horiBearingY) * face->y_factor);
    face->x_drawn = std::min<long>(face->x_top, (face->cap_rows - 1) * 64L);
}

// The rows a glyph of a face drawn smaller than the layout may fill, so
// that two lines whose ink leaves a row between them at the layout's size
// keep one however near the scale brings their baselines (the line step
// floored): where a glyph filling `a` rows over its baseline may stand
// under one hanging FONT_line_step - 1 - a rows under its own, the first
// fills at most its share of `a` rows, rounded, and no more than that step
// less one, and the second at most what the step less one leaves above it.
static void font_row_room(FONT_face* face, float scale)
{
    face->up_rows.clear();
    face->down_rows.clear();
    if (scale >= 1)
        return;
    const int step = static_cast<int>(FONT_line_step);
    const int spare = static_cast<int>(std::floor(FONT_line_step * scale + 1e-3f)) - 1;
    for (int a = 0; a < step; ++a)
        face->up_rows.push_back(std::min(spare, static_cast<int>(std::floor(static_cast<float>(a) * face->y_factor + 0.5f))));
    for (int b = 0; b < step; ++b)
        face->down_rows.push_back(std::max(0, spare - face->up_rows[static_cast<size_t>(step - 1 - b)]));
}

void FONT_face_load(FONT_face* face, const std::string& path, float points, float scale)
{
    if (font.library == nullptr && FT_Init_FreeType(&font.library) != 0)
        ZAZIZU_alert(0, "Unable to initialize freetype.", "", "", "", t_crash, "OGL_font", 157);
    font_add_mem(-static_cast<float>(face->cache_rows));
    face->cache_rows = face->dirty = 0;
    face->glyphs.clear();
    face->placed.clear();
    std::fill(face->direct_has.begin(), face->direct_has.end(), 0);
    face->pixels.clear();
    face->pixels.shrink_to_fit();
    if (face->ft_face != nullptr)
        FT_Done_Face(static_cast<FT_Face>(face->ft_face));
    face->ft_face = nullptr;
    face->pen_x = face->shelf_y = face->shelf_h = 0;

    const unsigned char* bytes = nullptr;
    int size = 0;
    std::string name = path;
    if (RES_strip_prefix(name)) {
        bytes = RES_load(name, size);
    } else {
        face->file.VMAP_map(path);
        if (face->file.begin == nullptr)
            ZAZIZU_alert(0, "Error: unable to make font from file", path,
                         "(We could not open the file and read its contents.)", "", t_quit, "OGL_font", 192);
        bytes = reinterpret_cast<const unsigned char*>(face->file.begin);
        size = static_cast<int>(face->file.end - face->file.begin);
    }
    FT_Face ft = nullptr;
    if (bytes == nullptr || FT_New_Memory_Face(font.library, bytes, size, 0, &ft) != 0)
        ZAZIZU_alert(0, "Error: unable to make font from file", path, "(Free-type could not process the .ttf file.)",
                     "", t_quit, "OGL_font", 198);
    face->ft_face = ft;
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(points * 64), 72, 72) != 0)
        ZAZIZU_alert(0, "Error: unable to set char size for font", path, "", "", t_quit, "OGL_font", 202);
    // Russian text is drawn 10 per cent narrower. The face keeps the factor
    // it was loaded with, so its hinting and its advances always agree.
    face->x_factor = LANG_current == 3 ? 0.9f : 1.0f;
    face->size_factor = scale;
    font_y_factor(face, ft, scale);
    font_x_height(face, ft);
    font_row_room(face, scale);
    font_set_transform(face, 0);
}

void FONT_load(int font_id)
{
    for (int i = 0; i < 2; ++i)
        if ((font_id == i || font_id == FONT_both) && font.table[i].face != nullptr) {
            FONT_face_load(font.table[i].face, font.table[i].path, font.table[i].points);
            font.scaled_at[i] = 0;
        }
}

FONT_face* FONT_get_scaled_face(int font_id, float scale)
{
    const int i = font_id == FONT_bold ? 1 : 0;
    FONT_get_face(i);
    if (font.scaled[i] == nullptr)
        font.scaled[i] = new FONT_face(i == 1 ? TMAN_ref_font_scaled_bold : TMAN_ref_font_scaled_regular);
    if (font.scaled_at[i] != scale) {
        FONT_face_load(font.scaled[i], font.table[i].path, font.table[i].points, scale);
        font.scaled_at[i] = scale;
    }
    return font.scaled[i];
}

// Grows the cache to at least `rows` rows (a power of two), keeping its pixels.
static void font_grow(FONT_face* face, int rows)
{
    int n = 1;
    while (n < rows)
        n <<= 1;
    face->pixels.resize(static_cast<size_t>(FONT_cache_width) * n, 0);
    font_add_mem(static_cast<float>(n - face->cache_rows));
    face->cache_rows = n;
}

// The cell of the glyph slot's bitmap, packed into the cache (on a new
// shelf when the current one is full, the cache grown as needed), with the
// bitmap's vertical offset and the slot's advance through the face's
// factors (the metrics are the outline's before its transform); a bitmap
// wider than the cache is measured, never drawn.
static FONT_glyph font_pack(FONT_face* face, const FT_GlyphSlot slot)
{
    FONT_glyph g;
    g.bottom = static_cast<float>(slot->bitmap_top - static_cast<int>(slot->bitmap.rows));
    g.advance = slot->metrics.horiAdvance * face->x_factor * face->size_factor / 64.0f;
    const int w = static_cast<int>(slot->bitmap.width), h = static_cast<int>(slot->bitmap.rows);
    if (w > FONT_cache_width)
        return g;
    if (face->pen_x + w > FONT_cache_width) {
        face->shelf_y += face->shelf_h;
        face->pen_x = face->shelf_h = 0;
    }
    face->shelf_h = std::max(face->shelf_h, h);
    if (face->shelf_y + face->shelf_h > face->cache_rows)
        font_grow(face, std::max(face->cache_rows, face->shelf_y) + face->shelf_h);
    g.x0 = face->pen_x;
    g.y0 = face->shelf_y;
    g.x1 = face->pen_x + w;
    g.y1 = face->shelf_y + h;
    for (int r = 0; r < h; ++r) {
        const unsigned char* src = slot->bitmap.buffer + static_cast<ptrdiff_t>(r) * slot->bitmap.pitch;
        unsigned char* dst = face->pixels.data() + static_cast<size_t>(face->shelf_y + r) * FONT_cache_width + face->pen_x;
        for (int c = 0; c < w; ++c)
            dst[c] = FONT_coverage_table[src[c]];
    }
    face->dirty = 1;
    face->pen_x += w;
    return g;
}

namespace {

// The rows of a rendered glyph's ink above and below the baseline, a row
// counted where a pixel of it is drawn more than half covered.
struct font_rows {
    int up = 0, down = 0;
};

font_rows font_ink_rows(const FT_GlyphSlot slot)
{
    const FT_Bitmap& b = slot->bitmap;
    int first = -1, last = -1;
    for (int row = 0; row < static_cast<int>(b.rows); ++row) {
        const unsigned char* p = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
        if (std::any_of(p, p + b.width, [](unsigned char v) { return FONT_coverage_table[v] > 127; })) {
            first = first < 0 ? row : first;
            last = row;
        }
    }
    if (first < 0)
        return {};
    return {std::max(0, slot->bitmap_top - first), std::max(0, last - slot->bitmap_top + 1)};
}

// How far a glyph's outline is brought towards the baseline: what stands
// above `pivot` (64ths of a pixel) to `up` of its height over it, what
// hangs below the baseline to `down` of its depth.
struct font_squeeze {
    float up = 1, down = 1;
    FT_Pos pivot = 0;
};

// The height `y` (64ths of a pixel over the baseline, as the face's
// factors draw it) with the x-height brought where the face draws it
// (font_x_height): the part under the x-height shrunk to it, the part up to
// the capitals' height stretched over what that leaves; the rest as it was.
FT_Pos font_fit_x_height(const FONT_face* face, FT_Pos y)
{
    const FT_Pos x = face->x_top, to = face->x_drawn, cap = face->cap_rows * 64L;
    if (to >= x || y <= 0 || y >= cap)
        return y;
    if (y <= x)
        return std::lround(static_cast<float>(y) * static_cast<float>(to) / static_cast<float>(x));
    const float stretch = static_cast<float>(cap - to) / static_cast<float>(cap - x);
    return to + std::lround(static_cast<float>(y - x) * stretch);
}

// Loads `code` into the face's glyph slot through the transform set and
// renders it, squeezed by `sq`; `scaled`: through the face's own factors,
// its x-height where the face draws it.
FT_Error font_render(FONT_face* face, int32_t code, const font_squeeze& sq, bool scaled = true)
{
    const auto ft = static_cast<FT_Face>(face->ft_face);
    const FT_Error err = FT_Load_Char(ft, static_cast<FT_ULong>(code), FT_LOAD_TARGET_LIGHT);
    if (err != 0)
        return err;
    FT_Outline& outline = ft->glyph->outline;
    if (scaled && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->x_drawn < face->x_top)
        for (int i = 0; i < outline.n_points; ++i)
            outline.points[i].y = font_fit_x_height(face, outline.points[i].y);
    if (ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && (sq.up < 1 || sq.down < 1))
        for (int i = 0; i < outline.n_points; ++i) {
            FT_Pos& y = outline.points[i].y;
            if (y < 0)
                y = std::lround(static_cast<float>(y) * sq.down);
            else if (y > sq.pivot)
                y = sq.pivot + std::lround(static_cast<float>(y - sq.pivot) * sq.up);
        }
    return FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT);
}

// The rows `code` fills drawn at the layout's size.
FT_Error font_layout_rows(FONT_face* face, int32_t code, font_rows& rows)
{
    const auto ft = static_cast<FT_Face>(face->ft_face);
    FT_Matrix m{static_cast<FT_Fixed>(face->x_factor * 65536), 0, 0, 0x10000};
    FT_Set_Transform(ft, &m, nullptr);
    const FT_Error err = font_render(face, code, {}, false);
    rows = font_ink_rows(ft->glyph);
    return err;
}

}  // namespace

// Loads `code` into the face's glyph slot and renders it: the outline as
// hinted, through the face's transform, moved `shift` 64ths of a pixel to
// the right. In a face drawn smaller than the layout, a glyph filling more
// rows than its room (font_row_room) is squeezed, as little as a search
// finds: above the capitals' height where it stands over them, else above
// the baseline, and below the baseline.
static FT_Error font_load_glyph(FONT_face* face, int32_t code, FT_Pos shift)
{
    const bool fitted = !face->up_rows.empty();
    font_rows own;
    FT_Error err = fitted ? font_layout_rows(face, code, own) : 0;
    font_set_transform(face, shift);
    if (err == 0)
        err = font_render(face, code, {});
    if (err != 0 || !fitted)
        return err;
    const auto room = [](const std::vector<int>& rows, int n) {
        return n < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(n)] : INT32_MAX;
    };
    const int up_room = room(face->up_rows, own.up), down_room = room(face->down_rows, own.down);
    const auto ft = static_cast<FT_Face>(face->ft_face);
    font_rows drawn = font_ink_rows(ft->glyph);
    if (drawn.up <= up_room && drawn.down <= down_room)
        return 0;
    const FT_Pos pivot = drawn.up > face->cap_rows && up_room >= face->cap_rows ? face->cap_rows * 64 : 0;
    font_squeeze fits{drawn.up <= up_room ? 1.0f : 0.0f, drawn.down <= down_room ? 1.0f : 0.0f, pivot};
    font_squeeze fails{1, 1, pivot}, tried = fits;
    for (int i = 0; i < 5; ++i) {
        tried.up = fits.up < 1 ? (fits.up + fails.up) / 2 : 1;
        tried.down = fits.down < 1 ? (fits.down + fails.down) / 2 : 1;
        if ((err = font_render(face, code, tried)) != 0)
            return err;
        drawn = font_ink_rows(ft->glyph);
        (drawn.up <= up_room ? fits.up : fails.up) = tried.up;
        (drawn.down <= down_room ? fits.down : fails.down) = tried.down;
    }
    return fits.up == tried.up && fits.down == tried.down ? 0 : font_render(face, code, fits);
}

float FONT_render_glyph(FONT_face* face, int32_t code)
{
    if (code == 9)
        return 0;
    if (const FONT_glyph* g = face->find(code))
        return g->advance;
    const auto ft = static_cast<FT_Face>(face->ft_face);
    const FT_Error err = font_load_glyph(face, code, 0);
    FONT_glyph g;
    if (err != 0) {
        g.error = err;
    } else {
        g = font_pack(face, ft->glyph);
        g.left = ft->glyph->metrics.horiBearingX * face->x_factor * face->size_factor / 64.0f;
    }
    return font_store(face, code, g).advance;
}

// The image offset is the rendered one, a whole pixel: the bearing scaled
// by the factor is not where the narrowed outline's pixels begin.
const FONT_glyph* FONT_placed_glyph(FONT_face* face, int32_t code, int phase)
{
    if (code == 9)
        return nullptr;
    const FONT_glyph* known = face->find_placed(code, phase);
    if (known == nullptr) {
        const auto ft = static_cast<FT_Face>(face->ft_face);
        const FT_Error err = font_load_glyph(face, code, phase * 64 / FONT_pen_phases);
        font_set_transform(face, 0);
        FONT_glyph g;
        if (err != 0) {
            g.error = err;
        } else {
            g = font_pack(face, ft->glyph);
            g.left = static_cast<float>(ft->glyph->bitmap_left);
        }
        known = &(face->placed[code * FONT_pen_phases + phase] = g);
    }
    return known->error == 0 ? known : nullptr;
}

float FONT_tex_mem()
{
    return font_tex_mem.own.f;
}

// ---- Text -------------------------------------------------------------

// FONT_render_glyph with the cached cell's look-up inlined.
static inline float font_advance(FONT_face* face, int32_t code)
{
    const FONT_glyph* g = face->find(code);
    return g != nullptr ? g->advance : FONT_render_glyph(face, code);
}

float FONT_range_width(const char* begin, const char* end)
{
    if (begin == end)
        return 0;
    FONT_face* face = FONT_get_face(FONT_regular);
    float w = 0;
    for (const char* p = begin; p < end;)
        w += font_advance(face, PLAT_utf8_next(p, end));
    return w;
}

float FONT_string_width(const std::string& text)
{
    if (text.empty())
        return 0;
    const char* b = text.data();
    return FONT_range_width(b, b + std::strlen(b));
}

const char* FONT_fit_prefix(const char* begin, const char* end, float width)
{
    if (begin == end)
        return begin;
    FONT_face* face = FONT_get_face(FONT_regular);
    float total = 0;
    const char* p = begin;
    while (p < end) {
        const char* q = p;
        total += font_advance(face, PLAT_utf8_next(q, end));
        if (total > width)
            return p;
        p = q;
    }
    return p;
}

const char* FONT_fit_suffix(const char* begin, const char* end, float width)
{
    if (begin == end)
        return begin;
    FONT_face* face = FONT_get_face(FONT_regular);
    float total = 0;
    const char* p = end;
    while (p > begin) {
        const char* s = PLAT_utf8_prev(begin, p, end);
        const char* q = s;
        total += font_advance(face, PLAT_utf8_next(q, end));
        if (total > width)
            return p;
        p = s;
    }
    return p;
}

void FONT_style(int style, int& font_id, float& fixed_advance)
{
    static const float fixed[5] = {0, 0, 6, 8, 10};
    const bool bold = style >= FONT_style_bold && style <= FONT_style_fixed10;
    font_id = bold ? FONT_bold : FONT_regular;
    fixed_advance = bold ? fixed[style] : 0;
}

// Lines end inside the wrap width as drawn: each character is measured by
// the advance the pen moves by, and a character that would take the line
// past the width goes to the next one (a line keeps its first character
// whatever its width). The line breaks at its last space, or, in a word
// wider than the whole width, before that character.
void FONT_layout(FONT_face* face, const char* begin, const char* end, float wrap, float fixed,
                 std::vector<FONT_line>& lines)
{
    lines.clear();
    const bool wrapping = wrap > 0.0f && wrap < FONT_no_wrap;
    const char* p = begin;
    while (p < end) {
        float w = 0, wb = 0;
        const char* b = p;
        const char* q = p;
        while (q < end) {
            const char c = *q;
            if (c == '\r' || c == '\n') {
                b = q;
                wb = w;
                break;
            }
            const char* next = q;
            const int32_t code = PLAT_utf8_next(next, end);
            const float own = face != nullptr ? font_advance(face, code) : 0.0f;   // renders it for drawing
            const float adv = fixed != 0 ? fixed : own;
            if (wrapping && q != p && w + adv > wrap)
                break;
            if (c == ' ') {
                b = q;
                wb = w;
            }
            w += adv;
            q = next;
        }
        if (q >= end || b == p) {
            b = q;
            wb = w;
        }
        lines.push_back({p, b, wb});
        p = b;
        if (p < end && (*p == '\r' || *p == '\n'))
            ++p;
        while (p < end && *p == ' ')
            ++p;
    }
}
