// Fuzz target for the texture load's file chain without GL: a texture name
// whose ".dds", ".png" and ".bmp" candidates exist or not, with contents of
// the input (PNG chunks get good checksums), under flags, compression
// support, the DDS preference and the largest texture size the input
// chooses. The load's decode finds the first candidate, recognises it by
// its first bytes (DDS, then BMP, then PNG), decodes, scales and pads it.
// The endings of the program the readers and the load raise for such files
// (a BMP of another depth, a DDS whose sides are not powers of two, a PNG
// asked for in a format it cannot be read into) throw here instead, and
// must leave no block and no reader state behind. Checks:
// - without a candidate nothing is usable;
// - a usable image has sides that are powers of two within the largest
//   texture, pixels to upload, and as many bytes of them as its format and
//   sides make (the address sanitizer sees each one read).
//
// Seeds (written into an empty corpus folder): each kind of file alone and
// in each combination, good and damaged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/hl_memory.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_obj.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/image_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string& fuzz_root()
{
    static const std::string root = core_temp_base() + "/vol-tex-fuzz-" + std::to_string(getpid()) + "/";
    return root;
}

const char* const extensions[3] = {".dds", ".png", ".bmp"};

// Two option bytes, then per candidate: a length (two bytes, little-endian;
// 0xFFFF: the file does not exist) and the file's bytes.
std::string input_of(uint8_t options, uint8_t caps, const std::string* const files[3])
{
    std::string in = {static_cast<char>(options), static_cast<char>(caps)};
    for (int i = 0; i < 3; ++i) {
        const size_t n = files[i] ? files[i]->size() : 0xFFFF;
        in += static_cast<char>(n & 0xFF);
        in += static_cast<char>(n >> 8);
        if (files[i])
            in += *files[i];
    }
    return in;
}

void write_seeds(const std::string& folder)
{
    image_png_spec rgba;
    rgba.width = 3;
    rgba.height = 5;
    rgba.pixels.assign(3 * 5 * 4, 0x7F);
    const std::string png = image_png_bytes(rgba);
    std::string bad_png = png;
    bad_png[20] = 0x40;   // a width far past the largest texture
    const std::string bmp = fuzz_bitmap(6, 3, 24, 0), bmp32 = fuzz_bitmap(4, 4, 32, 0);
    const std::string dds = fuzz_dds_chain(8, 8, 0x4, "DXT1"), dds_odd = fuzz_dds_chain(6, 4, 0x41, "");
    const std::string bgra = fuzz_dds_chain(4, 4, 0x41, ""), cut = fuzz_dds_chain(16, 16, 0x4, "DXT5", 20);
    const struct {
        const char* name;
        uint8_t options, caps;
        const std::string* files[3];
    } seeds[] = {
        {"png", 0x02, 0x00, {nullptr, &png, nullptr}},
        {"bmp", 0x01, 0x00, {nullptr, nullptr, &bmp}},
        {"dds_preferred", 0x01, 0x03, {&dds, &png, &bmp}},
        {"dds_not_preferred", 0x01, 0x01, {&dds, &png, &bmp}},
        {"dds_only", 0x06, 0x00, {&bgra, nullptr, nullptr}},
        {"dds_cut", 0x02, 0x03, {&cut, &png, nullptr}},
        {"dds_odd_sides", 0x02, 0x03, {&dds_odd, nullptr, nullptr}},
        {"bmp_32", 0x01, 0x00, {nullptr, nullptr, &bmp32}},
        {"png_in_dds", 0x04, 0x03, {&png, nullptr, nullptr}},
        {"bmp_in_png", 0x03, 0x00, {nullptr, &bmp, nullptr}},
        {"png_too_wide", 0x02, 0x04, {nullptr, &bad_png, &bmp}},
        {"png_as_colour_9", 0x08, 0x00, {nullptr, &png, nullptr}},   // no PNG reading gives it
        {"none", 0x01, 0x00, {nullptr, nullptr, nullptr}},
    };
    for (const auto& s : seeds)
        fuzz_write_seed(folder, s.name, input_of(s.options, s.caps, s.files));
}

bool pow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

volatile unsigned fuzz_sink;   // keeps the reads of touch

// Reads every byte of the decoded pixels.
void touch(const TEX_decoded& d)
{
    const int64_t n = TEX_image_byte_size(d.image);
    fuzz_check(n > 0);
    unsigned sum = 0;
    for (int64_t i = 0; i < n; ++i)
        sum += d.data[i];
    fuzz_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_catch_fatal_alerts();
    fuzz_root();   // made first, so that it outlives the clean-up below
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(fuzz_root(), ec);
    });
    fuzz_prepare(argc, argv, {"-max_len=200000"}, write_seeds);
    return 0;
}

// The first option byte: the colour enum (bits 0-3, 1 to 10), no DDS
// (bit 4), a lower or higher resolution (bits 5, 6), a name without an
// extension (bit 7). The second: compressed textures available (bit 0),
// DDS preferred (bit 1), the largest texture 64 (bit 2) or 2048.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::error_code ec;
    fs::remove_all(fuzz_root(), ec);
    fs::create_directories(fuzz_root());
    const std::string base = fuzz_root() + "tex";
    size_t at = 2;
    bool any = false;
    for (const char* ext : extensions) {
        if (at + 2 > size)
            break;
        const size_t n = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        if (n == 0xFFFF)
            continue;
        const size_t take = std::min(n, size - at);
        std::vector<char> bytes(data + at, data + at + take);
        at += take;
        if (std::string(ext) == ".png" || (bytes.size() >= 8 && bytes[1] == 'P' && bytes[2] == 'N'))
            fuzz_png_repair_checksums(bytes);
        fuzz_check(files_write(base + ext, std::string(bytes.begin(), bytes.end())));
        any = true;
    }
    int flags = 1 + data[0] % 16 % 10;
    flags |= (data[0] & 0x10) ? TEX_no_dds : 0;
    flags |= (data[0] & 0x20) ? TEX_res_down : (data[0] & 0x40) ? TEX_res_up : 0;
    OGL_caps.tex_comp_avail = data[1] & 1;
    OGL_state.prefer_dds = (data[1] >> 1) & 1;
    OGL_caps.max_tex_size = (data[1] & 4) ? 64 : 2048;
    OGL_state.tex_res = 5;   // the program's: a resolution factor of 1
    TEX_obj t(1, 0, base + ((data[0] & 0x80) ? "" : ".tex"), flags, 0);

    TEX_decoded d;
    bool usable = false;
    try {
        usable = TEX_decode_file(t, d);
    } catch (const fuzz_fatal_alert&) {
        fuzz_check(d.owned == nullptr);   // the ending came before a block was taken
        fuzz_alert_ended();
    }
    fuzz_take_alerts();
    fuzz_check(any || !usable);
    if (usable) {
        fuzz_check(pow2(d.image.width) && pow2(d.image.height));
        fuzz_check(d.image.width <= 2048 && d.image.height <= 2048 && d.data != nullptr);
        touch(d);
    }
    if (d.owned != nullptr)
        MEM_free(d.owned);
    return 0;
}
