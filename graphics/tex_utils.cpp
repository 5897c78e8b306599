// Image records and texture utilities.
#include "graphics/tex_utils.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/hl_alert.h"
#include "files/vmap.h"
#include "graphics/color_table.h"
#include "graphics/tex_bmp.h"
#include "graphics/tex_png.h"

// Bytes of one level of the given size; -1 for an unknown format.
static int64_t tex_level_bytes(int format, int64_t w, int64_t h, int64_t pad)
{
    switch (format) {
    // These depth formats ignore the row padding; the uncompressed colour formats below add it
    // once per row, so RGB 10 pixels wide with a pad of 2 takes 32 bytes a row.
    case 0x1902: case 0x81A7: return 4 * w * h;
    case 0x81A5: return 2 * w * h;
    case 0x81A6: return 3 * w * h;
    case 0x1906: case 0x2002: case 0x84E9: return h * (w + pad);
    case 0x8227: case 0x822D: case 0x881C: return h * (2 * w + pad);
    case 0x1907: case 0x8051: case 0x80E0: return h * (3 * w + pad);
    case 0x1908: case 0x8058: case 0x80E1: case 0x822E: case 0x822F: case 0x8816: return h * (4 * w + pad);
    case 0x881B: return h * (6 * w + pad);
    case 0x8230: case 0x881A: return h * (8 * w + pad);
    case 0x8815: return h * (12 * w + pad);
    case 0x8814: return h * (16 * w + pad);
    // DXT: libsquish's storage size, partial blocks counted whole. Its int
    // arithmetic is safe up to 16384 a side; past that the same count here.
    case 0x83F0: case 0x83F1: case 0x84ED: case 0x84EE: case 0x83F2: case 0x83F3: {
        const int kind = format == 0x83F2 ? squish::kDxt3 : format == 0x83F3 ? squish::kDxt5 : squish::kDxt1;
        if (w <= 16384 && h <= 16384)
            return squish::GetStorageRequirements(static_cast<int>(w), static_cast<int>(h), kind);
        // Sides round up to whole 4 x 4 blocks: 16388 x 4 pixels make 4097 blocks, 32776 bytes as
        // DXT1 and twice that as DXT3 or DXT5.
        return ((w + 3) / 4) * ((h + 3) / 4) * (kind == squish::kDxt1 ? 8 : 16);
    }
    default: return -1;
    }
}

int TEX_next_pow2(int v)
{
    // 5 gives 8 and 8 stays 8. v must not exceed 2^30, the largest power of two an int holds.
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

int64_t TEX_image_byte_size(const TEX_image& image)
{
    int64_t w = image.width, h = image.height, total = 0;
    if (w < 0 || h < 0 || image.row_pad < 0)
        return 0;
    // Sides no image can have (from a header that lies) saturate instead
    // of wrapping; every caller refuses such a size.
    if (w > (1 << 20) || h > (1 << 20))
        return tex_level_bytes(image.format, 1, 1, 0) < 0 ? 0 : INT64_MAX;
    // Sides halve rounding down and stop at 1, and each level carries the same row padding. An
    // RGBA chain of 4 x 2 without padding adds 32 + 8 + 4 = 44 bytes.
    for (;;) {
        const int64_t level = tex_level_bytes(image.format, w, h, image.row_pad);
        if (level < 0)
            return 0;
        total += level;
        if (!image.has_mipmaps || (w <= 1 && h <= 1))
            return total;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
}

// The smallest n with 2^n >= f, which is the exact logarithm only for powers of two: 4 gives 2,
// but 5 gives 3.
static int tex_log2_ceil(int f)
{
    int n = 0;
    while ((1 << n) < f)
        ++n;
    return n;
}

// Working in place is possible because each result lands at or before the first byte of its own
// source box, so pixels still to be read are not overwritten. Formats other than RGB and RGBA are
// taken as one byte a pixel.
void TEX_downsample(TEX_image& image, unsigned char* pixels, int fx, int fy)
{
    const int bpp = image.format == TEX_fmt_rgb ? 3 : image.format == TEX_fmt_rgba ? 4 : 1;
    // The shift stands in for dividing by fx * fy, hence the need for powers of two. A 2 x 2 box
    // of 10, 20, 30 and 41 sums to 101, and 101 >> 2 gives 25, rounded down.
    const int shift = tex_log2_ceil(fx) + tex_log2_ceil(fy);
    const int nw = image.width / fx, nh = image.height / fy;
    const int64_t src_stride = static_cast<int64_t>(image.width) * bpp + image.row_pad;
    const int64_t dst_stride = static_cast<int64_t>(nw) * bpp + image.row_pad;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < bpp; ++c) {
                unsigned sum = 0;
                for (int j = 0; j < fy; ++j)
                    for (int i = 0; i < fx; ++i)
                        sum += pixels[(static_cast<int64_t>(y) * fy + j) * src_stride +
                                      (static_cast<int64_t>(x) * fx + i) * bpp + c];
                pixels[y * dst_stride + static_cast<int64_t>(x) * bpp + c] = static_cast<unsigned char>(sum >> shift);
            }
    image.width = nw;
    image.height = nh;
}

// Chooses the reader by the first bytes, not by the file's extension. The channel rule and gamma
// reach only the PNG reader; files under 8 bytes are refused before either signature is looked at.
int TEX_load_image_file(const std::string& path, unsigned char** block, int64_t capacity, int format,
                        int row_width, int channel_rule, int gamma, TEX_image& image)
{
    VMAP_file file(path);
    if (file.begin == nullptr || file.end - file.begin < 8)
        return 0;
    int ok = 0;
    if (file.begin[0] == 'B' && file.begin[1] == 'M')
        ok = TEX_read_bmp(path, file, block, capacity, format, row_width, 0, image);
    if (!ok && TEX_png_signature(file.begin, file.end - file.begin))
        ok = TEX_read_png(path, file, block, capacity, format, row_width, 0, channel_rule, gamma, image);
    return ok;
}

// The ranges must be separate or identical; a partial overlap would move bytes already exchanged.
void TEX_swap_bytes(unsigned char* a, unsigned char* b, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

static void tex_swap(unsigned char& a, unsigned char& b)
{
    const unsigned char t = a;
    a = b;
    b = t;
}

// Puts the low byte first whatever the machine's byte order, and needs no alignment: bytes 34 12
// (hex) read as 0x1234.
static unsigned tex_u16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static void tex_put_u16(unsigned char* p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

// Index bytes of a colour block hold the pixel rows top first; flipping
// reverses them.
static void tex_flip_color_indices(unsigned char* color_block)
{
    tex_swap(color_block[4], color_block[7]);
    tex_swap(color_block[5], color_block[6]);
}

int TEX_flip_dxt1_row(unsigned char* blocks, int count, int found)
{
    for (int i = 0; i < count; ++i) {
        unsigned char* b = blocks + 8 * i;
        tex_flip_color_indices(b);
        // End colour 0 not above end colour 1 marks three-colour mode, where index 3 means
        // transparent; in four-colour mode it is an ordinary mix. Once one is found the scan is
        // skipped for the remaining blocks, but their flip and gamma fix still run.
        if (!found && tex_u16(b) <= tex_u16(b + 2)) {
            for (int k = 0; k < 4 && !found; ++k)
                for (int p = 0; p < 4; ++p)
                    if (((b[4 + k] >> (2 * p)) & 3) == 3)
                        found = 1;
        }
        if (TEX_gamma_on())
            TEX_dxt_fix_colors(b);
    }
    return found;
}

int TEX_flip_dxt3_row(unsigned char* blocks, int count, int)
{
    for (int i = 0; i < count; ++i) {
        unsigned char* b = blocks + 16 * i;
        // The first 8 bytes hold four alpha rows of 2 bytes each, so row 0 trades places with row
        // 3 and row 1 with row 2. The colour block follows at byte 8.
        tex_swap(b[0], b[6]);
        tex_swap(b[1], b[7]);
        tex_swap(b[2], b[4]);
        tex_swap(b[3], b[5]);
        tex_flip_color_indices(b + 8);
        if (TEX_gamma_on())
            TEX_dxt_fix_colors(b + 8);
    }
    return 0;
}

void TEX_flip_dxt5_alpha(unsigned char* block)
{
    // Bytes 2..7 hold four 12-bit rows, two in each 3-byte group, first row low.
    const uint32_t g0 = block[2] | (block[3] << 8) | (block[4] << 16);
    const uint32_t g1 = block[5] | (block[6] << 8) | (block[7] << 16);
    const uint32_t r0 = g0 & 0xFFF, r1 = g0 >> 12, r2 = g1 & 0xFFF, r3 = g1 >> 12;
    // Rows go back in the order r3, r2, r1, r0. Bytes 23 61 45 (hex) hold r0 = 0x123 and r1 =
    // 0x456; they become n1 = 0x123456, stored as 56 34 12 in the second group.
    const uint32_t n0 = r3 | (r2 << 12), n1 = r1 | (r0 << 12);
    block[2] = n0 & 0xFF; block[3] = (n0 >> 8) & 0xFF; block[4] = (n0 >> 16) & 0xFF;
    block[5] = n1 & 0xFF; block[6] = (n1 >> 8) & 0xFF; block[7] = (n1 >> 16) & 0xFF;
}

int TEX_flip_dxt5_row(unsigned char* blocks, int count, int)
{
    for (int i = 0; i < count; ++i) {
        unsigned char* b = blocks + 16 * i;
        TEX_flip_dxt5_alpha(b);
        tex_flip_color_indices(b + 8);
        if (TEX_gamma_on())
            TEX_dxt_fix_colors(b + 8);
    }
    return 0;
}

// RGB565 through the gamma table.
static unsigned tex_fix_565(unsigned c)
{
    const unsigned char* g = TEX_gamma_table();
    const unsigned r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    // Repeating the top bits in the low ones stretches each channel over the full 0 to 255 of the
    // table: a 5-bit 31 looks up 255 and 16 looks up 132. A plain shift would stop at 248.
    const unsigned r = g[(r5 << 3) | (r5 >> 2)], gg = g[(g6 << 2) | (g6 >> 4)], b = g[(b5 << 3) | (b5 >> 2)];
    return ((r >> 3) << 11) | ((gg >> 2) << 5) | (b >> 3);
}

void TEX_dxt_fix_colors(unsigned char* block)
{
    const unsigned c0 = tex_u16(block), c1 = tex_u16(block + 2);
    const bool three = c0 <= c1;
    unsigned n0 = tex_fix_565(c0), n1 = tex_fix_565(c1);
    // The order of the end colours encodes the mode, so it must survive the correction. It can
    // turn over when rounding makes two reds equal and green then decides. If the order holds, the
    // indices stay valid and only the colours are written.
    if ((n0 <= n1) == three) {
        tex_put_u16(block, n0);
        tex_put_u16(block + 2, n1);
        return;
    }
    std::swap(n0, n1);
    if (n0 == n1) {   // only a four-colour block gets here: keep colour 0 above colour 1
        const unsigned r = n0 >> 11, g = (n0 >> 5) & 63, b = n0 & 31;
        // One step is added to the first channel with room, green first because its 6 bits give
        // the finest step, and without a carry into its neighbour. 0x0000 becomes 0x0020; for
        // white, 0xFFFF, colour 1 drops to 0xFFDF instead.
        if (g < 63) n0 += 1 << 5;
        else if (b < 31) n0 += 1;
        else if (r < 31) n0 += 1 << 11;
        else {
            const unsigned g1 = (n1 >> 5) & 63, b1 = n1 & 31;
            if (g1 > 0) n1 -= 1 << 5;
            else if (b1 > 0) n1 -= 1;
            else n1 -= 1 << 11;
        }
    }
    for (int k = 4; k < 8; ++k) {
        unsigned char v = block[k], out = 0;
        for (int p = 0; p < 4; ++p) {
            unsigned idx = (v >> (2 * p)) & 3;
            // With the end colours exchanged, indices 0 and 1 trade places. In four-colour mode
            // the mixes 2 and 3 do too, as each lies nearer one end; in three-colour mode 2 is the
            // midpoint and 3 transparent, so both stay. Index byte 0xE4 becomes 0xB1 in the first
            // case and 0xE1 in the second.
            idx = three ? (idx < 2 ? idx ^ 1 : idx) : idx ^ 1;
            out |= static_cast<unsigned char>(idx << (2 * p));
        }
        block[k] = out;
    }
    tex_put_u16(block, n0);
    tex_put_u16(block + 2, n1);
}

int TEX_flip_level(int format, unsigned char* pixels, int width, int height, int64_t bytes)
{
    switch (format) {
    case TEX_fmt_alpha: case TEX_fmt_rgb: case TEX_fmt_rgba: case TEX_fmt_bgr: case TEX_fmt_bgra: {
        if (height <= 0)
            return 0;
        // Deriving the row length from the level's size takes in the row padding, so `bytes` must
        // be the exact size of this level. With an odd height the middle row stays where it is.
        const int64_t row = bytes / height;
        for (int i = 0; i < height / 2; ++i)
            TEX_swap_bytes(pixels + i * row, pixels + (height - 1 - static_cast<int64_t>(i)) * row, row);
        return 0;
    }
    case TEX_fmt_dxt1_rgb: case TEX_fmt_dxt1_rgba: case TEX_fmt_dxt3: case TEX_fmt_dxt5: break;
    default:
        ZAZIZU_alert(0, "Illegal format!", "", "", "", t_crash, "TEX_utils", __LINE__);
        return 0;
    }
    const int across = width / 4, rows = height / 4;
    const int size = (format == TEX_fmt_dxt3 || format == TEX_fmt_dxt5) ? 16 : 8;
    const int64_t row_bytes = static_cast<int64_t>(across) * size;
    auto flip_row = [&](unsigned char* p, int found) {
        if (size == 8)
            return TEX_flip_dxt1_row(p, across, found);
        return format == TEX_fmt_dxt3 ? TEX_flip_dxt3_row(p, across, found) : TEX_flip_dxt5_row(p, across, found);
    };
    int found = 0;
    // Blocks turn over inside first, then the two block rows change places; both steps are needed
    // for a true flip. With 3 block rows, 0 and 2 are exchanged and row 1 is handled after the
    // loop.
    for (int i = 0; i < rows / 2; ++i) {
        unsigned char* a = pixels + i * row_bytes;
        unsigned char* b = pixels + (rows - 1 - static_cast<int64_t>(i)) * row_bytes;
        found = flip_row(a, found);
        found = flip_row(b, found);
        TEX_swap_bytes(a, b, row_bytes);
    }
    // An odd middle block row turns over inside its blocks only; so do levels
    // of a single block row (under 8 pixel rows), which would otherwise stay
    // upside down.
    if (rows % 2 == 1)
        found = flip_row(pixels + (rows / 2) * row_bytes, found);
    return found;
}

int TEX_flip_image(const TEX_image& image, unsigned char* pixels)
{
    TEX_image level = image;
    // Clearing the flag on the copy makes the size call return one level instead of the chain,
    // which is how far `pixels` must advance. The halving below has to match the one in
    // TEX_image_byte_size.
    level.has_mipmaps = 0;
    int found = 0;
    for (;;) {
        const int64_t bytes = TEX_image_byte_size(level);
        found |= TEX_flip_level(level.format, pixels, level.width, level.height, bytes);
        if (!image.has_mipmaps || (level.width <= 1 && level.height <= 1))
            return found;
        pixels += bytes;
        if (level.width > 1) level.width /= 2;
        if (level.height > 1) level.height /= 2;
    }
}

void TEX_bleed_alpha(const TEX_image& image, unsigned char* pixels)
{
    const int w = image.width, h = image.height;
    std::vector<unsigned char> visible(static_cast<size_t>(w) * h);
    // Alpha itself is not changed, and only pixels marked here serve as sources, so a colour
    // filled in below does not spread on to further pixels.
    for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i)
        visible[i] = pixels[4 * i + 3] != 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = pixels + 4 * (static_cast<int64_t>(y) * w + x);
            if (p[3] != 0)
                continue;
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int j = std::max(y - 2, 0); j <= std::min(y + 2, h - 1); ++j)
                for (int i = std::max(x - 2, 0); i <= std::min(x + 2, w - 1); ++i) {
                    if (!visible[static_cast<size_t>(j) * w + i])
                        continue;
                    const unsigned char* q = pixels + 4 * (static_cast<int64_t>(j) * w + i);
                    sum[0] += q[0]; sum[1] += q[1]; sum[2] += q[2];
                    ++n;
                }
            // Visible neighbours with reds 100 and 201 give 301 / 2 = 150. A pixel with no visible
            // neighbour in reach keeps its colour, which also avoids dividing by zero.
            if (n > 0)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(sum[c] / n);
        }
}

void TEX_make_normal_map(unsigned char* pixels, const TEX_image& image, float scale)
{
    const int bpp = image.format == TEX_fmt_rgba ? 4 : 3;
    const int w = image.width, h = image.height;
    const int64_t stride = static_cast<int64_t>(w) * bpp + image.row_pad;
    std::vector<float> height(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            height[static_cast<size_t>(y) * w + x] = pixels[y * stride + static_cast<int64_t>(x) * bpp + 2] / 255.0f;
    auto channel = [scale](float d) {
        // A flat spot gives 127 and a rise of 0.5 at scale 1 gives 191. The clamp matters for
        // steep slopes, since converting a float outside the byte's range is undefined.
        const float v = std::clamp(127.5f * (scale * d + 1.0f), 0.0f, 255.0f);
        return static_cast<unsigned char>(v);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float b = height[static_cast<size_t>(y) * w + x];
            // The neighbours wrap round at the last column and row, so the slopes stay continuous
            // when the texture is tiled. Blue, and alpha in RGBA, are left as they were.
            const float bx = height[static_cast<size_t>(y) * w + (x + 1) % w];
            const float by = height[static_cast<size_t>((y + 1) % h) * w + x];
            unsigned char* p = pixels + y * stride + static_cast<int64_t>(x) * bpp;
            p[0] = channel(bx - b);
            p[1] = channel(by - b);
        }
}

// These four read the colour table afresh at each call, so its gamma settings must be in place
// before images are read or flipped; pixels already corrected do not follow a later change.
bool TEX_gamma_on() { return COLOR_table.gamma_on != 0; }
const unsigned char* TEX_gamma_table() { return COLOR_table.gamma_table; }
float TEX_image_gamma() { return COLOR_table.image_gamma; }
float TEX_screen_gamma() { return COLOR_table.screen_gamma; }
