// The launch from Finish: the program the target system names in the
// install folder, started itself; once it started the full quit runs and the
// process ends with exit code 1, and a launch that cannot start changes
// nothing, so it can be tried again.
#include "installer/run/launch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/hl_init.h"
#include "core/hl_quit.h"
#include "files/file_ops.h"
#include "installer/app/app_startup.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// Where the stand-in quit records the form it ran in.
std::string quit_record;

void record_quit(int full)
{
    files_write(quit_record, full ? "full" : "short");
}

// Writes a script at `path` that appends its argument count, first argument
// and own path to `record`, with the mode bits given.
void write_recorder(const std::string& path, const std::string& record, unsigned mode)
{
    ASSERT_TRUE(files_write(path, "#!/bin/sh\necho \"$#|$1|$0\" >> '" + record + "'\n"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct Launch : ::testing::Test {
    core_temp_dir tmp;
    std::string folder;        // the install folder
    std::string record;        // what the started scripts write
    std::string saved_root;

    void SetUp() override
    {
        folder = tmp.path + "Volnair 9 Demo/";
        record = tmp.path + "started";
        quit_record = tmp.path + "quit";
        ASSERT_EQ(FILE_create_folder(folder), 0);
        saved_root = HL_root_folder;
        HL_set_quit(record_quit);
    }
    void TearDown() override
    {
        HL_root_folder = saved_root;
        INST_install_path.clear();
        INST_target_os = INST_OS_DEFAULT;
        APP_connect_layers();
    }
    // What a started script wrote, once it wrote, waiting up to 2 s.
    std::string started()
    {
        for (int i = 0; i < 200 && core_read_file(record).empty(); i++)
            usleep(10000);
        return core_read_file(record);
    }
};

TEST_F(Launch, StartsTheTargetsProgramThenQuitsWithExitCodeOne)
{
    write_recorder(folder + "Volnair", record, 0755);
    write_recorder(folder + "Volnair.exe", record, 0755);
    EXPECT_EXIT(
        {
            INST_install_path = folder;
            INST_target_os = INST_OS_LIN;
            INST_launch();
            std::_Exit(7);   // a launch that returns fails the test
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(started(), "0||" + folder + "Volnair\n");   // itself, with no arguments
    EXPECT_EQ(core_read_file(quit_record), "full");
}

TEST_F(Launch, ALaunchThatCannotStartChangesNothing)
{
    // A program that would run if a path were taken below the program's folder.
    HL_root_folder = tmp.path + "root/";
    ASSERT_EQ(FILE_create_folder(HL_root_folder), 0);
    write_recorder(HL_root_folder + "Volnair", record, 0755);
    write_recorder(tmp.path + "elsewhere", record, 0755);
    const struct {
        const char* what;
        int target;
        bool has_folder;               // the install path is the folder, else ""
        const char* program;           // the file written into the folder, or null
        unsigned mode;                 // its mode; 0: a link to a program elsewhere
        int err;
    } cases[] = {
        {"nothing installed", INST_OS_LIN, true, nullptr, 0, ENOENT},
        {"not executable", INST_OS_LIN, true, "Volnair", 0644, EACCES},
        {"a link", INST_OS_LIN, true, "Volnair", 0, ELOOP},
        {"the other system's program", INST_OS_IBM, true, "Volnair", 0755, ENOENT},
        {"no install folder", INST_OS_LIN, false, nullptr, 0, ENOENT},
    };
    for (const auto& c : cases) {
        FILE_delete(folder + "Volnair");
        if (c.program && c.mode) {
            write_recorder(folder + c.program, record, c.mode);
        } else if (c.program) {
            ASSERT_EQ(symlink((tmp.path + "elsewhere").c_str(), (folder + c.program).c_str()), 0);
        }
        INST_install_path = c.has_folder ? folder : "";
        INST_target_os = c.target;
        EXPECT_EQ(INST_launch(), c.err) << c.what;
    }
    usleep(50000);
    EXPECT_EQ(core_read_file(record), "");
    EXPECT_EQ(core_read_file(quit_record), "");
}

}  // namespace
