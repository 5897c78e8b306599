// Shut-down as the lower layers see it, and the abrupt end of the process.
#include "core/hl_quit.h"

#include <cstdlib>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/thread_pool.h"

static void (*hl_program_quit)(int full) = nullptr;   // HL_set_quit

void HL_set_quit(void (*quit)(int full))
{
    hl_program_quit = quit;
}

void HL_quit(int full)
{
    if (hl_program_quit) {
        hl_program_quit(full);
        return;
    }
    if (full == 1)
        THREAD_shutdown();
    HL_log_close();
}

bool HL_quit_writes_settings()
{
    return !CMD_has_option("--fps_test") && !CMD_has_option("--qa_script");
}

void HL_abort(int code)
{
    std::_Exit(code);
}
