// PNG reader over libpng: decodes a mapped file into an image record and a
// block of pixels, rows bottom-up, expanded to 8 bits a channel and matched
// to the wanted format, with gamma correction on request. Keeps no state
// between calls; any thread. libpng errors come back as a result of 0 after
// an information alert raised once libpng's state is released.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/tex_utils.h"

struct VMAP_file;

// Channel rules: what decides the decoded format.
enum TEX_channel_rule : int {
    TEX_keep_format = 0,   // the wanted format
    TEX_follow_alpha = 1,  // RGB or RGBA as the file has alpha
    TEX_follow_file = 2,   // RGBA, RGB or alpha as the file has it
};

// True when the first 8 of `size` bytes are the PNG signature.
bool TEX_png_signature(const char* bytes, int64_t size);

// Decodes `source` from its cursor. `name` serves only the messages. When
// `*block` is null the reader allocates it (MEM_malloc) and the caller
// frees it; otherwise it writes into the caller's block of `capacity`
// bytes, and an image that needs more fails. `row_width` (non-zero) is the
// caller's row length in pixels; `pow2` pads rows and row count to powers
// of two with transparent black. Returns 1 and fills `image`, else 0.
// Sides outside 1..TEX_max_side and images wider than `row_width` fail
// before any pixel memory is taken; libpng gets no block larger than the
// file plus its own working memory (a chunk declaring more data than the
// file holds fails), and the text, palette-suggestion, profile and other
// chunks we never use are skipped unread.
int TEX_read_png(const std::string& name, VMAP_file& source, unsigned char** block, int64_t capacity,
                 int format, int row_width, int pow2, int channel_rule, int gamma, TEX_image& image);

// The block layout both PNG and BMP readers use: `row_pad` bytes after each
// row and `rows` rows. Returns false for an unknown format or a picture
// wider than a given row width.
bool TEX_block_layout(int format, int width, int height, int row_width, int pow2, int& bpp, int& row_pad,
                      int& rows);
