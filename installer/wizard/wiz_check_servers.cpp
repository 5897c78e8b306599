// The Check Servers screen.
#include "installer/wizard/wiz_check_servers.h"

#include <algorithm>
#include <string>

#include "files/file_error.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/servers/maker_site.h"
#include "installer/servers/notices.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_welcome.h"

// The directory download's percentage: 0 before connection 1 exists, -1
// while its length is unknown, 100 for an empty body (nothing is left to
// come), else the share of the announced bytes received, at most 100.
static float check_percent()
{
    HTTP_reserve_slots(INST_conn_directory);
    const HTTP_connection* c = HTTP_client.connections[INST_conn_directory];
    if (!c)
        return 0;
    if (c->content_length < 0)
        return -1;
    if (c->content_length == 0)
        return 100;
    return std::min(float(double(c->received) * 100.0 / double(c->content_length)), 100.0f);
}

// Bar and status of a download. An unknown length (-1) gives a progress
// below 0, so the frame draws neither bar nor status line.
static void check_downloading(INST_screen_record* r)
{
    const float p = check_percent();
    std::string templ;
    if (p >= 0)
        LANG_subst_1(r->status,
                     LANG_translate(templ, "I am checking the net for the latest version of Volnair 9 right now, "
                                           "and I am %1:progress%% done checking."),
                     std::to_string(int(p)));
    r->progress = p * 0.01f;
    const size_t current = size_t(std::max(INST_server_current, 0));
    const std::string host = current < INST_server_list.size() ? INST_server_list[current].host : std::string();
    LANG_subst_1(r->body, LANG_translate(templ, "I am downloading demo info from %1:server name%."), host);
}

int INST_screen_check_servers(int first_entry, INST_screen_record* r)
{
    if (first_entry && INST_server_state == INST_server_ready)
        INST_server_state = INST_server_reading;
    std::string t;
    r->title = LANG_translate(t, "Check Servers");
    r->back = INST_screen_license;
    INST_server_check_step();
    if (const std::string why = FILE_os_dir_problem(os_dir_temp); INST_temp_folder.empty() && !why.empty()) {
        // The check fetches nothing without the folder; only the user can mend it.
        LANG_subst_1(r->body, LANG_translate(t, "I cannot check the servers without a temporary folder (%1:message%)."),
                     why);
        return 0;
    }
    if (INST_server_fetch_error != 0) {
        // Nothing can be fetched while the temporary file cannot be written;
        // the check asks again once a second and goes on once a write succeeds.
        LANG_subst_2(r->body,
                     LANG_translate(t, "I cannot write into the temporary folder %1:folder% (%2:message%). "
                                       "I am trying again every second."),
                     INST_temp_folder, FILE_error_text(INST_server_fetch_error));
        return 0;
    }
    if (INST_server_list.empty()) {
        // The host is part of the sentence the tables translate.
        r->body = LANG_translate(t, std::string("I am contacting ") + INST_list_host + " to find a demo server.");
        return 0;
    }
    switch (INST_server_state) {
    case INST_server_downloading:
        check_downloading(r);
        return 0;
    case INST_server_reading:
        r->body = LANG_translate(t, "I am processing information about the available demo.");
        return 0;
    case INST_server_problem:
        r->body = LANG_translate(t, "There was a problem reading information from the servers.");
        return 0;
    default:
        r->back = nullptr;
        r->next = INST_step_screen(INST_step_pick_destination);
        return 1;
    }
}
