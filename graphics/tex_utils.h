// Image records and the operations on images in memory: byte sizes by pixel
// format (whole mipmap chains too), box down-sampling, vertical flips (DXT
// blocks included, with the gamma fix of their end colours), filling the
// colour of transparent pixels, normal maps, and reading an image file into
// a block of pixels. Keeps no state; reads the colour table's gamma
// settings. Any thread.
#pragma once

#include <cstdint>
#include <string>

// Pixel formats, numbered as the OpenGL enumerators so that a record goes
// to the upload unchanged.
enum TEX_format : int32_t {
    TEX_fmt_alpha = 0x1906,
    TEX_fmt_rgb = 0x1907,
    TEX_fmt_rgba = 0x1908,
    TEX_fmt_bgr = 0x80E0,
    TEX_fmt_bgra = 0x80E1,
    TEX_fmt_one_channel = 0x2002,
    TEX_fmt_depth = 0x1902,
    TEX_fmt_rg = 0x8227,
    TEX_fmt_dxt1_rgb = 0x83F0,
    TEX_fmt_dxt1_rgba = 0x83F1,
    TEX_fmt_dxt3 = 0x83F2,
    TEX_fmt_dxt5 = 0x83F3,
};

// The largest side of any image the program takes.
constexpr int TEX_max_side = 2048;

// One image as the readers fill it and the texture load uploads it. Its
// pixels are a separate block; rows run bottom-up for PNG and BMP images
// and after a flip.
struct TEX_image {
    int32_t format = TEX_fmt_rgba;  // TEX_format value (OpenGL enumerator)
    int32_t width = 0;              // pixels of the first level
    int32_t height = 0;
    int32_t row_pad = 0;            // bytes after each row (uncompressed formats)
    int32_t has_mipmaps = 0;        // non-zero: every level down to 1 x 1 follows, largest first
};

// The smallest power of two not below `v` (1 for v <= 1).
int TEX_next_pow2(int v);

// Bytes of the first level, or of the whole chain with has_mipmaps; 0 for
// a format the table does not know. 64-bit, so header sizes cannot wrap.
int64_t TEX_image_byte_size(const TEX_image& image);

// Box-filters `pixels` in place by fx across and fy down (powers of two
// that divide the sizes) and divides the record's sizes by them.
void TEX_downsample(TEX_image& image, unsigned char* pixels, int fx, int fy);

// Reads a BMP or PNG file (or "RESOURCE:" path) into `*block` (allocated
// with MEM_malloc when null; else the caller's block of `capacity` bytes)
// without power-of-two padding. Returns 1 when an image was read.
int TEX_load_image_file(const std::string& path, unsigned char** block, int64_t capacity, int format,
                        int row_width, int channel_rule, int gamma, TEX_image& image);

// Flips every level vertically in place. Returns 1 when a DXT1 block in
// three-colour mode uses its transparent index (the image needs 1-bit alpha).
int TEX_flip_image(const TEX_image& image, unsigned char* pixels);
// Flips one level of `bytes` bytes; same result. A format that is neither
// uncompressed (alpha, RGB, RGBA, BGR, BGRA) nor DXT is a fatal error.
int TEX_flip_level(int format, unsigned char* pixels, int width, int height, int64_t bytes);
// Exchanges two byte ranges of `count` bytes.
void TEX_swap_bytes(unsigned char* a, unsigned char* b, int64_t count);

// Row flippers over `count` DXT blocks; they return the alpha-found flag.
int TEX_flip_dxt1_row(unsigned char* blocks, int count, int found);
int TEX_flip_dxt3_row(unsigned char* blocks, int count, int found);
int TEX_flip_dxt5_row(unsigned char* blocks, int count, int found);
// Reverses the four rows of a DXT5 alpha block (16 bytes, end values kept).
void TEX_flip_dxt5_alpha(unsigned char* block);
// Gamma-corrects the two end colours of an 8-byte colour block, keeping
// its colour mode.
void TEX_dxt_fix_colors(unsigned char* block);

// Gives every fully transparent pixel of an RGBA image (no row padding) the
// mean colour of the visible pixels within two rows and columns.
void TEX_bleed_alpha(const TEX_image& image, unsigned char* pixels);

// Turns the blue channel (the height) into the slopes of red and green.
void TEX_make_normal_map(unsigned char* pixels, const TEX_image& image, float scale);

// The colour table's gamma settings, which the readers apply.
bool TEX_gamma_on();
const unsigned char* TEX_gamma_table();   // 256 entries
float TEX_image_gamma();
float TEX_screen_gamma();
