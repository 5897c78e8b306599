// Run-length coder for 32-bit images: an encoder, a decoder for a
// rectangular window of the coded image and a blending decoder. The coded
// form has no header: each row of W pixels is cut into segments of T
// pixels, each coded alone as runs (n > 0: n literal words follow; -n: one
// word stands for n pixels; 0: end mark, every later pixel reads 0), so any
// segment start can be reached by skipping whole runs. Keeps no state.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/tex_utils.h"

// Codes `image.height` rows of `pixels` (rows `image.width` pixels long,
// then `image.row_pad` bytes) into `out` for a padded width W (a multiple
// of T); pixels past the image's width code as zero runs. When H is above
// the image's height one end mark follows the last row.
void TEX_rle_encode(const TEX_image& image, const unsigned char* pixels, int W, int H, int T,
                    std::vector<int32_t>& out);

// Decodes `rows` rows of `width` pixels into `dest` (rows packed), first
// skipping `skip` pixels of the coded image and `row_skip` pixels after
// each row. `count` is the number of words in `coded`. Returns 0, or
// EINVAL when the data ends early, a skip ends inside a run or a run
// crosses the row's end; the pixels not decoded are then 0.
int TEX_rle_decode(const int32_t* coded, int64_t count, int64_t skip, int row_skip, int width, int rows,
                   uint32_t* dest);

// The same walk, blending every decoded pixel onto `dest` with
// TEX_rle_blend_pixel; an end mark stops (while skipping: everything; in a
// row: the row, leaving the rest of it), and zero repeat runs only move on.
// Alpha 0 does nothing. Results as TEX_rle_decode, leaving `dest` as far as
// it got.
int TEX_rle_decode_blend(const int32_t* coded, int64_t count, int64_t skip, int row_skip, int width, int rows,
                         uint32_t* dest, int alpha);

// Puts `source` over `*dest` at `alpha` (0 to 256); top bytes are alpha.
void TEX_rle_blend_pixel(uint32_t* dest, uint32_t source, int alpha);
