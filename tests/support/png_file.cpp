// png_file_write_rgb over the image fixtures' libpng writer.
#include "tests/support/png_file.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "tests/support/image_fixture.h"

bool png_file_write_rgb(const std::string& path, const std::vector<unsigned char>& rgb, int width,
                        int height)
{
    // The signs are tested before the casts, since a negative size would turn into a huge size_t.
    // A 4 by 2 image needs 24 bytes; bytes beyond that are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    image_png_spec spec;
    spec.width = width;
    spec.height = height;
    // Colour type 2 is PNG's plain RGB, without palette or alpha.
    spec.color_type = 2;
    spec.pixels.assign(rgb.begin(), rgb.begin() + size_t(width) * size_t(height) * 3);
    const std::string bytes = image_png_bytes(spec);
    if (bytes.empty())
        return false;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the result.
    f.close();
    return bool(f);
}

std::string png_file_screen_path(const std::string& name)
{
    const std::string folder = std::string(VOL_BINARY_DIR) + "/screens";
    ::mkdir(folder.c_str(), 0755);
    std::string file = name;   // a parameterised test's name holds slashes
    // "Sizes/Draw/0" becomes "Sizes_Draw_0.png"; with its slashes it would point into subfolders
    // that nobody makes.
    std::replace(file.begin(), file.end(), '/', '_');
    return folder + "/" + file + ".png";
}
