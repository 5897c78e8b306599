// The real program under Xvfb with the desktop's folder chooser open, as a
// user meets it: a stand-in zenity first on PATH notes its process id and
// its arguments, then answers a folder or never answers. While it is open
// the window is painted again after an expose and takes no input; a close
// signal or a close request ends the chooser and the program through its
// whole quit. A chooser that answers sets the destination.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

constexpr place change_destination{290, 397};   // Pick Destination's button

// The part of the window that an expose clears: the step list and the
// screen's text, above the name field and the disk line (whose free bytes
// change while the test runs).
constexpr int lost_left = 20, lost_top = 60, lost_width = 760, lost_height = 310;

struct FolderChooserProgram : WizardProgram {
    std::string bin, pid_file, args_file;

    void SetUp() override
    {
        WizardProgram::SetUp();
        bin = work.path() + "/bin/";
        pid_file = work.path() + "/chooser.pid";
        args_file = work.path() + "/chooser.args";
        fs::create_directories(bin);
    }

    // A stand-in that outlived the program is ended with the test.
    void TearDown() override
    {
        int pid = -1;
        std::ifstream(pid_file) >> pid;
        if (pid > 0 && ::kill(pid, 0) == 0)
            ::kill(pid, SIGKILL);
    }

    // zenity in `bin`: it notes its arguments and process id, then runs
    // `then` (in place of the shell, so the id stays its own).
    void stand_in(const std::string& then)
    {
        const std::string script = bin + "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args_file
                              << "'\necho $$ > '" << pid_file << ".part'\nmv '" << pid_file << ".part' '"
                              << pid_file << "'\n"
                              << then << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    ::testing::AssertionResult start_with_chooser()
    {
        const char* path = std::getenv("PATH");
        return start(proxy_args(), {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")});
    }

    // The stand-in's process id once it has started; -1 when it never did.
    int wait_chooser()
    {
        for (int i = 0; i < 1000 && !fs::exists(pid_file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int pid = -1;
        std::ifstream(pid_file) >> pid;
        return pid;
    }

    static std::vector<unsigned char> lost_area(const shot& s)
    {
        std::vector<unsigned char> rgb;
        for (int row = lost_top; row < lost_top + lost_height; ++row)
            rgb.insert(rgb.end(), s.at(lost_left, row), s.at(lost_left + lost_width, row));
        return rgb;
    }

    // The area cleared to magenta with the expose the server sends, as
    // when a window over it goes away on a desktop without a compositor.
    void expose()
    {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XSetWindowBackground(d, window, 0xff00ff);
        XClearArea(d, window, lost_left, lost_top, lost_width, lost_height, True);
        XSync(d, False);
        XCloseDisplay(d);
    }
};

// How the program is asked to end while the chooser is open.
enum ending { sigterm, sighup, close_request };
const char* const ending_names[] = {"SIGTERM", "SIGHUP", "CloseRequest"};

struct ChooserEnding : FolderChooserProgram, ::testing::WithParamInterface<ending> {};

// A chooser that never answers: an expose is painted again, a click on
// CONTINUE does nothing, and the end asked for leaves through the whole
// quit: exit 0, the preferences written, the private temporary folder
// removed and the chooser's process ended (and reaped).
TEST_P(ChooserEnding, OpenChooserLeavesTheWindowAliveAndEndsWithTheProgram)
{
    stand_in("exec sleep 1000");
    ASSERT_TRUE(start_with_chooser());
    ASSERT_TRUE(walk_to_pick_destination());
    click(change_destination);
    const int chooser = wait_chooser();
    ASSERT_GT(chooser, 0) << "the chooser never started";
    ASSERT_TRUE(prog.wait_idle(20000));
    shot before;
    ASSERT_TRUE(shot_of(window, before));
    expose();
    EXPECT_TRUE(wait_for([&](const shot& s) { return lost_area(s) == lost_area(before); },
                         "the exposed area painted again", 20000));
    click(bar.next);
    EXPECT_TRUE(stays([](const shot& s) { return on_step(s, pick_destination); },
                      "on Pick Destination after a click on CONTINUE with the chooser open"));
    EXPECT_EQ(data_file("Volnair Installer.prf"), "") << "written before the end";

    switch (GetParam()) {
    case sigterm:
        ::kill(prog.pid(), SIGTERM);
        break;
    case sighup:
        ::kill(prog.pid(), SIGHUP);
        break;
    case close_request:
        ASSERT_TRUE(x_send_close_request(window));
        break;
    }
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    EXPECT_NE(data_file("Volnair Installer.prf"), "") << "the preferences written";
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp")) << "the temporary folder removed";
    errno = 0;
    EXPECT_EQ(::kill(chooser, 0), -1) << "the chooser still runs";
    EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(Endings, ChooserEnding, ::testing::Values(sigterm, sighup, close_request),
                         [](const ::testing::TestParamInfo<ending>& i) { return ending_names[i.param]; });

// A chooser that answers a folder holding "Volnair 9 Demo" already: it was
// asked for a folder, starting at the desktop, and its answer becomes the
// destination, so CONTINUE dims for the existing folder.
TEST_F(FolderChooserProgram, AnsweredFolderBecomesTheDestination)
{
    const std::string chosen = work.path() + "/chosen/";
    fs::create_directories(chosen + "Volnair 9 Demo");
    stand_in("printf '%s\\n' '" + chosen + "'");
    ASSERT_TRUE(start_with_chooser());
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled for the desktop"));
    click(change_destination);
    ASSERT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed for the chosen folder's existing install"));
    std::ifstream in(args_file);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--directory",
                                              "--title=Pick a folder to install the Volnair 9 demo into.",
                                              "--filename=" + desktop}));
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

}   // namespace
