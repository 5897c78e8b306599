// The wizard frame.
#include "installer/wizard/wiz_frame.h"

#include <algorithm>
#include <cmath>

#include "core/btn_input.h"
#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "installer/servers/maker_site.h"
#include "installer/wizard/wiz_prefs.h"
#include "installer/wizard/wiz_welcome.h"
#include "ui/butn.h"
#include "ui/butn_frame.h"

INST_screen_fn INST_screen_current = INST_screen_welcome;
INST_screen_fn INST_screen_last = nullptr;
std::vector<std::string> INST_step_titles;
std::vector<INST_screen_fn> INST_step_screens;

// Texture refs of the images the frame draws.
enum { wiz_ref_elements = 362, wiz_ref_background = 364 };
// Colour ids of the frame's texts.
enum {
    wiz_white = COLOR_wizard_white,
    wiz_text = COLOR_black,
    wiz_step = COLOR_field_text,
    wiz_step_current = COLOR_current_step,
};

// The word images' pixel rows in the elements image, counted from its
// bottom, and the pill kind behind them.
struct wiz_look {
    int bottom, top, pill;
};
constexpr wiz_look wiz_rows(int first, int pill)
{
    return {first, first + images::word_row_height - 1, pill};
}
constexpr wiz_look wiz_hover = wiz_rows(images::word_rows_hover, BTN_bar_image),
                   wiz_pressed = wiz_rows(images::word_rows_pressed, BTN_bar_image_pressed),
                   wiz_normal = wiz_rows(images::word_rows_normal, BTN_bar_image),
                   wiz_dimmed = wiz_rows(images::word_rows_normal, BTN_bar_image_dimmed);

void INST_wizard_reset()
{
    INST_screen_current = INST_screen_welcome;
    INST_screen_last = nullptr;
    INST_step_titles.clear();
    INST_step_screens.clear();
}

int INST_screen_quit(int, INST_screen_record*)
{
    HL_quit_flag = 1;
    return 1;
}

// A quad with the whole of its texture's part between s0..s1 and t0..t1,
// corners clockwise from the bottom left.
static void wiz_quad(int ref, float alpha, float left, float bottom, float right, float top, float s0, float s1,
                     float t0, float t1, int alpha_mode)
{
    const float corners[4][4] = {
        {left, bottom, s0, t0}, {left, top, s0, t1}, {right, top, s1, t1}, {right, bottom, s1, t0}};
    OGL_draw_textured_quad(ref, wiz_white, alpha, corners, 1, alpha_mode, 0);
}

static bool wiz_inside(float left, float bottom, float right, float top)
{
    const float x = BTN_input.mouse_x, y = BTN_input.mouse_y;
    return left <= x && x <= right && bottom <= y && y <= top;
}

int INST_wizard_image_button(float x, float y, int image, int align, int* width_out, int enabled, int style)
{
    const int lang = LANG_current >= 0 && LANG_current < 6 ? LANG_current : 0;
    const int u0 = INST_button_atlas[image][lang], u1 = INST_button_atlas[image + 1][lang];
    const float width = float(u1 - u0);
    if (width_out)
        *width_out = int(width + 20);
    const float left = align < 0 ? x - width : align == 0 ? x - width / 2 : x;
    const float right = left + width, top = y + 22;
    COLOR_set(wiz_white, 1, 1, 1);
    const bool over = wiz_inside(left, y, right, top);
    const wiz_look look = enabled && over ? (BTN_input.mouse_held ? wiz_pressed : wiz_hover)
                          : style == 2     ? wiz_dimmed
                                           : wiz_normal;
    BTN_frame1(look.pill, (left + right) / 2, (y + top) / 2 - 0.5f, width + 20, COLOR_white);
    wiz_quad(wiz_ref_elements, style == 2 ? 0.5f : 1.0f, left, y, right, top, float(u0) / 1024, float(u1) / 1024,
             float(look.bottom) / 128, float(look.top) / 128, 1);
    return BTN_input.mouse_down && over ? 1 : 0;
}

// The background image over the whole window, then the two panels.
static void wiz_draw_back()
{
    const float w = float(OGL_screen.window_width), h = float(OGL_screen.window_height);
    wiz_quad(wiz_ref_background, 1, 0, 0, w, h, 0, w / 1024, 0, h / 1024, 0);
    BTN_frame2(BTN_box_wizard, 10, 50, 190, 453, "", 1);
    BTN_frame2(BTN_box_wizard, 210, 50, 580, 453, "", 1);
}

// The current step (the screen before this frame's call) is lit.
static void wiz_draw_steps()
{
    for (size_t i = 0; i < INST_step_titles.size(); ++i) {
        const bool current = i < INST_step_screens.size() && INST_step_screens[i] == INST_screen_current;
        FONT_draw_string(current ? wiz_step_current : wiz_step, 30, 480 - 20 * float(i), INST_step_titles[i], 170,
                         current ? FONT_style_bold : FONT_style_regular, FONT_align_left);
    }
}

static void wiz_draw_options(const INST_screen_record& r)
{
    for (size_t i = 0; i < r.option_labels.size(); ++i)
        if (BTN_button(500, 350 - 25 * float(i), 250, 0, BTN_mode_normal, r.option_labels[i], "-") &&
            i < r.option_targets.size() && r.option_targets[i])
            INST_screen_current = r.option_targets[i];
}

// The bar's fill runs from 0.04 of the trough at 0 to all of it at 1.
static void wiz_draw_progress(const INST_screen_record& r)
{
    if (!(r.progress >= 0))   // also not a number
        return;
    const float v = std::clamp(0.04f + 0.96f * r.progress, 0.04f, 1.0f);
    const float right = 240 + 520 * v;
    BTN_frame1(BTN_bar_track, 500, 155, 520, COLOR_white);
    BTN_frame1(BTN_bar_fill, (240 + right) / 2, 155, right - 240, COLOR_white);
    FONT_draw_string(wiz_text, 242, 120, r.status, 520, FONT_style_regular, FONT_align_left);
}

// The word image's box of `image` in `lang`: x is its left edge (align 1),
// centre (0) or right edge (-1).
static INST_bar_button wiz_bar_box(int lang, int image, float x, int align)
{
    const float width = float(INST_button_atlas[image + 1][lang] - INST_button_atlas[image][lang]);
    const float left = align < 0 ? x - width : align == 0 ? x - width / 2 : x;
    return {image, left, left + width, true};
}

INST_bar_layout INST_bar_layout_of(int lang, bool ends)
{
    constexpr float pill = 10, gap = 10;   // a pill's reach beyond its image; the room kept between pills
    lang = lang >= 0 && lang < 6 ? lang : 0;
    INST_bar_layout b;
    float left_end = 30 - pill;   // the right end of the pills on the left
    if (!ends) {
        b.quit = wiz_bar_box(lang, INST_image_quit, 30, 1);
        b.options = wiz_bar_box(lang, INST_image_options, b.quit.right + 2 * pill + gap, 1);
        left_end = b.options.right + pill;
    }
    b.next = wiz_bar_box(lang, ends ? INST_image_quit : INST_image_continue, 770, -1);
    b.go_back = wiz_bar_box(lang, INST_image_go_back, b.next.left - 2 * pill - gap, -1);
    const float right_start = b.go_back.left - pill;
    b.buy_online = wiz_bar_box(lang, INST_image_buy_online, 400, 0);
    if (b.buy_online.left - pill < left_end + gap || b.buy_online.right + pill > right_start - gap)
        b.buy_online = wiz_bar_box(lang, INST_image_buy_online, (left_end + right_start) / 2, 0);
    return b;
}

// A button of the bar's layout, drawn at its box; 1 on a click in it.
static int wiz_bar_press(const INST_bar_button& b, int enabled)
{
    return INST_wizard_image_button(b.left, 12, b.image, 1, nullptr, enabled, enabled ? 0 : 2);
}

// QUIT and OPTIONS on the left (unless the screen ends with QUIT), BUY
// ONLINE in the middle, the right-hand button and GO BACK on the right.
static void wiz_draw_bottom_bar(const INST_screen_record& r, int result)
{
    const INST_bar_layout bar = INST_bar_layout_of(LANG_current, r.next == INST_screen_quit);
    if (bar.quit.shown && wiz_bar_press(bar.quit, 1) && (!r.confirm_cancel || r.confirm_cancel()))
        HL_quit_flag = 1;
    const int on = r.settings != 0;
    if (bar.options.shown && wiz_bar_press(bar.options, on) && on)
        INST_screen_general_prefs();
    if (wiz_bar_press(bar.buy_online, 1))
        HL_shell_open(INST_order_page());
    const int has_next = r.next != nullptr, has_back = r.back != nullptr;
    if (wiz_bar_press(bar.next, has_next) && has_next)
        INST_screen_current = r.next;
    if (wiz_bar_press(bar.go_back, has_back) && has_back)
        INST_screen_current = r.back;
    if (result != 0 && has_next)
        INST_screen_current = r.next;
}

void INST_wizard_frame()
{
    COLOR_set(wiz_white, 1, 1, 1);
    wiz_draw_back();
    wiz_draw_steps();
    if (!INST_screen_current) {
        HL_quit_flag = 1;
        return;
    }
    INST_screen_record r;
    const INST_screen_fn screen = INST_screen_current;
    const int result = screen(screen != INST_screen_last ? 1 : 0, &r);
    INST_screen_last = screen;
    FONT_draw_string(wiz_text, 500, 480, r.title, 540, FONT_style_bold, FONT_align_centre);
    FONT_draw_string(wiz_text, 230, 440, r.body, 540, FONT_style_regular, FONT_align_left);
    wiz_draw_options(r);
    wiz_draw_progress(r);
    wiz_draw_bottom_bar(r, result);
}
