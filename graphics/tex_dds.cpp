// DDS header reader.
#include "graphics/tex_dds.h"

#include <cstring>

#include "files/vmap.h"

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
    image.height = static_cast<int32_t>(tex_dds_u32(h + 12));
    image.width = static_cast<int32_t>(tex_dds_u32(h + 16));
    image.row_pad = 0;
    image.has_mipmaps = (flags & 0x20000) && (caps & 0x400000);
    *data = h + 128;
    return 1;
}
