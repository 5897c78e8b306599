// File selection: which newest versions of the file table an installation
// manages (file kinds and target operating system) and where a file lands
// inside the install folder. Owns the two kind filters and the grid of
// selected scenery tile cells. The filters and the grid change only while no
// signature scan runs; INST_plan_is_wanted is safe on the scan's threads.
#pragma once

#include <cstdint>
#include <string>

// Cells of the 10-degree tile grid: index lon_cell * 18 + lat_cell.
inline constexpr int INST_TILE_LONS = 36;
inline constexpr int INST_TILE_LATS = 18;
using INST_tile_grid = int32_t[INST_TILE_LONS * INST_TILE_LATS];

extern int INST_want_non_tiles;           // non-zero: files that are not tiles are managed
extern int INST_want_tiles;               // non-zero: scenery tile files are managed
extern INST_tile_grid INST_tiles_selected; // non-zero cell: its tiles are to be installed

// Stores the two kind filters (any non-zero value counts as on).
void INST_plan_set_kinds(int non_tiles, int tiles);

// 1 when version `version` of entry `entry` passes the kind filters and the
// target operating system, else 0. Both indices must be valid.
int INST_plan_is_wanted(unsigned entry, unsigned version);

// 1 when a version of this tile flag and OS code is wanted; the test behind
// INST_plan_is_wanted, for callers that hold the record.
int INST_plan_wants(int32_t is_tile, int32_t os_code);

// Removes everything up to and including the first "/"; a path without "/"
// stays whole.
void INST_path_strip_first_folder(std::string& path);

// Sets every cell of INST_tiles_selected to 0.
void INST_plan_clear_tile_selection();

// 1 when a tile of these cells is selected in INST_tiles_selected; cells out
// of the grid count as not selected.
int INST_plan_tile_selected(int32_t lon_cell, int32_t lat_cell);

// The local path of a directory path: INST_install_path followed by the path
// less its first component.
std::string INST_plan_local_path(const std::string& dir_path);

// The text in the user's language through the table of whole texts.
std::string INST_translate(const char* english);
