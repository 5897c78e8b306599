// The installer's own start-up steps.
#include "installer/inst_startup.h"

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "files/file_path.h"
#include "files/pref.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/servers/server_options.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"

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
    for (const auto& r : rows) {
        FILE_os_dir(r.kind, folder);   // first: a folder may log lines of its own
        HL_log << r.label << folder << r.end;
    }
    HL_log.flush();
}

// The installer's state before the first screen.
static void inst_reset_state()
{
    FILE_os_dir(os_dir_temp, INST_temp_folder);
    INST_release_folder = "Not Yet Scanned";
    INST_install_problem = 0;
    INST_server_check_reset();
    INST_xfer_startup_reset();
    INST_totals.kb_to_download = 0;
    INST_totals.kb_to_install = 0;
    INST_target_os = INST_OS_DEFAULT;
}

// Ties the installer's globals to their preference keys (the proxy keys are
// the download client's own) and reads the file ("--pref:" options win), so
// that the write at quit keeps what was there.
static void inst_read_preferences()
{
    PREF_link_int(PREF_installer_file, "_log_actions", &INST_log_actions);
    PREF_link_int(PREF_installer_file, "_get_beta", &INST_beta_wanted);
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
}

void INST_startup()
{
    inst_log_os_dirs();
    inst_reset_state();
    if (CMD_has_option("--os"))
        INST_target_os = INST_target_os_of(CMD_option_value("--os"));
    inst_read_preferences();
    INST_reg_read();
}

INST_os INST_target_os_of(const std::string& value)
{
    static const struct {
        const char* name;
        INST_os os;
    } names[] = {{"ALL", INST_OS_ALL}, {"APL", INST_OS_APL}, {"IBM", INST_OS_IBM}, {"LIN", INST_OS_LIN}};
    for (const auto& n : names)
        if (value == n.name)
            return n.os;
    return INST_OS_DEFAULT;
}
