// Shut-down and the abrupt end of the process.
#include "core/hl_quit.h"

#include <cstdlib>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/thread_pool.h"
#include "files/pref.h"
#include "files/file_path.h"

// Writes "Volnair Installer.prf"; a failed write keeps the old file.
static void hl_quit_save_installer_prefs()
{
    PREF_settings.PREF_io(PREF_installer_file, PREF_write);
}

HL_quit_hooks HL_quit_steps = {hl_quit_save_installer_prefs};

static void hl_quit_step(void (*step)())
{
    if (step)
        step();
}

void HL_quit(int full)
{
    if (full == 1 && !CMD_has_option("--fps_test") && !CMD_has_option("--qa_script")) {
        hl_quit_step(HL_quit_steps.save_preferences);
        hl_quit_step(HL_quit_steps.reset_key_bindings);
    }
    if (full == 1)
        THREAD_shutdown();
    hl_quit_step(HL_quit_steps.restore_display);
    hl_quit_step(HL_quit_steps.destroy_windows);
    hl_quit_step(HL_quit_steps.unregister_class);
    FILE_os_dir_remove_temp();
    HL_log_close();
}

void HL_abort(int code)
{
    std::_Exit(code);
}
