// Optical-disc mount points from the mount table.
#include "platform/plat_mounts.h"

#include <algorithm>
#include <fstream>

static std::string mounts_table = "/proc/self/mounts";   // table read by PLAT_optical_mounts

// The table writes blanks and backslashes in names as "\ooo" octal escapes.
static std::string mounts_unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
                           field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7';
        if (octal) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The first `count` fields of a table line. Fields are parted by blanks
// alone: the table escapes blanks, tabs and newlines in names, but leaves
// other control bytes (a carriage return, say) as they are.
static std::vector<std::string> mounts_fields(const std::string& line, size_t count)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() < count) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        const size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

std::vector<std::string> PLAT_optical_mounts()
{
    std::vector<std::string> roots;
    std::ifstream in(mounts_table);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = mounts_fields(line, 3);
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf"))
            continue;
        std::string point = mounts_unescape(fields[1]);
        if (point.empty() || point.back() != '/')
            point += '/';
        roots.push_back(point);
    }
    return roots;
}

void PLAT_mounts_set_table(const std::string& table_path)
{
    mounts_table = table_path.empty() ? "/proc/self/mounts" : table_path;
}
