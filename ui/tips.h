// Help tips and the cursor: widgets under the mouse put their help text in
// `TIP_text`; once a frame `TIP_draw` shows it in a framed box near the
// mouse when the mouse has rested for over a second, then empties it, and
// hides the system cursor after a long rest over the wizard. Owns `TIP_text`
// and the cursor's shown flag. Main thread only.
#pragma once

#include <string>

extern std::string TIP_text;

// Where the tip box goes: the text's height `h` from its length in bytes
// (60 to 300), and its text corner (x, y) near the mouse, kept inside the
// window. Mouse and origin in interface units, the window in pixels.
struct TIP_place {
    float x, y, h;
};
TIP_place TIP_box_place(size_t text_bytes, float mouse_x, float mouse_y, float origin_x,
                        float origin_y, int window_w, int window_h);

// The cursor mode after this frame's rule: 2 (hidden) after `rest` seconds
// over 10 without a pop-up, 0 over the framework's pop-ups 992 to 999,
// else `mode` unchanged.
int TIP_cursor_mode(int mode, float rest, int current_popup, int given_popup);

// Draws the pending tip (if the mouse rested), empties it, updates the cursor.
void TIP_draw(int popup_type);
