// Fixtures of the image tests and benchmarks: PNG files made with libpng's
// own writer (so the reader meets files written by someone else's code),
// and a mapped view of any bytes.
#pragma once

#include <cstdint>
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

// What a DDS file says in its 128-byte header, and the bytes after it.
struct image_dds_spec {
    uint32_t width = 4, height = 4;
    uint32_t flags = 0x20000;       // header flags; 0x20000: a level count is present
    uint32_t pf_flags = 0x4;        // pixel format: 0x4 FourCC, 0x40 RGB, 0x1 alpha
    std::string fourcc = "DXT1";
    uint32_t caps = 0x400000;       // 0x400000: mipmaps are present
    uint32_t pitch = 0;             // pitch or linear size
    uint32_t levels = 0;            // the level count
    std::string data;               // the pixel data, from byte 128
};

// The bytes of the DDS file.
std::string image_dds_bytes(const image_dds_spec& spec);

// A file marked as a full mipmap chain of `width` x `height` in the format
// of `pf_flags` (0x4: the FourCC, DXT1; 0x41: BGRA), with `data` bytes of
// 0x11 after its header.
image_dds_spec image_dds_chain(uint32_t width, uint32_t height, size_t data, uint32_t pf_flags = 0x4);

// A file in its own temporary folder holding `bytes`, mapped for reading.
struct image_mapped {
    explicit image_mapped(const std::string& bytes);
    ~image_mapped();
    core_temp_dir dir;
    std::string path;
    VMAP_file file;
};
