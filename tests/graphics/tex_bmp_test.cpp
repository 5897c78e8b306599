// BMP reader, on files built byte by byte.
#include "graphics/tex_bmp.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/hl_memory.h"
#include "tests/support/image_fixture.h"

namespace {

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of `w` x `h` whose pixels (bottom row first, B G R) are
// `bgr`; each row padded to 4 bytes.
std::string bmp(int w, int h, const std::vector<unsigned char>& bgr, int bits = 24, int compression = 0)
{
    const int row = (w * 3 + 3) / 4 * 4;
    std::string s(54 + static_cast<size_t>(row) * (h > 0 ? h : -h), '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 10, 54);
    put32(s, 14, 40);
    put32(s, 18, static_cast<uint32_t>(w));
    put32(s, 22, static_cast<uint32_t>(h));
    s[26] = 1;
    s[28] = static_cast<char>(bits);
    put32(s, 30, static_cast<uint32_t>(compression));
    for (int y = 0; y < (h > 0 ? h : 0); ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                if (static_cast<size_t>((y * w + x) * 3 + c) < bgr.size())
                    s[54 + y * row + x * 3 + c] = static_cast<char>(bgr[(y * w + x) * 3 + c]);
    return s;
}

// Reads `bytes` as `format`; the block (empty on failure).
std::vector<unsigned char> read(const std::string& bytes, int format, int pow2, TEX_image& img, int* result = nullptr)
{
    image_mapped m(bytes);
    unsigned char* block = nullptr;
    const int ok = TEX_read_bmp("t.bmp", m.file, &block, 0, format, 0, pow2, img);
    if (result != nullptr)
        *result = ok;
    if (!ok)
        return {};
    const int bpp = format == TEX_fmt_alpha ? 1 : format == TEX_fmt_rgb ? 3 : 4;
    int rows = img.height;
    if (pow2)
        while (rows & (rows - 1))
            ++rows;
    std::vector<unsigned char> out(block, block + static_cast<size_t>(img.width * bpp + img.row_pad) * rows);
    MEM_free(block);
    return out;
}

TEST(TexBmp, PixelsByFormat)
{
    const std::vector<unsigned char> px = {10, 20, 31, 255, 0, 255, 0, 0, 0};   // B G R of three pixels
    const std::string file = bmp(3, 1, px);
    EXPECT_EQ(file.size(), 54u + 12u) << "rows of width 3 are 12 bytes";
    TEX_image img;
    EXPECT_EQ(read(file, TEX_fmt_alpha, 0, img), (std::vector<unsigned char>{20, 170, 0}));
    const unsigned char* g = TEX_gamma_table();
    EXPECT_EQ(read(file, TEX_fmt_rgb, 0, img),
              (std::vector<unsigned char>{g[31], g[20], g[10], g[255], g[0], g[255], 0, 0, 0}));
    // Pure magenta becomes fully transparent black; the rest is opaque.
    EXPECT_EQ(read(file, TEX_fmt_rgba, 0, img),
              (std::vector<unsigned char>{g[31], g[20], g[10], 255, 0, 0, 0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 1);
}

TEST(TexBmp, PowerOfTwoPaddingIsTransparent)
{
    TEX_image img;
    const auto out = read(bmp(3, 3, std::vector<unsigned char>(27, 100)), TEX_fmt_rgba, 1, img);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(img.row_pad, 4);
    EXPECT_EQ(out[15], 0);    // padding pixel of row 0
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[48 + 3], 0);   // the added fourth row
}

TEST(TexBmp, HeadersThatLie)
{
    std::string offset_beyond = bmp(2, 2, std::vector<unsigned char>(12, 200));
    put32(offset_beyond, 10, 0xFFFFFF00u);      // pixel data "after" the end of the file
    std::string short_data = bmp(2, 2, std::vector<unsigned char>(12, 200));
    short_data.resize(54 + 8 + 3);               // the second row is cut after one pixel
    std::string huge = bmp(2, 2, {});
    put32(huge, 18, 0x7FFFFFFFu);
    std::string wide_row = bmp(2, 2, {});
    put32(wide_row, 18, 2000);                   // a row wider than the whole file
    const struct {
        const char* what;
        std::string bytes;
        int result;
        int first_pixel;    // R of the bottom-left pixel, -1 when not read
        int last_pixel;     // R of the top-right pixel
    } cases[] = {
        {"offset beyond the file: pixels skipped", offset_beyond, 1, 0, 0},
        {"data shorter than the rows", short_data, 1, 200, 0},
        {"top-down (negative height)", bmp(2, -2, {}), 0, -1, -1},
        {"zero width", bmp(0, 2, {}), 0, -1, -1},
        {"enormous width", huge, 0, -1, -1},
        {"row wider than the file", wide_row, 0, -1, -1},
        {"header cut short", bmp(2, 2, {}).substr(0, 20), 0, -1, -1},
    };
    for (const auto& c : cases) {
        TEX_image img;
        int result = -1;
        // Gamma is off for these expectations' sake only where values are 0.
        const auto out = read(c.bytes, TEX_fmt_rgb, 0, img, &result);
        EXPECT_EQ(result, c.result) << c.what;
        if (c.first_pixel >= 0) {
            ASSERT_EQ(out.size(), 12u) << c.what;
            EXPECT_EQ(out[0], c.first_pixel == 0 ? 0 : TEX_gamma_table()[c.first_pixel]) << c.what;
            EXPECT_EQ(out[9], c.last_pixel) << c.what;
        }
    }
}

TEST(TexBmp, UnsupportedFilesEndTheProgram)
{
    EXPECT_EXIT(
        {
            TEX_image img;
            read(bmp(1, 1, {}, 32), TEX_fmt_rgb, 0, img);
        },
        ::testing::ExitedWithCode(1), "Wrong bitmap color depth for texture!");
    EXPECT_EXIT(
        {
            TEX_image img;
            read(bmp(1, 1, {}, 24, 1), TEX_fmt_rgb, 0, img);
        },
        ::testing::ExitedWithCode(1), "Bitmap is compressed!");
}

}  // namespace
