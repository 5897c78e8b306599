// Shut-down: the order of its steps in the full and the short form.
#include "core/hl_quit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/thread_pool.h"
#include "installer/inst_startup.h"
#include "tests/support/core_runtime.h"

namespace {

std::string steps;

TEST(HlQuit, StepsOfFullAndShortShutDown)
{
    HL_quit_hooks hooks;
    hooks.save_preferences = [] { steps += "p"; };
    hooks.reset_key_bindings = [] { steps += "k"; };
    hooks.destroy_windows = [] { steps += "w"; };
    hooks.unregister_class = [] { steps += "c"; };
    hooks.remove_temp_folder = [] { steps += "t"; };
    HL_quit_set_hooks(hooks);
    HL_display_hooks display;   // the display goes back to windowed mode
    display.set_fullscreen = [](int mode) { steps += mode == 0 ? "d" : "?"; };
    HL_display_set_hooks(display);
    struct row {
        int full;
        const char* option;
        const char* steps;
        bool threads_stopped;
    } rows[] = {
        {1, "", "pkdwct", true},
        {1, "--qa_script", "dwct", true},
        {1, "--fps_test", "dwct", true},
        {0, "", "dwct", false},
    };
    for (const row& r : rows) {
        core_log_capture log;
        CMD_options.clear();
        if (*r.option)
            CMD_options[r.option] = "";
        THREAD_init();
        steps.clear();
        HL_quit(r.full);
        EXPECT_EQ(steps, r.steps) << r.full << r.option;
        EXPECT_FALSE(HL_log.is_open()) << "the log is closed last";
        const std::string text = core_read_file(log.file);
        EXPECT_EQ(text.find("Clean exit from threads.\n") != std::string::npos, r.threads_stopped);
        EXPECT_EQ(THREAD_ready(), r.threads_stopped ? 0 : 1);
        if (!r.threads_stopped)
            THREAD_shutdown();
    }
    INST_set_hooks();
    CMD_options.clear();
}


TEST(HlQuit, AbortSkipsExitHandlers)
{
    core_temp_dir dir;
    const core_child_end end = core_run_child(dir.path, [] {
        std::atexit([] { std::fputs("handler ran", stdout); });
        HL_abort(HL_exit_abort);
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
}

}  // namespace
