// Fuzz target for the PNG reader: any bytes after the signature, decoded in
// every format and channel rule, with and without padding, into a block the
// reader allocates and into a bounded caller's block. Each chunk's checksum
// is made good before decoding, so that mutations reach what the chunks say
// instead of stopping at their checksums. The address sanitizer catches any
// read past the input or write past the block.
//
// Seeds (written into an empty corpus folder): files of every colour type
// and depth, a palette with transparency, interlaced and gamma-marked files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_png.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/image_fixture.h"

namespace {

const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The option bytes of a seed: format and rule from the first, the caller's
// block size from the second.
std::string seed_of(unsigned char options, const image_png_spec& spec)
{
    return std::string{static_cast<char>(options), 64} + image_png_bytes(spec).substr(8);
}

image_png_spec spec_of(int color_type, int depth, int width, int height)
{
    image_png_spec s;
    s.color_type = color_type;
    s.bit_depth = depth;
    s.width = width;
    s.height = height;
    const int channels = color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
    const size_t row = (static_cast<size_t>(width) * channels * depth + 7) / 8;
    for (size_t i = 0; i < row * height; ++i)
        s.pixels.push_back(static_cast<unsigned char>(i * 37 + 11));
    if (color_type == 3) {
        for (int i = 0; i < (1 << depth) * 3; ++i)
            s.palette.push_back(static_cast<unsigned char>(i * 5));
        for (auto& p : s.pixels)
            p = static_cast<unsigned char>(p % (1 << depth));
    }
    return s;
}

void write_seeds(const std::string& folder)
{
    const struct {
        int type;
        std::vector<int> depths;
    } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    unsigned char options = 0;
    for (const auto& k : kinds)
        for (int depth : k.depths) {
            options = static_cast<unsigned char>(options + 0x25);
            fuzz_write_seed(folder, "type" + std::to_string(k.type) + "_" + std::to_string(depth),
                            seed_of(options, spec_of(k.type, depth, 5, 3)));
        }
    image_png_spec trns = spec_of(3, 8, 4, 4);
    trns.palette.resize(4 * 3);
    for (auto& p : trns.pixels)
        p %= 4;
    trns.trns = {0, 128, 255};
    fuzz_write_seed(folder, "palette_trns", seed_of(0x02, trns));
    image_png_spec key = spec_of(2, 8, 3, 3);
    key.trns = {0, 11, 0, 48, 0, 85};
    fuzz_write_seed(folder, "rgb_key", seed_of(0x09, key));
    image_png_spec laced = spec_of(6, 8, 17, 9);
    laced.interlace = true;
    fuzz_write_seed(folder, "interlaced", seed_of(0x61, laced));
    image_png_spec gamma = spec_of(2, 8, 8, 8);
    gamma.gamma = 1 / 2.2;
    fuzz_write_seed(folder, "gamma", seed_of(0x21, gamma));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_catch_fatal_alerts();   // the information alert of a libpng error goes to the hook
    fuzz_prepare(argc, argv, {}, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The callers test the signature first (a mismatch is a fatal check),
    // so every input gets one; the first two bytes choose the options.
    const int format = (data[0] & 3) == 0 ? TEX_fmt_alpha : (data[0] & 3) == 1 ? TEX_fmt_rgb : TEX_fmt_rgba;
    const int rule = (data[0] >> 2) % 3, pow2 = (data[0] >> 4) & 1, gamma = (data[0] >> 5) & 1;
    const bool own_block = (data[0] >> 6) & 1;
    std::vector<char> bytes(signature, signature + 8);
    bytes.insert(bytes.end(), data + 2, data + size);
    fuzz_png_repair_checksums(bytes);
    VMAP_file f;
    files_view_bytes(f, bytes.data(), bytes.size());
    TEX_image image;
    if (own_block) {
        unsigned char* block = nullptr;
        if (TEX_read_png("fuzz.png", f, &block, 0, format, 0, pow2, rule, gamma, image) == 1)
            MEM_free(block);
    } else {
        std::vector<unsigned char> buffer(static_cast<size_t>(data[1]) * 64);
        unsigned char* block = buffer.empty() ? nullptr : buffer.data();
        if (block != nullptr)
            TEX_read_png("fuzz.png", f, &block, static_cast<int64_t>(buffer.size()), format, 16, 0, rule, gamma,
                         image);
    }
    fuzz_take_alerts();
    return 0;
}
