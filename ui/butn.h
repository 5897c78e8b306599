// Buttons, check boxes, choice boxes and text lists: the clickable widgets.
// Each is called every frame with its position (relative to the current
// pop-up's origin), its label (left|right{help) and the variable it shows;
// it draws itself, sets the hover help, and returns 1 for a click of this
// frame. Nothing is kept between frames, except that an open text list's
// drop-down lives in the menu bar. Main thread only.
#pragma once

#include <string>
#include <vector>

// Button modes.
enum {
    BTN_mode_plain = 0,      // a click shows no pressed look
    BTN_mode_normal = 1,     // a click shows the pressed look at once
    BTN_mode_state = 2,      // as 1, and the label is highlighted while pressed
};

// A push button centred at (x, y); width 0 or less fits the label. Returns 1
// when this frame's mouse-down falls on it (and no menu is open).
int BTN_button(float x, float y, float width, int pressed, int mode, const std::string& label,
               const std::string& side);
// A check box (or, `circular`, a choice box) centred at (x, y + 3); a click
// toggles `value` between 0 and 1 and returns 1.
int BTN_check_box(float x, float y, int* value, const std::string& label, int circular);
// A choice box that shows `*variable == own`; a click sets it to `own`.
int BTN_radio_button(float x, float y, int* variable, int own, const std::string& label);
// A one-line list showing item `*selection` of `items` (split at
// `separator`); a click opens its drop-down; a later call writes the chosen
// index and returns 1. More than 300 items end the program (t_crash).
int BTN_text_list(float x, float y, int* selection, const std::string& items,
                  const std::string& label, char separator);

// The items of a text list's item string (at most 300; false beyond).
bool BTN_list_items(const std::string& items, char separator, std::vector<std::string>& out);
// The drawn width of a list whose widest item is `widest` in language `lang`.
float BTN_list_display_width(float widest, int lang);
// Where a text list at (x, y) whose widest item is `widest` draws in
// language `lang`: its frame (BTN_frame1 kind 10 centred at frame_x,
// frame_y, frame_width wide) and its labels, the left one right-aligned at
// label_right and the right one from side_left, each 4 units off the frame.
struct BTN_list_layout {
    float shown;   // BTN_list_display_width
    float frame_x, frame_y, frame_width;
    float label_right, side_left;
};
BTN_list_layout BTN_text_list_layout(float x, float y, float widest, int lang);
// A text list's id from its place.
int BTN_list_id(float x, float y);
