// A picture shrunk as a box filter does.
#include "tests/support/box_filter.h"

#include <algorithm>
#include <cmath>

#include "graphics/ogl_gl.h"
#include "tests/support/png_file.h"

namespace {

// The share of big pixel `i` in the small pixel over [a, b) big pixels.
float box_share(int i, float a, float b)
{
    // The overlap is the smaller right edge minus the larger left edge. It comes out negative when
    // the two spans do not touch, hence the floor at 0.
    return std::max(0.0f, std::min(b, float(i + 1)) - std::max(a, float(i)));
}

}  // namespace

float box_filter_at(const std::function<float(int, int)>& big, int big_width, int big_height, float scale, int x,
                    int row)
{
    // With scale 0.4, small pixel 1 covers big columns 2.5 to 5: column 2 by half, columns 3 and 4
    // whole, so the weights add up to 2.5.
    const float x0 = float(x) / scale, x1 = float(x + 1) / scale;
    const float r0 = float(row) / scale, r1 = float(row + 1) / scale;
    float sum = 0, weight = 0;
    // Rounding the start down and the end up takes in partly covered pixels; the clamps keep `big`
    // from being asked outside the picture.
    for (int j = std::max(0, int(r0)); j < int(std::ceil(r1)) && j < big_height; ++j)
        for (int i = std::max(0, int(x0)); i < int(std::ceil(x1)) && i < big_width; ++i) {
            const float w = box_share(i, x0, x1) * box_share(j, r0, r1);
            sum += w * big(i, j);
            weight += w;
        }
    // Dividing by the weight really gathered keeps edge pixels from darkening where part of their
    // area is clipped. A pixel wholly outside gives 0.
    return weight > 0 ? sum / weight : 0;
}

box_picture box_filter_shrink(const box_picture& big, float scale, int width, int height)
{
    box_picture small{width, height, std::vector<float>(size_t(width) * size_t(height))};
    const auto at = [&big](int i, int j) { return big.at(i, j); };
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            small.v[size_t(row) * size_t(width) + size_t(x)] = box_filter_at(at, big.width, big.height, scale, x, row);
    return small;
}

box_picture box_picture_of_back_buffer(int width, int height)
{
    // Four bytes per pixel make each row a multiple of 4, so GL's default pack alignment adds no
    // padding and i * 4 finds the red byte.
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    box_picture p{width, height, std::vector<float>(size_t(width) * size_t(height))};
    for (size_t i = 0; i < p.v.size(); ++i)
        p.v[i] = float(rgba[i * 4]);
    return p;
}

bool box_picture_save(const box_picture& p, const std::string& name)
{
    std::vector<unsigned char> rgb;
    // Going down from the last row turns the bottom-first picture into the top-first order of the
    // image file.
    for (int row = p.height - 1; row >= 0; --row)
        for (int x = 0; x < p.width; ++x)
            rgb.insert(rgb.end(), 3, static_cast<unsigned char>(std::lround(std::clamp(p.at(x, row), 0.0f, 255.0f))));
    return png_file_write_rgb(png_file_screen_path(name), rgb, p.width, p.height);
}
