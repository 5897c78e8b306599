/*
 * Chooses which file versions an installation manages and where their files land on disk. A
 * version must pass the kind filter first and then the operating system test; INST_plan_is_wanted
 * only fetches the record and leaves the verdict to INST_plan_wants. The tile grid is a separate
 * question that neither of them asks, so a caller that cares about cells also calls
 * INST_plan_tile_selected.
 */
#include "installer/planning/plan_select.h"

#include "installer/directory/file_table.h"
#include "installer/directory/tile_files.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"
#include "files/lang.h"


// Module state: both kinds on from the start; no tile cell selected.
int INST_want_non_tiles = 1;
int INST_want_tiles = 1;
INST_tile_grid INST_tiles_selected = {};

void INST_plan_set_kinds(int non_tiles, int tiles)
{
    INST_want_non_tiles = non_tiles;
    INST_want_tiles = tiles;
}

int INST_plan_wants(int32_t is_tile, int32_t os_code)
{
    const int kind_on = is_tile ? INST_want_tiles : INST_want_non_tiles;
    if (!kind_on)
        return 0;
    // Code 0 is a file for every system; codes 4 and 5 only "all systems" want.
    const bool os_ok = INST_target_os == INST_OS_ALL || os_code == INST_target_os || os_code == INST_OS_ALL ||
                       (os_code == INST_OS_CODE_LIN_TOO && INST_target_os == INST_OS_LIN);
    // Target 3 takes codes 0, 3 and 6, while target 2 takes only 0 and 2.
    return os_ok ? 1 : 0;
}

int INST_plan_is_wanted(unsigned entry, unsigned version)
{
    const INST_file_version& v = INST_file_table[entry][version];
    return INST_plan_wants(v.is_tile, v.os_code);
}

void INST_path_strip_first_folder(std::string& path)
{
    const size_t slash = path.find('/');
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
}

void INST_plan_clear_tile_selection()
{
    for (int lon = 0; lon < INST_TILE_LONS; ++lon)
        for (int lat = 0; lat < INST_TILE_LATS; ++lat)
            INST_tiles_selected[INST_tile_index(lon, lat)] = 0;
}

int INST_plan_tile_selected(int32_t lon_cell, int32_t lat_cell)
{
    // Each axis is checked on its own, because lon_cell 0 with lat_cell 18 would give index 18,
    // which belongs to lon_cell 1.
    if (lon_cell < 0 || lon_cell >= INST_TILE_LONS || lat_cell < 0 || lat_cell >= INST_TILE_LATS)
        return 0;
    return INST_tiles_selected[INST_tile_index(lon_cell, lat_cell)] != 0 ? 1 : 0;
}

std::string INST_plan_local_path(const std::string& dir_path)
{
    std::string rel = dir_path;
    INST_path_strip_first_folder(rel);
    return INST_install_path + rel;
}

std::string INST_translate(const char* english)
{
    std::string out;
    LANG_translate(out, english, 0);
    return out;
}

