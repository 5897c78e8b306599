// Fuzz target for the run-length decoders: any words as coded data, any
// window geometry from the first bytes. The decoders must stop at the
// input's end and never write outside the window.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/tex_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = 1 + data[0] % 32, rows = 1 + data[1] % 32, row_skip = data[2] % 64;
    const int64_t skip = data[3];
    std::vector<int32_t> coded((size - 4) / 4);
    if (!coded.empty())
        std::memcpy(coded.data(), data + 4, coded.size() * 4);
    std::vector<uint32_t> dest(static_cast<size_t>(width) * rows);
    TEX_rle_decode(coded.data(), static_cast<int64_t>(coded.size()), skip, row_skip, width, rows, dest.data());
    TEX_rle_decode_blend(coded.data(), static_cast<int64_t>(coded.size()), skip, row_skip, width, rows, dest.data(),
                         data[0]);
    return 0;
}
