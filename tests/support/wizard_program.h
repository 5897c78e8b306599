// The real program's wizard driven from outside, as a user walks it: the
// release of make-release served by the loopback mirror (named as the proxy
// on the command line), the clicks and keys sent with xdotool at the window
// pixels where the wizard draws its controls (row = 600 - y), and each step
// told by the screen's look: the lit entry of the step list, a dimmed
// button, a pop-up over the window. The bottom bar's places follow the
// start language's word images.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/lang.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/wizard_window.h"

namespace wizard_window {
// What the progress bar did while step `i` stayed lit: its first and last
// ends and how often it grew. Every end is checked to lie in the trough (x
// 240 to 760) and never to go back; `each` (optional) sees every picture
// taken on the step.
struct bar_watch {
    int first = -1, last = -1, grew = 0;
};
bar_watch watch_bar(unsigned long window, int i, const std::function<void(const shot&)>& each = nullptr);

struct WizardProgram : ::testing::Test {
    MirrorTempDir work;
    std::string root, desktop, dest;
    std::unique_ptr<MirrorServer> mirror;
    ProgramRun prog;
    unsigned long window = 0;
    int lang = LANG_english;                          // the language start() asks for
    wizard_bar bar = wizard_bar_of(LANG_english);     // its bottom bar, set by start()
    // Where the layout stands in the window: every read of the window and
    // every click and pointer move goes through it.
    layout_view view;
    // start() places `view` in the window's own size, as the program
    // places its layout, while it waits for Welcome.
    bool view_follows_window = false;

    // A release of 12 files of 8 KB on the mirror, the desktop made.
    void SetUp() override;

    std::vector<std::string> proxy_args() const;

    // Starts the program for Linux in `lang` with `args` (under `wrapper`,
    // as ProgramRun::start takes it) and waits for the wizard's Welcome.
    ::testing::AssertionResult start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                                     const std::vector<std::string>& wrapper = {});

    // Polls the window until `holds` is true of it.
    ::testing::AssertionResult wait_for(const std::function<bool(const shot&)>& holds, const std::string& what,
                                        int timeout_ms = 20000);
    ::testing::AssertionResult wait_step(int i, int timeout_ms = 20000);
    // `holds` stays true for `ms` milliseconds while the program runs on:
    // a click that must not move anything has had its frames.
    ::testing::AssertionResult stays(const std::function<bool(const shot&)>& holds, const std::string& what,
                                     int ms = 500);

    // One xdotool command aimed at the program's window.
    void xdotool(const std::string& command, const std::vector<std::string>& rest);
    void click(place p);
    void key(const std::string& name);
    void type(const std::string& text);
    // The pointer over the step list, where nothing lights up or answers.
    void pointer_aside();

    // On License: "I agree!" ticked, and CONTINUE once it acts.
    ::testing::AssertionResult agree_and_continue();
    // Welcome, License ticked, and Check Servers on by itself to Pick Destination.
    ::testing::AssertionResult walk_to_pick_destination();
    // Started with the proxy and `env`, then clicked through to Finish with
    // the default folder.
    ::testing::AssertionResult install_to_finish(const std::vector<std::string>& env = {});
    // From Pick Destination: CONTINUE, and once Install has made its
    // folder, `button` (QUIT or GO BACK) and `answer` to the cancel question.
    ::testing::AssertionResult answer_install_question(place button, place answer);

    // Where the sample's installed program notes each start.
    std::string started_record() const { return work.path() + "/started.txt"; }
    // The files an install for Linux receives, with their MD5s.
    std::map<std::string, std::string> wanted();
    // Every archive comes from every mirror in some `pieces` pieces, half a
    // millisecond apart, so that Install lasts a while (1500: a few seconds).
    void slow_archives(int pieces = 1500);
    // A file of the user data folder; "" when missing.
    std::string data_file(const std::string& name) const;
};

}   // namespace wizard_window
