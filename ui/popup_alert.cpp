// The alert pop-up, the language chooser and the folder path pop-up.
#include "ui/popup_alert.h"

#include <vector>

#include "core/btn_input.h"
#include "core/hl_alert.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/ogl_recover.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_font.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/popup.h"

// The window fill, the pop-up's frame and its panel above the buttons.
static void popup_draw_back(float w, float h)
{
    // Painted back to front, so the fill must come first and the panel last; callers add their
    // text and buttons afterwards.
    OGL_fill_window();
    BTN_window_back(1, BTN_inner_none);
    BTN_panel(0, BTN_box_panel, 10, 35, w - 20, h - 63, "", nullptr, nullptr);
}

// The four lines (and, for the fatal kinds, the location line), centred.
static void alert_draw_lines(const std::string* lines, int kind, const std::string& location, float w)
{
    // Baselines 40 units apart from the top down; the location line at 55 continues that step.
    const float ys[4] = {215, 175, 135, 95};
    for (int i = 0; i < 4; ++i)
        FONT_draw_string(COLOR_label_text, w * 0.5f, ys[i], lines[i], w * 0.9f, FONT_style_regular, FONT_align_centre);
    if (kind == t_quit || kind == t_crash)
        FONT_draw_string(COLOR_label_text, w * 0.5f, 55, location, w * 0.9f, FONT_style_regular, FONT_align_centre);
}

// The language choices; a click sets the current language at once.
static void alert_draw_languages(float w)
{
    std::vector<int> langs;
    LANG_available(langs);
    std::string name;
    // Rows run down from 180 in steps of 20, so the third language stands at 140.
    for (size_t i = 0; i < langs.size(); ++i)
        BTN_radio_button(w / 2 - 25, 180 - 20.0f * i, &LANG_current, langs[i],
                         LANG_display_name(name, langs[i]));
    // Runs after the window back is drawn, so the new title first shows on the next pass.
    POPUP_title = "Language/";
}

void POPUP_show_alert(int return_popup, const std::string& line1, const std::string& line2,
                      const std::string& line3, const std::string& line4, int kind,
                      const std::string& location)
{
    const std::string lines[4] = {line1, line2, line3, line4};
    OGL_recover_state();
    POPUP_set_type(POPUP_alert);
    std::string label;
    // If other code switches the pop-up type during a frame, the loop ends and `return_popup` is
    // not applied.
    while (OGL_screen.popup_type == POPUP_alert) {
        const float w = OGL_screen.popup_width, h = OGL_screen.popup_height;
        popup_draw_back(w, h);
        if (kind == t_language) {
            alert_draw_languages(w);
            label = "Accept";
        } else {
            alert_draw_lines(lines, kind, location, w);
            LANG_translate(label, "Understood");
        }
        const int clicked = BTN_button(w / 2, 18, 0, 0, BTN_mode_normal, label, "-");
        // Escape does not close the language chooser, where a click on a row has already changed
        // LANG_current.
        const bool ack = clicked || BTN_input.enter || (kind != t_language && BTN_input.escape);
        if (ack || HL_quit_flag) {
            // Cleared so that the key press that answered here is not read again by the next
            // screen.
            BTN_input.enter = 0;
            BTN_input.escape = 0;
            if (kind == t_quit || kind == t_crash)
                return;   // the pop-up stays while the program ends
            POPUP_set_type(return_popup);
            return;
        }
        HL_run_frame();
    }
}

bool POPUP_ask_folder(const std::string& title, const std::string& initial, std::string& answer)
{
    const int before = OGL_screen.popup_type;
    POPUP_set_type(POPUP_open);
    // Edited as a copy; `answer` stays untouched unless a path is accepted.
    std::string path = initial;
    bool chosen = false;
    std::string ok, cancel;
    LANG_translate(ok, "OK");
    LANG_translate(cancel, "Cancel");
    while (OGL_screen.popup_type == POPUP_open && !HL_quit_flag) {
        const float w = OGL_screen.popup_width, h = OGL_screen.popup_height;
        popup_draw_back(w, h);
        FONT_draw_string(COLOR_label_text, w / 2, h - 80, title, w * 0.9f, FONT_style_regular, FONT_align_centre);
        BTN_text_field(30, h / 2, path, 4096, "", w - 60, 1);
        // Both buttons are called on every pass, so both are drawn. At width 561 their centres are
        // 220.5 and 340.5, leaving 40 units between them.
        const bool yes = BTN_button(w / 2 - 60, 18, 80, 0, BTN_mode_normal, ok, "-") || BTN_input.enter;
        const bool no = BTN_button(w / 2 + 60, 18, 80, 0, BTN_mode_normal, cancel, "-") || BTN_input.escape;
        if (yes || no) {
            // OK with an empty field closes the pop-up but counts as no choice, as does Cancel.
            chosen = yes && !path.empty();
            break;
        }
        HL_run_frame();
    }
    BTN_input.enter = 0;
    BTN_input.escape = 0;
    // If 998 was already up on entry, going back to it would leave this pop-up showing, so none is
    // set instead.
    POPUP_set_type(before == POPUP_open ? POPUP_none : before);
    if (chosen)
        answer = path;
    return chosen;
}
