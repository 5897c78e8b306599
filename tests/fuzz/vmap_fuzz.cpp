// Fuzz target for the readers of mapped text files: the common header check
// on exactly the input's bytes (text and binary forms), and the translation
// loader with lookups, plurals and templates on what it loaded. The cursor
// must stay inside the view; the address sanitizer catches any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "files/lang.h"
#include "files/vmap.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

static void fuzz_header(const uint8_t* data, size_t size, int type, const char* word)
{
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    VMAP_file f;
    files_view_bytes(f, bytes.get(), size);
    static const int versions[] = {900, 10, 840, 0};
    std::string rest;
    int v = f.check_file(type, versions, word, &rest);
    check(v == 0 || v == 900 || v == 10 || v == 840);
    check(!size || (f.cursor >= f.begin && f.cursor <= f.end));
    check(rest.size() <= size);
    f.VMAP_close();
}

// The loader reads a table by path: each input goes through one file of
// this process.
static const std::string& table_path()
{
    static const std::string path = core_temp_base() + "/vol-lang-fuzz-" + std::to_string(getpid()) + ".txt";
    return path;
}

// Loads `table` as a translation table and uses what it loaded.
static void fuzz_table(const std::string& table, int rule)
{
    {
        std::ofstream out(table_path(), std::ios::binary | std::ios::trunc);
        out << table;
    }
    LANG_load_table(table_path(), rule);
    const std::string& input = table;
    std::string out;
    LANG_translate(out, input, 0);
    LANG_translate(out, input.substr(0, input.size() / 2), 1);
    LANG_plural(out, static_cast<int>(input.size()) - 50, input, input);
    const std::string_view args[] = {input, "x", "%1:again%"};
    LANG_subst(out, input, 3, args);
    std::vector<int> nums;
    LANG_placeholder_numbers(input, nums);
    for (int n : nums)
        check(n >= 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_header(data, size, VMAP_text, "TRANSLATION");
    fuzz_header(data, size, VMAP_text, nullptr);
    fuzz_header(data, size, VMAP_binary, nullptr);

    std::string input(reinterpret_cast<const char*>(data), size);
    fuzz_table(input, size ? data[0] % 3 : 1);
    fuzz_table("A\n900 version\nTRANSLATION\n" + input, 2);
    LANG_reset();
    unlink(table_path().c_str());
    return 0;
}
