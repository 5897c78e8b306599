// Shut-down and the abrupt end of the process.
#include "core/hl_quit.h"

#include <cstdlib>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_utils.h"
#include "core/thread_pool.h"

// The higher layers' shut-down steps (see HL_quit_hooks).
static HL_quit_hooks hl_quit_steps;

void HL_quit_set_hooks(const HL_quit_hooks& hooks)
{
    hl_quit_steps = hooks;
}

void HL_quit(int full)
{
    if (full == 1 && !CMD_has_option("--fps_test") && !CMD_has_option("--qa_script")) {
        HL_run_step(hl_quit_steps.save_preferences);
        HL_run_step(hl_quit_steps.reset_key_bindings);
    }
    if (full == 1)
        THREAD_shutdown();
    HL_check_display_size(0);
    HL_run_step(hl_quit_steps.destroy_windows);
    HL_run_step(hl_quit_steps.unregister_class);
    HL_run_step(hl_quit_steps.remove_temp_folder);
    HL_log_close();
}

void HL_abort(int code)
{
    std::_Exit(code);
}
