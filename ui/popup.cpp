// Pop-up screens.
#include "ui/popup.h"

#include <cmath>

#include "core/btn_input.h"
#include "files/lang.h"
#include "graphics/color_table.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_view.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/mbar.h"
#include "ui/tips.h"

std::string POPUP_title;
int POPUP_state_set = 0;

namespace {
struct popup_row {
    int type;
    const char* title;
    float width, height;
};
const popup_row popup_rows[] = {
    {1, "EULA", 500, 300},
    {2, "Prefs", 700, 380},
    {992, "Livery", 900, 760},
    {993, "Version and Updates", 600, 300},
    {994, "BE ADVISED", 420, 260},
    {995, "SAY INTENTIONS", 300, 166},
    {996, "SAY INTENTIONS", 750, 146},
    {997, "SAY INTENTIONS", 700, 206},
    {998, "Open", 561, 474},
    {999, "Save", 330, 474},
};
}   // namespace

bool POPUP_info(int type, const char** title, float* width, float* height)
{
    for (const popup_row& r : popup_rows) {
        if (r.type != type)
            continue;
        if (title)
            *title = r.title;
        if (width)
            *width = r.width;
        if (height)
            *height = r.height;
        return true;
    }
    return false;
}

bool POPUP_is_framework(int type)
{
    return type >= 994 && type <= 999;
}

// One axis: the rounded half of the free pixels, back in units, truncated.
static float popup_axis(int window, float size, float scale)
{
    const double free_px = std::round((window - size * scale) * 0.5);
    const double units = std::trunc(free_px / scale);
    return units > 0 ? static_cast<float>(units) : 0.0f;
}

void POPUP_centre(int window_w, int window_h, float scale, float width, float height, float* x,
                  float* y)
{
    if (scale <= 0)
        scale = 1.0f;
    if (2 * window_h < window_w && window_w < 3 * window_h)
        window_w /= 2;   // two screens side by side: the left one
    *x = popup_axis(window_w, width, scale);
    *y = popup_axis(window_h, height, scale);
}

// The type's title, size and centred origin, and the 2D projection. The
// mouse place moves with the origin, so it names the same window point.
static void popup_place(int type)
{
    OGL_set_view(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    OGL_screen_rec& s = OGL_screen;
    s.popup_shown = 0;
    s.popup_width = static_cast<float>(s.window_width);
    s.popup_height = static_cast<float>(s.window_height);
    const char* title = nullptr;
    float w = 0, h = 0;
    if (POPUP_info(type, &title, &w, &h)) {
        LANG_translate(POPUP_title, title);
        s.popup_width = w;
        s.popup_height = h;
        s.popup_shown = 1;
    }
    s.popup_type = type;
    const float old_x = s.origin_x, old_y = s.origin_y;
    // Centred in the layout's units: a scaled-down layout shows it where
    // the layout at its own size does.
    POPUP_centre(s.window_width, s.window_height, 1.0f, s.popup_width, s.popup_height, &s.origin_x, &s.origin_y);
    // In the new pop-up's units at once, so a click before any motion hits
    // what lies under the pointer.
    BTN_input.mouse_x += old_x - s.origin_x;
    BTN_input.mouse_y += old_y - s.origin_y;
}

void POPUP_set_type(int type)
{
    POPUP_state_set = 1;
    BTN_begin_frame();
    BTN_input.ui_ready = 1;
    TIP_draw(type);
    BTN_drop_focus();
    BTN_drop_keys();
    MBAR_menu_bar.open_menu = -1;
    popup_place(type);
    BTN_input.mouse_held = 0;
    BTN_input.mouse_down = 0;
    BTN_input.wheel = 0;
    MBAR_hide_list_title();
}

void POPUP_repaint()
{
    POPUP_state_set = 1;
    BTN_input.ui_ready = 1;
    popup_place(OGL_screen.popup_type);
    BTN_input.wheel = 0;
}

void BTN_window_back(int framed, int inner)
{
    const float w = OGL_screen.popup_width, h = OGL_screen.popup_height;
    BTN_frame2(framed ? BTN_box_window_closable : BTN_box_window, 0, 0, w, h, POPUP_title, 1.0f);
    if (framed && OGL_screen.popup_type != 0 && !POPUP_is_framework(OGL_screen.popup_type))
        BTN_close_boxes(0);
    if (inner == BTN_bar_title)
        BTN_frame1(BTN_bar_title, w / 2, h - 50, w, COLOR_frame_white);
    else if (inner != BTN_inner_none)
        BTN_frame2(inner, 10, 10, w - 20, h - 40, "", 1.0f);
}

void HL_close_popup()
{
    BTN_close_boxes(1);
    OGL_swap_buffers();
    BTN_input.enter = 0;
    BTN_input.escape = 0;
    POPUP_set_type(0);
}
