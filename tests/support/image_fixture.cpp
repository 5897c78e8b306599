// Fixtures of the image tests.
#include "tests/support/image_fixture.h"

#include <png.h>

#include <fstream>

// The io pointer is the string given to png_set_write_fn, so each block libpng emits is appended
// to the result in memory.
static void image_png_write(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

// The bytes are already in the string, so there is nothing to flush.
static void image_png_flush(png_structp) {}

std::string image_png_bytes(const image_png_spec& s)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here; the structs are freed and the result is empty, which is how
    // a caller tells a failed write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, image_png_write, image_png_flush);
    png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.color_type,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(s.palette.data()),
                     static_cast<int>(s.palette.size() / 3));
    if (!s.trns.empty()) {
        // A palette image takes one alpha per index. Other types take a single key of big-endian
        // 16-bit samples: bytes 0x01 0x02 make 0x0102, or 258.
        if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
        } else {
            png_color_16 key{};
            // Grey and red share the first sample, since libpng reads only the field that fits the
            // colour type.
            key.gray = key.red = static_cast<png_uint_16>((s.trns[0] << 8) | s.trns[1]);
            if (s.trns.size() >= 6) {
                key.green = static_cast<png_uint_16>((s.trns[2] << 8) | s.trns[3]);
                key.blue = static_cast<png_uint_16>((s.trns[4] << 8) | s.trns[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (s.gamma > 0)
        png_set_gAMA(png, info, s.gamma);
    // This writes the header chunks, so palette, transparency and gamma have to be set before it.
    png_write_info(png, info);
    const int channels = s.color_type == 0 || s.color_type == 3 ? 1 : s.color_type == 4 ? 2 : s.color_type == 2 ? 3 : 4;
    // Rounded up to whole bytes: 10 grey pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
    const size_t row = (static_cast<size_t>(s.width) * channels * s.bit_depth + 7) / 8;
    const size_t packed = row;
    std::vector<png_bytep> rows(s.height);
    std::vector<unsigned char> data = s.pixels;
    // Short pixel data is filled with zeros and long data cut, so each row pointer below has a
    // full row behind it.
    data.resize(packed * s.height);
    for (int y = 0; y < s.height; ++y)
        rows[y] = data.data() + y * packed;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string image_dds_bytes(const image_dds_spec& spec)
{
    std::string s(128, '\0');
    // Stores v little-endian, as DDS does: 0x20000 becomes the bytes 00 00 02 00.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s.replace(0, 4, "DDS ");
    put(4, 124);   // the header's own size
    put(8, spec.flags);
    put(12, spec.height);
    put(16, spec.width);
    put(20, spec.pitch);
    put(28, spec.levels);
    put(76, 32);   // the pixel format's size
    put(80, spec.pf_flags);
    std::string fourcc = spec.fourcc;
    // Padded or cut to four bytes, so the replacement cannot shift the fields after it.
    fourcc.resize(4, '\0');
    s.replace(84, 4, fourcc);
    put(108, spec.caps);
    return s + spec.data;
}

// The remaining fields keep the defaults of image_dds_spec, so the level count in the header stays
// 0 unless the caller sets it afterwards.
image_dds_spec image_dds_chain(uint32_t width, uint32_t height, size_t data, uint32_t pf_flags)
{
    image_dds_spec spec;
    spec.width = width;
    spec.height = height;
    spec.pf_flags = pf_flags;
    spec.data = std::string(data, '\x11');
    return spec;
}

// The path is built from dir, which works because dir is declared before it and so is constructed
// first.
image_mapped::image_mapped(const std::string& bytes) : path(dir.path + "image.bin")
{
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the file is mapped.
    std::ofstream(path, std::ios::binary) << bytes;
    file.VMAP_map(path);
}

// The body runs before the members are destroyed, so the mapping ends before dir goes.
image_mapped::~image_mapped()
{
    file.VMAP_destroy();
}
