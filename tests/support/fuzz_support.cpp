// What the fuzz targets share.
#include "tests/support/fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "files/vmap.h"
#include "graphics/tex_dds.h"
#include "tests/support/files_fixture.h"
#include "tests/support/image_fixture.h"

namespace fs = std::filesystem;

// Counted up by fuzz_popup, and read and cleared by fuzz_take_alerts.
static fuzz_alert_count fuzz_alerts;

void fuzz_prepare(int* argc, char*** argv, const std::vector<std::string>& defaults, fuzz_seed_fn seed)
{
    // Static because *argv points into these after the return. A second call rebuilds them and
    // invalidates the earlier pointers.
    static std::vector<char*> args;
    static std::vector<std::string> added;
    args.assign(*argv, *argv + *argc);
    added.clear();
    added.reserve(defaults.size());
    for (const std::string& d : defaults) {
        // The part up to "=" identifies an option: a default "-max_len=4096" is left out when any
        // argument starts with "-max_len=".
        const std::string flag = d.substr(0, d.find('=') + 1);
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp(args[i], flag.c_str(), flag.size()) == 0;
        if (!given)
            added.push_back(d);
    }
    // Each default goes in right after the program's name, ahead of the caller's own arguments, so
    // the defaults end up in reverse order.
    for (std::string& d : added)
        args.insert(args.begin() + 1, d.data());
    // Still walks the caller's arguments, as *argc and *argv are replaced only below. Just the
    // first folder named is considered, and it is seeded only if empty.
    for (int i = 1; seed != nullptr && i < *argc; ++i) {
        std::error_code ec;
        if ((*argv)[i][0] != '-' && fs::is_directory((*argv)[i], ec)) {
            if (fs::is_empty((*argv)[i], ec))
                seed((*argv)[i]);
            break;
        }
    }
    *argc = static_cast<int>(args.size());
    // The closing null that argv must have is added after the count is taken, so it is not
    // counted.
    args.push_back(nullptr);
    *argv = args.data();
}

void fuzz_check(bool ok, const char* file, int line)
{
    if (!ok) {
        std::fprintf(stderr, "%s: check at line %d failed\n", file, line);
        // Aborting makes the fuzzer record the input as a crash.
        std::abort();
    }
}

void fuzz_write_seed(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

std::string fuzz_landing_name(const std::string& stored)
{
    size_t at = 0;
    // Strips every leading "./", so "././a" becomes "a", while "../a" stays as it is.
    while (stored.compare(at, 2, "./") == 0)
        at += 2;
    return stored.substr(at);
}

bool fuzz_written_file(const files_item& it)
{
    const bool folder = !it.name.empty() && it.name.back() == '/';
    // The link type counts only in entries made by Unix; from another system the same mode bits
    // still give a plain file.
    const bool unix_link = it.made_by == 3 && (it.unix_mode & 0170000) == 0120000;
    return !it.name.empty() && !folder && !unix_link;
}

std::string fuzz_text(size_t n, unsigned salt)
{
    std::string s;
    // The i / 7 term shifts the pattern every seven characters, so it does not simply repeat. With
    // salt 1, index 6 gives "f" and index 7 skips on to "h".
    for (size_t i = 0; i < n; ++i)
        s += " abcdefghij\n"[(i * salt + i / 7) % 12];
    return s;
}

static void fuzz_put_le(std::string& s, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string fuzz_bitmap(int width, int height, int bits, int compression, size_t cut)
{
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which round up to
    // 16 bytes.
    const size_t row = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. A negative height, meaning rows
    // stored top first, counts by its size here but is written with its sign.
    std::string s(54 + row * static_cast<size_t>(height < 0 ? -height : height), '\0');
    s[0] = 'B';
    s[1] = 'M';
    fuzz_put_le(s, 2, static_cast<uint32_t>(s.size()), 4);
    fuzz_put_le(s, 10, 54, 4);
    fuzz_put_le(s, 14, 40, 4);
    fuzz_put_le(s, 18, static_cast<uint32_t>(width), 4);
    fuzz_put_le(s, 22, static_cast<uint32_t>(height), 4);
    fuzz_put_le(s, 26, 1, 2);
    fuzz_put_le(s, 28, static_cast<uint32_t>(bits), 2);
    fuzz_put_le(s, 30, static_cast<uint32_t>(compression), 4);
    for (size_t i = 54; i < s.size(); ++i)
        s[i] = static_cast<char>(i * 29);
    // The headers were filled in for the full size, so a cut gives a file shorter than it claims.
    // The min keeps a large cut from wrapping round; it leaves an empty string.
    return s.substr(0, s.size() - std::min(cut, s.size()));
}

std::string fuzz_dds_chain(uint32_t width, uint32_t height, uint32_t pf_flags, const char* fourcc, int64_t cut)
{
    image_dds_spec spec = image_dds_chain(width, height, 0, pf_flags);
    spec.fourcc = fourcc;
    std::string bytes = image_dds_bytes(spec);
    VMAP_file f;
    // `f` views the string's own buffer. Appending below may move that buffer, so neither `f` nor
    // `data` may be read once the loop has begun.
    files_view_bytes(f, bytes.data(), bytes.size());
    TEX_image image;
    const unsigned char* data = nullptr;
    // The reader's own header parse tells how many pixel bytes to add. A refused header is
    // returned without any; a negative `cut` adds more than the image needs.
    if (TEX_read_dds_header("seed", f, &data, image) == 1)
        for (int64_t i = 0; i < TEX_image_byte_size(image) - cut; ++i)
            bytes += static_cast<char>(i * 13);
    return bytes;
}

static uint32_t fuzz_be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
}

void fuzz_png_repair_checksums(std::vector<char>& png)
{
    // Chunks start after the 8-byte signature. Each has 12 bytes besides its data: length, type
    // and checksum.
    size_t at = 8;
    while (png.size() >= at + 12) {
        const uint32_t length = fuzz_be32(&png[at]);
        // Subtracting from the size, which the loop condition keeps from going below zero, avoids
        // overflow with a huge length. A chunk running past the end stops the repair.
        if (length > png.size() - at - 12)
            return;
        // The checksum covers the type and the data but not the length field, hence the start at +
        // 4 and the 4 extra bytes.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(&png[at + 4]), length + 4);
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

// Quit and crash alerts are thrown as fuzz_fatal_alert so that control does not return to the code
// that raised them; other kinds are counted and return normally.
static void fuzz_popup(int, const std::string& line1, const std::string&, const std::string&,
                       const std::string&, int kind, const std::string&)
{
    if (kind != t_quit && kind != t_crash) {
        ++fuzz_alerts.info;
        return;
    }
    ++fuzz_alerts.fatal;
    throw fuzz_fatal_alert{line1};
}

void fuzz_catch_fatal_alerts()
{
    HL_gui_ready = 1;   // alerts go to the pop-up hook, not to standard error
    HL_alert_hooks hooks;
    hooks.popup = fuzz_popup;
    HL_alert_set_hooks(hooks);
}

fuzz_alert_count fuzz_take_alerts()
{
    // Copied before the reset, so each alert is reported by one call only.
    const fuzz_alert_count seen = fuzz_alerts;
    fuzz_alerts = {};
    return seen;
}

void fuzz_alert_ended()
{
    // A throw out of fuzz_popup skips whatever follows the hook's call in the alert code, so the
    // flag is cleared by hand here.
    HL_alert_active = 0;
}
