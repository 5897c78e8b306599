// Scenery tile names: whether a path's last component is a tile name such
// as "+40-120.vsf" and which 10-degree cell of the 36 x 18 tile grid it lies
// in (grid index = longitude cell * 18 + latitude cell). No state.
#pragma once

#include <string>

// True when `path` is not empty and its last byte is "/" (not "\").
bool INST_path_ends_with_dirchar(const std::string& path);

// True when the last component of `path` starts with a latitude (sign and
// two digits) and a longitude (sign and three digits) whose cells lie in
// the grid; `lon_cell` and `lat_cell` are meaningful only then.
bool INST_dir_parse_tile_name(int& lon_cell, int& lat_cell, const std::string& path);
