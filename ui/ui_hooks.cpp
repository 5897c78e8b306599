// The toolkit's entries of the core layer's hooks.
#include "ui/ui_hooks.h"

#include <algorithm>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_quit.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "graphics/tman.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/file_dialog.h"
#include "ui/key_map.h"
#include "ui/mbar.h"
#include "ui/popup.h"
#include "ui/popup_alert.h"
#include "ui/qtim.h"
#include "ui/tips.h"

// Joins the core layer's hook tables to the toolkit: the fillers only store function pointers,
// through which the core reaches the pop-up, menu, widget, tip and key code. Toolkit functions
// whose signature already fits go in directly, while the small static adapters read or write
// OGL_screen, convert a result or fix an argument. The start-up steps share LANG_current and the
// pop-up type, and the language has to be chosen before it is checked.
static int ui_popup_type()
{
    return OGL_screen.popup_type;
}

// Writes the field alone; the set_popup_type entry runs POPUP_set_type instead, so the two are not
// interchangeable.
static void ui_store_popup_type(int type)
{
    OGL_screen.popup_type = type;
}

static int ui_popup_shown()
{
    return OGL_screen.popup_shown;
}

static void ui_popup_size(float* w, float* h)
{
    *w = OGL_screen.popup_width;
    *h = OGL_screen.popup_height;
}

static int ui_menu_mouse_over()
{
    return MBAR_mouse_over() ? 1 : 0;
}

static void ui_draw_menus()
{
    // The bar is drawn before the menu, so that an open menu lies over it.
    MBAR_draw_bar();
    MBAR_draw_menu();
}

static void ui_key_message(const PLAT_message& msg)
{
    KEY_handle_message(KEY_message_of(msg));
}

static void ui_close_boxes_pressed()
{
    BTN_close_boxes(1);
}

void UI_fill_frame_hooks(HL_frame_hooks& h)
{
    h.popup_type = ui_popup_type;
    h.store_popup_type = ui_store_popup_type;
    h.set_popup_type = POPUP_set_type;
    h.popup_shown = ui_popup_shown;
    h.popup_size = ui_popup_size;
    h.update_bindings = KEY_update_bindings;
    h.menu_mouse_over = ui_menu_mouse_over;
    h.menu_mouse_down = MBAR_mouse_down;
    h.menu_mouse_up = MBAR_mouse_up;
    h.begin_widgets = BTN_begin_frame;
    h.texture_notices = UI_texture_notices;
    h.draw_tips = TIP_draw;
    h.draw_menus = ui_draw_menus;
    h.end_frame = QTIM_end_frame;
    h.key_message = ui_key_message;
    h.close_boxes_pressed = ui_close_boxes_pressed;
}

void UI_choose_language()
{
    LANG_current = LANG_choose_start();
}

void UI_startup_gui()
{
    MBAR_reset(1);
    // While the type is still -1, UI_texture_notices returns early, since it goes on only at type
    // 0.
    POPUP_set_type(-1);
}

void UI_language_check()
{
    std::vector<int> langs;
    LANG_available(langs);
    // A lone available language is taken without asking: with only language 2 present and 5
    // current, 2 is set and no chooser appears. With two or more, or an empty list, the choice
    // falls to LANG_none and the chooser is raised.
    if (std::find(langs.begin(), langs.end(), LANG_current) == langs.end())
        LANG_current = langs.size() == 1 ? langs[0] : LANG_none;
    if (LANG_current >= 0)
        return;
    LANG_current = LANG_english;
    ZAZIZU_alert(-1, "-", "-", "-", "-", t_language, "hl_init", 930);
}

// One notice: raised while its flag is up and not yet acknowledged.
static void ui_notice(bool (*pending)(), int (*ack)(), int line, const char* l1, const char* l2)
{
    if (!pending())
        return;
    ZAZIZU_alert(0, l1, l2, "Please see the log.txt file for a detailed list of missing files.", "",
                 t_info, "hl_event", line);
    // Acknowledged only after the alert is raised; without this the same notice would come back on
    // the next call.
    ack();
}

void UI_texture_notices()
{
    // Tested once for all three, so several pending flags raise their alerts in one call, scenery
    // first.
    if (OGL_screen.popup_type != 0)
        return;
    ui_notice(TMAN_missing_scenery_pending, TMAN_missing_scenery_ack, 101,
              "Some scenery textures could not be loaded.",
              "This may be an installation problem or you may have a damaged add-on scenery package.");
    ui_notice(TMAN_missing_aircraft_pending, TMAN_missing_aircraft_ack, 102,
              "Some textures for the aircraft you selected could not be loaded.",
              "This may be an installation problem or you may have a damaged add-on aircraft package.");
    ui_notice(TMAN_missing_other_pending, TMAN_missing_other_ack, 103, "Some textures could not be loaded.",
              "This may be an installation problem.  Run the installer/updater again to get these missing "
              "textures.");
}

static void ui_quit_bindings()
{
    // The hook takes no argument, so the 1 is fixed here.
    KEY_reset_bindings(1);
}

void UI_fill_alert_hooks(HL_alert_hooks& hooks)
{
    hooks.popup = POPUP_show_alert;
}

void UI_fill_quit_hooks(HL_quit_hooks& hooks)
{
    hooks.reset_key_bindings = ui_quit_bindings;
}

void UI_fill_clock_hooks(FRAME_hooks& hooks)
{
    hooks.drop_focus = BTN_drop_focus;
}

void UI_set_own_hooks()
{
    DLG_folder_popup = POPUP_ask_folder;
}
