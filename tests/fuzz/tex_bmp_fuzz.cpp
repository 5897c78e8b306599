// Fuzz target for the BMP reader: any bytes as a file that starts "BM",
// in the three formats and one it refuses, with and without power-of-two
// padding, into a block it allocates or a bounded block of the caller.
// The depths, compressions and formats the reader ends the program for are
// reached too: their quitting alert throws here instead (the alert's
// pop-up hook), and the reader must have taken nothing by then.
//
// Seeds (written into an empty corpus folder): bitmaps of every depth
// (1, 4, 8, 16, 24, 32 bits), compressed ones, a top-down one, one whose
// pixels lie past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hl_memory.h"
#include "files/vmap.h"
#include "graphics/tex_bmp.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"

namespace {

void write_seeds(const std::string& folder)
{
    const struct {
        const char* name;
        unsigned char options;
        std::string bmp;
    } seeds[] = {
        {"bits24", 0x01, fuzz_bitmap(5, 3, 24, 0)},      {"bits24_rgba_pow2", 0x06, fuzz_bitmap(3, 5, 24, 0)},
        {"bits24_alpha", 0x00, fuzz_bitmap(4, 4, 24, 0)}, {"bits24_short", 0x01, fuzz_bitmap(6, 6, 24, 0, 40)},
        {"top_down", 0x01, fuzz_bitmap(4, -4, 24, 0)},   {"bits1", 0x01, fuzz_bitmap(8, 2, 1, 0)},
        {"bits4", 0x01, fuzz_bitmap(8, 2, 4, 0)},        {"bits8", 0x01, fuzz_bitmap(8, 2, 8, 0)},
        {"bits16", 0x01, fuzz_bitmap(4, 2, 16, 0)},      {"bits32", 0x01, fuzz_bitmap(4, 2, 32, 0)},
        {"rle8", 0x01, fuzz_bitmap(4, 2, 8, 1)},         {"bitfields", 0x01, fuzz_bitmap(4, 2, 32, 3)},
        {"compressed24", 0x01, fuzz_bitmap(4, 2, 24, 1)}, {"bad_format", 0x03, fuzz_bitmap(2, 2, 24, 0)},
    };
    for (const auto& s : seeds)
        fuzz_write_seed(folder, s.name, std::string(1, static_cast<char>(s.options)) + s.bmp.substr(2));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_catch_fatal_alerts();
    fuzz_prepare(argc, argv, {}, write_seeds);
    return 0;
}

// The first byte chooses: the format (bits 0-1: alpha, RGB, RGBA, or one
// the reader refuses), padding (bit 2), and a bounded block of the caller
// (bit 3) of 16 bytes times bits 4-7, plus one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<char> bytes = {'B', 'M'};
    bytes.insert(bytes.end(), data + 1, data + size);
    static const int formats[] = {TEX_fmt_alpha, TEX_fmt_rgb, TEX_fmt_rgba, TEX_fmt_rgba + 1};
    const int format = formats[data[0] & 3];
    const int pow2 = (data[0] >> 2) & 1;
    VMAP_file f;
    files_view_bytes(f, bytes.data(), bytes.size());
    TEX_image image;
    std::vector<unsigned char> buffer(static_cast<size_t>(data[0] >> 4) * 16 + 1);
    unsigned char* block = (data[0] & 8) ? buffer.data() : nullptr;
    const int64_t capacity = (data[0] & 8) ? static_cast<int64_t>(buffer.size()) : 0;
    try {
        if (TEX_read_bmp("fuzz.bmp", f, &block, capacity, format, 0, pow2, image) == 1 && capacity == 0)
            MEM_free(block);
    } catch (const fuzz_fatal_alert&) {
        if (capacity == 0 && block != nullptr)
            std::abort();   // the reader took a block before ending the program
        fuzz_alert_ended();
    }
    fuzz_take_alerts();
    return 0;
}
