// Fuzz target for the BMP reader: any bytes as a file that starts "BM",
// in the three formats, with and without power-of-two padding. Depths and
// compressions the reader ends the program for are kept out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_bmp.h"
#include "tests/support/files_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<char> bytes = {'B', 'M'};
    bytes.insert(bytes.end(), data + 1, data + size);
    if (bytes.size() < 34)
        bytes.resize(34, 0);
    bytes[28] = 24;   // 24 bits, no compression
    bytes[29] = 0;
    for (size_t i = 30; i < 34; ++i)
        bytes[i] = 0;
    const int format = data[0] % 3 == 0 ? TEX_fmt_alpha : data[0] % 3 == 1 ? TEX_fmt_rgb : TEX_fmt_rgba;
    VMAP_file f;
    files_view_bytes(f, bytes.data(), bytes.size());
    TEX_image image;
    unsigned char* block = nullptr;
    if (TEX_read_bmp("fuzz.bmp", f, &block, 0, format, 0, (data[0] >> 2) & 1, image) == 1)
        MEM_free(block);
    return 0;
}
