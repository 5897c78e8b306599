// Scenery tile names: latitude and longitude from a file name such as
// "+40-120.vsf", and the 10-degree grid cell they fall in.
#include "installer/directory/tile_names.h"

#include "core/hl_utils.h"
#include "files/hl_string.h"

// Reads a sign and one to nine digits; false when `part` is no number.
static bool tile_read_number(const std::string& part, int& value)
{
    if (!STR_is_signed_digits(part))
        return false;
    size_t i = 0;
    bool negative = false;
    if (part[0] == '+' || part[0] == '-') {
        negative = part[0] == '-';
        i = 1;
    }
    const size_t digits = part.size() - i;
    if (digits < 1 || digits > 9)
        return false;
    int v = 0;
    for (; i < part.size(); ++i)
        v = v * 10 + STR_digit_value(&part[i]);
    value = negative ? -v : v;
    return true;
}

bool INST_path_ends_with_dirchar(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

bool INST_dir_parse_tile_name(int& lon_cell, int& lat_cell, const std::string& path)
{
    std::string name;
    HL_path_file_name(name, path);
    const std::string lat_part = name.substr(0, 3);
    const std::string lon_part = name.size() > 3 ? name.substr(3, 4) : std::string();
    int lat = 0;
    int lon = 0;
    if (!tile_read_number(lat_part, lat) || !tile_read_number(lon_part, lon))
        return false;
    lat_cell = (lat + 90) / 10;
    lon_cell = (lon + 180) / 10;
    return lat_cell >= 0 && lat_cell <= 17 && lon_cell >= 0 && lon_cell <= 35;
}
