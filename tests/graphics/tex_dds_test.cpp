// DDS header reader.
#include "graphics/tex_dds.h"

#include <gtest/gtest.h>

#include "tests/support/image_fixture.h"

namespace {

std::string dds(uint32_t flags, uint32_t pf_flags, const char* fourcc, uint32_t caps, int w = 8, int h = 4)
{
    std::string s(128 + 64, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s.replace(0, 4, "DDS ");
    put(8, flags);
    put(12, static_cast<uint32_t>(h));
    put(16, static_cast<uint32_t>(w));
    put(80, pf_flags);
    s.replace(84, 4, fourcc);
    put(108, caps);
    return s;
}

TEST(TexDds, HeaderFormats)
{
    const struct {
        const char* what;
        std::string bytes;
        int result;
        int format;
        int mipmaps;
    } cases[] = {
        {"DXT1 with a full chain", dds(0x20000, 0x4, "DXT1", 0x400000), 1, TEX_fmt_dxt1_rgb, 1},
        {"DXT3", dds(0, 0x4, "DXT3", 0), 1, TEX_fmt_dxt3, 0},
        {"DXT5", dds(0x20000, 0x4, "DXT5", 0x400000), 1, TEX_fmt_dxt5, 1},
        {"RGB bit wins over the FourCC", dds(0, 0x45, "DXT1", 0), 1, TEX_fmt_bgra, 0},
        {"RGB with alpha", dds(0, 0x41, "ABCD", 0), 1, TEX_fmt_bgra, 0},
        {"RGB without alpha", dds(0, 0x40, "\0\0\0\0", 0), 1, TEX_fmt_bgr, 0},
        {"caps alone are no mipmap count", dds(0, 0x4, "DXT1", 0x400000), 1, TEX_fmt_dxt1_rgb, 0},
        {"unknown FourCC", dds(0, 0x4, "DXT2", 0), 0, 0, 0},
        {"no format", dds(0, 0, "DXT1", 0), 0, 0, 0},
        {"wrong magic", "XDS " + dds(0, 0x4, "DXT1", 0).substr(4), 0, 0, 0},
        {"shorter than the header", dds(0, 0x4, "DXT1", 0).substr(0, 127), 0, 0, 0},
    };
    for (const auto& c : cases) {
        image_mapped m(c.bytes);
        TEX_image img;
        const unsigned char* data = nullptr;
        EXPECT_EQ(TEX_read_dds_header("t.dds", m.file, &data, img), c.result) << c.what;
        if (c.result != 1)
            continue;
        EXPECT_EQ(img.format, c.format) << c.what;
        EXPECT_EQ(img.has_mipmaps, c.mipmaps) << c.what;
        EXPECT_EQ(img.width, 8);
        EXPECT_EQ(img.height, 4);
        EXPECT_EQ(data, reinterpret_cast<const unsigned char*>(m.file.begin) + 128);
    }
}

}  // namespace
