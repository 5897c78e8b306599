// Fuzz target for the text routines that read outside input: the UTF
// conversions, the path form, tile names and the command-line parse. Each
// run checks the properties the callers rely on, not just the absence of a
// crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/hl_options.h"
#include "files/file_path.h"
#include "files/hl_string.h"
#include "installer/directory/tile_names.h"
#include "platform/plat_utf8.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

// True when all of `s` is well-formed UTF-8.
static bool well_formed_utf8(const std::string& s)
{
    return PLAT_utf8_valid(s.data(), s.data() + s.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::u16string wide;
    UTF_8_to_16(text, wide);
    check(wide.size() <= 2 * text.size());
    std::string back;
    UTF_16_to_8(wide, back);
    // No lone surrogate comes out of broken input, so the way back is
    // well-formed throughout, and it is the input itself when that was.
    check(well_formed_utf8(back));
    if (well_formed_utf8(text))
        check(back == text);

    // UTF-16 from the input bytes taken in pairs.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    std::string utf8;
    UTF_16_to_8(units, utf8);
    std::u16string again;
    UTF_8_to_16(utf8, again);
    bool lone_surrogate = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            lone_surrogate = true;
    }
    if (!lone_surrogate)
        check(again == units);

    std::string path = text;
    FILE_native_to_path(path);
    check(path == text);   // native paths are kept byte for byte

    int lon = -1, lat = -1;
    if (INST_dir_parse_tile_name(lon, lat, text))
        check(lon >= 0 && lon <= 35 && lat >= 0 && lat <= 17);

    CMD_option_map map;
    std::ostringstream log;
    CMD_parse_into(text.c_str(), map, log);
    for (const auto& [name, value] : map) {
        check(!name.empty());
        check(name.find_first_of(" \t\n\v\f\r=") == std::string::npos);
        check(value.find_first_of(" \t\n\v\f\r") == std::string::npos);
    }

    std::string replaced = text;
    STR_replace_all(replaced, "\\n", "\n");
    check(replaced.size() <= text.size());
    return 0;
}
