// Scenery tile files: decides whether a catalogue path is a scenery tile
// (".vsf" under one of the scenery folders) and which 10-degree cell of the
// 36 x 18 grid holds it. Keeps no state; the cell index is shared with
// install planning, which owns the selection grid.
#pragma once

#include <cstdint>
#include <string>

#include "installer/directory/file_table.h"

// Index of a cell in the grid of 36 longitude by 18 latitude cells.
inline int INST_tile_index(int32_t lon_cell, int32_t lat_cell) { return lon_cell * 18 + lat_cell; }

// Sets `version.is_tile` (and its cells when it stays a tile) from `path`;
// returns the tile flag. Cells are 0 for a version that is no tile.
int INST_dir_classify_tile(const std::string& path, INST_file_version& version);
