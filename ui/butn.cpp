// Buttons, check boxes, choice boxes and text lists.
#include "ui/butn.h"

#include <algorithm>
#include <cmath>

#include "core/btn_input.h"
#include "core/hl_alert.h"
#include "files/lang.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_view.h"
#include "ui/butn_frame.h"
#include "ui/mbar.h"
#include "ui/tips.h"

// Draws and hit-tests each widget in a single call: it splits the label, draws, then checks the
// mouse, so a widget still appears while an open menu blocks its input. Hovering fills the shared
// TIP_text, and a press is read from BTN_input.mouse_down. The radio button runs through the check
// box on a temporary value. A text list spans several calls: a press makes it the menu bar's
// list_owner, and a later call collects the choice from chosen_for and chosen_item.
static bool btn_menu_open()
{
    return MBAR_menu_bar.open_menu != -1;
}

int BTN_button(float x, float y, float width, int pressed, int mode, const std::string& label,
               const std::string& side)
{
    std::string left, right, help;
    BTN_split_label(label, left, right, help);
    // Resolved before drawing because the frame, the side text and the hit test below all use this
    // width.
    if (width <= 0)
        width = FONT_string_width(left) + 21;
    BTN_frame1(BTN_bar_button, x, y, width, COLOR_frame_white);
    if (pressed)
        BTN_frame1(BTN_bar_button_pressed, x, y, width, COLOR_frame_white);
    BTN_draw_label(x, y - 3, BTN_label_centred, left, mode == BTN_mode_state && pressed);
    if (side != "-")
        FONT_draw_string(COLOR_field_text, x + width / 2 + 10, y + 7, side, 500, FONT_style_regular, FONT_align_left);
    if (btn_menu_open() || !BTN_mouse_in(x - width / 2, x + width / 2, y - 10, y + 10))
        return 0;
    TIP_text = help;
    if (!BTN_input.mouse_down)
        return 0;
    if (!pressed && mode != BTN_mode_plain) {
        // The pressed look shows before the caller acts on the click.
        BTN_frame1(BTN_bar_button_pressed, x, y, width, COLOR_frame_white);
        BTN_draw_label(x, y - 3, BTN_label_centred, left, 0);
        // Without this swap the pressed frame would stay in the back buffer until the caller's
        // work for the click was done.
        OGL_swap_buffers();
    }
    return 1;
}

int BTN_check_box(float x, float y, int* value, const std::string& label, int circular)
{
    std::string left, right, help;
    BTN_split_label(label, left, right, help);
    const int empty_cell = circular ? BTN_cell_choice : BTN_cell_check;   // the set look is the next cell
    BTN_draw_box_cell(x, y + 3, empty_cell, COLOR_frame_white);
    if (*value)
        BTN_draw_box_cell(x, y + 3, empty_cell + 1, COLOR_frame_white);
    BTN_draw_label(x - 12, y, BTN_label_right_at_x, left, 0);
    BTN_draw_label(x + 12, y, BTN_label_left_at_x, right, 0);
    if (btn_menu_open() || !BTN_mouse_in(x - 8, x + 8, y - 4, y + 12))
        return 0;
    TIP_text = help;
    if (!BTN_input.mouse_down)
        return 0;
    *value = *value == 0 ? 1 : 0;
    return 1;
}

int BTN_radio_button(float x, float y, int* variable, int own, const std::string& label)
{
    // A copy, because the check box toggles what it is given: clicking the chosen button turns
    // `on` to 0, and that value is discarded.
    int on = *variable == own ? 1 : 0;
    const int clicked = BTN_check_box(x, y, &on, label, 1);
    if (clicked)
        *variable = own;   // a click on the chosen one keeps it chosen
    return clicked;
}

bool BTN_list_items(const std::string& items, char separator, std::vector<std::string>& out)
{
    // Starts with one empty item, so an empty string yields one item and callers can index the
    // result; "a,,b" split at ',' gives three, the middle one empty.
    out.assign(1, std::string());
    for (char c : items) {
        if (c != separator) {
            out.back() += c;
            continue;
        }
        // Fails at the separator that would begin item 301; 299 separators still pass.
        if (out.size() == 300)
            return false;
        out.emplace_back();
    }
    return true;
}

float BTN_list_display_width(float widest, int lang)
{
    float factor = 1.0f;
    if (lang == LANG_french || lang == LANG_italian || lang == LANG_spanish)
        factor = 0.95f;
    else if (lang == LANG_german || lang == LANG_russian)
        factor = 0.9f;
    // Unscaled languages skip the minimum of 20 below. In German 200 becomes 180, while in French
    // 21 becomes 19.95 and is raised to 20.
    if (factor == 1.0f)
        return widest;
    const float d = widest * factor;
    return d > 20 ? d : 20;
}

int BTN_list_id(float x, float y)
{
    // For example, (100, 50) gives 50 * 1024 + 100 = 51300. Moving a list between frames changes
    // its id and so loses its open drop-down or pending choice.
    return static_cast<int>(std::trunc(y * 1024 + x));
}

BTN_list_layout BTN_text_list_layout(float x, float y, float widest, int lang)
{
    const float shown = BTN_list_display_width(widest, lang);
    BTN_list_layout at{shown, x + 10, y + 5, shown + 28, 0, 0};
    float left = 0, right = 0;
    BTN_frame1_span(10, at.frame_x, at.frame_width, left, right);
    at.label_right = left - 4;
    at.side_left = right + 4;
    return at;
}

int BTN_text_list(float x, float y, int* selection, const std::string& items,
                  const std::string& label, char separator)
{
    std::string left, right, help;
    BTN_split_label(label, left, right, help);
    std::vector<std::string> list;
    if (!BTN_list_items(items, separator, list))
        ZAZIZU_alert(0, "BTN_text_list overflow!", items, "", label, t_crash, "butn", 964);
    // The list has at least one item, so `last` is never negative. An out-of-range selection is
    // corrected in the caller's variable even when the call returns 0.
    const int last = static_cast<int>(list.size()) - 1;
    *selection = std::clamp(*selection, 0, last);
    float widest = 20;
    for (const std::string& item : list)
        widest = std::max(widest, std::trunc(FONT_string_width(item)));
    const BTN_list_layout at = BTN_text_list_layout(x, y, widest, LANG_current);
    BTN_frame1(BTN_bar_list, at.frame_x, at.frame_y, at.frame_width, COLOR_frame_white);
    BTN_draw_label(at.label_right, y, 0, left, 0);
    BTN_draw_label(at.side_left, y, 2, right, 0);

    const int id = BTN_list_id(x, y);
    MBAR_bar& bar = MBAR_menu_bar;
    // Uses the unscaled width: with `widest` 100 the area runs from x - 55 to x + 75.
    const bool over = !btn_menu_open() && BTN_mouse_in(x + 10 - (widest / 2 + 15), x + 10 + widest / 2 + 15, y + 3 - 5, y + 3 + 5);
    if (BTN_input.mouse_down && bar.list_owner != id && over) {
        MBAR_take_press();
        bar.list_owner = id;
    }
    int result = 0;
    // Handled before drawing, so the line shows the new choice in this same frame. The index is
    // clamped again because the items may have changed since the drop-down opened, and clearing
    // chosen_for reports the choice once.
    if (bar.chosen_for == id) {
        *selection = std::clamp(bar.chosen_item, 0, last);
        bar.chosen_for = 0;
        result = 1;
    }
    if (bar.list_owner == id) {
        MBAR_open_list(x, y, widest, last, list, selection);
    } else {
        FONT_draw_string(COLOR_list_text, x, y, list[*selection], FONT_no_wrap, FONT_style_regular, FONT_align_centre);
        if (over)
            TIP_text = help;
    }
    return result;
}
