// Writes RGB pixels as a PNG file through libpng, for screens that failing
// tests save.
#pragma once

#include <string>
#include <vector>

// `rgb` holds `height` rows of `width` pixels, 3 bytes each, the top row
// first. True when the file was written whole.
bool png_file_write_rgb(const std::string& path, const std::vector<unsigned char>& rgb, int width,
                        int height);

// Where a failing screen check saves its screen: <build>/screens/<name>.png
// (the folder is made).
std::string png_file_screen_path(const std::string& name);
