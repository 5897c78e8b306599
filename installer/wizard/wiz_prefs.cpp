// The general preferences pop-up.
#include "installer/wizard/wiz_prefs.h"

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_utils.h"
#include "files/http.h"
#include "files/lang.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "installer/planning/inst_settings.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/popup.h"

// The longest proxy host or port text a field takes, in bytes.
static constexpr unsigned prefs_field_length = 65;

void INST_prefs_panels(INST_prefs_rect& proxy, INST_prefs_rect& general)
{
    float width = 0, height = 0;
    POPUP_info(POPUP_prefs, nullptr, &width, &height);
    proxy = {10, 10, width - 20, 70};
    // BTN_panel's next top leaves 10 units, less than kind 16 reaches below
    // and above its rectangle: the general panel starts 2 beyond that reach.
    const BTN_box_layout* frame = BTN_box_layout_of(16);
    const float bottom = proxy.y + proxy.height + frame->above + frame->below + 2;
    general = {10, bottom, width - 20, height - 28 - bottom};
}

// The two panels: the proxy below, the general settings above it up to the
// pop-up's title.
static void prefs_draw_panels()
{
    INST_prefs_rect proxy, general;
    INST_prefs_panels(proxy, general);
    BTN_panel(0, BTN_box_panel, proxy.x, proxy.y, proxy.width, proxy.height,
              LANG_tr("Proxy (if you are behind a firewall with a Proxy)"), nullptr, nullptr);
    BTN_panel(0, BTN_box_panel, general.x, general.y, general.width, general.height, LANG_tr("General Preferences"),
              nullptr, nullptr);
}

// The list shows entry target - 1. ALL (0), which only "--os" sets, has no
// entry: the list shows its first one, and the target stays ALL until the
// user picks a system.
static void prefs_os_list()
{
    int entry = INST_target_os - 1;
    if (BTN_text_list(250, 300, &entry, LANG_tr("Macintosh-Windows-Linux"),
                      LANG_tr("Operating System to download Volnair for:|(Install and copy the entire Volnair "
                               "folder to another computer if you like)"),
                      '-'))
        INST_target_os = entry + 1;
}

// The port setting as the pop-up found it, and the text its field showed
// then: the port the client uses, which a number given alone (on the command
// line or in the preference file) leaves without a text of its own.
static struct {
    std::string text;    // the port text on opening
    int number = 0;      // the port number on opening
    std::string shown;   // what the port field showed on opening
} prefs_port;

// The text that shows `number` in the port field: `text` when it gives that
// number, else the number itself (nothing for 0, which means port 80).
static std::string prefs_port_shown(const std::string& text, int number)
{
    if (INST_proxy_port_of(text) == number)
        return text;
    return number == 0 ? std::string() : std::to_string(number);
}

// Puts the port in use into the port field.
static void prefs_port_open()
{
    prefs_port.text = HTTP_client.proxy_port_text;
    prefs_port.number = HTTP_client.proxy_port;
    prefs_port.shown = prefs_port_shown(prefs_port.text, prefs_port.number);
    HTTP_client.proxy_port_text = prefs_port.shown;
}

// A port field left as it was shown gives back the setting as it was found,
// so that opening and closing the pop-up changes nothing.
static void prefs_port_close()
{
    if (HTTP_client.proxy_port_text == prefs_port.shown) {
        HTTP_client.proxy_port_text = prefs_port.text;
        HTTP_client.proxy_port = prefs_port.number;
    }
}

// The proxy fields edit the download client's texts in place; the host
// field takes the keyboard when no field has it. The port number follows
// the port text once it differs from what the field showed.
static void prefs_proxy_fields()
{
    BTN_text_field(85, 40, HTTP_client.proxy_host, prefs_field_length, LANG_tr("-proxy host"), 455, 1);
    BTN_text_field(85, 20, HTTP_client.proxy_port_text, prefs_field_length, LANG_tr("-proxy port"), 455, 1);
    HTTP_client.proxy_port = HTTP_client.proxy_port_text == prefs_port.shown
                                 ? prefs_port.number
                                 : INST_proxy_port_of(HTTP_client.proxy_port_text);
}

// One pass over the input of the frame before: the window and the pop-up's
// frame drawn, then each widget, and the port number taken from the port
// text as it now reads.
static void prefs_pass()
{
    OGL_fill_window();
    BTN_window_back(1, BTN_inner_none);
    prefs_draw_panels();
    prefs_os_list();
    BTN_check_box(140, 250, &INST_log_actions,
                  LANG_tr("|Log installer actions. Turn this on to output the installer file downloads and "
                           "stuff to the file log.txt."),
                  0);
    prefs_proxy_fields();
}

int INST_proxy_port_of(const std::string& text)
{
    if (text.empty())
        return 0;
    const size_t first = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - first;
    if (digits < 1 || digits > 9)
        return -1;
    for (size_t i = first; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return -1;
    return HL_text_to_int(text);
}

void INST_screen_general_prefs()
{
    POPUP_set_type(POPUP_prefs);
    prefs_port_open();
    while (OGL_screen.popup_type == POPUP_prefs && !HL_quit_flag) {
        prefs_pass();
        HL_run_frame();
    }
    prefs_port_close();
    if (OGL_screen.popup_type == POPUP_prefs)
        POPUP_set_type(POPUP_none);   // ended by the quit flag: the window is the wizard's again
}
