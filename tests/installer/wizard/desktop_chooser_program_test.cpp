// The real program with the desktop's own folder chooser (zenity) under a
// window manager (jwm), on a screen of its own, as a user meets them: the
// chooser's window shows, a folder typed into it becomes the destination,
// a program killed takes the chooser with it, and a click on the program's
// window leaves the chooser above it. On a screen without a window manager
// the chooser's window becomes a dialog of the program's window too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/window_manager.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

constexpr place change_destination{290, 397};   // Pick Destination's button
constexpr const char* chooser_title = "Pick a folder to install the Volnair 9 demo into.";

// GTK on a bare X server: no accessibility bus, no session bus, no desktop
// settings daemon, local files only.
const std::vector<std::string> gtk_env = {"NO_AT_BRIDGE=1", "GDK_BACKEND=x11", "GIO_USE_VFS=local",
                                          "GSETTINGS_BACKEND=memory",
                                          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};

bool in_rect(int x, int y, const x_rect& r)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

struct DesktopChooserProgram : WizardProgram {
    std::unique_ptr<XvfbServer> screen;   // the program's screen, in place of the shared one
    int window_manager = -1;              // its process id, while it runs
    unsigned long chooser = 0;            // the chooser's window once it showed
    int chooser_pid = -1;                 // its process
    bool managed = true;                  // the window manager runs on the screen

    void SetUp() override
    {
        WizardProgram::SetUp();
        if (HasFatalFailure())
            return;
        screen = std::make_unique<XvfbServer>();
        ASSERT_TRUE(screen->ok()) << screen->why();
        if (managed) {
            ASSERT_TRUE(window_manager_start(work.path(), window_manager));
        }
    }

    void TearDown() override
    {
        if (chooser_pid > 0 && ::kill(chooser_pid, 0) == 0)
            ::kill(chooser_pid, SIGKILL);
        if (window_manager > 0)
            mirror_stop(window_manager, 2000);
    }

    // gtk_env, and first on PATH a zenity that starts the desktop's own
    // without what a sanitized build preloads into the programs the tests
    // run: the chooser runs as a user's does (a leak check in it would
    // end it with an error in place of its answer). It keeps its process.
    // It stands outside the work folder, whose names the chooser completes.
    std::vector<std::string> chooser_env()
    {
        const std::string bin = prog.dir() + "/bin/";
        fs::create_directories(bin);
        std::ofstream(bin + "zenity") << "#!/bin/sh\nunset LD_PRELOAD\nexec /usr/bin/zenity \"$@\"\n";
        fs::permissions(bin + "zenity", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = gtk_env;
        env.push_back("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
        return env;
    }

    // The program on Pick Destination, Change Destination clicked and the
    // chooser's window shown (GTK may take seconds to start).
    ::testing::AssertionResult open_chooser()
    {
        if (auto started = start(proxy_args(), chooser_env()); !started)
            return started;
        if (auto walked = walk_to_pick_destination(); !walked)
            return walked;
        if (auto enabled = wait_for(next_enabled, "CONTINUE enabled for the desktop"); !enabled)
            return enabled;
        click(change_destination);
        chooser = x_find_window(chooser_title, 60000);
        if (chooser == 0)
            return ::testing::AssertionFailure() << "the chooser never showed; standard error:\n"
                                                 << prog.read("err.txt");
        const std::vector<unsigned long> pid = x_window_property(chooser, "_NET_WM_PID");
        if (pid.size() != 1)
            return ::testing::AssertionFailure() << "the chooser's window names no process";
        chooser_pid = int(pid[0]);
        return ::testing::AssertionSuccess();
    }

    // The chooser's window names the program's window as the one it is a
    // dialog of (WM_TRANSIENT_FOR), now or within a while.
    ::testing::AssertionResult chooser_made_dialog()
    {
        return wait_for([&](const shot&) {
            return x_window_property(chooser, "WM_TRANSIENT_FOR") == std::vector<unsigned long>{window};
        }, "the chooser's window a dialog of the program's window", 20000);
    }

    // A place of the window that the chooser's frame leaves bare, counted
    // from the window's top-left corner; false when the chooser hides it
    // all.
    bool bare_place(int& x, int& y) const
    {
        x_rect win, win_outer, dialog, dialog_outer;
        if (!x_window_on_screen(window, win, win_outer) || !x_window_on_screen(chooser, dialog, dialog_outer))
            return false;
        for (y = 10; y < win.height; y += 20)
            for (x = 10; x < win.width; x += 20)
                if (!in_rect(win.x + x, win.y + y, dialog_outer))
                    return true;
        return false;
    }
};

// A folder typed into the chooser and confirmed becomes the destination:
// it holds "Volnair 9 Demo", so CONTINUE dims for the existing install once
// the chooser has gone. A sibling named alike keeps the chooser from
// completing the typed name into the one folder inside.
TEST_F(DesktopChooserProgram, TypedFolderBecomesTheDestination)
{
    const std::string chosen = work.path() + "/chosen";
    fs::create_directories(chosen + "/Volnair 9 Demo");
    fs::create_directories(chosen + " 2");
    ASSERT_TRUE(open_chooser());
    ASSERT_EQ(mirror_run({"xdotool", "windowactivate", "--sync", std::to_string(chooser)}), 0);
    ASSERT_EQ(mirror_run({"xdotool", "key", "--delay", "200", "ctrl+l"}), 0);
    ASSERT_EQ(mirror_run({"xdotool", "type", "--delay", "20", chosen}), 0);
    ASSERT_EQ(mirror_run({"xdotool", "key", "--delay", "200", "Return"}), 0);
    ASSERT_TRUE(program_wait_process_ended(chooser_pid)) << "the chooser still runs after its answer";
    EXPECT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed for the chosen folder's existing install", 30000));
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

// The chooser becomes a dialog of the program's window, and a click on the
// window leaves it above the window. A zenity whose file selection sets no
// WM_TRANSIENT_FOR, whatever --attach names, gets it from the program a
// moment after its window shows.
TEST_F(DesktopChooserProgram, ClickOnTheWindowLeavesTheChooserAboveIt)
{
    ASSERT_TRUE(open_chooser());
    EXPECT_TRUE(chooser_made_dialog());
    ASSERT_TRUE(x_stacked_above(chooser, window)) << "the chooser opened under the window";
    int x = 0, y = 0;
    ASSERT_TRUE(bare_place(x, y)) << "the chooser hides the whole window";
    xdotool("mousemove", {std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_TRUE(stays([&](const shot&) { return x_stacked_above(chooser, window); },
                      "the chooser over the window after a click on the window", 3000));
}

// The same screen without a window manager: no list of its clients, the
// chooser's window a child of the root.
struct DesktopChooserUnmanaged : DesktopChooserProgram {
    DesktopChooserUnmanaged() { managed = false; }
};

// Without a window manager the chooser's window still becomes a dialog of
// the program's window, for one that starts later; the program still quits
// as asked with the chooser open.
TEST_F(DesktopChooserUnmanaged, ChooserBecomesADialogOfTheWindow)
{
    ASSERT_TRUE(open_chooser());
    EXPECT_TRUE(chooser_made_dialog());
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    EXPECT_TRUE(program_wait_process_ended(chooser_pid)) << "the chooser still runs";
}

// The program killed outright while the chooser is open: the chooser ends
// too.
TEST_F(DesktopChooserProgram, KilledProgramTakesTheChooserWithIt)
{
    ASSERT_TRUE(open_chooser());
    ::kill(prog.pid(), SIGKILL);
    prog.wait_exit(20000);
    EXPECT_TRUE(program_wait_process_ended(chooser_pid)) << "the chooser still runs";
}

}   // namespace
