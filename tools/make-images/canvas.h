// An RGBA drawing surface for the image generator: flat fills, rounded
// boxes with soft edges, gradients, lines, text through FreeType, and the
// PNG writer. Coordinates are pixels with the origin at the bottom left and
// y upwards, as the program addresses its atlases; pixel (x, y) covers the
// square x..x+1, y..y+1. Everything drawn is clipped to the surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct canvas {
    int width = 0;
    int height = 0;
    std::vector<rgba> px;   // row 0 is the bottom row

    canvas(int w, int h);
    rgba& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    const rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }

    // Puts `c` over pixel (x, y) with `cover` (0..1) times its own alpha.
    void blend(int x, int y, rgba c, float cover);
    // Every pixel of x0 <= x < x1, y0 <= y < y1 becomes exactly `c`.
    void fill(int x0, int y0, int x1, int y1, rgba c);
    // A vertical gradient from `bottom` to `top` over the rectangle (exact writes).
    void gradient(int x0, int y0, int x1, int y1, rgba bottom, rgba top);
    // A box with corner radius `r` and a `line` wide border, soft at its
    // edge, blended over what is there. The inside runs from `inside_bottom`
    // at the bottom to `inside_top` at the top.
    void round_box(float x0, float y0, float x1, float y1, float r, float line, rgba border,
                   rgba inside_bottom, rgba inside_top);
    // A soft disc.
    void disc(float cx, float cy, float radius, rgba c);
    // A straight stroke of `w` pixels from (ax, ay) to (bx, by).
    void stroke(float ax, float ay, float bx, float by, float w, rgba c);
};

// Mixes a and b: t = 0 gives a, 1 gives b.
rgba mix(rgba a, rgba b, float t);

// Text in one TrueType face at a pixel size.
struct text_face {
    explicit text_face(const std::string& font_path);
    ~text_face();
    text_face(const text_face&) = delete;
    text_face& operator=(const text_face&) = delete;
    // Width in pixels of UTF-8 `text` at `size` pixels.
    int width(const std::string& text, int size);
    // Draws `text` with its baseline at y, starting at x.
    void draw(canvas& c, const std::string& text, int size, int x, int y, rgba colour);
    // The largest size from `size` down to 6 at which `text` is at most `max_w` wide.
    int fit(const std::string& text, int size, int max_w);
private:
    void* lib = nullptr;    // FT_Library
    void* face = nullptr;   // FT_Face
};

// Writes the surface as 8-bit RGBA PNG with a gAMA chunk of 1/2.5, so a
// reader that corrects from the file's gamma to a 2.5 screen leaves the
// pixels as drawn. Returns false (after a message) on failure.
bool write_png(const canvas& c, const std::string& path);
