// Optical-disc mount points from the mount table.
#include "platform/plat_mounts.h"

#include <fstream>
#include <sstream>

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

std::vector<std::string> PLAT_optical_mounts()
{
    std::vector<std::string> roots;
    std::ifstream in(mounts_table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type))
            continue;
        if (type != "iso9660" && type != "udf")
            continue;
        point = mounts_unescape(point);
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
