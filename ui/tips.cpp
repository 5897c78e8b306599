// Help tips and the cursor.
#include "ui/tips.h"

#include <algorithm>

std::string TIP_text;

// Keeps `v` at most `hi` and, first of all, at least `lo`.
static float tip_keep(float v, float lo, float hi)
{
    return std::max(lo, std::min(v, hi));
}

TIP_place TIP_box_place(size_t text_bytes, float mouse_x, float mouse_y, float origin_x,
                        float origin_y, int window_w, int window_h)
{
    TIP_place p;
    // About 50 bytes a line of 10 units.
    p.h = std::clamp(static_cast<float>(text_bytes / 50 * 10 + 20), 60.0f, 300.0f);
    p.x = tip_keep(mouse_x - 400 - 15, 10 - origin_x, (window_w - 10) - origin_x - 400);
    p.y = tip_keep(mouse_y + 15, 10 - origin_y, (window_h - 20) - origin_y - p.h);
    return p;
}

int TIP_cursor_mode(int mode, float rest, int current_popup, int given_popup)
{
    if (rest > 10.0f && current_popup == 0)
        mode = 2;
    if (given_popup >= 992 && given_popup <= 999)
        mode = 0;
    return mode;
}
