// Fuzz target for the directory file reader: the header check and the body
// reader over exactly the input's bytes (no terminator after them), then the
// table's promises: no empty entry, one path per entry, OS codes 0..6, tile
// cells inside the grid, and no path that leaves the install folder. The
// whole read of the bytes as a file raises nothing: it builds the table,
// refuses the header or finds the file damaged, with a reason and no table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "files/vmap.h"
#include "installer/directory/dir_read.h"
#include "installer/directory/file_table.h"
#include "tests/support/files_fixture.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

static bool path_stays_inside(const std::string& p)
{
    if (p.empty() || p.front() == '/')
        return false;
    size_t start = 0;
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos)
            slash = p.size();
        const std::string part = p.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

static void check_table()
{
    for (const INST_file_entry& e : INST_file_table) {
        check(!e.empty());
        for (const INST_file_version& v : e) {
            check(v.path == e.front().path);
            check(path_stays_inside(v.path));
            check(v.os_code >= 0 && v.os_code <= 6);
            if (v.is_tile)
                check(v.lat_cell >= 0 && v.lat_cell <= 17 && v.lon_cell >= 0 && v.lon_cell <= 35);
            check(v.to_download == 0 && v.to_delete == 0 && v.sig_have.empty());
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    const char* begin = bytes.get();
    const char* end = begin + size;

    // The body alone, as the reader sees it after a good header.
    INST_file_table_clear();
    std::string no_file;
    const int stopped = INST_dir_read_body(begin, end, no_file);
    check(stopped == 0 || (!no_file.empty() && no_file.back() == '/'));
    check_table();

    // The header check, then the body from where it left the cursor.
    VMAP_file f;
    files_view_bytes(f, begin, size);
    static const int versions[] = {840, 900, 0};
    if (size && f.check_file(VMAP_text, versions, "INSTALLER") != 0) {
        check(f.cursor >= begin && f.cursor <= end);
        INST_file_table_clear();
        INST_dir_read_body(f.cursor, f.end, no_file);
        check_table();
    }
    f.VMAP_close();

    static const std::string file = std::filesystem::temp_directory_path().string() + "/dir_read_fuzz." +
                                    std::to_string(std::rand()) + ".txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(begin, std::streamsize(size));
    std::string fault;
    const int result = INST_dir_read(file, &fault);
    std::filesystem::remove(file);
    check(result == INST_dir_built || result == INST_dir_refused || result == INST_dir_damaged);
    check((result == INST_dir_damaged) == !fault.empty());
    check(result == INST_dir_built || INST_file_table.empty());
    check_table();
    INST_file_table_clear();
    return 0;
}
