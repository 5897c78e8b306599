// The Pick Destination screen.
#include "installer/wizard/wiz_pick_destination.h"

#include <algorithm>
#include <cstdint>

#include "files/file_ops.h"
#include "files/file_path.h"
#include "files/lang.h"
#include "graphics/ogl_font.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_prepare.h"
#include "installer/run/install_run.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_cancel.h"
#include "installer/wizard/wiz_disk_panel.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_welcome.h"
#include "platform/plat_system.h"
#include "platform/plat_utf8.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/file_dialog.h"

INST_pick_state INST_pick;

INST_pick_cancel_fn INST_pick_confirm_cancel_hook = INST_confirm_cancel;

// The name field's limit in bytes; a folder name may hold one byte less.
enum { wiz_name_field_bytes = 256, wiz_name_max_bytes = 255 };

void INST_pick_reset()
{
    INST_pick = INST_pick_state{};
}

bool INST_pick_name_usable(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > wiz_name_max_bytes)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* const end = p + name.size();
    while (p < end) {
        uint32_t c = *p;   // a byte that begins no character stands for itself
        p += std::max(PLAT_utf8_decode(p, end, c), 1);
        if (c == '/' || c == '\\' || PLAT_is_control(c))
            return false;
    }
    return true;
}

// A folder this program may put a new folder into: absolute, ending in "/".
static bool wiz_is_folder(const std::string& path)
{
    return !path.empty() && path.front() == '/' && path.back() == '/';
}

// The desktop; where it cannot be found, the home folder; else "".
static std::string wiz_default_parent()
{
    std::string dir;
    FILE_os_dir(os_dir_default_apps, dir);
    if (wiz_is_folder(dir))
        return dir;
    if (!PLAT_home_folder(dir))
        return "";
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return wiz_is_folder(dir) ? dir : "";
}

// An entry's work; 1 when the install under way goes on (next is Install).
static int wiz_pick_enter(INST_screen_record* r)
{
    if (INST_install_started) {
        if (!INST_pick_confirm_cancel_hook()) {
            r->next = INST_step_screen(INST_step_install);
            return 1;
        }
        INST_install_started = 0;
    }
    INST_xfer_remove_archives();
    INST_xfer_reset();
    FILE_os_dir(os_dir_desktop, INST_pick.desktop);
    INST_pick.replan = true;
    return 0;
}

// The run's defaults: the desktop and "Volnair 9 Demo" in the language.
static void wiz_pick_fill()
{
    INST_pick.parent = wiz_default_parent();
    LANG_subst_1(INST_pick.name, LANG_tr("%1:install name% Demo"), "Volnair 9");
    INST_pick.filled = true;
    INST_pick.replan = true;
}

INST_pick_layout INST_pick_layout_now()
{
    const int button_width = int(FONT_string_width(LANG_tr("Change Destination")) + 21);
    const int label_width = int(FONT_string_width(LANG_tr("Install Name:")));
    const int x = int(float(button_width) * 0.5f + 300 + 10 + float(label_width));
    return {290, float(button_width), float(x), float(760 - x)};
}

// "Change Destination" and the name field, placed by their labels' widths.
// The folder chooser that the button opens answers in this frame or in a
// later one; meanwhile the window takes no input (DLG_folder_open).
static void wiz_pick_widgets()
{
    const INST_pick_layout at = INST_pick_layout_now();
    std::string chosen;
    const bool clicked =
        BTN_button(at.button_x, 203, at.button_width, 0, BTN_mode_normal, LANG_tr("Change Destination"), "-");
    int answer = DLG_folder_cancelled;
    if (DLG_folder_open())
        answer = DLG_folder_poll(chosen);
    else if (clicked)
        answer = DLG_folder_begin(LANG_tr("Pick a folder to install the Volnair 9 demo into."), INST_pick.parent,
                                  chosen);
    if (answer == DLG_folder_chosen && wiz_is_folder(chosen)) {
        INST_pick.parent = chosen;
        INST_pick.replan = true;
    }
    if (BTN_text_field(at.field_x, 200, INST_pick.name, wiz_name_field_bytes, "-" + LANG_tr("Install Name:"),
                       at.field_width, 0))
        INST_pick.replan = true;
}

// Sets INST_install_path; writes why no folder can be made into `body` and
// returns false, or returns true for a folder to create.
static bool wiz_pick_check(std::string& body)
{
    const std::string &parent = INST_pick.parent, &name = INST_pick.name;
    const bool usable = wiz_is_folder(parent) && INST_pick_name_usable(name);
    INST_install_path = usable ? parent + name + "/" : parent;
    if (!wiz_is_folder(parent))
        body = LANG_tr("Pick a folder to install the Volnair 9 demo into.");
    else if (name.empty())
        body = LANG_tr("Please pick a name for your Volnair 9 installation...");
    else if (!usable)
        body = LANG_tr("This install name cannot be used as a folder name. Please pick a name of at most 255 "
                      "bytes, other than \".\" or \"..\", without slashes, backslashes or control characters.");
    else if (FILE_entry_exists(INST_install_path))
        LANG_subst_2(body,
                     LANG_tr("The folder '%1:install name%' already exists inside the folder '%2:parent "
                            "folder%'.\n\nPlease change the install name or destination."),
                     name, parent);
    else
        return true;
    return false;
}

// The body of a folder to create, the plan after a change, the disk panel.
static void wiz_pick_create(INST_screen_record* r)
{
    const std::string &parent = INST_pick.parent, &name = INST_pick.name;
    LANG_subst_2(r->body, LANG_tr("I will create the folder '%1:install name%' inside the folder '%2:parent folder%'."),
                 name, parent);
    std::string note;
    if (parent == INST_pick.desktop)
        r->body += LANG_subst_1(note, LANG_tr("\n\n(The folder %1:install name% will appear on your desktop.)"), name);
    if (INST_pick.replan) {
        INST_plan_prepare();
        INST_pick.replan = false;
    }
    if (!INST_screen_disk_panel(
            LANG_tr("You have enough free disk space to install the Volnair 9 demo at this location."),
            LANG_tr("You do not have enough free disk space to install the Volnair 9 demo at this location. You "
                   "can install to a different location, or save disk space by installing only some of the "
                   "global scenery.")))
        r->next = nullptr;
}

int INST_screen_pick_destination(int first_entry, INST_screen_record* r)
{
    if (first_entry && wiz_pick_enter(r))
        return 1;
    if (!INST_pick.filled)
        wiz_pick_fill();
    LANG_subst_1(r->title, LANG_tr("Pick Install Destination for %1:install%."), INST_release_folder);
    r->back = INST_screen_license;
    r->next = INST_step_screen(INST_step_install);
    wiz_pick_widgets();
    if (wiz_pick_check(r->body))
        wiz_pick_create(r);
    else
        r->next = nullptr;
    return 0;
}
