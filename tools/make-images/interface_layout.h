// Where the generator puts things in the built-in images, shared with the
// tests that decode them: the interface atlas's colour swatches (pixels from
// the bottom-left corner, y upwards, as the widgets address the atlas) and
// the word-image strips' rows. The frame cells and the word images' columns,
// which the widgets read too, are in resources/layout/atlas_layout.h.
#pragma once

#include "resources/layout/atlas_layout.h"

namespace images {

// One colour of the interface, read by start-up from one pixel.
struct swatch {
    int slot;            // colour table slot it feeds
    int u, v;            // the pixel start-up reads
    unsigned char r, g, b;
};

// Slot 44 has no pixel: start-up takes the mean of slots 40 and 43.
inline constexpr swatch interface_swatches[] = {
    {39, 319, 155, 38, 52, 72},     // window background
    {40, 319, 147, 90, 100, 116},   // menu shadow line
    {41, 319, 139, 200, 214, 234},  // menu highlight
    {42, 319, 131, 250, 252, 255},  // menu light line
    {43, 319, 123, 20, 24, 32},     // menu and list text
    {45, 319, 115, 20, 30, 60},     // window title
    {46, 319, 107, 60, 70, 90},
    {47, 319, 99, 100, 110, 130},
    {48, 319, 91, 24, 32, 48},      // titles, labels, alert text
    {50, 319, 83, 32, 40, 56},      // step list, field text
    {51, 319, 75, 160, 40, 40},
    {52, 319, 67, 28, 28, 36},      // help tip text
    {49, 395, 115, 46, 110, 190},   // accent
};

// Rows of the three looks, from the bottom: first row and height.
inline constexpr int word_rows_hover = 0, word_rows_pressed = 23, word_rows_normal = 46, word_row_height = 23;

inline constexpr const char* languages[6] = {"English", "French", "German", "Russian", "Italian", "Spanish"};

}  // namespace images
