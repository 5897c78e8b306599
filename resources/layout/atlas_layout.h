// Where the built-in images hold what the program reads from them: the
// interface colours' pixels, the frame cells of the interface atlas and of
// the word-image strips, and the columns and rows of the bottom bar's word
// images. The image generator draws them here and the program reads them
// from here, so the pictures, the colours and the hit boxes share one
// table. Pixels count from an image's bottom-left corner, y upwards, as the
// widgets address their textures. Header only: any layer and the generator
// include it.
#pragma once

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

// A frame cell of the atlas: left, bottom, width, height in pixels.
struct cell {
    int kind;            // the frame kind that cuts it (box cells use 100 + n)
    int u, v, w, h;
};

// Interface atlas (512 x 512). Bar cells (kinds 0-10), square cells (kinds
// 14-22), the close boxes (101 normal, 102 pressed), check boxes (103 empty,
// 104 set), choice boxes (105 empty, 106 set) and the submenu mark (107).
inline constexpr cell interface_cells[] = {
    {0, 1, 487, 100, 26},   {1, 102, 487, 100, 26}, {2, 304, 486, 52, 26},
    {3, 304, 459, 52, 26},  {4, 112, 161, 28, 16},  {5, 83, 161, 28, 16},
    {7, 240, 242, 65, 24},  {8, 289, 219, 16, 16},  {9, 262, 133, 51, 26},
    {10, 357, 488, 68, 24},
    {14, 1, 358, 100, 100}, {15, 102, 358, 100, 100}, {16, 203, 358, 100, 100},
    {17, 304, 358, 100, 100}, {18, 405, 358, 100, 100}, {19, 1, 289, 68, 68},
    {20, 70, 315, 42, 42},  {21, 113, 315, 42, 42}, {22, 440, 12, 44, 44},
    {101, 120, 178, 18, 18}, {102, 120, 197, 18, 18},
    {103, 139, 178, 18, 18}, {104, 139, 197, 18, 18},
    {105, 83, 123, 18, 18},  {106, 83, 142, 18, 18},  {107, 158, 178, 18, 18},
};

// Word-image strips (1024 x 128): the left edge of each of the seven
// captions per language (English, French, German, Russian, Italian,
// Spanish); entry 7 is the right edge of the last one.
inline constexpr int word_edges[8][6] = {
    {0, 0, 0, 0, 0, 0},         {56, 91, 96, 75, 54, 60},
    {145, 172, 181, 144, 212, 156}, {246, 284, 256, 211, 312, 269},
    {357, 477, 422, 346, 480, 421}, {489, 695, 611, 422, 673, 606},
    {605, 874, 762, 501, 840, 789}, {691, 958, 859, 616, 921, 892},
};

// The word images' rows for their three looks, from the bottom: each
// look's first row, and the height of every look.
inline constexpr int word_rows_hover = 0, word_rows_pressed = 23, word_rows_normal = 46, word_row_height = 23;

// Strip cells: the three pills (kinds 11, 12, 13) and the panel (kind 23).
inline constexpr cell elements_cells[] = {
    {11, 926, 96, 48, 31}, {12, 975, 96, 48, 31}, {13, 877, 96, 48, 31}, {23, 982, 2, 41, 41},
};

// The cell of frame kind `kind` in either image; kind -1 and no size for a
// kind without one. (A copy, not a pointer: a pointer compared with null is
// no constant expression in a build with the sanitizers.)
constexpr cell cell_of(int kind)
{
    for (const cell& c : interface_cells)
        if (c.kind == kind)
            return c;
    for (const cell& c : elements_cells)
        if (c.kind == kind)
            return c;
    return {-1, 0, 0, 0, 0};
}

// Whether kind `kind` is cut from the word-image strips (else the atlas).
constexpr bool in_elements(int kind)
{
    for (const cell& c : elements_cells)
        if (c.kind == kind)
            return true;
    return false;
}

}  // namespace images
