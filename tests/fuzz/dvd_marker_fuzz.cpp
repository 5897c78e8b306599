// Fuzz target for the product DVD's marker check: the input is the root's
// "dvd_version.txt". The check on the mapped file must agree with the
// header check on the same bytes held in memory (where the address
// sanitizer sees any read past them); a root is taken as the DVD's only
// when its marker says version 900 and type "DVD"; the marker in its plain
// form is always accepted; and a root that is not the DVD leaves the
// DVD's root as it was.
//
// Seeds (written into an empty corpus folder): good markers in each form
// (both header letters, a byte-order mark, CR LF, blanks), and markers of
// another version or type.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/vmap.h"
#include "installer/servers/dvd_search.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"

namespace {

const std::string& fuzz_root()
{
    static const std::string root = [] {
        const std::string r = core_temp_base() + "/vol-dvd-fuzz-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(r);
        return r;
    }();
    return root;
}

// The plain marker: a header letter and line, the version, the type word.
bool plain_marker(const std::string& t)
{
    return t == "I\n900\nDVD\n" || t == "A\n900\nDVD\n" || t == "I\n900\nDVD" || t == "I\r\n900\r\nDVD\r\n";
}

void write_seeds(const std::string& folder)
{
    const char* const seeds[] = {"I\n900\nDVD\n", "A\n900\nDVD", "\xEF\xBB\xBFI\r\n900\r\nDVD\r\n",
                                 "I version line\n  900 rest\n\n DVD more\nbody\n", "I\n840\nDVD\n",
                                 "I\n900\nDVDX\n", "I\n900\nINSTALLER\n", "I\n-900\nDVD\n",
                                 "I\n9000000000900\nDVD\n", "X\n900\nDVD\n", "I\n900\n"};
    int n = 0;
    for (const char* s : seeds)
        fuzz_write_seed(folder, "seed" + std::to_string(n++), s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_root();   // made first, so that it outlives the clean-up below
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(fuzz_root(), ec);
    });
    fuzz_prepare(argc, argv, {}, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_check(files_write(fuzz_root() + "dvd_version.txt", bytes));
    INST_dvd_root = "/elsewhere/";
    const bool found = INST_dvd_is_product_disc(fuzz_root());
    fuzz_check(INST_dvd_root == (found ? fuzz_root() : "/elsewhere/"));

    std::vector<char> held(bytes.begin(), bytes.end());   // exactly the bytes, nothing after them
    VMAP_file f;
    files_view_bytes(f, held.data(), held.size());
    const int version = f.begin != nullptr ? f.check_file(VMAP_text, VMAP_dvd_versions, "DVD") : 0;
    fuzz_check(found == (version == 900));
    fuzz_check(f.cursor >= f.begin && f.cursor <= f.end);
    if (plain_marker(bytes))
        fuzz_check(found);
    if (bytes.find("900") == std::string::npos || bytes.find("DVD") == std::string::npos)
        fuzz_check(!found);
    return 0;
}
