// Fuzz target for the PNG reader: any bytes after the signature, decoded in
// every format and channel rule, with and without padding, into a block the
// reader allocates and into a bounded caller's block. The address sanitizer
// catches any read past the input or write past the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_png.h"
#include "tests/support/files_fixture.h"

static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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
    return 0;
}
