// TrueType text: the two built-in faces (regular and bold, 10.5 points),
// each with a glyph cache (one coverage byte a pixel, 1024 columns, glyphs
// packed on shelves) that is uploaded as a texture, and the text measuring
// and line layout every text of the window goes through. Owns the font
// table, the FreeType library and "font/tex_mem". Main thread only; faces
// are made on first use and live until the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/vmap.h"

// Fonts: 0 regular, 1 bold; 2 means both (FONT_load only).
enum FONT_id : int { FONT_regular = 0, FONT_bold = 1, FONT_both = 2 };

// One cache cell. A cell whose error is not 0 has no image (all else 0).
struct FONT_glyph {
    int32_t x0 = 0, y0 = 0;   // top-left pixel of the glyph image in the cache
    int32_t x1 = 0, y1 = 0;   // x0 + bitmap width, y0 + bitmap rows
    float left = 0;           // image's left edge from the pen, pixels
    float bottom = 0;         // image's bottom edge from the baseline, pixels (y up)
    float advance = 0;        // pen movement after the character, pixels
    int32_t error = 0;        // FreeType's error for the character, else 0
};

// The narrowed (Russian) faces have advances that are not whole pixels, so
// their glyphs are drawn from cells rendered at the quarter pixel the pen
// falls on; the other faces' pens stay on whole pixels.
constexpr int FONT_pen_phases = 4;

// Characters below this code are kept in a direct table (Latin-1, Latin
// Extended-A and Cyrillic, which the program's languages use); others in
// the hash map.
constexpr int FONT_direct_codes = 0x500;

struct FONT_face {
    int32_t tex_ref;          // texture ref of the cache: 360 + font id
    int32_t cache_rows = 0;   // cache height; 0 before the first glyph with pixels, else a power of two
    int32_t dirty = 0;        // 1 when the cache changed since its last upload
    int32_t pen_x = 0;        // first free column on the current shelf
    int32_t shelf_y = 0;      // first row of the current shelf
    int32_t shelf_h = 0;      // height of the current shelf
    std::vector<FONT_glyph> direct;          // cells of codes below FONT_direct_codes
    std::vector<unsigned char> direct_has;   // 1 where `direct` holds a cell
    std::unordered_map<int32_t, FONT_glyph> glyphs;   // cells of other codes
    std::unordered_map<int32_t, FONT_glyph> placed;   // narrowed faces: drawn cells, by code * FONT_pen_phases + phase
    std::vector<unsigned char> pixels;       // 1024 x cache_rows coverage bytes, row 0 first
    void* ft_face = nullptr;                 // FreeType face; null before loading
    float x_factor = 1.0f;                   // horizontal scale the face was loaded with
    float size_factor = 1.0f;                // scale its hinted outlines are drawn at (FONT_face_load)
    float y_factor = 1.0f;                   // their vertical scale: near size_factor, capitals on whole pixels
    // A face drawn smaller than the layout: the most rows a glyph may fill
    // above the baseline and below it, by the rows it fills at the layout's
    // size (FONT_face_load); empty in a face drawn at the layout's size.
    std::vector<int> up_rows, down_rows;
    int cap_rows = 0;                        // rows of the capitals' height
    // The x-height (the hinted "x") as the face's factors draw it and where
    // it is drawn, 64ths of a pixel: brought down where it would stand in
    // the capitals' top row (FONT_face_load); equal where it stays.
    long x_top = 0, x_drawn = 0;
    VMAP_file file;                          // the mapped font file (not for built-in fonts)

    explicit FONT_face(int32_t ref);
    FONT_face(const FONT_face&) = delete;
    FONT_face& operator=(const FONT_face&) = delete;
    // The cell of `code`, or null when the character was never rendered.
    const FONT_glyph* find(int32_t code) const
    {
        if (code >= 0 && code < FONT_direct_codes)
            return direct_has[code] ? &direct[code] : nullptr;
        return find_other(code);
    }
    // The drawn cell of `code` at `phase` quarter pixels (FONT_placed_glyph), or null.
    const FONT_glyph* find_placed(int32_t code, int phase) const
    {
        const auto it = placed.find(code * FONT_pen_phases + phase);
        return it == placed.end() ? nullptr : &it->second;
    }
    // True when its advances are not whole pixels (FONT_pen_phases).
    bool narrowed() const { return x_factor != 1.0f; }

private:
    const FONT_glyph* find_other(int32_t code) const;   // the hash map's cell
};

constexpr int FONT_cache_width = 1024;

// The face of font 0 or 1, made and loaded on first use.
FONT_face* FONT_get_face(int font);
// (Re)loads `face` from `path` (a file or "RESOURCE:" name) at `points`,
// its glyphs hinted at that size and drawn `scale` times as large: the
// cache and glyphs are dropped. Every failure is a fatal alert.
void FONT_face_load(FONT_face* face, const std::string& path, float points, float scale = 1.0f);
// Reloads font 0, 1 or both (2) when it exists already.
void FONT_load(int font);
// Font 0 or 1 drawn at `scale` times its size, for a layout drawn at
// `scale` pixels a unit: the outlines as hinted at the font's own size,
// scaled, so that every glyph is its own height times the scale within
// about a pixel and lines apart at the layout's size stay apart (hinting at
// the smaller size fits the x-height up and stretches the whole glyph).
// Made on first use, loaded again when the scale or the font's own load
// changed.
FONT_face* FONT_get_scaled_face(int font, float scale);
// The advance of `code` in pixels, rendering it into the cache first when
// it is new. A tab is 0 and never rendered; a character FreeType refuses
// is remembered as a failed cell and measures 0.
float FONT_render_glyph(FONT_face* face, int32_t code);
// The cell a narrowed face draws `code` from when the pen stands `phase`
// quarter pixels right of a whole pixel: the glyph rendered that far to the
// right, its left the image's whole-pixel offset from that pixel (advance
// and bottom as FONT_render_glyph's). Rendered into the cache when new;
// null for a tab or a character FreeType refuses.
const FONT_glyph* FONT_placed_glyph(FONT_face* face, int32_t code, int phase);
// The cache memory of all faces in kilobytes ("font/tex_mem").
float FONT_tex_mem();
// The coverage curve every glyph byte passes through (256 entries).
extern const unsigned char* const FONT_coverage_table;

// ---- Text -------------------------------------------------------------
// Characters are read with the program's one UTF-8 decoder
// (platform/plat_utf8.h): a broken byte is one character U+FFFD, measured
// and drawn like any other.

// Widths in the regular font (sums of the advances, single precision).
float FONT_string_width(const std::string& text);   // up to the first zero byte
float FONT_range_width(const char* begin, const char* end);
// The end of the longest leading part no wider than `width`.
const char* FONT_fit_prefix(const char* begin, const char* end, float width);
// The start of the longest trailing part no wider than `width`.
const char* FONT_fit_suffix(const char* begin, const char* end, float width);

// Styles of FONT_draw_string.
enum FONT_text_style : int {
    FONT_style_regular = 0,
    FONT_style_bold = 1,
    FONT_style_fixed6 = 2,    // bold with a fixed advance of 6
    FONT_style_fixed8 = 3,
    FONT_style_fixed10 = 4,
};
// Alignments of FONT_draw_string about x.
enum FONT_align : int {
    FONT_align_left = 0,
    FONT_align_centre = 1,
    FONT_align_right = 2,
};
// A wrap width that never wraps.
constexpr float FONT_no_wrap = 9999;
// Units between the baselines of wrapped lines.
constexpr float FONT_line_step = 10;

// Styles of FONT_draw_string: the font and the fixed advance (0: none).
void FONT_style(int style, int& font, float& fixed_advance);

// One laid-out line: the bytes drawn and the width its alignment uses.
struct FONT_line {
    const char* begin;
    const char* end;
    float width;          // sum of the advances the pen moves by (or the fixed advance)
};

// Lays `text` out into lines as FONT_draw_string draws them: wrapping when
// 0 < wrap < 9999, breaks at spaces and line ends; no wrapped line is wider
// than `wrap` unless its first character alone is. Measures with `face`
// (rendering new glyphs), or only with `fixed` when `face` is null.
void FONT_layout(FONT_face* face, const char* begin, const char* end, float wrap, float fixed,
                 std::vector<FONT_line>& lines);

// ---- Drawing (main context) -------------------------------------------

// Uploads the face's cache as its texture when it changed (skipped while
// the cache has no rows).
void FONT_upload_cache(FONT_face* face);
// Emits the cached glyph's quad at pen (x, y) into the open GL_QUADS batch
// and returns its advance; an uncached or failed character emits nothing
// and gives 0. Nothing in this program calls it.
float FONT_draw_glyph(FONT_face* face, int32_t code, float x, float y);

// A text's glyph quads, as FONT_draw_string hands them to GL.
struct FONT_quads {
    FONT_face* face = nullptr;   // the face of the text's style
    std::vector<float> v;        // (s, t, x, y) per vertex, four vertices a glyph; only grows
    size_t floats = 0;           // how many floats of `v` the last text filled
};

// The text work of FONT_draw_string without a GL call: lays `text` out at
// window position (x, y) (the origin already added) and writes the quads of
// its glyphs with ink into `out`; returns the y of the line after the last.
float FONT_string_quads(float x, float y, const std::string& text, float wrap, int style, int align,
                        FONT_quads& out);

// Draws UTF-8 `text` in colour `colour` at (x, y) relative to the current
// pop-up's origin: style (0 regular, 1 bold, 2-4 bold with a fixed advance
// of 6, 8, 10), alignment (0 left, 1 centred, 2 right of x), wrapping when
// 0 < wrap < 9999 (lines 10 units apart). Returns the y of the line after
// the last one drawn, relative to the origin.
float FONT_draw_string(int colour, float x, float y, const std::string& text, float wrap, int style, int align);
