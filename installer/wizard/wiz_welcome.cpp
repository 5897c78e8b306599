// The Welcome screen.
#include "installer/wizard/wiz_welcome.h"

#include <iterator>

#include "files/lang.h"
#include "installer/run/run_finish_screen.h"
#include "installer/run/run_install_screen.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_options.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_check_servers.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_pick_destination.h"
#include "ui/butn.h"

// Draws the wizard's first page and keeps the table that ties each step's title to its screen
// function. INST_step_screen looks a screen up there by number, while an entry to Welcome copies
// the table into INST_step_titles and INST_step_screens. The agreement flag is cleared on that
// entry and ticked later on the License screen.
int INST_eula_agreed = 0;

// The wizard's six steps.
static const struct {
    const char* title;
    INST_screen_fn screen;
} wiz_steps[] = {
    {"Welcome", INST_screen_welcome},
    {"License", INST_screen_license},
    {"Check Servers", INST_screen_check_servers},
    {"Pick Destination", INST_screen_pick_destination},
    {"Install", INST_screen_install},
    {"Finish", INST_screen_finish},
};

// The step number is the row index, so wiz_steps must keep the order of INST_step_id; a number
// outside 0 to 5 gives nullptr.
INST_screen_fn INST_step_screen(int step)
{
    return step >= 0 && step < int(std::size(wiz_steps)) ? wiz_steps[step].screen : nullptr;
}

// Titles translated now and stored so.
static void wiz_build_steps()
{
    // Emptied first, since a second entry would otherwise append the six rows again and leave
    // twelve.
    INST_step_titles.clear();
    INST_step_screens.clear();
    for (const auto& s : wiz_steps) {
        INST_step_titles.push_back(LANG_tr(s.title));
        INST_step_screens.push_back(s.screen);
    }
}

static void wiz_welcome_enter()
{
    INST_eula_agreed = 0;
    INST_reg_read();
    wiz_build_steps();
    INST_xfer_remove_archives();
    INST_xfer_reset();
}

int INST_screen_welcome(int first_entry, INST_screen_record* r)
{
    if (first_entry)
        wiz_welcome_enter();
    r->title = LANG_tr("Welcome");
    r->settings = 1;
    r->body = LANG_tr("I will guide you through the process of installing the web demo of Volnair 9.");
    // Tests the list as it stood on entry; later frames do not read it again.
    if (!INST_install_registry.empty())
        r->body += LANG_tr("\n\nWarning: you already have Volnair 9 installed on this computer.  Are you sure you "
                          "want to install a new demo copy of Volnair 9?");
    r->next = INST_screen_license;
    BTN_check_box(250, 270, &INST_beta_wanted,
                  LANG_tr("|Get the new beta as a demo if available. Leave this off unless you want to "
                         "participate in the Volnair beta program!"),
                  0);
    return 0;
}
