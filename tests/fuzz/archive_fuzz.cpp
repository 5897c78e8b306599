// Fuzz target for the archive-entry name check with FILE_unzip and
// FILE_un7z: the input becomes up to sixteen entries (names, kinds and
// contents from its bytes: files, folders, links, files with execute bits,
// entries made on MS-DOS, stored or deflated), written as a valid zip by
// minizip's writer and as a valid 7z by libarchive's, then extracted.
// Whatever the names, nothing may appear outside the destination, every
// file found there must be one the reader reports written, and a clean
// extraction holds the content of each name's last entry in the order the
// archive stores them. When every name is distinct, a clean extraction also
// writes exactly the entries that are not links made on Unix nor a zip's
// "__MACOSX" entries, each file executable just when its entry was made on
// Unix with an execute bit.
//
// Inputs run up to 64 KB with length control off (seeds of tens of KB
// with every kind of entry are written into an empty corpus folder).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdio>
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
#include "files/file_path.h"
#include "tests/support/files_fixture.h"
#include "tests/support/fuzz_support.h"

namespace fs = std::filesystem;

// This run's folder; the archive and the destination lie two levels below
// it, so that a name climbing out lands somewhere the walk looks.
static const std::string& fuzz_root()
{
    static const std::string root = core_temp_base() + "/vol-archive-fuzz-" + std::to_string(getpid()) + "/";
    return root;
}

// The kind bits of an entry's first byte.
enum : uint8_t {
    fuzz_folder = 1,   // a folder entry (no content)
    fuzz_link = 2,     // a symbolic link (the content is its target)
    fuzz_exec = 4,     // a file with execute bits
    fuzz_dos = 8,      // zip: made on MS-DOS
    fuzz_stored = 16,  // zip: stored, not deflated
};

// Entries from the input: a kind byte, a name length byte and the name, a
// content length (two bytes, little-endian) and the content.
static std::vector<files_item> fuzz_items(const uint8_t* data, size_t size)
{
    std::vector<files_item> items;
    size_t i = 0;
    const auto byte = [&] { return i < size ? data[i++] : 0; };
    const auto take = [&](size_t n) {
        n = std::min(n, size - i);
        std::string s(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return s;
    };
    while (i < size && items.size() < 16) {
        const uint8_t kind = data[i++];
        files_item it;
        it.name = take(byte());
        it.name = it.name.substr(0, it.name.find('\0'));   // the writers take C strings
        it.made_by = (kind & fuzz_dos) ? 0 : 3;
        it.deflate = !(kind & fuzz_stored);
        if (kind & fuzz_folder) {
            it.name += '/';
            it.unix_mode = 040755;
        } else {
            const size_t n = byte();
            it.data = take(n | size_t(byte()) << 8);
            it.unix_mode = (kind & fuzz_link) ? 0120777 : (kind & fuzz_exec) ? 0100755 : 0100644;
        }
        items.push_back(it);
    }
    return items;
}

// The input that gives `items` back.
static std::string fuzz_input_of(const std::vector<files_item>& items)
{
    std::string in;
    for (const files_item& it : items) {
        const bool folder = !it.name.empty() && it.name.back() == '/';
        uint8_t kind = folder ? fuzz_folder : 0;
        kind |= it.unix_mode == 0120777 ? fuzz_link : (it.unix_mode & 0111) && !folder ? fuzz_exec : 0;
        kind |= (it.made_by == 0 ? fuzz_dos : 0) | (it.deflate ? 0 : fuzz_stored);
        const std::string name = folder ? it.name.substr(0, it.name.size() - 1) : it.name;
        in += static_cast<char>(kind);
        in += static_cast<char>(name.size());
        in += name;
        if (!folder) {
            in += static_cast<char>(it.data.size() & 0xFF);
            in += static_cast<char>(it.data.size() >> 8);
            in += it.data;
        }
    }
    return in;
}

// Seeds of tens of kilobytes: nested folders, programs with execute bits,
// links (to a file, out of the tree, absolute), MS-DOS entries, stored
// entries, a name given twice, a name that climbs out, and the resource
// forks a zip of another system holds; and small ones of a file followed by
// a link of its name.
static void fuzz_seed(const std::string& folder)
{
    files_item exec = {"bin/run", fuzz_text(9000, 3), 0100755};
    files_item dos = {"DOS.TXT", fuzz_text(12000, 5), 0100644, true, 0};
    files_item stored = {"data/raw.bin", fuzz_text(20000, 7), 0100644, false};
    files_item link = {"bin/ln", "run", 0120777};
    files_item escape = {"up", "../../../etc", 0120777};
    files_item absolute = {"abs", "/tmp", 0120777};
    files_item dos_exec = {"dos/RUN.EXE", fuzz_text(4000, 11), 0100755, true, 0};
    files_item dos_odd = {"dos/ODD.TXT", fuzz_text(3000, 23), 0120777, true, 0};   // the bits a Unix link has
    const std::vector<files_item> tree = {{"bin/", "", 040755}, exec, link, {"data/", "", 040755}, stored,
                                          dos, escape, absolute, {"dos/", "", 040755}, dos_exec, dos_odd};
    fuzz_write_seed(folder, "tree", fuzz_input_of(tree));
    const std::vector<files_item> twice = {{"f", fuzz_text(30000, 13)}, {"g", fuzz_text(5000, 2), 0100755},
                                           {"f", fuzz_text(8000, 17)}};
    fuzz_write_seed(folder, "twice", fuzz_input_of(twice));
    const std::vector<files_item> climbing = {{"a/", "", 040755}, {"a/../../x", fuzz_text(10000, 19)}};
    fuzz_write_seed(folder, "climbing", fuzz_input_of(climbing));
    const std::vector<files_item> forks = {{"__MACOSX/", "", 040755}, {"__MACOSX/._a", "fork"},
                                           {"__MACOSXa", fuzz_text(2000, 29)}, {"a", fuzz_text(3000, 31)}};
    fuzz_write_seed(folder, "forks", fuzz_input_of(forks));
    // A file, then a link of its name: the readers skip a link made on Unix
    // (the file stands), and take one made on MS-DOS for a file.
    const files_item f = {"f", "A"};
    fuzz_write_seed(folder, "file_then_link", fuzz_input_of({f, {"f", "B", 0120777}}));
    fuzz_write_seed(folder, "file_then_doslink", fuzz_input_of({f, {"f", "B", 0120777, true, 0}}));
    // A link the readers skip, then a folder of its name or a file in one.
    const files_item ln = {"f", "A", 0120777};
    fuzz_write_seed(folder, "link_then_folder", fuzz_input_of({ln, {"f/", "", 040755}}));
    fuzz_write_seed(folder, "link_then_file_in_it", fuzz_input_of({ln, {"f/g", "B"}}));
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

// A name spelt the same by every writer, reader and listing.
static bool fuzz_plain_name(const std::string& s)
{
    if (s.empty() || s.back() == '/')
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-' && c != '/')
            return false;
    return true;
}

// Whether some entry's name (as it lands) is `name` as a folder or goes
// through it.
static bool fuzz_folder_on_a_path(const std::vector<files_item>& items, const std::string& name)
{
    return std::any_of(items.begin(), items.end(), [&](const files_item& it) {
        return fuzz_landing_name(it.name).compare(0, name.size() + 1, name + "/") == 0;
    });
}

// After a clean extraction of entries whose names are all distinct: each
// plain-named entry that is a link made on Unix, or a zip entry whose name
// begins with "__MACOSX" (another system's resource forks), is absent (or
// a folder another entry needs),
// every other file entry was written, and a file is executable just when
// its entry was made on Unix with an execute bit (a zip entry made on
// MS-DOS keeps none).
static void fuzz_check_kinds(const std::vector<files_item>& items, bool seven, const std::string& dest,
                             const std::set<std::string>& names)
{
    std::set<std::string> seen;
    for (const files_item& it : items)
        if (!seen.insert(fuzz_landing_name(it.name)).second)
            return;
    for (const files_item& item : items) {
        files_item it = item;
        it.name = fuzz_landing_name(it.name);
        // A name that does not stay inside (".": the destination itself)
        // fails the extraction unless its entry is skipped, as a link is.
        if (!fuzz_plain_name(it.name) || !FILE_path_stays_inside(it.name))
            continue;
        const bool unix_made = seven || it.made_by == 3;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(dest + it.name, ec);
        // A 7z link keeps its target (the writer takes it as a C string) as
        // its data: one without a target is read back as an empty file.
        const bool link = it.unix_mode == 0120777 && (!seven || it.data.c_str()[0] != '\0');
        const bool fork = !seven && it.name.compare(0, 8, "__MACOSX") == 0;
        if ((unix_made && link) || fork) {
            // It may stand as a folder that another entry's path made.
            fuzz_check(names.count(it.name) == 0 &&
                       (!fs::exists(st) || (fs::is_directory(st) && fuzz_folder_on_a_path(items, it.name))));
            continue;
        }
        fuzz_check(names.count(it.name) == 1 && fs::is_regular_file(st));
        const bool exec = (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
        fuzz_check(exec == (unix_made && (it.unix_mode & 0100) != 0));
    }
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
        fuzz_check(p == "x/" || p == "x/y/" || p == "x/y/out/" || p == "x/y/" + fs::path(archive).filename().string() ||
              p.compare(0, 8, "x/y/out/") == 0);
    // Every file below the destination was reported written.
    const std::set<std::string> names(written.begin(), written.end());
    for (const std::string& p : fuzz_walk(dest))
        fuzz_check(p.back() == '/' || names.count(p) == 1);
    if (err != 0)
        return;
    // The archive's order decides which entry of a name comes last: the 7z
    // writer stores empty files after those with data. Links the readers
    // skip leave the file before them standing.
    std::map<std::string, std::string> last;
    for (const files_item& it : files_stored_entries(archive))
        if (fuzz_written_file(it))
            last[fuzz_landing_name(it.name)] = it.data;
    fuzz_check(names.empty() || !last.empty());   // a listing that failed would check nothing
    for (const std::string& name : names) {
        if (last.count(name) == 1)
            fuzz_check(core_read_file(dest + name) == last[name]);
        else   // the listing may spell a name that is not ASCII otherwise
            fuzz_check(!fuzz_is_ascii(name));
    }
    fuzz_check_kinds(items, seven, dest, names);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_prepare(argc, argv, {"-max_len=65536", "-len_control=0"}, fuzz_seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<files_item> items = fuzz_items(data, size);
    fuzz_one(items, false);
    fuzz_one(items, true);
    return 0;
}
