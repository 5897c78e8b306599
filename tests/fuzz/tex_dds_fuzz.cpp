// Fuzz target for the DDS header reader and what the texture load does
// with a header: the chain's byte size, checked against the file, and the
// flip of the data in a copy (as the load flips its copy).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/vmap.h"
#include "graphics/tex_dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> bytes = {'D', 'D', 'S', ' '};
    bytes.insert(bytes.end(), data, data + size);
    VMAP_file f;
    f.begin = f.cursor = bytes.data();
    f.end = bytes.data() + bytes.size();
    f.in_memory = 1;
    TEX_image image;
    const unsigned char* pixels = nullptr;
    if (TEX_read_dds_header("fuzz.dds", f, &pixels, image) == 1 && image.width >= 1 && image.height >= 1 &&
        image.width <= TEX_max_side && image.height <= TEX_max_side) {
        const int64_t need = TEX_image_byte_size(image);
        const int64_t have = f.end - reinterpret_cast<const char*>(pixels);
        if (need > 0 && need <= have) {
            std::vector<unsigned char> copy(pixels, pixels + need);
            TEX_flip_image(image, copy.data());
        }
    }
    f.begin = f.cursor = f.end = nullptr;
    return 0;
}
