// Scenery tile classification of catalogue paths.
#include "installer/directory/tile_files.h"

#include <string_view>

#include "installer/directory/tile_names.h"

// The scenery folders, searched case-sensitively in this order.
static const std::string_view tile_markers[] = {
    "Global Scenery/",
    "/-global overlays-/",
    "/-global terrain-/",
    "/default scenery/VSF 820",
};

static bool tile_has_marker(std::string_view path)
{
    for (std::string_view marker : tile_markers)
        if (path.find(marker) != std::string_view::npos)
            return true;
    return false;
}

static char tile_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Longer than four bytes and ending in ".vsf", ASCII case ignored.
static bool tile_has_extension(std::string_view path)
{
    static constexpr std::string_view ext = ".vsf";
    if (path.size() <= ext.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i)
        if (tile_lower(tail[i]) != ext[i])
            return false;
    return true;
}

int INST_dir_classify_tile(const std::string& path, INST_file_version& version)
{
    version.is_tile = 0;
    version.lat_cell = 0;
    version.lon_cell = 0;
    if (!tile_has_extension(path) || !tile_has_marker(path))   // the cheap test first
        return 0;
    int32_t lon = 0;
    int32_t lat = 0;
    if (INST_dir_parse_tile_name(lon, lat, path) == 0)
        return 0;
    version.is_tile = 1;
    version.lat_cell = lat;
    version.lon_cell = lon;
    return 1;
}
