// Help tips and the cursor.
#include "ui/tips.h"

#include <algorithm>

#include "core/btn_input.h"
#include "graphics/color_table.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "platform/plat_window.h"
#include "ui/butn_frame.h"

// Holds the pending help text and decides once a frame whether to show it and whether the system
// cursor is visible. TIP_draw takes the mouse's rest time, places the box with TIP_box_place and
// passes the cursor mode through TIP_cursor_mode. Text must be set before that call, which empties
// it.
std::string TIP_text;

static struct {
    bool cursor_shown = true;   // the system cursor is shown
} tip;

// Keeps `v` at most `hi` and, first of all, at least `lo`.
static float tip_keep(float v, float lo, float hi)
{
    return std::max(lo, std::min(v, hi));
}

TIP_place TIP_box_place(size_t text_bytes, float mouse_x, float mouse_y, float origin_x,
                        float origin_y, int window_w, int window_h)
{
    // The height uses whole division: 260 bytes give 5 lines and 70 units, while 120 give 40,
    // raised to 60.
    TIP_place p;
    // About 50 bytes a line of 10 units.
    p.h = std::clamp(static_cast<float>(text_bytes / 50 * 10 + 20), 60.0f, 300.0f);
    // In a window under 420 wide the upper bound falls below the lower one; the left margin then
    // wins.
    p.x = tip_keep(mouse_x - 400 - 15, 10 - origin_x, (window_w - 10) - origin_x - 400);
    p.y = tip_keep(mouse_y + 15, 10 - origin_y, (window_h - 20) - origin_y - p.h);
    return p;
}

int TIP_cursor_mode(int mode, float rest, int current_popup, int given_popup)
{
    if (rest > 10.0f && current_popup == 0)
        mode = 2;
    // Comes second so that it overrides the hiding above.
    if (given_popup >= 992 && given_popup <= 999)
        mode = 0;
    return mode;
}

void TIP_draw(int popup_type)
{
    const float rest = FRAME_now() - BTN_input.idle_stamp;
    if (!TIP_text.empty() && rest > 1.0f) {
        const TIP_place p = TIP_box_place(TIP_text.size(), BTN_input.mouse_x, BTN_input.mouse_y,
                                          OGL_screen.origin_x, OGL_screen.origin_y,
                                          OGL_screen.window_width, OGL_screen.window_height);
        BTN_frame2(BTN_box_tip, p.x - 10, p.y - 10, 420, p.h + 20, "", 1.0f);
        FONT_draw_string(COLOR_tip_text, p.x + 3, p.y + p.h - 11, TIP_text, 394, FONT_style_regular, FONT_align_left);
    }
    // Emptied even when not shown, so a tip lasts only while it is set again each frame.
    TIP_text.clear();
    BTN_input.cursor_mode = TIP_cursor_mode(BTN_input.cursor_mode, rest, OGL_screen.popup_type, popup_type);
    const bool hide = BTN_input.cursor_mode > 1;
    // Equal flags mean the cursor is in the wrong state, so the platform is called only on a
    // change.
    if (hide == tip.cursor_shown) {
        PLAT_cursor_show(!hide);
        tip.cursor_shown = !hide;
    }
}
