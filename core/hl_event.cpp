// The main loop's frame and the window procedure.
#include "core/hl_event.h"

#include <cmath>
#include <cstdint>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "core/hl_utils.h"
#include "core/thread_pool.h"
#include "platform/plat_window.h"

static struct {
    HL_frame_hooks hooks;          // what the higher layers provide
    int first_frame_done = 0;      // the first frame applied the pop-up type
    uint64_t last_pump = 0;        // microseconds at the previous frame's pump
} hl_event;

void HL_frame_set_hooks(const HL_frame_hooks& hooks)
{
    hl_event.hooks = hooks;
}

static int hl_popup_type()
{
    return hl_event.hooks.popup_type ? hl_event.hooks.popup_type() : 0;
}

static void hl_phase(const char* phase, int print_total)
{
    if (hl_event.hooks.phase_mark)
        hl_event.hooks.phase_mark(phase, print_total);
}

static void hl_set_popup_type(int type)
{
    if (hl_event.hooks.set_popup_type)
        hl_event.hooks.set_popup_type(type);
}

// A press on a close box of an ordinary pop-up closes it. The boxes are the
// top 20 units of the pop-up, 25 units wide at either end; bounds inclusive.
// The framework's own pop-ups (994 to 999) have none.
static void hl_close_box_test()
{
    const int type = hl_popup_type();
    if (type == 0 || (type >= 994 && type <= 999) || !hl_event.hooks.popup_size)
        return;
    float w = 0, h = 0;
    hl_event.hooks.popup_size(&w, &h);
    const float x = BTN_input.mouse_x, y = BTN_input.mouse_y;
    if (h - 20 <= y && y <= h && ((0 <= x && x <= 25) || (w - 25 <= x && x <= w)))
        HL_close_popup();
}

void HL_close_popup()
{
    HL_run_step(hl_event.hooks.close_boxes_pressed);
    HL_run_step(hl_event.hooks.swap_buffers);
    BTN_input.enter = 0;
    BTN_input.escape = 0;
    hl_set_popup_type(0);
}

// What is left of the 16 ms since the previous frame's pump.
static int hl_wait_ms()
{
    const uint64_t since = HL_microseconds() - hl_event.last_pump;
    return since >= 16000 ? 0 : int((16000 - since + 999) / 1000);
}

void HL_run_frame()
{
    const HL_frame_hooks& h = hl_event.hooks;
    hl_phase("init", 0);
    BTN_input.cursor_mode = 0;
    BTN_input.enter = BTN_input.escape = BTN_input.del = 0;
    BTN_input.mouse_down = BTN_input.mouse_up = 0;
    BTN_input.key_down = 0;
    if (hl_popup_type() == -1 && h.store_popup_type)
        h.store_popup_type(0);
    if (!hl_event.first_frame_done) {
        hl_event.first_frame_done = 1;
        hl_set_popup_type(hl_popup_type());
    }
    // With no input the frame waits for it, at most until 16 ms after the
    // previous frame's pump, so an idle program still runs a frame every 16 ms
    // (sooner when input comes), and the installer's polling with it.
    if (PLAT_pump_messages(HL_window_proc) == 0) {
        PLAT_wait_for_input(hl_wait_ms());
        PLAT_pump_messages(HL_window_proc);
    }
    hl_event.last_pump = HL_microseconds();
    hl_phase("event", 0);
    HL_run_step(h.frame_clock);
    HL_run_step(h.update_bindings);
    if (h.menu_mouse_over && h.menu_mouse_over()) {
        HL_run_step(h.menu_mouse_down);
        hl_close_box_test();
    }
    HL_run_step(h.begin_widgets);
    if (!(h.popup_shown && h.popup_shown()))
        HL_run_step(h.wizard_frame);
    HL_frame_overlay();
    HL_run_step(h.end_frame);
    hl_phase("sbuff", 0);
    HL_run_step(h.delete_released_textures);
    hl_phase("oglwork", 0);
    hl_phase("finish", 1);
}

void HL_frame_overlay()
{
    const HL_frame_hooks& h = hl_event.hooks;
    if (hl_popup_type() == 0) {
        THREAD_drain_reports(1);
        HL_run_step(h.texture_notices);
    }
    if (h.draw_tips)
        h.draw_tips(hl_popup_type());
    HL_run_step(h.draw_menus);
}

// A release ends the click that opened a menu or list (within 1 s and 3
// units of its press) without also picking from it.
static bool hl_release_is_click()
{
    const float now = hl_event.hooks.now ? hl_event.hooks.now() : 0.0f;
    return now < BTN_input.press_time + 1.0f && std::fabs(BTN_input.mouse_x - BTN_input.click_x) < 3.0f &&
           std::fabs(BTN_input.mouse_y - BTN_input.click_y) < 3.0f;
}

static void hl_mouse_move(const PLAT_message& msg)
{
    float x = float(msg.x), y = float(msg.y);
    if (hl_event.hooks.mouse_point)
        hl_event.hooks.mouse_point(msg.window, msg.x, msg.y, &x, &y);
    BTN_input.mouse_x = x;
    BTN_input.mouse_y = y;
}

void HL_window_proc(const PLAT_message& msg)
{
    const HL_frame_hooks& h = hl_event.hooks;
    switch (msg.kind) {
    case PLAT_msg_paint:
        hl_set_popup_type(hl_popup_type());
        break;
    case PLAT_msg_close:
        HL_quit_flag = 1;
        break;
    case PLAT_msg_set_cursor:
        if (BTN_input.cursor_mode == 0)
            PLAT_cursor_arrow();
        break;
    case PLAT_msg_key_down:
        if (h.key_message)
            h.key_message(msg);
        BTN_input.key_down = 1;
        BTN_input.key_held = 1;
        break;
    case PLAT_msg_key_up:
        BTN_input.key_held = 0;
        if (h.key_message)
            h.key_message(msg);
        break;
    case PLAT_msg_mouse_move:
        hl_mouse_move(msg);
        break;
    case PLAT_msg_button_down:
        BTN_input.right_button = msg.button == 1 ? 1 : 0;
        BTN_input.mouse_down = 1;
        HL_run_step(h.menu_mouse_down);
        hl_close_box_test();
        break;
    case PLAT_msg_button_up:
        BTN_input.mouse_up = 1;
        if (!hl_release_is_click())
            HL_run_step(h.menu_mouse_up);
        break;
    case PLAT_msg_wheel:
        BTN_input.wheel += msg.wheel / 120;
        break;
    default:
        break;
    }
}
