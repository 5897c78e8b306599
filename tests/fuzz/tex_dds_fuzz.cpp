// Fuzz target for the DDS code of the texture load: any bytes after the
// magic go through the header reader, the check that the data holds the
// chain, and the copy and flip of the chain kept for a reduction the first
// byte chooses, whatever the sides (the load itself ends the program for
// sides that are not powers of two before it takes the chain; the texture
// fallback target covers that ending).
//
// Seeds (written into an empty corpus folder): full chains in each format
// (DXT1, DXT3, DXT5, BGR, BGRA) and several shapes, a chain cut short, a
// header without mipmaps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_dds.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/image_fixture.h"

namespace {

void write_seeds(const std::string& folder)
{
    image_dds_spec no_mips = image_dds_chain(4, 4, 64, 0x4);
    no_mips.caps = 0;
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"dxt1_8x8", fuzz_dds_chain(8, 8, 0x4, "DXT1")},      {"dxt3_16x4", fuzz_dds_chain(16, 4, 0x4, "DXT3")},
        {"dxt5_4x16", fuzz_dds_chain(4, 16, 0x4, "DXT5")},    {"dxt1_1x1", fuzz_dds_chain(1, 1, 0x4, "DXT1")},
        {"bgr_8x2", fuzz_dds_chain(8, 2, 0x40, "")},          {"bgra_4x4", fuzz_dds_chain(4, 4, 0x41, "")},
        {"dxt5_6x3", fuzz_dds_chain(6, 3, 0x4, "DXT5")},      {"bgra_5x7", fuzz_dds_chain(5, 7, 0x41, "")},
        {"dxt1_short", fuzz_dds_chain(16, 16, 0x4, "DXT1", 9)}, {"dxt1_no_mips", image_dds_bytes(no_mips)},
    };
    for (const auto& s : seeds)
        fuzz_write_seed(folder, s.name, std::string(1, '\x01') + s.bytes.substr(4));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_prepare(argc, argv, {}, write_seeds);
    return 0;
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
        if (TEX_dds_usable("fuzz.dds", image, have)) {
            const float reduction = static_cast<float>(1 << (data[0] % 13));
            if (unsigned char* block = TEX_take_dds_chain(pixels, have, reduction, image))
                MEM_free(block);
        }
    }
    return 0;
}
