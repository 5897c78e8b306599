// The toolkit's start-up steps and its entries of the lower layers' seams.
#include "ui/ui_startup.h"

#include <algorithm>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "core/hl_progress.h"
#include "files/lang.h"
#include "graphics/ogl_screen.h"
#include "graphics/tman.h"
#include "ui/mbar.h"
#include "ui/popup.h"
#include "ui/popup_alert.h"
#include "ui/progress_screen.h"

// Runs the toolkit's start-up steps and gives the lower layers its alert pop-up and progress
// drawing. LANG_current carries the language from the choice to the check, which may replace it or
// raise the chooser. The texture notices wait for pop-up type 0, so the -1 set at start-up holds
// them back.
void UI_choose_language()
{
    LANG_current = LANG_choose_start();
}

void UI_startup_gui()
{
    MBAR_reset(1);
    POPUP_set_type(-1);
}

void UI_language_check()
{
    std::vector<int> langs;
    LANG_available(langs);
    // A current language that is in the list is kept. Otherwise a single entry replaces it
    // silently, and any other count gives LANG_none, which leads past the return below to the
    // chooser.
    if (std::find(langs.begin(), langs.end(), LANG_current) == langs.end())
        LANG_current = langs.size() == 1 ? langs[0] : LANG_none;
    if (LANG_current >= 0)
        return;
    // Set before the alert, so that a usable language is current while the chooser waits for an
    // answer.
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
    // Comes last, and only for a notice that was raised; a flag that is not pending is never
    // acknowledged.
    ack();
}

void UI_texture_notices()
{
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

void UI_fill_alert_hooks(HL_alert_hooks& hooks)
{
    hooks.popup = POPUP_show_alert;
}

void UI_set_own_hooks()
{
    HL_set_progress_drawer(PROGRESS_draw);
}
