// Fixtures of the image tests and benchmarks: PNG files made with libpng's
// own writer (so the reader meets files written by someone else's code),
// and a mapped view of any bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/vmap.h"
#include "tests/support/core_runtime.h"

// What to write. `pixels` holds the rows top first, packed, in the layout
// of `color_type` and `bit_depth` (16-bit samples big-endian, as PNG stores
// them; palette images one index a byte).
struct image_png_spec {
    int width = 1;
    int height = 1;
    int color_type = 6;          // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bit_depth = 8;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> palette;   // RGB triples
    std::vector<unsigned char> trns;      // palette alphas, or one grey/RGB key (16-bit samples)
    double gamma = 0;            // gAMA value to write; 0 writes none
    bool interlace = false;
};

// The bytes of the PNG file.
std::string image_png_bytes(const image_png_spec& spec);

// A file in its own temporary folder holding `bytes`, mapped for reading.
struct image_mapped {
    explicit image_mapped(const std::string& bytes);
    ~image_mapped();
    core_temp_dir dir;
    std::string path;
    VMAP_file file;
};
