// DDS files.
#include "graphics/tex_dds.h"

#include <cstring>

#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "files/vmap.h"

// Reads DDS textures in three steps: TEX_read_dds_header takes format and sides from the 128
// header bytes, TEX_dds_usable checks them against the data length, and TEX_take_dds_chain copies
// the wanted levels and flips them. The header reader does not judge the sides, so the check
// belongs before the copy. Header fields are little-endian and are put together byte by byte,
// which works at any alignment and byte order.
static uint32_t tex_dds_u32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int TEX_read_dds_header(const std::string&, VMAP_file& source, const unsigned char** data, TEX_image& image)
{
    if (source.begin == nullptr || source.end - source.begin < 128 || std::memcmp(source.begin, "DDS ", 4) != 0)
        return 0;
    const auto* h = reinterpret_cast<const unsigned char*>(source.begin);
    const uint32_t flags = tex_dds_u32(h + 8), pf_flags = tex_dds_u32(h + 80), caps = tex_dds_u32(h + 108);
    int format = 0;
    if (pf_flags & 0x4) {
        if (std::memcmp(h + 84, "DXT1", 4) == 0) format = TEX_fmt_dxt1_rgb;
        else if (std::memcmp(h + 84, "DXT3", 4) == 0) format = TEX_fmt_dxt3;
        else if (std::memcmp(h + 84, "DXT5", 4) == 0) format = TEX_fmt_dxt5;
        else return 0;
    }
    if (pf_flags & 0x40)
        format = (pf_flags & 0x1) ? TEX_fmt_bgra : TEX_fmt_bgr;
    if (format == 0)
        return 0;
    image.format = format;
    // A stored side above the signed range turns negative here, and TEX_dds_usable refuses it as
    // below 1.
    image.height = static_cast<int32_t>(tex_dds_u32(h + 12));
    image.width = static_cast<int32_t>(tex_dds_u32(h + 16));
    image.row_pad = 0;
    image.has_mipmaps = (flags & 0x20000) && (caps & 0x400000);
    *data = h + 128;
    return 1;
}

bool TEX_dds_usable(const std::string& name, const TEX_image& image, int64_t have)
{
    if (!image.has_mipmaps)
        return false;
    if (image.width < 1 || image.height < 1 || image.width > TEX_max_side || image.height > TEX_max_side) {
        HL_log << "TEX: " << name << " claims a DDS size of " << image.width << " x " << image.height << "\n";
        return false;
    }
    const int64_t chain = TEX_image_byte_size(image);
    if (chain <= 0 || chain > have) {
        HL_log << "TEX: " << name << " holds " << have << " bytes of DDS data, its chain needs " << chain << "\n";
        return false;
    }
    return true;
}

unsigned char* TEX_take_dds_chain(const unsigned char* data, int64_t have, float reduction, TEX_image& image)
{
    int64_t offset = 0;
    TEX_image level = image;
    // Sizes one level at a time while skipping; set again below to size the whole remaining chain.
    level.has_mipmaps = 0;
    // Reduction 4 on 1024 x 512 skips two levels and starts at 256 x 128. A value between powers
    // of two rounds up: 3 also skips two. A side stops at 1.
    while (reduction > 1.0f) {
        offset += TEX_image_byte_size(level);
        if (level.width > 1) level.width /= 2;
        if (level.height > 1) level.height /= 2;
        reduction /= 2;
    }
    level.has_mipmaps = 1;
    const int64_t chain = TEX_image_byte_size(level);
    // Checked before allocating, and INT32_MAX because MEM_malloc takes an int. On a null return
    // the caller's image is unchanged.
    if (chain <= 0 || offset + chain > have || chain > INT32_MAX)
        return nullptr;
    auto* block = static_cast<unsigned char*>(MEM_malloc(static_cast<int>(chain)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, data + offset, static_cast<size_t>(chain));
    // Set before the flip, which must work with the sides of the first level kept.
    image = level;
    if (TEX_flip_image(image, block) && image.format == TEX_fmt_dxt1_rgb)
        image.format = TEX_fmt_dxt1_rgba;
    return block;
}
