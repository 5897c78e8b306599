// Where the built-in images hold the widgets' pieces: the frame cells of
// the interface atlas and of the word-image strips, and the columns of the
// bottom bar's word images. The image generator draws them here and the
// widgets cut them from here, so the pictures and the hit boxes share one
// table. Pixels count from an image's bottom-left corner, y upwards, as the
// widgets address their textures. Header only: any layer and the generator
// include it.
#pragma once

namespace images {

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

// Strip cells: the three pills (kinds 11, 12, 13) and the panel (kind 23).
inline constexpr cell elements_cells[] = {
    {11, 926, 96, 48, 31}, {12, 975, 96, 48, 31}, {13, 877, 96, 48, 31}, {23, 982, 2, 41, 41},
};

// The cell of frame kind `kind` in either image; null for a kind without one.
constexpr const cell* cell_of(int kind)
{
    for (const cell& c : interface_cells)
        if (c.kind == kind)
            return &c;
    for (const cell& c : elements_cells)
        if (c.kind == kind)
            return &c;
    return nullptr;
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
