// BMP reader.
#include "graphics/tex_bmp.h"

#include <cstring>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_png.h"

// The file header (14 bytes) and the image header (40) of a 24-bit bitmap.
static constexpr int64_t tex_bmp_header_bytes = 54;

// A little-endian field of `bytes` bytes at `at`; 0 when not wholly inside the file.
static uint32_t tex_bmp_field(const VMAP_file& f, int64_t at, int bytes)
{
    if (at + bytes > f.end - f.begin)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(f.begin + at);
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

int TEX_read_bmp(const std::string& name, VMAP_file& source, unsigned char** block, int64_t capacity, int format,
                 int row_width, int pow2, TEX_image& image)
{
    if (source.begin == nullptr)
        return 0;
    if (format != TEX_fmt_alpha && format != TEX_fmt_rgb && format != TEX_fmt_rgba)
        ZAZIZU_alert(0, "Illegal desired format for bmp.", name, "", "", t_quit, "TEX_bmp", __LINE__);
    source.swap = 0;
    // Shorter than the file and image headers together: not a bitmap at all,
    // so a failed read rather than a verdict on fields that are not there.
    if (source.end - source.begin < tex_bmp_header_bytes) {
        HL_log << "BMP: " << name << " is cut short in its header; not read\n";
        return 0;
    }
    const int64_t offset = tex_bmp_field(source, 10, 4);
    const auto width = static_cast<int32_t>(tex_bmp_field(source, 18, 4));
    const auto height = static_cast<int32_t>(tex_bmp_field(source, 22, 4));
    const uint32_t bits = tex_bmp_field(source, 28, 2);
    const uint32_t compression = tex_bmp_field(source, 30, 4);
    if (bits != 24)
        ZAZIZU_alert(0, "Wrong bitmap color depth for texture!", "We need 24-bit color.", "", name, t_quit, "TEX_bmp",
                     __LINE__);
    if (compression != 0)
        ZAZIZU_alert(0, "Bitmap is compressed!", "", "", name, t_quit, "TEX_bmp", __LINE__);
    if (width < 1 || height < 1)
        return 0;
    const int64_t file_row = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    const int64_t file_size = source.end - source.begin;
    // A header that claims more than the file holds is refused before
    // anything is allocated: sides past the limit, or a row wider than the file.
    if (width > TEX_max_side || height > TEX_max_side || file_row > file_size) {
        HL_log << "BMP: " << name << " claims " << width << " x " << height << " pixels; not read\n";
        return 0;
    }
    int bpp = 0, rows = 0;
    image = {format, width, height, 0, 0};
    if (!TEX_block_layout(format, width, height, row_width, pow2, bpp, image.row_pad, rows))
        return 0;
    const int64_t stride = static_cast<int64_t>(width) * bpp + image.row_pad;
    const int64_t size = stride * rows;
    if (*block != nullptr && size > capacity) {
        HL_log << "BMP: " << name << " needs " << size << " bytes, the buffer holds " << capacity << "\n";
        return 0;
    }
    if (*block == nullptr && (*block = static_cast<unsigned char*>(MEM_malloc(static_cast<int>(size)))) == nullptr)
        return 0;
    unsigned char* out = *block;
    if (pow2 && (image.row_pad > 0 || rows > height))
        std::memset(out, 0, static_cast<size_t>(size));
    const bool gamma = TEX_gamma_on();
    const unsigned char* g = TEX_gamma_table();
    const auto* file = reinterpret_cast<const unsigned char*>(source.begin);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int64_t at = offset + y * file_row + 3 * static_cast<int64_t>(x);
            unsigned char* d = out + y * stride + static_cast<int64_t>(x) * bpp;
            if (at < 0 || at + 3 > file_size) {
                std::memset(d, 0, static_cast<size_t>(bpp));   // never leave the block's old bytes
                continue;
            }
            const unsigned char b = file[at], gr = file[at + 1], r = file[at + 2];
            if (format == TEX_fmt_alpha) {
                d[0] = static_cast<unsigned char>((b + gr + r) / 3);
                continue;
            }
            d[0] = gamma ? g[r] : r;
            d[1] = gamma ? g[gr] : gr;
            d[2] = gamma ? g[b] : b;
            if (format == TEX_fmt_rgba) {
                if (b == 255 && gr == 0 && r == 255)
                    d[0] = d[1] = d[2] = d[3] = 0;
                else
                    d[3] = 255;
            }
        }
    return 1;
}
