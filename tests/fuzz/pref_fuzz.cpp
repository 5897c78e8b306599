// Fuzz target for the preference reader and writer: any file reads into
// keys without blanks or line ends and values without line ends; any text
// value written comes back as the same value (line-end bytes left out,
// leading blanks dropped), and no value can add a key of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/core_runtime.h"
#include "files/pref.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

// This process's data folder, removed at exit (kept alive until then).
static const std::string& folder()
{
    static const std::string* dir = [] {
        auto* d = new std::string(core_temp_base() + "/vol-pref-fuzz-" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", d->c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        return d;
    }();
    return *dir;
}

static void fuzz_read(const std::string& input)
{
    std::string path = folder() + ".prf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << input;
    }
    PREF_file f;
    PREF_file_open(f, path, PREF_read);
    for (const auto& kv : f.values) {
        check(!kv.first.empty());
        check(kv.first.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos);
        check(kv.second.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    }
    unlink(path.c_str());
}

static void fuzz_round_trip(const std::string& input)
{
    std::string* host = PREF_text(PREF_installer_file, "_proxy_host");
    *host = input;
    PREF_settings.PREF_io(PREF_installer_file, PREF_write);
    std::string expect;
    for (char c : input)
        if (c != '\r' && c != '\n' && c != '\0')
            expect += c;
    bool written = !expect.empty();
    expect.erase(0, expect.find_first_not_of(" \t") == std::string::npos ? expect.size()
                                                                         : expect.find_first_not_of(" \t"));
    PREF_file f;
    PREF_file_open(f, PREF_path(PREF_installer_file), PREF_read);
    check(f.values.count("_proxy_host") == (written ? 1u : 0u));
    if (written)
        check(f.values["_proxy_host"] == expect);
    check(f.values.size() == 4u + (written ? 1u : 0u));
    host->clear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    fuzz_read(input);
    fuzz_read("I\n10 version\n" + input);
    fuzz_round_trip(input);
    return 0;
}
