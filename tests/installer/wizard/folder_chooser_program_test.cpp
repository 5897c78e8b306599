// The real program under Xvfb with the desktop's folder chooser open, as a
// user meets it: a stand-in zenity first on PATH notes its process id, its
// arguments and its open descriptors, then answers a folder or never
// answers. It is the modal child of the window and holds descriptors 0-2
// only. While it is open the window is painted again after an expose and
// takes no input; a close signal or a close request ends the chooser and
// the program through its whole quit, and a program killed or crashed
// takes the chooser with it. A chooser that answers sets the destination,
// taken as it wrote it: a folder whose name holds a line feed, or "/".
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

constexpr place change_destination{290, 397};   // Pick Destination's button
constexpr place name_field_end{740, 397};       // right of the install name's text

// The part of the window that an expose clears: the step list and the
// screen's text, above the name field and the disk line (whose free bytes
// change while the test runs).
constexpr int lost_left = 20, lost_top = 60, lost_width = 760, lost_height = 310;

struct FolderChooserProgram : WizardProgram {
    std::string bin, pid_file, args_file, fds_file;

    void SetUp() override
    {
        WizardProgram::SetUp();
        bin = work.path() + "/bin/";
        pid_file = work.path() + "/chooser.pid";
        args_file = work.path() + "/chooser.args";
        fds_file = work.path() + "/chooser.fds";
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

    // zenity in `bin`: it notes its descriptors, arguments and process id,
    // then runs `then` (in place of the shell, so the id stays its own).
    void stand_in(const std::string& then)
    {
        const std::string script = bin + "zenity";
        std::ofstream(script) << "#!/bin/sh\n" << fd_lister << " '" << fds_file
                              << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args_file
                              << "'\necho $$ > '" << pid_file << ".part'\nmv '" << pid_file << ".part' '"
                              << pid_file << "'\n"
                              << then << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // Writes "FD -> TARGET" lines for each descriptor its parent (the
    // stand-in's shell) holds into the file named after it, so that the
    // shell itself redirects nothing while it is looked at.
    static constexpr const char* fd_lister =
        "python3 -c 'import os, sys; d = \"/proc/%d/fd\" % os.getppid(); "
        "open(sys.argv[1], \"w\").write(\"\".join(\"%s -> %s\\n\" % (f, os.readlink(d + \"/\" + f)) "
        "for f in os.listdir(d)))'";

    // The descriptors the stand-in was started with: those its shell holds
    // but the one it reads the script through.
    std::vector<int> chooser_fds() const
    {
        std::ifstream in(fds_file);
        std::vector<int> fds;
        for (std::string line; std::getline(in, line);) {
            const size_t arrow = line.find(" -> ");
            if (arrow != std::string::npos && line.substr(arrow + 4) != bin + "zenity")
                fds.push_back(std::stoi(line.substr(0, arrow)));
        }
        std::sort(fds.begin(), fds.end());
        return fds;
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

    // The program at rest on Pick Destination with a chooser open that
    // never answers; `chooser` its process id.
    ::testing::AssertionResult open_silent_chooser(int& chooser)
    {
        stand_in("exec sleep 1000");
        if (auto started = start_with_chooser(); !started)
            return started;
        if (auto walked = walk_to_pick_destination(); !walked)
            return walked;
        click(change_destination);
        chooser = wait_chooser();
        if (chooser <= 0)
            return ::testing::AssertionFailure() << "the chooser never started";
        if (!prog.wait_idle(20000))
            return ::testing::AssertionFailure() << "the program never came to rest";
        return ::testing::AssertionSuccess();
    }

    static std::vector<unsigned char> lost_area(const shot& s)
    {
        std::vector<unsigned char> rgb;
        for (int row = lost_top; row < lost_top + lost_height; ++row)
            rgb.insert(rgb.end(), s.at(lost_left, row), s.at(lost_left + lost_width, row));
        return rgb;
    }

    // The area cleared with the expose the server sends.
    void expose() { ASSERT_TRUE(x_clear_and_expose(window, lost_left, lost_top, lost_width, lost_height)); }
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
    int chooser = -1;
    ASSERT_TRUE(open_silent_chooser(chooser));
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
// asked for a folder as the window's modal child, starting at the desktop,
// with descriptors 0-2 only, and its answer becomes the destination, so
// CONTINUE dims for the existing folder.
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
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--modal", "--attach=" + std::to_string(window),
                                              "--directory",
                                              "--title=Pick a folder to install the Volnair 9 demo into.",
                                              "--filename=" + desktop}));
    EXPECT_EQ(chooser_fds(), (std::vector<int>{0, 1, 2})) << "what the chooser inherited";
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

// How the program ends by force while the chooser is open.
enum forced_end { sigkill, sigquit, sigsegv };
const char* const forced_end_names[] = {"SIGKILL", "SIGQUIT", "SIGSEGV"};
const int forced_end_signals[] = {SIGKILL, SIGQUIT, SIGSEGV};

struct ChooserForcedEnd : FolderChooserProgram, ::testing::WithParamInterface<forced_end> {};

// A program killed outright, or crashed (a crash's report may wait on
// screen), ends its chooser too, which lives in a process group of its own
// out of the terminal's reach.
TEST_P(ChooserForcedEnd, ChooserEndsWithTheProgram)
{
    int chooser = -1;
    ASSERT_TRUE(open_silent_chooser(chooser));
    ::kill(prog.pid(), forced_end_signals[GetParam()]);
    EXPECT_TRUE(program_wait_process_ended(chooser)) << "the chooser still runs";
    ::kill(prog.pid(), SIGKILL);
    prog.wait_exit(20000);
}

INSTANTIATE_TEST_SUITE_P(Ends, ChooserForcedEnd, ::testing::Values(sigkill, sigquit, sigsegv),
                         [](const ::testing::TestParamInfo<forced_end>& i) { return forced_end_names[i.param]; });

// What the chooser answers.
enum answer_kind { line_feed_name, root_folder };
const char* const answer_names[] = {"LineFeedInName", "Root"};

struct ChooserAnswer : FolderChooserProgram, ::testing::WithParamInterface<answer_kind> {};

// The folder is the chooser's whole answer but its final line feed. A
// folder "a<LF>b" holds "Volnair 9 Demo" (and "a" beside it does not); "/"
// holds "tmp", typed as the install name. Either way CONTINUE dims for the
// existing folder once the chooser answered.
TEST_P(ChooserAnswer, FolderIsTakenAsTheChooserWroteIt)
{
    std::string answer = "/";
    if (GetParam() == line_feed_name) {
        const std::string chosen = work.path() + "/chosen/";
        fs::create_directories(chosen + "a");
        fs::create_directories(chosen + "a\nb/Volnair 9 Demo");
        answer = chosen + "a\nb";
    }
    stand_in("printf '%s\\n' '" + answer + "'");
    ASSERT_TRUE(start_with_chooser());
    ASSERT_TRUE(walk_to_pick_destination());
    if (GetParam() == root_folder) {
        click(name_field_end);
        xdotool("key", {"--repeat", "40", "--delay", "5", "BackSpace"});
        type("tmp");
    }
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled on the desktop"));
    click(change_destination);
    EXPECT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed for the existing folder inside the answer"));
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

INSTANTIATE_TEST_SUITE_P(Answers, ChooserAnswer, ::testing::Values(line_feed_name, root_folder),
                         [](const ::testing::TestParamInfo<answer_kind>& i) { return answer_names[i.param]; });

}   // namespace
