// DDS header reader.
#include "graphics/tex_dds.h"

#include <gtest/gtest.h>

#include "core/hl_memory.h"
#include "tests/support/image_fixture.h"

namespace {

// Bytes of a DDS file with the given header fields and 64 zero bytes of data. `fourcc` must point
// at four readable characters: exactly four are copied without looking for a terminator, which is
// how the row of four zero bytes gets through.
std::string dds(uint32_t flags, uint32_t pf_flags, const char* fourcc, uint32_t caps, int w = 8, int h = 4)
{
    image_dds_spec spec;
    spec.flags = flags;
    spec.pf_flags = pf_flags;
    spec.fourcc = std::string(fourcc, 4);
    spec.caps = caps;
    spec.width = static_cast<uint32_t>(w);
    spec.height = static_cast<uint32_t>(h);
    spec.data = std::string(64, '\0');
    return image_dds_bytes(spec);
}

TEST(TexDds, HeaderFormats)
{
    // In `pf_flags`, 0x40 selects the RGB formats even when 0x4, the FourCC bit, is set too
    // (0x45), and 0x1 then decides between BGRA and BGR. Mipmaps are reported where both the
    // 0x20000 flag and the 0x400000 caps bit are present; the caps bit alone gives 0.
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
        // The data pointer aims into the mapped file itself, just past the 4 magic bytes and the
        // 124-byte header, so it is valid only while `m` lives. This is also why the 127-byte row,
        // one byte short of a header, is refused.
        EXPECT_EQ(data, reinterpret_cast<const unsigned char*>(m.file.begin) + 128);
    }
}

// A mipmapped DXT1 (or, with `bgra`, BGRA) file of `w` x `h` whose header
// says `levels` and `pitch`, with `data` bytes after it.
image_dds_spec chain_file(uint32_t w, uint32_t h, size_t data, bool bgra = false, uint32_t levels = 0,
                          uint32_t pitch = 0)
{
    image_dds_spec spec = image_dds_chain(w, h, data, bgra ? 0x41 : 0x4);
    spec.levels = levels;
    spec.pitch = pitch;
    return spec;
}

// The load uses a DDS file only when its data holds every level its sides
// make; headers that lie are refused before anything is allocated, and the
// level count and pitch fields are never trusted.
TEST(TexDds, HeadersThatLieAboutTheirSizesAreRefused)
{
    // DXT1 chains: 8 x 4 is 16 + 8 + 8 + 8 bytes; 2048 x 2048 is 2796216.
    // BGRA 4 x 4 is 64 + 16 + 4.
    image_dds_spec no_chain = chain_file(8, 4, 40);
    // The data still holds the whole 40-byte chain, so the cleared flags are the one thing that
    // can make this file unusable.
    no_chain.flags = 0;
    // A DXT1 level takes 8 bytes for each 4 x 4 block and never less than one block. So 3 x 4, 1 x
    // 2 and 1 x 1 need 8 bytes each, the 24 of the last row. Sizes one byte either side of the
    // limit pin down the exact comparison.
    const struct {
        const char* what;
        image_dds_spec spec;
        bool usable;
    } cases[] = {
        {"8 x 4 with its chain", chain_file(8, 4, 40), true},
        {"one byte short of the chain", chain_file(8, 4, 39), false},
        {"no data at all", chain_file(8, 4, 0), false},
        {"width 0", chain_file(0, 4, 40), false},
        {"height 0", chain_file(8, 0, 40), false},
        {"width 4096", chain_file(4096, 4, 40), false},
        {"height 2049", chain_file(8, 2049, 40), false},
        {"sides that read as negative", chain_file(0xFFFFFFF8u, 0x80000000u, 40), false},
        {"2048 x 2048 with its chain", chain_file(2048, 2048, 2796216), true},
        {"2048 x 2048 one byte short", chain_file(2048, 2048, 2796215), false},
        {"a level count beyond what the sides make", chain_file(8, 4, 40, false, 30), true},
        {"a level count of 1 still needs the whole chain", chain_file(8, 4, 16, false, 1), false},
        {"a linear size far beyond the file", chain_file(8, 4, 40, false, 0, 0x40000000u), true},
        {"a linear size of the chain over short data", chain_file(8, 4, 20, false, 0, 40), false},
        {"BGRA 4 x 4 with its chain", chain_file(4, 4, 84, true), true},
        {"BGRA 4 x 4 one byte short", chain_file(4, 4, 83, true), false},
        {"no mipmap chain marked", no_chain, false},
        {"sides not powers of two (the load's own alert)", chain_file(3, 4, 24), true},
    };
    for (const auto& c : cases) {
        image_mapped m(image_dds_bytes(c.spec));
        TEX_image img;
        const unsigned char* data = nullptr;
        // The header reader accepts all of these files, even those with a side of 0; judging the
        // sizes is left to TEX_dds_usable. The assertion also guards the pointer subtraction
        // below, which needs `data` set.
        ASSERT_EQ(TEX_read_dds_header("t.dds", m.file, &data, img), 1) << c.what;
        // Bytes really present after the header, counted from the file's end and not from any
        // header field.
        const int64_t have = m.file.end - reinterpret_cast<const char*>(data);
        EXPECT_EQ(TEX_dds_usable("t.dds", img, have), c.usable) << c.what;
        if (!c.usable)
            continue;
        // Whatever was judged usable must also be taken without failing. A reduction of 1 keeps
        // the largest level, so the width stays that of the header, and the returned block is the
        // caller's to free.
        unsigned char* block = TEX_take_dds_chain(data, have, 1.0f, img);
        EXPECT_NE(block, nullptr) << c.what;
        EXPECT_EQ(img.width, static_cast<int>(c.spec.width)) << c.what;
        if (block != nullptr)
            MEM_free(block);
    }
}

TEST(TexDds, KeptChainSkipsTheLargestLevelsAndIsFlipped)
{
    // BGRA 4 x 2, 2 x 1, 1 x 1: the top row (DDS stores top-down) of 1s, the
    // bottom row of 2s, then the smaller levels of 3s and 4s.
    const std::string data = std::string(16, '\1') + std::string(16, '\2') + std::string(8, '\3') +
                             std::string(4, '\4');
    // The levels take 32, 8 and 4 bytes, 44 in all. Reduction 2 skips the first 32 and keeps 12;
    // reduction 4 skips 40 and keeps 4; reduction 8 would need a fourth level. With `have` at 11
    // the data ends inside the skipped level, so nothing can be kept.
    const struct {
        float reduction;
        int64_t have;
        int width, height;
        std::string block;   // empty: refused
    } cases[] = {
        {1, 44, 4, 2, std::string(16, '\2') + std::string(16, '\1') + std::string(8, '\3') + std::string(4, '\4')},
        {2, 44, 2, 1, std::string(8, '\3') + std::string(4, '\4')},
        {4, 44, 1, 1, std::string(4, '\4')},
        {8, 44, 0, 0, ""},   // past the last level
        {1, 43, 0, 0, ""},   // the data ends inside the last level
        {2, 11, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, because the call overwrites the width and height with those
        // of the largest level it keeps.
        TEX_image img{TEX_fmt_bgra, 4, 2, 0, 1};
        unsigned char* block =
            TEX_take_dds_chain(reinterpret_cast<const unsigned char*>(data.data()), c.have, c.reduction, img);
        if (c.block.empty()) {
            EXPECT_EQ(block, nullptr) << c.reduction << " " << c.have;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.reduction;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.has_mipmaps, 1);
        // The flip shows only in the 4 x 2 level, where the row of 2s now comes first; the smaller
        // levels have a single row and stay as they were.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block), c.block.size()), c.block) << c.reduction;
        MEM_free(block);
    }

    // A DXT1 block in three-colour mode using its transparent index needs alpha.
    for (const bool transparent : {true, false}) {
        // The first two little-endian 16-bit values are the block's colours. With 0 before 0xFFFF
        // the first is not the greater, which means three-colour mode, and index bits of all ones
        // pick index 3, the transparent one. With 0xFFFF first the block has four opaque colours,
        // and its zero bits pick the first.
        const std::string one = transparent ? std::string("\0\0\xff\xff\xff\xff\xff\xff", 8)
                                            : std::string("\xff\xff\0\0\0\0\0\0", 8);
        const std::string chain = one + one + one;   // 4 x 4, 2 x 2, 1 x 1
        TEX_image img{TEX_fmt_dxt1_rgb, 4, 4, 0, 1};
        unsigned char* block =
            TEX_take_dds_chain(reinterpret_cast<const unsigned char*>(chain.data()), 24, 1.0f, img);
        ASSERT_NE(block, nullptr);
        // The header reader reports DXT1 as TEX_fmt_dxt1_rgb, so the need for alpha comes to light
        // only here, from the blocks themselves. Callers must read the format after taking the
        // chain.
        EXPECT_EQ(img.format, transparent ? TEX_fmt_dxt1_rgba : TEX_fmt_dxt1_rgb);
        MEM_free(block);
    }
}

}  // namespace
