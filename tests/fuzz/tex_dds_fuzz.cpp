// Fuzz target for the DDS code of the texture load: any bytes after the
// magic go through the header reader, the check that the data holds the
// chain, and the copy and flip of the chain kept for a reduction the first
// byte chooses. Sides that are not powers of two are kept out: the load
// ends the program for them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_dds.h"
#include "tests/support/files_fixture.h"

static bool fuzz_pow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<char> bytes = {'D', 'D', 'S', ' '};
    bytes.insert(bytes.end(), data + 1, data + size);
    VMAP_file f;
    files_view_bytes(f, bytes.data(), bytes.size());
    TEX_image image;
    const unsigned char* pixels = nullptr;
    if (TEX_read_dds_header("fuzz.dds", f, &pixels, image) == 1) {
        const int64_t have = f.end - reinterpret_cast<const char*>(pixels);
        if (TEX_dds_usable("fuzz.dds", image, have) && fuzz_pow2(image.width) && fuzz_pow2(image.height)) {
            const float reduction = static_cast<float>(1 << (data[0] % 13));
            if (unsigned char* block = TEX_take_dds_chain(pixels, have, reduction, image))
                MEM_free(block);
        }
    }
    return 0;
}
