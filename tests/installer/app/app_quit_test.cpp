// The program's shut-down, run in a child as the program runs it: what the
// full and the short form leave behind (the preference file, the threads'
// last log line, the run's temporary folder, the log closed), and the
// settings kept under test runs.
#include "installer/app/app_quit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/thread_pool.h"
#include "files/file_path.h"
#include "graphics/ogl_screen.h"
#include "platform/plat_display.h"
#include "tests/support/core_runtime.h"

namespace {

TEST(AppQuit, WhatEachFormLeavesBehind)
{
    const struct {
        int full;
        const char* option;
        bool prefs_written, threads_stopped;
    } rows[] = {
        {1, "", true, true},
        {1, "--qa_script", false, true},
        {1, "--fps_test", false, true},
        {0, "", false, false},
    };
    for (const auto& r : rows) {
        core_temp_dir dir;
        const std::string log = dir.path + "log.txt";
        const std::string temp_file = dir.path + "temp-folder.txt";
        const core_child_end end = core_run_child(dir.path, [&] {
            setenv("XDG_DATA_HOME", (dir.path + "data").c_str(), 1);
            setenv("TMPDIR", dir.path.c_str(), 1);
            std::vector<PLAT_fake_display> displays(1);
            displays[0].desktop = {1280, 1024, 24, 60};
            PLAT_fake_displays(&displays);
            if (*r.option)
                CMD_options[r.option] = "";
            HL_log_open(log);
            THREAD_init();
            std::string temp;
            FILE_os_dir(os_dir_temp, temp);
            HL_log << "temp " << temp << "\n";
            APP_quit(r.full);
            HL_log << "after the quit\n";   // lost: the log is closed
            std::_Exit(HL_log.is_open() ? 3 : 0);
        });
        ASSERT_TRUE(end.exited && end.code == 0) << r.full << r.option << " code " << end.code;
        const std::string text = core_read_file(log);
        EXPECT_EQ(text.find("Clean exit from threads.\n") != std::string::npos, r.threads_stopped)
            << r.full << r.option;
        EXPECT_EQ(text.find("after the quit"), std::string::npos);
        const size_t at = text.find("temp ");
        ASSERT_NE(at, std::string::npos);
        const std::string temp = text.substr(at + 5, text.find('\n', at) - at - 5);
        EXPECT_FALSE(temp.empty());
        EXPECT_FALSE(std::filesystem::exists(temp)) << "the run's temporary folder is removed";
        EXPECT_EQ(std::filesystem::exists(dir.path + "data/Volnair/Volnair Installer.prf"), r.prefs_written)
            << r.full << r.option;
    }
}

}  // namespace
