// The program's start-up as its log shows it: each step's first line comes
// in the order start-up runs the steps, and a main window that cannot be
// made ends start-up there, before the steps that need it.
#include "installer/app/app_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/xvfb.h"

namespace {

// A step and the line it writes first.
struct StartupStep {
    const char* step;
    const char* line;
};

// The steps that log, in start-up's order.
const StartupStep steps[] = {
    {"banner", "Installer log.txt for Volnair Web Demo Installer"},
    {"system report", "\nCPU type: "},
    {"command line", "\nV-System folder:''"},
    {"options echoed", "\n     '--os'='LIN'\n"},
    {"main window's capabilities", "\nOpenGL Vendor    : "},
    {"texture manager's limit", "\nmax texture size : "},
    {"worker pool", "\nCPU count        : "},
    {"installer's folders", "\nos_dir_this_app\t\t="},
    {"threads stopped at quit", "\nClean exit from threads.\n"},
};

// Where each step's line stands in `log`; npos when it is missing.
std::vector<size_t> step_positions(const std::string& log)
{
    std::vector<size_t> at;
    for (const auto& s : steps)
        at.push_back(log.find(s.line));
    return at;
}

TEST(AppStartup, LogShowsTheStepsInOrder)
{
    ProgramRun prog;
    ASSERT_TRUE(prog.ok());
    ASSERT_EQ(prog.run_until_closed({"--os=LIN"}), 0);
    const std::string log = prog.log();
    const std::vector<size_t> at = step_positions(log);
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << steps[i].step << " missing\n" << log;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << steps[i - 1].step << " after " << steps[i].step << "\n" << log;
        }
    }
}

// Without a display the main window fails: the fatal alert comes after the
// command line, and nothing after the window runs.
TEST(AppStartup, FailedWindowEndsStartUpThere)
{
    ASSERT_TRUE(xvfb_shared().ok());
    ProgramRun prog;
    ASSERT_TRUE(prog.ok());
    ASSERT_TRUE(prog.start({"--os=LIN"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}));
    ASSERT_EQ(prog.wait_exit(20000), 1);
    const std::string log = prog.log();
    const size_t options = log.find(steps[3].line);
    const size_t alert = log.find("(hl_init line 805)");
    ASSERT_NE(options, std::string::npos) << log;
    ASSERT_NE(alert, std::string::npos) << log;
    EXPECT_LT(options, alert) << log;
    for (const auto& s : {steps[4], steps[5], steps[6], steps[7]})
        EXPECT_EQ(log.find(s.line), std::string::npos) << s.step << " ran after the failed window\n" << log;
}

}  // namespace
