// Widget frames, labels and close boxes: the two frame painters that cut a
// frame of any size out of a fixed atlas cell (BTN_frame1 stretches a bar,
// BTN_frame2 a rectangle with a title), the label splitter and painter, the
// single-cell painter and the pop-up's close boxes. Immediate mode: nothing
// is kept between calls. Positions are interface units relative to the
// current pop-up's origin; the geometry functions below are pure.
#pragma once

#include <string>
#include <vector>

// One textured quad: screen box and atlas box, atlas in texture pixels.
struct BTN_quad {
    float x0, y0, x1, y1;   // left, bottom, right, top
    float u0, v0, u1, v1;   // atlas left, bottom, right, top
};

// Atlases (texture manager references and their sizes in pixels).
enum {
    BTN_interface_ref = 359,   // 512 x 512
    BTN_elements_ref = 362,    // 1024 x 128
};

// The cell layout of a BTN_frame1 kind (0 to 13, not 6).
struct BTN_bar_layout {
    float u, v, width, height, cap, widen, y_shift;
    int elements;   // 1: the per-language elements image
};
// The cell layout of a BTN_frame2 kind (14 to 23).
struct BTN_box_layout {
    float u, v, side, left, below, above, top_cap, bottom_cap, side_cap;
    int title_colour;
    int elements;
    // 1: the cell's middle texels are one colour along each axis, so BTN_frame2
    // draws each run of middle pieces as one stretched piece (the same pixels)
    int flat_middle;
};
// Null for a kind without a layout.
const BTN_bar_layout* BTN_bar_layout_of(int kind);
const BTN_box_layout* BTN_box_layout_of(int kind);

// The quads of BTN_frame1 `kind` centred at (x, y) `width` wide, before the
// origin is added (x rounded, width rounded to even, the kind's widening and
// shift applied). False for a kind without a layout.
bool BTN_frame1_quads(int kind, float x, float y, float width, std::vector<BTN_quad>& out);
// The left and right ends of BTN_frame1 `kind` centred at x, `width` wide,
// as drawn (rounded and widened as BTN_frame1_quads does). False for a kind
// without a layout.
bool BTN_frame1_span(int kind, float x, float width, float& left, float& right);
// The quads of BTN_frame2 `kind` around the rectangle at (x, y), bottom to
// top, left to right. False for a kind without a layout.
bool BTN_frame2_quads(int kind, float x, float y, float width, float height,
                      std::vector<BTN_quad>& out);

// Splits left|right{help (blanks around "|" and "{" taken off once).
void BTN_split_label(std::string label, std::string& left, std::string& right, std::string& help);

// The one or two lines of a left-part label for BTN_draw_label `mode`
// (1 never splits; a label beginning with "-" is never split and drawn
// without the "-"); returns the y lift, 5 when split, else 0.
float BTN_label_lines(const std::string& label, int mode, std::string& line1, std::string& line2);

// ---- painters (GL) ---------------------------------------------------------

void BTN_frame1(int kind, float x, float y, float width, int colour);
void BTN_frame2(int kind, float x, float y, float width, float height, const std::string& title,
                float alpha);
// The current pop-up's background: window frame (`framed` with close-box
// frame, else without), then the inner frame kind (1 a bar, 24 none).
void BTN_window_back(int framed, int inner);
// A BTN_frame2 panel; negative x, y, width, height take the pop-up's room.
void BTN_panel(float bottom_reserve, int kind, float x, float y, float width, float height,
               const std::string& title, float* right, float* top);
// Mode 0 right-aligned at x, 1 centred, 2 left-aligned.
void BTN_draw_label(float x, float y, int mode, const std::string& label, int highlighted);
void BTN_draw_atlas_cell(float x, float y, float u, float v, float half_w, float half_h, int colour);
// The atlas's box cell `kind` (101 to 107: close, check and choice boxes, the
// submenu mark) at its own size, centred at (x, y).
void BTN_draw_box_cell(float x, float y, int kind, int colour);
// Draws the two close boxes; 1 when this frame's mouse-down falls on one.
int BTN_close_boxes(int pressed);

// True when this frame's mouse lies in the box, edges included.
bool BTN_mouse_in(float left, float right, float bottom, float top);
