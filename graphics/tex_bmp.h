// BMP reader: uncompressed 24-bit files only, into the block layout of the
// PNG reader (rows bottom-up, R G B order, optional alpha from magenta).
// Keeps no state; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/tex_utils.h"

struct VMAP_file;

// Reads `source` (from its start) as `format` (alpha, RGB or RGBA; any
// other is a fatal alert, as are a depth other than 24 bits and a
// compressed file). Block, capacity, row width and padding as
// TEX_read_png. Returns 1 and fills `image`, else 0. Offsets are taken in
// 64 bits; pixels that lie outside the file are skipped.
int TEX_read_bmp(const std::string& name, VMAP_file& source, unsigned char** block, int64_t capacity, int format,
                 int row_width, int pow2, TEX_image& image);
