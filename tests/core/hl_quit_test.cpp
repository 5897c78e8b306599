// Shut-down as the lower layers call it, and the abrupt end.
#include "core/hl_quit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/thread_pool.h"
#include "installer/app/app_startup.h"
#include "tests/support/core_runtime.h"

namespace {

int program_quits = -1;   // the `full` of the last program quit

// The lower layers' quit runs the program's when one is set, else the
// framework's own part: the threads (full form only), then the log closed.
TEST(HlQuit, RunsTheProgramsQuitOrTheFrameworksPart)
{
    const struct {
        int full;
        bool threads_stopped;
    } rows[] = {{1, true}, {0, false}};
    HL_set_quit(nullptr);
    for (const auto& r : rows) {
        core_log_capture log;
        THREAD_init();
        HL_quit(r.full);
        EXPECT_FALSE(HL_log.is_open()) << "the log is closed last";
        const std::string text = core_read_file(log.file);
        EXPECT_EQ(text.find("Clean exit from threads.\n") != std::string::npos, r.threads_stopped);
        EXPECT_EQ(THREAD_ready(), r.threads_stopped ? 0 : 1);
        if (!r.threads_stopped)
            THREAD_shutdown();
    }
    HL_set_quit([](int full) { program_quits = full; });
    for (int full : {1, 0}) {
        HL_quit(full);
        EXPECT_EQ(program_quits, full);
    }
    APP_connect_layers();
}

TEST(HlQuit, SettingsAreKeptUnderTestRuns)
{
    const struct {
        const char* option;
        bool writes;
    } rows[] = {{"", true}, {"--qa_script", false}, {"--fps_test", false}};
    for (const auto& r : rows) {
        CMD_options.clear();
        if (*r.option)
            CMD_options[r.option] = "";
        EXPECT_EQ(HL_quit_writes_settings(), r.writes) << r.option;
    }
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
