// Run-length coder for 32-bit images.
#include "graphics/tex_rle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// Both values have the top bit set, so as int32_t they are negative, like a repeat count. The
// expected vectors therefore show that a pixel word is told from a count by its place in the
// stream, not by its sign.
const uint32_t A = 0xFF0000AA, B = 0x800000BB;

// W and H are the size asked for and may exceed width and height, the size the image has. T is the
// segment length in pixels, and the rows given here carry no padding.
std::vector<int32_t> encode(const std::vector<uint32_t>& px, int width, int height, int W, int H, int T)
{
    TEX_image img{TEX_fmt_rgba, width, height, 0, 0};
    std::vector<int32_t> out;
    TEX_rle_encode(img, reinterpret_cast<const unsigned char*>(px.data()), W, H, T, out);
    return out;
}

int32_t w(uint32_t v) { return static_cast<int32_t>(v); }

TEST(TexRle, EncodingVectors)
{
    // A positive count n is followed by n literal words, a negative count -n by one word to repeat
    // n times, and 0 ends the stream. In the last row one pixel is asked for as 8 in segments of
    // 4: the first segment becomes 1, A and three zeros, the second a run of four zeros.
    const struct {
        const char* what;
        std::vector<uint32_t> px;
        int width, height, W, H, T;
        std::vector<int32_t> coded;
    } cases[] = {
        {"three equal start a repeat run", {A, A, A, B}, 4, 1, 4, 1, 4, {-3, w(A), 1, w(B)}},
        {"pairs make no run", {A, A, B, B}, 4, 1, 4, 1, 4, {4, w(A), w(A), w(B), w(B)}},
        {"narrow image: zero run pads the segment", {A, B, A, B, A, B}, 3, 2, 4, 2, 4,
         {3, w(A), w(B), w(A), -1, 0, 3, w(B), w(A), w(B), -1, 0}},
        {"fewer rows than asked: one end mark", {A, A, A, A, B, B, B, B}, 4, 2, 4, 4, 4,
         {-4, w(A), -4, w(B), 0}},
        {"runs never cross a segment", {A, A, A, A, A, A}, 6, 1, 6, 1, 3, {-3, w(A), -3, w(A)}},
        {"a run takes every equal pixel after it", {B, A, A, A, A, A, B}, 7, 1, 7, 1, 7,
         {1, w(B), -5, w(A), 1, w(B)}},
        {"segment wholly past the width", {A}, 1, 1, 8, 1, 4, {1, w(A), -3, 0, -4, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.px, c.width, c.height, c.W, c.H, c.T), c.coded) << c.what;
}

TEST(TexRle, RowPaddingIsSkipped)
{
    // Rows of 2 pixels followed by 4 bytes of padding (one pixel).
    const std::vector<uint32_t> px = {A, B, 0xDEADBEEF, B, A, 0xDEADBEEF};
    // The fourth field counts bytes after a row, so the second row starts 2 * 4 + 4 = 12 bytes in,
    // at the fourth word.
    TEX_image img{TEX_fmt_rgba, 2, 2, 4, 0};
    std::vector<int32_t> out;
    TEX_rle_encode(img, reinterpret_cast<const unsigned char*>(px.data()), 2, 2, 2, out);
    EXPECT_EQ(out, (std::vector<int32_t>{2, w(A), w(B), 2, w(B), w(A)}));
}

TEST(TexRle, DecodeATileOfAWideImage)
{
    // A 16 x 8 image coded in 4-pixel segments; pixel value = row * 100 + column.
    const int W = 16, T = 4, rows = 8;
    std::vector<uint32_t> px(W * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < W; ++x)
            px[y * W + x] = static_cast<uint32_t>(x < 8 ? y * 100 + x : 7);   // right half one colour
    // A left-half segment holds differing pixels and takes 5 words, a right-half one takes 2. A
    // row is then 5 + 5 + 2 + 2 = 14 words, so a tile's start can't be computed from its pixel
    // position and the decoder has to walk the runs.
    const auto coded = encode(px, W, rows, W, rows, T);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            std::vector<uint32_t> tile(T * T, 1);
            // The skips count pixels, not words. Tile (2, 1) starts after 1 * 4 * 16 + 2 * 4 = 72
            // pixels and passes over 12 more between its rows. Both skips end on segment edges,
            // where no run is cut.
            ASSERT_EQ(TEX_rle_decode(coded.data(), static_cast<int64_t>(coded.size()), (ty * T * W) + tx * T, W - T, T,
                                     T, tile.data()),
                      0);
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x)
                    EXPECT_EQ(tile[y * T + x], px[(ty * T + y) * W + tx * T + x]) << tx << "," << ty;
        }
}

TEST(TexRle, EndMarkGivesZeroRows)
{
    const auto coded = encode({A, A, A, A, B, B, B, B}, 4, 2, 4, 4, 4);
    // Filled with 1 so that the zeros expected in the last two rows must have been written by the
    // decoder.
    std::vector<uint32_t> out(16, 1);
    EXPECT_EQ(TEX_rle_decode(coded.data(), static_cast<int64_t>(coded.size()), 0, 0, 4, 4, out.data()), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{A, A, A, A, B, B, B, B, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TexRle, BrokenInputFailsAtItsEnd)
{
    const std::vector<int32_t> literal_cut = {4, 1, 2};          // four words promised, two given
    const std::vector<int32_t> repeat_cut = {-4};                // no word for the run
    const std::vector<int32_t> skip_into_run = {-4, 5, -4, 6};   // a skip of 2 ends inside the first run
    const std::vector<int32_t> run_past_row = {-8, 5};           // eight pixels into a row of four
    const std::vector<int32_t> huge_count = {0x7FFFFFFF, 1};
    const struct {
        const char* what;
        const std::vector<int32_t>& coded;
        int64_t skip;
    } cases[] = {
        {"literal cut short", literal_cut, 0},
        {"repeat without its word", repeat_cut, 0},
        {"skip ending inside a run", skip_into_run, 2},
        {"run crossing the row end", run_past_row, 0},
        {"count far beyond the data", huge_count, 0},
        {"empty input", repeat_cut, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> out(4, 1);
        // This row borrows a vector that has a word in it but passes length 0, so the length alone
        // must stop the decoder.
        const int64_t n = c.what == std::string("empty input") ? 0 : static_cast<int64_t>(c.coded.size());
        EXPECT_EQ(TEX_rle_decode(c.coded.data(), n, c.skip, 0, 4, 1, out.data()), EINVAL) << c.what;
        EXPECT_EQ(TEX_rle_decode_blend(c.coded.data(), n, c.skip, 0, 4, 1, out.data(), 256), EINVAL) << c.what;
    }
}

TEST(TexRle, BlendPixel)
{
    uint32_t d = 0x40102030;
    TEX_rle_blend_pixel(&d, 0x00FFFFFF, 256);
    EXPECT_EQ(d, 0x40102030u) << "source alpha 0 leaves the destination";
    TEX_rle_blend_pixel(&d, 0xFF0A0B0C, 256);
    EXPECT_EQ(d, 0xFF0A0B0Cu) << "full alpha takes the source; alpha saturates";
    // Blue 0x80 at weight 128 of 256 over 0 gives 0x40, while the alpha 0x7F arrives unweighted.
    uint32_t half = 0x00000000;
    TEX_rle_blend_pixel(&half, 0x7F000080, 256);   // w = 128
    EXPECT_EQ(half, 0x7F000040u);
}

TEST(TexRle, BlendDecodeSkipsZeroRunsAndStopsAtTheMark)
{
    // One opaque pixel, two zeros, then the end mark in the middle of the first row. Unlike the
    // plain decoder, which writes zeros for the rest, blending leaves the remaining seven pixels
    // at 0x22.
    const std::vector<int32_t> coded = {1, w(0xFF000011), -2, 0, 0};
    std::vector<uint32_t> out(8, 0x22);
    EXPECT_EQ(TEX_rle_decode_blend(coded.data(), 5, 0, 0, 4, 2, out.data(), 256), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF000011, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}));
    std::vector<uint32_t> untouched(4, 0x22);
    // A last argument of 0 instead of 256 gives the source no weight, so even the opaque pixel
    // changes nothing.
    EXPECT_EQ(TEX_rle_decode_blend(coded.data(), 5, 0, 0, 4, 1, untouched.data(), 0), 0);
    EXPECT_EQ(untouched, std::vector<uint32_t>(4, 0x22));
}

}  // namespace
