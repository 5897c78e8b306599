// Fuzz target for the archive-entry name check with FILE_unzip and
// FILE_un7z: the input becomes up to eight entries (names and contents from
// its bytes), written as a valid zip by minizip's writer and as a valid 7z
// by libarchive's, then extracted. Whatever the names, nothing may appear
// outside the destination, every file found there must be one the reader
// reports written, and a clean extraction holds the content of each name's
// last entry in the order the archive stores them.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "tests/support/core_runtime.h"
#include "files/file_compress.h"
#include "files/file_ops.h"
#include "tests/support/files_fixture.h"

namespace fs = std::filesystem;

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

// This run's folder; the archive and the destination lie two levels below
// it, so that a name climbing out lands somewhere the walk looks.
static const std::string& fuzz_root()
{
    static const std::string root = core_temp_base() + "/vol-archive-fuzz-" + std::to_string(getpid()) + "/";
    return root;
}

// Entries from the input: a flags byte (bit 0: a folder entry), a name
// length byte and the name, a content length byte and the content.
static std::vector<files_item> fuzz_items(const uint8_t* data, size_t size)
{
    std::vector<files_item> items;
    size_t i = 0;
    const auto take = [&](size_t n) {
        n = std::min(n, size - i);
        std::string s(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return s;
    };
    while (i < size && items.size() < 8) {
        const bool folder = data[i++] & 1;
        files_item it;
        it.name = take(i < size ? data[i++] : 0);
        it.name = it.name.substr(0, it.name.find('\0'));   // the writers take C strings
        if (folder) {
            it.name += '/';
            it.unix_mode = 040755;
        } else {
            it.data = take(i < size ? data[i++] : 0);
        }
        items.push_back(it);
    }
    return items;
}

// Every entry below `folder` (links not followed), as paths relative to it.
static std::set<std::string> fuzz_walk(const std::string& folder)
{
    std::set<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        found.insert(fs::relative(it->path(), folder, ec).generic_string() + (it->is_directory(ec) ? "/" : ""));
    return found;
}

static bool fuzz_is_ascii(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

static void fuzz_one(const std::vector<files_item>& items, bool seven)
{
    const std::string work = fuzz_root() + "x/y/";
    const std::string dest = work + "out/";
    std::error_code ec;
    fs::remove_all(fuzz_root(), ec);
    fs::create_directories(dest);
    const std::string archive = work + (seven ? "a.7z" : "a.zip");
    if (!(seven ? files_make_7z(archive, items) : files_make_zip(archive, items)))
        return;   // a name the writer itself refuses

    std::vector<std::string> written;
    FILE_unpack_opts opts;
    opts.written = &written;
    const int err = seven ? FILE_un7z(archive, dest, nullptr, 0, opts) : FILE_unzip(archive, dest, nullptr, 0, opts);

    // Nothing besides the archive and the destination's own tree.
    for (const std::string& p : fuzz_walk(fuzz_root()))
        check(p == "x/" || p == "x/y/" || p == "x/y/out/" || p == "x/y/" + fs::path(archive).filename().string() ||
              p.compare(0, 8, "x/y/out/") == 0);
    // Every file below the destination was reported written.
    const std::set<std::string> names(written.begin(), written.end());
    for (const std::string& p : fuzz_walk(dest))
        check(p.back() == '/' || names.count(p) == 1);
    if (err != 0)
        return;
    // The archive's order decides which entry of a name comes last: the 7z
    // writer stores empty files after those with data.
    std::map<std::string, std::string> last;
    for (const files_item& it : files_stored_entries(archive))
        if (!it.name.empty() && it.name.back() != '/')
            last[it.name] = it.data;
    check(names.empty() || !last.empty());   // a listing that failed would check nothing
    for (const std::string& name : names) {
        if (last.count(name) == 1)
            check(core_read_file(dest + name) == last[name]);
        else   // the listing may spell a name that is not ASCII otherwise
            check(!fuzz_is_ascii(name));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<files_item> items = fuzz_items(data, size);
    fuzz_one(items, false);
    fuzz_one(items, true);
    return 0;
}
