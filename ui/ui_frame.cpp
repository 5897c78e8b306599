// The toolkit's part of the main loop's frame.
#include "ui/ui_frame.h"

#include <cmath>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "core/thread_pool.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_view.h"
#include "platform/plat_window.h"
#include "ui/butn_field.h"
#include "ui/file_dialog.h"
#include "ui/key_map.h"
#include "ui/mbar.h"
#include "ui/popup.h"
#include "ui/tips.h"
#include "ui/ui_startup.h"

static struct {
    int first_frame_done = 0;   // the first frame applied the pop-up type
} ui_frame;

// A press on a close box of an ordinary pop-up closes it. The boxes are the
// top 20 units of the pop-up, 25 units wide at either end; bounds inclusive.
// The framework's own pop-ups (994 to 999) have none.
static void ui_close_box_test()
{
    const int type = OGL_screen.popup_type;
    if (type == 0 || POPUP_is_framework(type))
        return;
    const float w = OGL_screen.popup_width, h = OGL_screen.popup_height;
    const float x = BTN_input.mouse_x, y = BTN_input.mouse_y;
    if (h - 20 <= y && y <= h && ((0 <= x && x <= 25) || (w - 25 <= x && x <= w)))
        HL_close_popup();
}

// A release ends the click that opened a menu or list (within 1 s and 3
// units of its press) without also picking from it.
static bool ui_release_is_click()
{
    return FRAME_now() < BTN_input.press_time + 1.0f && std::fabs(BTN_input.mouse_x - BTN_input.click_x) < 3.0f &&
           std::fabs(BTN_input.mouse_y - BTN_input.click_y) < 3.0f;
}

static void ui_mouse_move(const PLAT_message& msg)
{
    float x = float(msg.x), y = float(msg.y);
    OGL_mouse_point(msg.window, msg.x, msg.y, &x, &y);
    BTN_input.mouse_x = x;
    BTN_input.mouse_y = y;
}

// The layout placed again in the window's new size. The pointer stays
// where it is on the screen, so its place in the layout moves: with the
// layout's corner and scale, and (y counting up from the window's bottom)
// with the window's height.
static void ui_window_resized(int width, int height)
{
    float px = 0, py = 0;
    OGL_units_to_pixels(BTN_input.mouse_x, BTN_input.mouse_y, &px, &py);
    py += float(height - OGL_screen.drawable_height);
    OGL_window_resized(width, height);
    OGL_pixels_to_units(px, py, &BTN_input.mouse_x, &BTN_input.mouse_y);
}

// What the user does to the window, which the screen under the desktop's
// folder chooser takes no notice of while it is open (a pop-up over that
// screen still does: the screen, which asks for the chooser's answer, runs
// again once the pop-up is answered). Releases still count, so that
// nothing stays held.
static bool ui_ignored_while_choosing(int kind)
{
    const bool action = kind == PLAT_msg_mouse_move || kind == PLAT_msg_button_down || kind == PLAT_msg_wheel ||
                        kind == PLAT_msg_key_down;
    return action && !OGL_screen.popup_shown && DLG_folder_open();
}

void HL_window_proc(const PLAT_message& msg)
{
    if (ui_ignored_while_choosing(msg.kind))
        return;
    switch (msg.kind) {
    case PLAT_msg_paint:
        POPUP_repaint();   // centred again after a size change, the fields kept
        break;
    case PLAT_msg_close:
        HL_quit_flag = 1;
        break;
    case PLAT_msg_size:
        if (msg.window == 0)
            ui_window_resized(msg.x, msg.y);
        break;
    case PLAT_msg_set_cursor:
        if (BTN_input.cursor_mode == 0)
            PLAT_cursor_arrow();
        break;
    case PLAT_msg_key_down:
        KEY_handle_message(KEY_message_of(msg));
        BTN_input.key_down = 1;
        BTN_input.key_held = 1;
        break;
    case PLAT_msg_key_up:
        BTN_input.key_held = 0;
        KEY_handle_message(KEY_message_of(msg));
        break;
    case PLAT_msg_mouse_move:
        ui_mouse_move(msg);
        break;
    case PLAT_msg_button_down:
        BTN_input.right_button = msg.button == 1 ? 1 : 0;
        BTN_input.mouse_down = 1;
        MBAR_mouse_down();
        ui_close_box_test();
        break;
    case PLAT_msg_button_up:
        BTN_input.mouse_up = 1;
        if (!ui_release_is_click())
            MBAR_mouse_up();
        break;
    case PLAT_msg_wheel:
        BTN_input.wheel += msg.wheel / 120;
        break;
    default:
        break;
    }
}

void UI_begin_frame()
{
    if (OGL_screen.popup_type == -1)
        OGL_screen.popup_type = 0;
    if (!ui_frame.first_frame_done) {
        ui_frame.first_frame_done = 1;
        POPUP_set_type(OGL_screen.popup_type);
    }
}

void UI_after_clock()
{
    if (BTN_input.mouse_down)
        BTN_drop_focus();
    if (MBAR_mouse_over()) {
        MBAR_mouse_down();
        ui_close_box_test();
    }
}

void HL_frame_overlay()
{
    if (OGL_screen.popup_type == 0) {
        THREAD_drain_reports(1);
        UI_texture_notices();
    }
    TIP_draw(OGL_screen.popup_type);
    MBAR_draw_bar();
    MBAR_draw_menu();
}
