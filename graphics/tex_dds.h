// DDS header reader: recognises DXT1, DXT3, DXT5 and uncompressed BGR(A)
// files; the pixel data is used in place from byte 128 of the mapping.
// Keeps no state; any thread.
#pragma once

#include <string>

#include "graphics/tex_utils.h"

struct VMAP_file;

// Fills `image` from the header and points `data` at byte 128. Returns 1
// for a usable header, 0 otherwise. The data length is the caller's check.
int TEX_read_dds_header(const std::string& name, VMAP_file& source, const unsigned char** data, TEX_image& image);
