// Image records and texture utilities.
#include "graphics/tex_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TexUtils, ByteSizes)
{
    const struct {
        TEX_image image;
        int64_t bytes;
    } cases[] = {
        {{TEX_fmt_rgb, 5, 3, 1, 0}, 48},
        {{TEX_fmt_rgba, 4, 4, 0, 1}, 64 + 16 + 4},
        {{TEX_fmt_dxt1_rgb, 8, 8, 0, 1}, 32 + 8 + 8 + 8},
        {{TEX_fmt_dxt5, 4, 4, 0, 0}, 16},
        {{TEX_fmt_dxt3, 2, 2, 0, 0}, 16},
        {{0x1234, 4, 4, 0, 0}, 0},
        {{TEX_fmt_alpha, 1, 8, 0, 1}, 8 + 4 + 2 + 1},   // levels 1x8, 1x4, 1x2, 1x1
        {{0x881A, 2, 1, 0, 0}, 16},                      // RGBA 16-bit float
        {{TEX_fmt_rgba, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0}, INT64_MAX},   // saturates, never wraps
        {{TEX_fmt_rgba, -4, 4, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEX_image_byte_size(c.image), c.bytes) << std::hex << c.image.format << " " << c.image.width;
}

TEST(TexUtils, DownsampleAveragesBoxesInPlace)
{
    std::vector<unsigned char> px = {0, 0, 4, 4, 0, 0, 4, 4, 8, 8, 12, 12, 8, 8, 12, 13};
    TEX_image img{TEX_fmt_alpha, 4, 4, 0, 0};
    TEX_downsample(img, px.data(), 2, 2);
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(std::vector<unsigned char>(px.begin(), px.begin() + 4), (std::vector<unsigned char>{0, 4, 8, 12}));
}

TEST(TexUtils, FlipRowsOfUncompressedLevels)
{
    std::vector<unsigned char> two = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(TEX_flip_level(TEX_fmt_rgba, two.data(), 1, 2, 8), 0);
    EXPECT_EQ(two, (std::vector<unsigned char>{5, 6, 7, 8, 1, 2, 3, 4}));
    std::vector<unsigned char> three = {1, 2, 3};
    TEX_flip_level(TEX_fmt_alpha, three.data(), 1, 3, 3);
    EXPECT_EQ(three, (std::vector<unsigned char>{3, 2, 1}));
    // A chain: each level flips on its own.
    std::vector<unsigned char> chain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    TEX_image img{TEX_fmt_alpha, 2, 4, 0, 1};   // 2x4, 1x2, 1x1
    TEX_flip_image(img, chain.data());
    EXPECT_EQ(chain, (std::vector<unsigned char>{7, 8, 5, 6, 3, 4, 1, 2, 10, 9, 11}));
}

// One DXT1 block: two end colours and the index bytes (top row first).
std::vector<unsigned char> dxt1(unsigned c0, unsigned c1, std::vector<unsigned char> idx)
{
    return {static_cast<unsigned char>(c0), static_cast<unsigned char>(c0 >> 8), static_cast<unsigned char>(c1),
            static_cast<unsigned char>(c1 >> 8), idx[0], idx[1], idx[2], idx[3]};
}

TEST(TexUtils, Dxt1RowFindsTheTransparentIndex)
{
    auto three_colour = dxt1(0x0000, 0xFFFF, {0xC0, 0, 0, 0});
    auto four_colour = dxt1(0xFFFF, 0x0000, {0xC0, 0, 0, 0});
    EXPECT_EQ(TEX_flip_dxt1_row(three_colour.data(), 1, 0), 1);
    EXPECT_EQ(TEX_flip_dxt1_row(four_colour.data(), 1, 0), 0);
    EXPECT_EQ(four_colour[7], 0xC0) << "index rows reversed";
}

TEST(TexUtils, DxtBlocksOfAShortLevelTurnOverToo)
{
    // A 4 x 4 level is a single block row: its pixel rows still reverse.
    auto block = dxt1(0xFFFF, 0x0000, {0x01, 0x02, 0x03, 0x00});
    TEX_flip_level(TEX_fmt_dxt1_rgb, block.data(), 4, 4, 8);
    // White and black are their own gamma correction: only the rows move.
    EXPECT_EQ(block, dxt1(0xFFFF, 0x0000, {0x00, 0x03, 0x02, 0x01}));
}

TEST(TexUtils, Dxt5AlphaFlipReversesTheIndexRows)
{
    // Alpha index rows 0x111, 0x222, 0x333, 0x444 (top first), 12 bits each,
    // packed two to a 3-byte group, the upper row in the high bits.
    std::vector<unsigned char> b = {200, 10, 0x11, 0x21, 0x22, 0x33, 0x43, 0x44, 1, 2, 3, 4, 5, 6, 7, 8};
    const auto before = b;
    TEX_flip_dxt5_alpha(b.data());
    // Rows 0x444, 0x333, 0x222, 0x111; end alphas and the colour half stay.
    EXPECT_EQ(b, (std::vector<unsigned char>{200, 10, 0x44, 0x34, 0x33, 0x22, 0x12, 0x11, 1, 2, 3, 4, 5, 6, 7, 8}));
    TEX_flip_dxt5_alpha(b.data());
    EXPECT_EQ(b, before);
}

TEST(TexUtils, DxtColourFixKeepsTheColourMode)
{
    // Two colours one green step apart: mapped through the table they may
    // meet; colour 0 must stay above colour 1 (four-colour mode).
    for (unsigned green = 0; green < 63; ++green) {
        auto b = dxt1((green + 1) << 5, green << 5, {0x1B, 0x1B, 0x1B, 0x1B});
        TEX_dxt_fix_colors(b.data());
        const unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
        EXPECT_GT(c0, c1) << green;
    }
    auto three = dxt1(0x0000, 0x001F, {0xE4, 0, 0, 0});
    TEX_dxt_fix_colors(three.data());
    EXPECT_LE(three[0] | (three[1] << 8), three[2] | (three[3] << 8));
}

TEST(TexUtils, BleedAlphaReachesTwoPixels)
{
    // One opaque red pixel at column 0 of a 4 x 1 image.
    std::vector<unsigned char> px = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 0};
    TEX_image img{TEX_fmt_rgba, 4, 1, 0, 0};
    TEX_bleed_alpha(img, px.data());
    EXPECT_EQ(px, (std::vector<unsigned char>{255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 9, 9, 9, 0}));
    std::vector<unsigned char> clear(16, 0);
    TEX_bleed_alpha(img, clear.data());
    EXPECT_EQ(clear, std::vector<unsigned char>(16, 0));
}

TEST(TexUtils, NormalMapOfAFlatImage)
{
    std::vector<unsigned char> px(3 * 4, 90);
    TEX_image img{TEX_fmt_rgb, 2, 2, 0, 0};
    TEX_make_normal_map(px.data(), img, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(px[3 * i], 127);
        EXPECT_EQ(px[3 * i + 1], 127);
        EXPECT_EQ(px[3 * i + 2], 90);
    }
}

}  // namespace
