// Run-length coder for 32-bit images.
#include "graphics/tex_rle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Codes the n pixels of one segment.
static void tex_rle_segment(const uint32_t* p, int n, std::vector<int32_t>& out)
{
    int cur = 0;
    while (cur < n) {
        int r = cur;
        while (r + 2 < n && !(p[r] == p[r + 1] && p[r] == p[r + 2]))
            ++r;
        if (r + 2 >= n) {   // no three equal pixels left: one literal run
            out.push_back(n - cur);
            out.insert(out.end(), p + cur, p + n);
            return;
        }
        if (r > cur) {
            out.push_back(r - cur);
            out.insert(out.end(), p + cur, p + r);
        }
        int e = r;
        while (e < n && p[e] == p[r])
            ++e;
        out.push_back(-(e - r));
        out.push_back(static_cast<int32_t>(p[r]));
        cur = e;
    }
}

void TEX_rle_encode(const TEX_image& image, const unsigned char* pixels, int W, int H, int T,
                    std::vector<int32_t>& out)
{
    out.clear();
    const unsigned char* row = pixels;
    std::vector<uint32_t> seg(static_cast<size_t>(std::max(T, 0)));
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* src = row;
        for (int x = 0; x < W; x += T) {
            const int n = std::clamp(image.width - x, 0, T);
            std::memcpy(seg.data(), src, static_cast<size_t>(n) * 4);   // the source need not be aligned
            tex_rle_segment(seg.data(), n, out);
            if (T - n > 0) {
                out.push_back(-(T - n));
                out.push_back(0);
            }
            src += static_cast<int64_t>(n) * 4;
        }
        row = src + image.row_pad / 4 * 4;
    }
    if (H > image.height)
        out.push_back(0);
}

// A reader over the coded words that knows where they end.
struct tex_rle_reader {
    const int32_t* coded;
    int64_t count;
    int64_t pos = 0;
    bool bad = false;

    bool has(int64_t n) const { return pos + n <= count; }
};

// Skips `n` pixels by whole runs. Returns 1 on an end mark (left
// unconsumed), 0 when done, -1 on bad data.
static int tex_rle_skip(tex_rle_reader& r, int64_t n)
{
    while (n > 0) {
        if (!r.has(1))
            return -1;
        const int32_t c = r.coded[r.pos];
        if (c == 0)
            return 1;
        const int64_t len = c > 0 ? c : -static_cast<int64_t>(c);
        const int64_t words = c > 0 ? 1 + len : 2;
        if (!r.has(words) || len > n)   // short data, or the skip ends inside the run
            return -1;
        r.pos += words;
        n -= len;
    }
    return 0;
}

// Walks `rows` rows of `width` pixels after skipping `skip` pixels,
// handing each run to `put` (destination, first word, length, literal).
// An end mark stops the walk (every later pixel reads 0). 0 or EINVAL.
template <typename Put>
static int tex_rle_walk(const int32_t* coded, int64_t count, int64_t skip, int row_skip, int width, int rows,
                        uint32_t* dest, Put put)
{
    tex_rle_reader r{coded, count};
    int s = tex_rle_skip(r, skip);
    for (int y = 0; y < rows && s == 0; ++y) {
        uint32_t* d = dest + static_cast<int64_t>(y) * width;
        int left = width;
        while (left > 0) {
            if (!r.has(1))
                return EINVAL;
            const int32_t c = r.coded[r.pos];
            if (c == 0)
                return 0;
            const int64_t len = c > 0 ? c : -static_cast<int64_t>(c);
            const int64_t words = c > 0 ? 1 + len : 2;
            if (len > left || !r.has(words))
                return EINVAL;
            put(d, r.coded + r.pos + 1, len, c > 0);
            r.pos += words;
            d += len;
            left -= static_cast<int>(len);
        }
        if (y + 1 < rows)
            s = tex_rle_skip(r, row_skip);
    }
    return s < 0 ? EINVAL : 0;
}

int TEX_rle_decode(const int32_t* coded, int64_t count, int64_t skip, int row_skip, int width, int rows,
                   uint32_t* dest)
{
    std::fill(dest, dest + static_cast<int64_t>(width) * std::max(rows, 0), 0u);
    return tex_rle_walk(coded, count, skip, row_skip, width, rows, dest,
                        [](uint32_t* d, const int32_t* words, int64_t len, bool literal) {
                            if (literal)
                                std::memcpy(d, words, static_cast<size_t>(len) * 4);
                            else
                                std::fill(d, d + len, static_cast<uint32_t>(words[0]));
                        });
}

int TEX_rle_decode_blend(const int32_t* coded, int64_t count, int64_t skip, int row_skip, int width, int rows,
                         uint32_t* dest, int alpha)
{
    if (alpha == 0)
        return 0;
    return tex_rle_walk(coded, count, skip, row_skip, width, rows, dest,
                        [alpha](uint32_t* d, const int32_t* words, int64_t len, bool literal) {
                            if (!literal && words[0] == 0)
                                return;   // a zero run only moves on
                            for (int64_t i = 0; i < len; ++i)
                                TEX_rle_blend_pixel(d + i, static_cast<uint32_t>(words[literal ? i : 0]), alpha);
                        });
}

void TEX_rle_blend_pixel(uint32_t* dest, uint32_t source, int alpha)
{
    const uint32_t sa = source >> 24;
    if (sa == 0)
        return;
    const uint32_t w = ((sa + 1) * static_cast<uint32_t>(alpha)) >> 8, v = 256 - w;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF, d = (*dest >> shift) & 0xFF;
        out |= (((s * w + d * v) >> 8) & 0xFF) << shift;
    }
    const uint32_t da = *dest >> 24;
    out |= std::min<uint32_t>(da + sa, 255) << 24;
    *dest = out;
}
