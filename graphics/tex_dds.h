// DDS files: the header reader, which recognises DXT1, DXT3, DXT5 and
// uncompressed BGR(A) files whose pixel data is used in place from byte
// 128 of the mapping; the check that the data holds what the header
// claims; and the copy of the level chain a load keeps. Keeps no state;
// any thread.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/tex_utils.h"

struct VMAP_file;

// Fills `image` from the header and points `data` at byte 128. Returns 1
// for a usable header, 0 otherwise. The data length is the caller's check.
int TEX_read_dds_header(const std::string& name, VMAP_file& source, const unsigned char** data, TEX_image& image);

// Whether a load can use the file: the header marks a full mipmap chain,
// its sides are 1 to TEX_max_side, and the `have` bytes after the header
// hold every level the sides make (the header's level count and pitch are
// not used). Logs why a chain with sides is refused.
bool TEX_dds_usable(const std::string& name, const TEX_image& image, int64_t have);

// The chain a load keeps for `reduction` (1 keeps every level; 2, 4, ...
// skip the largest): copied from `data` into a block of its own
// (MEM_malloc, the caller frees it) and flipped bottom-up. `image` becomes
// the first level kept, DXT1 with 1-bit alpha when a flipped block uses
// its transparent index. Null when the `have` bytes do not hold the chain.
unsigned char* TEX_take_dds_chain(const unsigned char* data, int64_t have, float reduction, TEX_image& image);
