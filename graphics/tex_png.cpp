// PNG reader.
#include "graphics/tex_png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "files/vmap.h"

// What libpng's callbacks share with the reader during one call.
struct tex_png_io {
    VMAP_file* source;       // read from its cursor
    const std::string* name; // for messages
    std::string error;       // libpng's error message, shown after clean-up
    int64_t most_bytes = 0;  // the largest block libpng may have at once
};

// libpng's own working memory (rows of up to TEX_max_side pixels of 8
// bytes, the inflater's state and window, gamma tables) fits in this;
// beyond it a block must hold data the file itself holds.
static constexpr int64_t tex_png_work_bytes = 1 << 20;

// Chunks we never use whose data libpng would read whole into memory of
// the length their header declares: skipped unread instead.
static const png_byte tex_png_skipped[] = "tEXt\0zTXt\0iTXt\0sPLT\0iCCP\0eXIf\0pCAL\0sCAL";

bool TEX_png_signature(const char* bytes, int64_t size)
{
    return size >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes), 0, 8) == 0;
}

bool TEX_block_layout(int format, int width, int height, int row_width, int pow2, int& bpp, int& row_pad,
                      int& rows)
{
    bpp = format == TEX_fmt_alpha ? 1 : format == TEX_fmt_rgb ? 3 : format == TEX_fmt_rgba ? 4 : 0;
    if (bpp == 0)
        return false;
    row_pad = 0;
    if (pow2)
        row_pad = (TEX_next_pow2(width) - width) * bpp;
    else if (row_width != 0) {
        if (width > row_width)   // the rows would overlap
            return false;
        row_pad = (row_width - width) * bpp;
    }
    rows = pow2 ? TEX_next_pow2(height) : height;
    return true;
}

static void tex_png_error(png_structp png, png_const_charp message)
{
    auto* io = static_cast<tex_png_io*>(png_get_error_ptr(png));
    if (io->error.empty())
        io->error = message;
    png_longjmp(png, 1);
}

static void tex_png_warning(png_structp png, png_const_charp message)
{
    auto* io = static_cast<tex_png_io*>(png_get_error_ptr(png));
    HL_log << "PNG warning! " << message << ", " << *io->name << "\n";
}

static void tex_png_read_mem(png_structp png, png_bytep dest, png_size_t count)
{
    auto* io = static_cast<tex_png_io*>(png_get_io_ptr(png));
    VMAP_file& f = *io->source;
    if (count > static_cast<png_size_t>(f.end - f.cursor))
        png_error(png, "PNG Read Error, overran end of buffer!");
    std::memcpy(dest, f.cursor, count);
    f.cursor += count;
}

// A request past what the file can hold is refused: libpng asks for a
// chunk's declared length before reading a byte of it.
static png_voidp tex_png_malloc(png_structp png, png_alloc_size_t size)
{
    const auto* io = static_cast<const tex_png_io*>(png_get_mem_ptr(png));
    if (size > static_cast<png_alloc_size_t>(io->most_bytes))
        return nullptr;
    return MEM_malloc(static_cast<int>(size));
}

static void tex_png_free(png_structp, png_voidp p)
{
    if (p != nullptr)
        MEM_free(p);
}

// Steps 6 to 11: transforms that bring the file to the wanted format.
// Returns the decoded format.
static int tex_png_transforms(png_structp png, png_infop info, int format, int channel_rule, int gamma)
{
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (gamma) {
        double file_gamma = 0;
        if (!png_get_gAMA(png, info, &file_gamma))
            file_gamma = 1.0 / TEX_image_gamma();
        png_set_gamma(png, TEX_screen_gamma(), file_gamma);
    }
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if ((type == PNG_COLOR_TYPE_PALETTE && depth <= 8) || (type == PNG_COLOR_TYPE_GRAY && depth < 8) || trns)
        png_set_expand(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    const bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
    if (channel_rule == TEX_follow_alpha) {
        if (format == TEX_fmt_rgb && alpha) format = TEX_fmt_rgba;
        else if (format == TEX_fmt_rgba && !alpha) format = TEX_fmt_rgb;
    } else if (channel_rule == TEX_follow_file) {
        format = alpha ? TEX_fmt_rgba : colour ? TEX_fmt_rgb : TEX_fmt_alpha;
    }
    if (format == TEX_fmt_rgba && !alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    else if (format != TEX_fmt_rgba && alpha)
        png_set_strip_alpha(png);
    if (format != TEX_fmt_alpha && !colour)
        png_set_gray_to_rgb(png);
    if (format == TEX_fmt_alpha && colour)
        png_set_rgb_to_gray(png, 1, -1.0, -1.0);
    return format;
}

// Everything the reader made, released however the read ends, by an
// exception out of an alert too; the block it allocated is freed by the
// read on failure.
struct tex_png_state {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* own_block = nullptr;   // allocated here (freed on failure)
    png_bytep* rows = nullptr;            // row table (MEM_malloc)

    tex_png_state() = default;
    tex_png_state(const tex_png_state&) = delete;
    tex_png_state& operator=(const tex_png_state&) = delete;
    ~tex_png_state()
    {
        if (rows != nullptr)
            MEM_free(rows);
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// Decodes inside libpng's recovery point. Returns 1, 0 (refused without a
// libpng error) or -1 (libpng error; io.error holds the message).
static int tex_png_decode(tex_png_state& s, tex_png_io& io, unsigned char** block, int64_t capacity, int format,
                          int row_width, int pow2, int channel_rule, int gamma, TEX_image& image)
{
    if (setjmp(png_jmpbuf(s.png)))
        return -1;
    png_set_read_fn(s.png, &io, tex_png_read_mem);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, tex_png_skipped, sizeof tex_png_skipped / 5);
    png_set_chunk_malloc_max(s.png, static_cast<png_alloc_size_t>(io.source->end - io.source->begin));
    png_set_sig_bytes(s.png, 8);
    io.source->cursor += 8;
    png_read_info(s.png, s.info);
    const png_uint_32 w = png_get_image_width(s.png, s.info), h = png_get_image_height(s.png, s.info);
    if (w < 1 || h < 1 || w > TEX_max_side || h > TEX_max_side) {
        HL_log << "PNG: " << *io.name << " is " << w << " x " << h << " pixels, outside 1 to " << TEX_max_side
               << "\n";
        return 0;
    }
    png_set_interlace_handling(s.png);
    image = {format, static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 0};
    image.format = tex_png_transforms(s.png, s.info, format, channel_rule, gamma);
    int bpp = 0, rows = 0;
    if (!TEX_block_layout(image.format, image.width, image.height, row_width, pow2, bpp, image.row_pad, rows)) {
        if (bpp == 0)
            ZAZIZU_alert(0, "Illegal bits per pixel", "", "", "", t_crash, "TEX_png", __LINE__);
        return 0;
    }
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != static_cast<size_t>(image.width) * bpp)
        png_error(s.png, "unexpected row size after the transforms");
    const int64_t stride = static_cast<int64_t>(image.width) * bpp + image.row_pad;
    const int64_t size = stride * rows;
    if (*block != nullptr && size > capacity) {
        HL_log << "PNG: " << *io.name << " needs " << size << " bytes, the buffer holds " << capacity << "\n";
        return 0;
    }
    s.rows = static_cast<png_bytep*>(MEM_malloc(static_cast<int>(sizeof(png_bytep) * image.height)));
    if (*block == nullptr)
        *block = s.own_block = static_cast<unsigned char*>(MEM_malloc(static_cast<int>(size)));
    if (s.rows == nullptr || *block == nullptr)
        png_error(s.png, "out of memory");
    if (pow2 && (image.row_pad > 0 || rows > image.height))
        std::memset(*block, 0, static_cast<size_t>(size));
    for (int i = 0; i < image.height; ++i)
        s.rows[i] = *block + (image.height - 1 - i) * stride;   // top file row goes last
    // The rows are all there is to read: what follows the image data (the
    // end chunk and anything after it) is never looked at, so a file whose
    // tail is missing or damaged still decodes.
    png_read_image(s.png, s.rows);
    return 1;
}

int TEX_read_png(const std::string& name, VMAP_file& source, unsigned char** block, int64_t capacity,
                 int format, int row_width, int pow2, int channel_rule, int gamma, TEX_image& image)
{
    tex_png_io io{&source, &name, {}};
    io.most_bytes = std::min<int64_t>(source.end - source.begin, INT32_MAX - tex_png_work_bytes) + tex_png_work_bytes;
    tex_png_state s;
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &io, tex_png_error, tex_png_warning, &io,
                                     tex_png_malloc, tex_png_free);
    if (s.png == nullptr)
        ZAZIZU_alert(0, "PING-FILE ERROR!", "!png_ptr", name, "", t_crash, "TEX_png", __LINE__);
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        ZAZIZU_alert(0, "PING-FILE ERROR!", "!info_ptr", name, "", t_crash, "TEX_png", __LINE__);
    if (source.cursor == nullptr || source.end - source.cursor < 8)
        return 0;
    if (!TEX_png_signature(source.cursor, source.end - source.cursor))
        ZAZIZU_alert(0, "PING-FILE ERROR!", "is_png=!png_sig_cmp(png_io_buf,0,8)", name, "", t_crash, "TEX_png",
                     __LINE__);
    const int result = tex_png_decode(s, io, block, capacity, format, row_width, pow2, channel_rule, gamma, image);
    if (result == 1)
        return 1;
    if (s.own_block != nullptr) {
        MEM_free(s.own_block);
        *block = nullptr;
    }
    if (result < 0)
        ZAZIZU_alert(0, "PNG error!", io.error, name, "", t_info, "TEX_png", __LINE__);
    return 0;
}
