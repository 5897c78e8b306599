/*
 * Calls INST_install_frame directly and checks, through its return value and the shared globals,
 * how an installation is prepared, stepped and ended. The callback handed to each call adds to
 * g_passes, so the tests can tell how many passes ran inside one frame or over a whole run. The
 * fixture sets up a temporary install area before each test and clears the global state after it.
 */
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_decide.h"
#include "installer/planning/plan_select.h"
#include "installer/run/install_run.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

int g_passes = 0;

void count_pass(void*)
{
    ++g_passes;
}

void slow_pass(void*)
{
    ++g_passes;
    // Long enough for a single pass to use up the frame's time budget.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct InstallRun : ::testing::Test {
    install_temp_dir tmp;
    void SetUp() override
    {
        install_engine_setup(tmp);
        g_passes = 0;
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so leftover entries would add files and servers to
        // the next test.
        INST_file_table.clear();
        INST_server_list.clear();
        INST_install_started = 0;
    }
};

TEST_F(InstallRun, CancelledPreparationGoesBackWithoutResetting)
{
    // A changed local copy with no question hook: the decision cancels.
    install_add_entry({install_version("R/f", std::string(32, 'a'), 0, std::string(32, 'c'))});
    // A nonzero marker: still reading 5 afterwards shows the transfer state was not reset.
    INST_xfer_state.next_index = 5;
    EXPECT_EQ(INST_install_frame(count_pass), INST_RUN_TO_PICK);
    EXPECT_EQ(INST_install_started, 0);
    EXPECT_EQ(INST_xfer_state.next_index, 5u);
    EXPECT_FALSE(fs::exists(INST_install_path));
    EXPECT_EQ(g_passes, 0);
}

TEST_F(InstallRun, PreparesOnceThenStepsUntilTheEnd)
{
    INST_server_list.push_back({"m.example", "/rel/", ""});
    for (int i = 0; i < 40; ++i)
        install_add_entry({install_version("R/f" + std::to_string(i), "GONE")});
    int frames = 0, result = INST_RUN_GOING;
    // The cap makes a run that never ends fail the result check below instead of hanging.
    while (result == INST_RUN_GOING && ++frames < 1000) {
        result = INST_install_frame(count_pass);
        if (result == INST_RUN_GOING) {
            EXPECT_EQ(INST_install_started, 1);
            fs::remove_all(INST_install_path + "Resources");   // a second preparation would remake it
        }
    }
    EXPECT_EQ(result, INST_RUN_TO_FINISH);
    EXPECT_EQ(INST_install_started, 0);
    EXPECT_EQ(g_passes, 40);   // one pass per skipped file; none for the ending step
    EXPECT_TRUE(fs::is_directory(INST_install_path + "Output/logbooks"));
    EXPECT_TRUE(INST_xfer_state.slots.empty());   // reset for the next installation
    EXPECT_NE(install_read_file(tmp.path + "data/Volnair/volnair_install.txt").find(INST_install_path),
              std::string::npos);
}

TEST_F(InstallRun, SliceEndsAfterAPassPastTheBudget)
{
    INST_server_list.push_back({"m.example", "/rel/", ""});
    for (int i = 0; i < 10; ++i)
        install_add_entry({install_version("R/f" + std::to_string(i), "GONE")});
    // Ten entries leave work after both calls, so INST_RUN_GOING with one more pass each time
    // comes from the budget, not from an exhausted list.
    EXPECT_EQ(INST_install_frame(slow_pass), INST_RUN_GOING);
    EXPECT_EQ(g_passes, 1);
    EXPECT_EQ(INST_install_frame(slow_pass), INST_RUN_GOING);
    EXPECT_EQ(g_passes, 2);
}

}  // namespace
