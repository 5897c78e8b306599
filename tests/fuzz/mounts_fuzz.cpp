// Fuzz target for the mount-table reader (the optical-disc search reads
// its drives from it). Each input is read twice:
// - as the table's bytes themselves: every mount point returned is
//   non-empty and ends in "/", and there are no more of them than lines;
// - as a list of mounts (a type byte, a point length byte and the point's
//   bytes), written as the kernel writes the table (blank, tab, newline and
//   backslash as "\ooo" octal escapes): exactly the points of the optical
//   file systems come back, in order, unescaped, each ending in "/".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/plat_mounts.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// A broken promise ends the run, naming the line of the check.
void check(bool ok, int line = __builtin_LINE())
{
    if (!ok) {
        std::fprintf(stderr, "mounts_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}

const std::string& fuzz_table()
{
    static const std::string path = core_temp_base() + "/vol-mounts-fuzz-" + std::to_string(getpid());
    return path;
}

// `table` as the mount table; the optical mount points read from it.
std::vector<std::string> fuzz_read(const std::string& table)
{
    check(files_write(fuzz_table(), table));
    PLAT_mounts_set_table(fuzz_table());
    return PLAT_optical_mounts();
}

// The kernel's spelling of a mount point in its table.
std::string fuzz_escape(const std::string& point)
{
    std::string out;
    for (char c : point) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

void fuzz_raw(const std::string& bytes)
{
    const std::vector<std::string> roots = fuzz_read(bytes);
    size_t lines = 1;
    for (char c : bytes)
        lines += c == '\n';
    check(roots.size() <= lines);
    for (const std::string& r : roots)
        check(!r.empty() && r.back() == '/');
}

void fuzz_listed(const uint8_t* data, size_t size)
{
    static const char* const types[] = {"iso9660", "udf", "ext4", "tmpfs", "iso9660x", "UDF", "udf\\040"};
    const size_t type_count = sizeof types / sizeof types[0];
    std::string table;
    std::vector<std::string> want;
    for (size_t i = 0; i + 1 < size;) {
        const std::string type = types[data[i] % type_count];
        const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
        i += 2;
        std::string point(reinterpret_cast<const char*>(data + i), n);
        i += n;
        point.erase(std::remove(point.begin(), point.end(), '\0'), point.end());   // no path holds one
        if (point.empty())
            continue;
        table += "/dev/sr0 " + fuzz_escape(point) + " " + type + " ro,relatime 0 0\n";
        if (type == "iso9660" || type == "udf")
            want.push_back(point.back() == '/' ? point : point + "/");
    }
    check(fuzz_read(table) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_raw(std::string(reinterpret_cast<const char*>(data), size));
    fuzz_listed(data, size);
    PLAT_mounts_set_table("");
    std::remove(fuzz_table().c_str());
    return 0;
}
