// The License screen.
#include "installer/wizard/wiz_license.h"

#include "files/lang.h"
#include "installer/servers/maker_site.h"
#include "installer/wizard/wiz_welcome.h"
#include "ui/butn.h"

// Builds the licence page anew on each call from translated pieces, and lets the tick box's flag
// decide whether there is a next screen.
static std::string& wiz_append(std::string& body, const std::string& english)
{
    std::string out;
    return body += LANG_translate(out, english);
}

int INST_screen_license(int, INST_screen_record* r)
{
    std::string t;
    r->title = LANG_translate(t, "End User License Agreement");
    wiz_append(r->body, "\n\n");
    wiz_append(r->body, "See " + INST_commercial_use_text() + " \n\n");
    wiz_append(r->body, "\n\n");
    wiz_append(r->body, "");
    r->back = INST_screen_welcome;
    // Read before the check box below can change it, so a fresh tick takes effect on the following
    // call.
    r->next = INST_eula_agreed ? INST_step_screen(INST_step_check_servers) : nullptr;
    BTN_check_box(250, 300, &INST_eula_agreed, LANG_translate(t, "|-I agree!"), 0);
    return 0;
}
