// Program entry of the installer: the relaunch from the product DVD, the
// framework start-up with the command line, the installer's own set-up (the
// folder lines of the log, the reset state, the target system, the
// preferences, the registration list), then the full shut-down. The window,
// the wizard's textures and the main loop plug in between set-up and quit.
#include <string>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_quit.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/pref.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/dvd_search.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"

// Started from the product DVD: a copy in the temporary folder runs instead
// and this process ends; a failed copy or start leaves it running from the disc.
static void inst_relaunch_from_dvd()
{
    INST_dvd_find(0);
    if (INST_dvd_root.empty())
        return;
    std::string program, temp;
    FILE_os_dir(os_dir_this_app_file, program);
    FILE_os_dir(os_dir_temp, temp);
    INST_dvd_relaunch(program, temp);
}

// One line per operating-system folder, as the support staff read them.
static void inst_log_os_dirs()
{
    static const struct {
        const char* label;
        unsigned char kind;
        const char* end;
    } rows[] = {
        {"os_dir_this_app\t\t=", os_dir_this_app, "\n"},
        {"os_dir_desktop\t\t=", os_dir_desktop, "\n"},
        {"os_dir_default_apps\t=", os_dir_default_apps, "\n"},
        {"os_dir_temp\t\t\t=", os_dir_temp, "\n"},
        {"os_dir_prefs\t\t\t=", os_dir_prefs, "\n\n"},
    };
    std::string folder;
    for (const auto& r : rows)
        HL_log << r.label << *FILE_os_dir(r.kind, folder) << r.end;
    HL_log.flush();
}

// The installer's state before the first screen.
static void inst_reset_state()
{
    FILE_os_dir(os_dir_temp, INST_temp_folder);
    INST_release_folder = "Not Yet Scanned";
    INST_install_problem = 0;
    INST_server_current = 0;
    INST_server_state = 0;
    INST_action_code = INST_ACTION_NOT_NEEDED;
    INST_totals.kb_to_download = 0;
    INST_totals.kb_to_install = 0;
    INST_target_os = 2;
}

// "--os=ALL", "APL", "IBM" or "LIN" (whole, case-sensitive) picks the target
// system 0 to 3; any other value, or none, keeps IBM (2).
static void inst_read_target_os()
{
    if (!CMD_has_option("--os"))
        return;
    const std::string os = CMD_option_value("--os");
    const char* const names[] = {"ALL", "APL", "IBM", "LIN"};
    for (int i = 0; i < 4; ++i)
        if (os == names[i])
            INST_target_os = i;
}

// Ties the installer's globals to their preference keys and reads the file
// ("--pref:" options win), so that the write at quit keeps what was there.
static void inst_read_preferences()
{
    PREF_link_int(PREF_installer_file, "_log_actions", &INST_log_actions);
    PREF_link_int(PREF_installer_file, "_get_beta", &INST_beta_wanted);
    PREF_link_text(PREF_installer_file, "_proxy_host", &HTTP_client.proxy_host);
    PREF_link_text(PREF_installer_file, "_proxy_port", &HTTP_client.proxy_port_text);
    PREF_link_int(PREF_installer_file, "_proxy_port_int", &HTTP_client.proxy_port);
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
}

int main(int argc, char** argv)
{
    inst_relaunch_from_dvd();
    std::string text = CMD_join_arguments(argc, argv);
    char* args[1] = {text.data()};
    HL_startup(1, args);
    inst_log_os_dirs();
    inst_reset_state();
    inst_read_target_os();
    inst_read_preferences();
    INST_reg_read();
    HL_quit(1);
    return 0;
}
