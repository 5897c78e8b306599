// The image generator's drawing surface and PNG writer.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Turns shapes and text into soft-edged pixels and saves them as PNG. The surface starts fully
// transparent. Boxes, discs and strokes measure the signed distance from a pixel's centre to the
// shape, turn it into a cover of 0 to 1 and hand it to blend, which also does the clipping for
// them and for text. Fill and gradient clip for themselves and overwrite pixels, alpha included. A
// text_face holds one FreeType face whose pixel size is shared state, so measuring and drawing
// each set it before loading glyphs.
canvas::canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, rgba{0, 0, 0, 0}) {}

rgba mix(rgba a, rgba b, float t)
{
    // The bytes promote to int, so q - p may be negative: 214 to 246 at t = 0.5 gives 230, and so
    // does 246 to 214. Keep t within 0..1, because the result is narrowed to a byte without
    // clamping.
    auto m = [t](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>(std::lround(p + (q - p) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void canvas::blend(int x, int y, rgba c, float cover)
{
    // Indexing through at() has no bounds check, so this test is what lets disc, stroke and text
    // loop past the edges of the surface.
    if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0.0f)
        return;
    // Source-over with alpha kept separate from colour. White with alpha 90 at full cover on an
    // opaque channel of 100 has sa = 0.353 and oa = 1, giving 90 + 64.7, stored as 155.
    const float sa = std::min(cover, 1.0f) * c.a / 255.0f;
    rgba& d = at(x, y);
    const float da = d.a / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    if (oa <= 0.0f)
        return;
    // Dividing by oa undoes the alpha weighting. On an empty pixel da is 0, so the source colour
    // is stored unchanged and soft edges get no dark fringe.
    auto ch = [&](uint8_t s, uint8_t t) {
        return static_cast<uint8_t>(std::lround((s * sa + t * da * (1.0f - sa)) / oa));
    };
    d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), static_cast<uint8_t>(std::lround(oa * 255.0f))};
}

void canvas::fill(int x0, int y0, int x1, int y1, rgba c)
{
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            at(x, y) = c;
}

void canvas::gradient(int x0, int y0, int x1, int y1, rgba bottom, rgba top)
{
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        // Dividing by the row count less one makes the last row exactly `top`: rows 46 to 529 give
        // 0/483 up to 483/483. A single row takes `bottom` and avoids dividing by zero. Using y0
        // before clipping keeps the colours in place when part of the rectangle is off the
        // surface.
        const float t = y1 - y0 > 1 ? static_cast<float>(y - y0) / (y1 - y0 - 1) : 0.0f;
        const rgba c = mix(bottom, top, t);
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            at(x, y) = c;
    }
}

// Signed distance from (px, py) to the rounded box: negative inside.
static float box_distance(float px, float py, float x0, float y0, float x1, float y1, float r)
{
    // Measures to an inner box shrunk by r, then subtracts r, which rounds the corners. For a 20 x
    // 20 box with r = 6 the centre gives -4 - 6 = -10, and the sharp corner gives 8.49 - 6 = 2.49,
    // outside. Keep r within half the shorter side, or a half extent turns negative and the ends
    // pull inwards.
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

void canvas::round_box(float x0, float y0, float x1, float y1, float r, float line, rgba border,
                       rgba inside_bottom, rgba inside_top)
{
    for (int y = std::max(static_cast<int>(y0), 0); y < std::min(static_cast<int>(std::ceil(y1)), height); ++y) {
        const float t = y1 - y0 > 1 ? (y + 0.5f - y0) / (y1 - y0) : 0.0f;
        const rgba inside = mix(inside_bottom, inside_top, t);
        for (int x = std::max(static_cast<int>(x0), 0); x < std::min(static_cast<int>(std::ceil(x1)), width); ++x) {
            const float d = box_distance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, r);
            // The edge fades over one pixel: d = -0.5 is full cover, 0 is half and 0.5 is none.
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0.0f)
                continue;
            // The same ramp, moved inwards by the border width. With line = 2, d = -1 is all
            // border, -2 is half and -3 is all inside colour.
            const float in_border = std::clamp(d + line + 0.5f, 0.0f, 1.0f);
            blend(x, y, mix(inside, border, in_border), cover);
        }
    }
}

void canvas::disc(float cx, float cy, float radius, rgba c)
{
    // The extra pixel on each side leaves room for the soft rim.
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

void canvas::stroke(float ax, float ay, float bx, float by, float w, rgba c)
{
    const float lx = bx - ax, ly = by - ay;
    // The floor keeps a zero-length stroke from dividing by zero; it comes out as a dot of
    // diameter w.
    const float len2 = std::max(lx * lx + ly * ly, 1e-6f);
    const int xa = static_cast<int>(std::min(ax, bx) - w - 1), xb = static_cast<int>(std::max(ax, bx) + w + 1);
    const int ya = static_cast<int>(std::min(ay, by) - w - 1), yb = static_cast<int>(std::max(ay, by) + w + 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float px = x + 0.5f - ax, py = y + 0.5f - ay;
            // t is the nearest point along the segment. Clamping it to the two ends gives the
            // stroke round caps.
            const float t = std::clamp((px * lx + py * ly) / len2, 0.0f, 1.0f);
            const float d = std::hypot(px - t * lx, py - t * ly) - w / 2;
            blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

// Next code point of UTF-8 `s` at `i` (moves i on); bad bytes give '?'.
static uint32_t next_char(const std::string& s, size_t& i)
{
    // Needs i < s.size(). At least one byte is consumed per call, so the text loops end. The bytes
    // C3 89 give 3, then 3 << 6 | 9 = C9, the letter É.
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = more == 3 ? (b & 0x07u) : more == 2 ? (b & 0x0Fu) : more == 1 ? (b & 0x1Fu) : b;
    if (b >= 0x80 && more == 0)
        return '?';
    while (more-- > 0 && i < s.size())
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    return c;
}

text_face::text_face(const std::string& font_path)
{
    FT_Library l = nullptr;
    FT_Face f = nullptr;
    // Failure ends the process, so a constructed text_face has a loaded face.
    if (FT_Init_FreeType(&l) != 0 || FT_New_Face(l, font_path.c_str(), 0, &f) != 0) {
        std::fprintf(stderr, "make-images: cannot read the font %s\n", font_path.c_str());
        std::exit(1);
    }
    lib = l;
    face = f;
}

text_face::~text_face()
{
    // The face goes first, because FT_Done_FreeType also frees the faces its library still owns.
    FT_Done_Face(static_cast<FT_Face>(face));
    FT_Done_FreeType(static_cast<FT_Library>(lib));
}

int text_face::width(const std::string& text, int size)
{
    const auto f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size));
    long w = 0;
    for (size_t i = 0; i < text.size();) {
        if (FT_Load_Char(f, next_char(text, i), FT_LOAD_DEFAULT) == 0)
            w += f->glyph->advance.x;
    }
    // Advances are in 64ths of a pixel and the sum is rounded up: 650 becomes 11, not 10.
    return static_cast<int>((w + 63) / 64);
}

void text_face::draw(canvas& c, const std::string& text, int size, int x, int y, rgba colour)
{
    const auto f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size));
    long pen = static_cast<long>(x) * 64;
    for (size_t i = 0; i < text.size();) {
        if (FT_Load_Char(f, next_char(text, i), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The pen keeps its 64ths between glyphs and only the bitmap position drops them, so
        // rounding does not add up along a word.
        const int left = static_cast<int>(pen / 64) + g->bitmap_left;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Rows are pitch bytes apart, which can be more than the bitmap's width.
                const unsigned char cover = bm.buffer[r * bm.pitch + col];
                c.blend(left + static_cast<int>(col), y + g->bitmap_top - 1 - static_cast<int>(r), colour,
                        cover / 255.0f);
            }
        pen += g->advance.x;
    }
}

int text_face::fit(const std::string& text, int size, int max_w)
{
    // Size 6 is returned without being measured, so very long text can still exceed max_w.
    while (size > 6 && width(text, size) > max_w)
        --size;
    return size;
}

bool write_png(const canvas& c, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make-images: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp. The variables used in the cleanup are
    // set before it and not changed afterwards, so they still hold their values. A null png leaves
    // info null, which skips the jump buffer.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        std::fprintf(stderr, "make-images: libpng failed on %s\n", path.c_str());
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, c.width, c.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_gAMA(png, info, 1.0 / 2.5);
    png_write_info(png, info);
    // Rows are passed straight from px, so rgba must stay four bytes in the order r, g, b, a.
    for (int y = c.height - 1; y >= 0; --y)   // PNG rows run top first
        png_write_row(png, reinterpret_cast<png_const_bytep>(&c.px[static_cast<size_t>(y) * c.width]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered data, so a full disk may show only here.
    return std::fclose(out) == 0;
}
