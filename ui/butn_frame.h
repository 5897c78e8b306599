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

// Frame kinds: 0 to 13 (not 6) are BTN_frame1 bars, 14 to 23 BTN_frame2 boxes.
enum BTN_frame_kind : int {
    BTN_bar_menu = 0,
    BTN_bar_title = 1,              // a pop-up window's title bar
    BTN_bar_button = 2,
    BTN_bar_button_pressed = 3,
    BTN_bar_track = 4,              // a progress bar's empty track
    BTN_bar_fill = 5,               // a progress bar's filled part
    BTN_bar_without_layout = 6,
    BTN_bar_field = 9,              // text field
    BTN_bar_list = 10,              // text list
    BTN_bar_image = 11,             // wizard image buttons (elements image)
    BTN_bar_image_pressed = 12,
    BTN_bar_image_dimmed = 13,
    BTN_bar_last = 13,
    BTN_box_first = 14,
    BTN_box_window_closable = 14,   // pop-up window with room for close boxes (BTN_window_back draws them)
    BTN_box_window = 15,            // pop-up window without close boxes
    BTN_box_panel = 16,
    BTN_box_tip = 17,               // hover help
    BTN_box_progress = 18,          // start-up progress screen
    BTN_box_menu = 20,              // open menu
    BTN_box_wizard = 23,            // wizard frame (elements image)
    BTN_box_last = 23,
    BTN_inner_none = 24,            // BTN_window_back: no inner frame
};
// Atlas box cells of BTN_draw_box_cell.
enum BTN_box_cell : int {
    BTN_cell_close = 101,
    BTN_cell_close_pressed = 102,
    BTN_cell_check = 103,    // empty; the next cell is the set look
    BTN_cell_choice = 105,   // empty round box; the next cell is the set look
    BTN_cell_submenu = 107,
};
// BTN_draw_label modes.
enum BTN_label_mode : int {
    BTN_label_right_at_x = 0,   // a label left of its widget
    BTN_label_centred = 1,      // one line inside a button
    BTN_label_left_at_x = 2,    // a label right of its box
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
// The box BTN_frame1 `kind` centred at (x, y), `width` wide, covers as
// drawn (rounded, widened and shifted as BTN_frame1_quads does). False for a
// kind without a layout.
struct BTN_frame_box {
    float left, bottom, right, top;
};
bool BTN_frame1_box(int kind, float x, float y, float width, BTN_frame_box& box);
// Its left and right ends alone.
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

// A bar of `kind` centred at (x, y), `width` wide, in `colour`; a kind without a layout ends the program.
void BTN_frame1(int kind, float x, float y, float width, int colour);
// A box of `kind` around the rectangle at (x, y), titled, at `alpha`; a kind without a layout ends the program.
void BTN_frame2(int kind, float x, float y, float width, float height, const std::string& title,
                float alpha);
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
