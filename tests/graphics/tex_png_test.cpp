// PNG reader, on files written by libpng's own writer.
#include "graphics/tex_png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include "core/hl_memory.h"
#include "tests/support/core_runtime.h"
#include "tests/support/image_fixture.h"

namespace {

// Decodes `bytes` into a block the reader allocates; returns the block
// (empty on failure) and fills `image`.
std::vector<unsigned char> decode(const std::string& bytes, int format, int pow2, int rule, int gamma,
                                  TEX_image& image, int* result = nullptr, int row_width = 0)
{
    image_mapped m(bytes);
    unsigned char* block = nullptr;
    const int ok = TEX_read_png("test.png", m.file, &block, 0, format, row_width, pow2, rule, gamma, image);
    if (result != nullptr)
        *result = ok;
    if (!ok) {
        EXPECT_EQ(block, nullptr);
        return {};
    }
    int bpp = 0, pad = 0, rows = 0;
    TEX_block_layout(image.format, image.width, image.height, row_width, pow2, bpp, pad, rows);
    std::vector<unsigned char> out(block, block + static_cast<size_t>(image.width * bpp + pad) * rows);
    MEM_free(block);
    return out;
}

image_png_spec rgba_2x2()
{
    image_png_spec s;
    s.width = s.height = 2;
    s.pixels = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 100, 110, 120, 255};
    return s;
}

TEST(TexPng, PaletteImagePaddedToPowersOfTwo)
{
    image_png_spec s;
    s.width = 3;
    s.height = 2;
    s.color_type = 3;
    s.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    s.pixels = {0, 1, 2, 2, 1, 0};
    TEX_image img;
    const auto px = decode(image_png_bytes(s), TEX_fmt_rgba, 1, TEX_keep_format, 0, img);
    ASSERT_EQ(px.size(), 32u);
    EXPECT_EQ(img.format, TEX_fmt_rgba);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.row_pad, 4);
    EXPECT_EQ(img.has_mipmaps, 0);
    // The block's first row is the picture's bottom row (2, 1, 0).
    const std::vector<unsigned char> bottom = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0};
    const std::vector<unsigned char> top = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(px.begin(), px.begin() + 16), bottom);
    EXPECT_EQ(std::vector<unsigned char>(px.begin() + 16, px.end()), top);
}

TEST(TexPng, ChannelRulesChooseTheFormat)
{
    image_png_spec grey;
    grey.color_type = 0;
    grey.pixels = {77};
    image_png_spec grey_alpha;
    grey_alpha.color_type = 4;
    grey_alpha.pixels = {77, 99};
    image_png_spec rgb;
    rgb.color_type = 2;
    rgb.pixels = {1, 2, 3};
    image_png_spec grey_rgb = rgb;
    grey_rgb.pixels = {90, 90, 90};
    image_png_spec palette_trns;
    palette_trns.color_type = 3;
    palette_trns.palette = {9, 8, 7};
    palette_trns.trns = {40};
    palette_trns.pixels = {0};
    // A tRNS key makes the one grey or RGB value transparent (16-bit samples).
    image_png_spec grey_trns = grey;
    grey_trns.width = 2;
    grey_trns.pixels = {77, 99};
    grey_trns.trns = {0, 77};
    image_png_spec rgb_trns = rgb;
    rgb_trns.width = 2;
    rgb_trns.pixels = {1, 2, 3, 1, 2, 4};
    rgb_trns.trns = {0, 1, 0, 2, 0, 3};
    image_png_spec grey_rgb_trns = rgb_trns;
    grey_rgb_trns.pixels = {90, 90, 90, 60, 60, 60};
    grey_rgb_trns.trns = {0, 90, 0, 90, 0, 90};
    const struct {
        const char* what;
        image_png_spec spec;
        int wanted, rule, format;
        std::vector<unsigned char> pixel;
    } cases[] = {
        {"grey, follow the file", grey, TEX_fmt_rgb, TEX_follow_file, TEX_fmt_alpha, {77}},
        {"grey + alpha, follow the file", grey_alpha, TEX_fmt_rgb, TEX_follow_file, TEX_fmt_rgba, {77, 77, 77, 99}},
        {"RGB, follow alpha, RGBA wanted", rgb, TEX_fmt_rgba, TEX_follow_alpha, TEX_fmt_rgb, {1, 2, 3}},
        {"RGB, keep RGBA: filler", rgb, TEX_fmt_rgba, TEX_keep_format, TEX_fmt_rgba, {1, 2, 3, 255}},
        {"grey, keep RGB", grey, TEX_fmt_rgb, TEX_keep_format, TEX_fmt_rgb, {77, 77, 77}},
        {"grey + alpha, keep RGB: alpha dropped", grey_alpha, TEX_fmt_rgb, TEX_keep_format, TEX_fmt_rgb, {77, 77, 77}},
        {"tRNS counts as alpha", palette_trns, TEX_fmt_rgb, TEX_follow_alpha, TEX_fmt_rgba, {9, 8, 7, 40}},
        {"RGB as alpha: grey", grey_rgb, TEX_fmt_alpha, TEX_keep_format, TEX_fmt_alpha, {90}},
        {"grey tRNS key, follow the file", grey_trns, TEX_fmt_rgb, TEX_follow_file, TEX_fmt_rgba,
         {77, 77, 77, 0, 99, 99, 99, 255}},
        {"grey tRNS key, keep RGB: no alpha", grey_trns, TEX_fmt_rgb, TEX_keep_format, TEX_fmt_rgb,
         {77, 77, 77, 99, 99, 99}},
        {"RGB tRNS key, follow alpha", rgb_trns, TEX_fmt_rgb, TEX_follow_alpha, TEX_fmt_rgba,
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"grey RGB tRNS key as alpha: no alpha", grey_rgb_trns, TEX_fmt_alpha, TEX_keep_format, TEX_fmt_alpha,
         {90, 60}},
    };
    for (const auto& c : cases) {
        TEX_image img;
        const auto px = decode(image_png_bytes(c.spec), c.wanted, 0, c.rule, 0, img);
        EXPECT_EQ(img.format, c.format) << c.what;
        EXPECT_EQ(px, c.pixel) << c.what;
    }
}

TEST(TexPng, SixteenBitInterlacedAndLowDepthFilesDecodeToEightBits)
{
    image_png_spec deep;
    deep.width = 2;
    deep.color_type = 2;
    deep.bit_depth = 16;
    deep.pixels = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00};
    TEX_image img;
    EXPECT_EQ(decode(image_png_bytes(deep), TEX_fmt_rgb, 0, 0, 0, img),
              (std::vector<unsigned char>{0x12, 0x56, 0x9A, 0xFF, 0x00, 0x80}));

    image_png_spec laced = rgba_2x2();
    laced.interlace = true;
    EXPECT_EQ(decode(image_png_bytes(laced), TEX_fmt_rgba, 0, 0, 0, img),
              decode(image_png_bytes(rgba_2x2()), TEX_fmt_rgba, 0, 0, 0, img));

    image_png_spec two_bit;
    two_bit.width = 4;
    two_bit.color_type = 0;
    two_bit.bit_depth = 2;
    two_bit.pixels = {0x1B};   // 0, 1, 2, 3
    EXPECT_EQ(decode(image_png_bytes(two_bit), TEX_fmt_alpha, 0, 0, 0, img),
              (std::vector<unsigned char>{0, 85, 170, 255}));
}

TEST(TexPng, GammaCorrection)
{
    image_png_spec s;
    s.color_type = 0;
    s.pixels = {128};
    TEX_image img;
    // No gAMA: taken as 1/1.8 and shown on a 2.5 screen.
    const int expect = static_cast<int>(std::lround(255.0 * std::pow(128 / 255.0, 1.8 / 2.5)));
    const auto corrected = decode(image_png_bytes(s), TEX_fmt_alpha, 0, 0, 1, img);
    ASSERT_EQ(corrected.size(), 1u);
    EXPECT_NEAR(corrected[0], expect, 1);
    EXPECT_EQ(decode(image_png_bytes(s), TEX_fmt_alpha, 0, 0, 0, img)[0], 128);
    // A file that says 1/2.5 is left as it is.
    s.gamma = 1.0 / 2.5;
    EXPECT_EQ(decode(image_png_bytes(s), TEX_fmt_alpha, 0, 0, 1, img)[0], 128);
}

TEST(TexPng, DamagedFilesFailWithoutABlock)
{
    const std::string good = image_png_bytes(rgba_2x2());
    std::string corrupt = good;
    corrupt[good.size() - 20] ^= 0x5A;   // inside the image data or its checksum
    std::string lying = good;
    lying[16 + 2] = 0x10;                // IHDR width 0x00100002 (far too wide)
    const std::string overran = "PNG Read Error, overran end of buffer!";
    const struct {
        const char* what;
        std::string bytes;
        std::string message;   // libpng's, in the alert; empty: no alert
    } cases[] = {
        {"truncated in the data", good.substr(0, good.size() - 30), overran},
        {"only the signature and the header", good.substr(0, 33), overran},
        {"corrupt data", corrupt, "IDAT: incorrect data check"},
        {"header claims an enormous width", lying, "IHDR: CRC error"},
        {"fewer than 8 bytes", good.substr(0, 7), ""},
    };
    for (const auto& c : cases) {
        core_log_capture log;
        TEX_image img;
        int result = -1;
        decode(c.bytes, TEX_fmt_rgba, 1, 0, 0, img, &result);
        EXPECT_EQ(result, 0) << c.what;
        // The information alert, once: its four lines and where it came from.
        const std::string text = log.text();
        if (c.message.empty()) {
            EXPECT_EQ(text.find("PNG error!"), std::string::npos) << c.what << "\n" << text;
            continue;
        }
        EXPECT_EQ(core_count(text, "PNG error!\n"), 1) << c.what << "\n" << text;
        EXPECT_NE(text.find("PNG error!\n" + c.message + "\ntest.png\n\n(TEX_png line "), std::string::npos)
            << c.what << "\n" << text;
    }
}

// The reader stops once the image rows are decoded: whatever follows the
// image data (the end chunk, or bytes after it) is never read, so damage
// there costs nothing.
TEST(TexPng, DamageAfterTheImageDataIsNotRead)
{
    const std::string good = image_png_bytes(rgba_2x2());
    ASSERT_EQ(good.substr(good.size() - 8, 4), "IEND");
    const std::string body = good.substr(0, good.size() - 12);   // up to the end chunk
    std::string bad_crc = good;
    bad_crc.back() ^= 0x01;
    std::string bad_type = good;
    bad_type[good.size() - 8] = 'X';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no end chunk", body},
        {"end chunk cut short", good.substr(0, good.size() - 3)},
        {"end chunk with a wrong checksum", bad_crc},
        {"end chunk with a damaged name", bad_type},
        {"garbage in its place", body + std::string(12, '\xA5')},
    };
    TEX_image want;
    const auto pixels = decode(good, TEX_fmt_rgba, 0, 0, 0, want);
    ASSERT_EQ(pixels, (std::vector<unsigned char>{70, 80, 90, 0, 100, 110, 120, 255,   // bottom row
                                                  10, 20, 30, 255, 40, 50, 60, 128}));
    for (const auto& c : cases) {
        core_log_capture log;
        TEX_image img;
        int result = -1;
        EXPECT_EQ(decode(c.bytes, TEX_fmt_rgba, 0, 0, 0, img, &result), pixels) << c.what;
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(img.width, 2) << c.what;
        EXPECT_EQ(img.format, TEX_fmt_rgba) << c.what;
        EXPECT_EQ(log.text().find("PNG error!"), std::string::npos) << c.what << "\n" << log.text();
    }
}

// `png` with the header's width and height replaced and its checksum made
// good again, so libpng accepts the header.
std::string with_header_size(std::string png, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);   // type and data
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// Headers within libpng's own limits (a million pixels a side) but beyond
// the largest texture: our check refuses them before a block is allocated
// (a million squared RGBA pixels would not even fit the allocator's count),
// with its log line and no libpng error.
TEST(TexPng, HeaderSizesThatLibpngAcceptsAreRefusedBeforeAllocation)
{
    const std::string good = image_png_bytes(rgba_2x2());
    const struct {
        uint32_t width, height;
    } cases[] = {{1000000, 1000000}, {2049, 2}, {2, 2049}, {1000000, 1}};
    for (const auto& c : cases) {
        core_log_capture log;
        TEX_image img;
        int result = -1;
        EXPECT_TRUE(decode(with_header_size(good, c.width, c.height), TEX_fmt_rgba, 1, 0, 0, img, &result).empty());
        EXPECT_EQ(result, 0) << c.width << " x " << c.height;
        const std::string text = log.text();
        EXPECT_NE(text.find("PNG: test.png is " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                            " pixels, outside 1 to 2048\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("PNG error!"), std::string::npos) << text;
    }
    // The same rewrite at a size that fits decodes as before.
    TEX_image img;
    EXPECT_EQ(decode(with_header_size(good, 2, 2), TEX_fmt_rgba, 0, 0, 0, img),
              decode(good, TEX_fmt_rgba, 0, 0, 0, img));
}

// A chunk: its length, type, data and checksum.
std::string png_chunk(const std::string& type, const std::string& data)
{
    std::string out;
    const auto put32 = [&out](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out += static_cast<char>(v >> (8 * i));
    };
    put32(static_cast<uint32_t>(data.size()));
    out += type + data;
    put32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return out;
}

// Peak resident memory of this process so far, in kilobytes.
long peak_kb()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

// A 41-byte file: a 1 x 1 header, then a chunk header declaring 1.86 GB of
// data that is not there. The reader refuses it, and what it asked the
// allocator for never comes near the declared size. The child fills each
// block it is given (M_PERTURB), so that what was granted shows in its
// resident memory.
TEST(TexPng, ChunkLengthsBeyondTheFileCostNoMemory)
{
    const std::string header = png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\10\2\0\0\0", 13));
    for (const char* type : {"sPLT", "tEXt", "zTXt", "iTXt", "iCCP", "pCAL"}) {
        const std::string file =
            std::string("\x89PNG\r\n\x1A\n", 8) + header + std::string("\x6E\xDD\x59\x00", 4) + type;   // 1,860,000,000
        ASSERT_EQ(file.size(), 41u);
        EXPECT_EXIT(
            {
                mallopt(M_PERTURB, 0xA5);
                const long before = peak_kb();
                TEX_image img;
                int result = -1;
                decode(file, TEX_fmt_rgb, 0, 0, 0, img, &result);
                const long grew_kb = peak_kb() - before;
                std::fprintf(stderr, "result %d, grew %ld KB\n", result, grew_kb);
                std::exit(result == 0 && grew_kb < 50 * 1024 ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << type;
    }
}

TEST(TexPng, SizesAreCheckedBeforeDecoding)
{
    image_png_spec wide;
    wide.width = 4096;
    wide.color_type = 0;
    wide.pixels.assign(4096, 1);
    TEX_image img;
    int result = -1;
    decode(image_png_bytes(wide), TEX_fmt_alpha, 0, 0, 0, img, &result);
    EXPECT_EQ(result, 0) << "wider than the largest texture";

    decode(image_png_bytes(rgba_2x2()), TEX_fmt_rgba, 0, 0, 0, img, &result, 1);
    EXPECT_EQ(result, 0) << "wider than the caller's rows";

    // The caller's block is too small: nothing is written past its end.
    image_mapped m(image_png_bytes(rgba_2x2()));
    std::vector<unsigned char> buffer(16 + 4, 0xEE);
    unsigned char* block = buffer.data();
    EXPECT_EQ(TEX_read_png("t", m.file, &block, 15, TEX_fmt_rgba, 0, 0, 0, 0, img), 0);
    EXPECT_EQ(block, buffer.data());
    for (unsigned char b : buffer)
        EXPECT_EQ(b, 0xEE);
    m.file.cursor = m.file.begin;
    EXPECT_EQ(TEX_read_png("t", m.file, &block, 16, TEX_fmt_rgba, 0, 0, 0, 0, img), 1);
    EXPECT_EQ(buffer[0], 70);   // bottom-left pixel
    EXPECT_EQ(buffer[16], 0xEE);
}

}  // namespace
