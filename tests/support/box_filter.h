// A picture of the wizard at its own size shrunk as a box filter does, the
// reference that drawings in a smaller window are held against: each small
// pixel the mean of the big pixels under it, each weighted by the share of
// it the small pixel covers.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The small pixel (x, row) of a picture `big_width` x `big_height` whose
// pixel (i, j) is `big(i, j)`, shrunk by `scale` (small pixel x covers big
// columns [x / scale, (x + 1) / scale)); rows count from whichever edge
// `big` counts them.
float box_filter_at(const std::function<float(int, int)>& big, int big_width, int big_height, float scale, int x,
                    int row);

// One channel of a picture, rows in the order it was read.
struct box_picture {
    int width = 0, height = 0;
    std::vector<float> v;
    float at(int x, int row) const { return v[size_t(row) * size_t(width) + size_t(x)]; }
};

// The whole of `big` shrunk by `scale` to `width` x `height`.
box_picture box_filter_shrink(const box_picture& big, float scale, int width, int height);

// The red channel of the GL back buffer's `width` x `height` pixels from
// the bottom-left corner, the bottom row first.
box_picture box_picture_of_back_buffer(int width, int height);
// Saves a picture read bottom row first as <build>/screens/<name>.png,
// grey; true when written.
bool box_picture_save(const box_picture& p, const std::string& name);
