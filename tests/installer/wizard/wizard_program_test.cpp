// The real program through its wizard under Xvfb, as a user walks it: the
// release of make-release served by the loopback mirror (named as the proxy
// on the command line), the clicks and keys sent with xdotool at the window
// pixels where the English wizard draws its controls (row = 600 - y), and
// each step told by the screen's look: the lit entry of the step list, a
// dimmed button, a pop-up over the window. What the run leaves is compared
// with what headless-install installs from the same release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_state.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_run.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/ui_screen.h"
#include "tests/support/wizard_window.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;
using wizard_window::shot_of;   // beside the overload for a presented frame

constexpr place change_destination{290, 397};   // Pick Destination's button
constexpr place fly_now{500, 250};              // Finish's one option
constexpr place prefs_log_box{190, 237}, prefs_close_box{66, 119};   // the preferences pop-up
constexpr place ask_cancel{146, 347}, ask_continue{146, 372};        // the cancel question
constexpr place alert_button{400, 412};         // "Understood" of the notice

shot shot_of(const ProgramFrame& f)
{
    shot s{f.width, f.height, std::vector<unsigned char>(size_t(f.width) * size_t(f.height) * 3)};
    for (int row = 0; row < f.height; ++row)
        for (int x = 0; x < f.width; ++x)
            for (int c = 0; c < 3; ++c)
                s.rgb[(size_t(row) * size_t(f.width) + size_t(x)) * 3 + size_t(c)] =
                    f.rgba[(size_t(f.height - 1 - row) * size_t(f.width) + size_t(x)) * 4 + size_t(c)];
    return s;
}

// A pop-up: the window fill around it, dark blue-grey, at the top.
bool shows_popup(const shot& s)
{
    const unsigned char* fill = s.at(400, 50);
    return fill[0] < 90 && fill[1] < 90 && fill[2] < 110;
}

// The preferences pop-up reaches up to row 108; the cancel question (rows
// 195 to 415, the window's width less 42 on either side) and the narrower
// notice start lower, so row 150 shows their window fill.
bool shows_prefs(const shot& s)
{
    return shows_popup(s) && s.at(400, 150)[0] > 180;
}

bool shows_question(const shot& s)
{
    return shows_popup(s) && s.at(400, 150)[0] < 90 && s.at(60, 300)[0] > 180;
}

// Black text covers most of the pixel drawn over `behind`.
bool glyph(const unsigned char* p, const unsigned char* behind)
{
    return p[2] * 10 < behind[2] * 4;
}

// This process's back buffer as a picture.
shot back_buffer_shot()
{
    ProgramFrame f{800, 600, std::vector<unsigned char>(800 * 600 * 4)};
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return shot_of(f);
}

struct WizardProgram : ::testing::Test {
    MirrorTempDir work;
    std::string root, desktop, dest;
    std::unique_ptr<MirrorServer> mirror;
    ProgramRun prog;
    unsigned long window = 0;

    void SetUp() override
    {
        ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
        ASSERT_FALSE(work.path().empty());
        root = work.path() + "/release";
        ASSERT_TRUE(install_make_release(root, 12, 8));
        mirror = std::make_unique<MirrorServer>(root);
        ASSERT_TRUE(mirror->ok());
        ASSERT_TRUE(prog.ok());
        desktop = prog.dir() + "/home/Desktop/";
        dest = desktop + "Volnair 9 Demo/";
        fs::create_directories(desktop);
    }

    std::vector<std::string> proxy_args() const
    {
        return {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port())};
    }

    // Starts the program for Linux with `args` and waits for the wizard's Welcome.
    ::testing::AssertionResult start(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> all = args;
        all.push_back("--os=LIN");
        if (!prog.start(all, env))
            return ::testing::AssertionFailure() << "the program did not start";
        window = prog.wait_window(30000);
        if (window == 0)
            return ::testing::AssertionFailure() << "no window; standard error:\n" << prog.read("err.txt");
        return wait_step(welcome);
    }

    // Polls the window until `holds` is true of it.
    ::testing::AssertionResult wait_for(const std::function<bool(const shot&)>& holds, const std::string& what,
                                        int timeout_ms = 20000)
    {
        switch (wizard_window::wait_for(window, prog, holds, std::chrono::milliseconds(timeout_ms))) {
        case wait_seen:
            return ::testing::AssertionSuccess();
        case wait_ended:
            return ::testing::AssertionFailure() << "the program ended before " << what << "\n" << prog.log();
        default:
            return ::testing::AssertionFailure() << "never " << what << program_window_saved(window);
        }
    }
    ::testing::AssertionResult wait_step(int i, int timeout_ms = 20000)
    {
        return wait_for([i](const shot& s) { return on_step(s, i); }, "step " + std::to_string(i) + " lit",
                        timeout_ms);
    }
    // `holds` stays true for `ms` milliseconds while the program runs on:
    // a click that must not move anything has had its frames.
    ::testing::AssertionResult stays(const std::function<bool(const shot&)>& holds, const std::string& what,
                                     int ms = 500)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        shot s;
        while (std::chrono::steady_clock::now() < until) {
            if (!shot_of(window, s) || !holds(s) || prog.ended(nullptr))
                return ::testing::AssertionFailure() << "not " << what << program_window_saved(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionSuccess();
    }

    // One xdotool command aimed at the program's window.
    void xdotool(const std::string& command, const std::vector<std::string>& rest)
    {
        ASSERT_TRUE(wizard_window::xdotool(window, command, rest)) << command;
    }
    void click(place p) { ASSERT_TRUE(wizard_window::click(window, p)) << "click at " << p.x << ", " << p.row; }
    void key(const std::string& name) { xdotool("key", {name}); }
    void type(const std::string& text) { xdotool("type", {text}); }

    // Welcome, License ticked, and Check Servers on by itself to Pick Destination.
    ::testing::AssertionResult walk_to_pick_destination()
    {
        click(next_button);
        if (auto r = wait_step(license); !r)
            return r;
        click(agree_box);
        if (auto r = wait_for(next_enabled, "CONTINUE enabled once agreed"); !r)
            return r;
        click(next_button);
        return wait_step(pick_destination);
    }

    // Started with the proxy and `env`, then clicked through to Finish with
    // the default folder.
    ::testing::AssertionResult install_to_finish(const std::vector<std::string>& env = {})
    {
        if (auto r = start(proxy_args(), env); !r)
            return r;
        if (auto r = walk_to_pick_destination(); !r)
            return r;
        click(next_button);
        return wait_step(finish, 40000);
    }

    // From Pick Destination: CONTINUE, and once Install has made its
    // folder, `button` (QUIT or GO BACK) and `answer` to the cancel question.
    ::testing::AssertionResult answer_install_question(place button, place answer)
    {
        click(next_button);
        if (auto r = wait_step(install); !r)
            return r;
        if (auto r = wait_for([&](const shot&) { return fs::is_directory(dest); }, "the install folder made"); !r)
            return r;
        click(button);
        if (auto r = wait_for(shows_question, "the cancel question"); !r)
            return r;
        click(answer);
        return ::testing::AssertionSuccess();
    }

    // Where the sample's installed program notes each start.
    std::string started_record() const { return work.path() + "/started.txt"; }

    // The files an install for Linux receives, with their MD5s.
    std::map<std::string, std::string> wanted() { return install_wanted_files(root, INST_OS_LIN); }

    // Every archive comes from every mirror in some 1500 pieces, half a
    // millisecond apart, so that Install lasts a few seconds.
    void slow_archives()
    {
        const std::string folder = install_release_folder(root, INSTALL_HOSTS[0]) + "Volnair 9 Demo/";
        for (const auto& [rel, md5] : wanted()) {
            const int piece = int(std::max<uintmax_t>(1, fs::file_size(folder + rel + ".zip") / 1500));
            for (const char* host : INSTALL_HOSTS)
                mirror->fault(host, install_archive_request(rel), "split", -1, piece);
        }
    }

    std::string data_file(const std::string& name) const
    {
        return install_read_file(prog.dir() + "/home/.local/share/Volnair/" + name);
    }
};

// The whole way with the mouse: CONTINUE stays dimmed on License until
// "I agree!" is ticked, Check Servers hands over by itself, Install runs to
// Finish, whose QUIT ends the program with 0. The install folder then holds
// what headless-install installs from the same release, each file with the
// MD5 of the directory file; the registration list names the folder, the
// preferences are written and the private temporary folder is gone.
TEST_F(WizardProgram, ClickingThroughEveryStepInstallsTheDemo)
{
    ASSERT_TRUE(start(proxy_args()));
    EXPECT_TRUE(data_file("volnair_install.txt").empty());
    click(next_button);
    ASSERT_TRUE(wait_step(license));
    EXPECT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed before agreeing"));
    click(next_button);
    EXPECT_TRUE(stays([](const shot& s) { return on_step(s, license) && next_dimmed(s); },
                      "on License with CONTINUE dimmed after its click"));
    click(agree_box);
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled once agreed"));
    click(next_button);
    ASSERT_TRUE(wait_step(pick_destination));
    click(next_button);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");

    const auto want = wanted();
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(install_tree_md5(dest), want);
    MirrorTempDir headless;
    const std::string headless_dest = headless.path() + "/Volnair 9 Demo/";
    std::vector<std::string> args = proxy_args();
    args.insert(args.end(), {"--os=LIN", "--dest=" + headless_dest});
    ASSERT_EQ(install_run_headless(headless.path(), args).exit_code, 0);
    EXPECT_EQ(install_list_tree(dest), install_list_tree(headless_dest)) << "the same files and folders";

    EXPECT_NE(data_file("volnair_install.txt").find(dest), std::string::npos) << data_file("volnair_install.txt");
    const std::string prefs = data_file("Volnair Installer.prf");
    EXPECT_NE(prefs.find("_proxy_port_int " + std::to_string(mirror->port()) + "\n"), std::string::npos) << prefs;
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp"));
    EXPECT_EQ(prog.read("err.txt"), "");
}

// Pick Destination's widgets in one run: "Change Destination" takes the
// folder VOLNAIR_CHOOSE_FOLDER answers, a name typed after Tab replaces the
// default, a name with a slash dims CONTINUE until it is mended, and the
// install lands in the chosen folder under the typed name.
TEST_F(WizardProgram, ChosenFolderAndTypedNameMakeTheInstallFolder)
{
    const std::string chosen = work.path() + "/chosen/";
    fs::create_directories(chosen);
    ASSERT_TRUE(start(proxy_args(), {"VOLNAIR_CHOOSE_FOLDER=" + chosen}));
    ASSERT_TRUE(walk_to_pick_destination());
    click(change_destination);
    key("Tab");
    type("Typed Name");
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled for the typed name"));
    type("/");
    EXPECT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed for a name with a slash"));
    key("BackSpace");
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled again"));
    click(next_button);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    EXPECT_EQ(install_tree_md5(chosen + "Typed Name/"), wanted());
    const auto inside_typed_name = [](const std::string& entry) { return entry.rfind("Typed Name/", 0) == 0; };
    const auto chosen_tree = install_list_tree(chosen);
    EXPECT_TRUE(std::all_of(chosen_tree.begin(), chosen_tree.end(), inside_typed_name))
        << "only the typed name, in place of the default";
    EXPECT_TRUE(fs::is_empty(desktop)) << "nothing on the desktop";
}

// QUIT while Install runs asks the cancel question; Continue lets the
// install go on to Finish with every file.
TEST_F(WizardProgram, QuitOnInstallThenContinueCompletes)
{
    slow_archives();
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(answer_install_question(left_quit, ask_continue));
    ASSERT_TRUE(wait_step(finish, 40000));
    EXPECT_EQ(install_tree_md5(dest), wanted());
    click(finish_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// The last column of the progress bar's row (interface y 155) that shows
// the fill's blue, or -1 when no part of the row does.
int bar_end(const shot& s)
{
    int end = -1;
    for (int x = 230; x < 780; ++x) {
        const unsigned char* p = s.at(x, 445);
        if (p[2] > p[0] + 60)
            end = x;
    }
    return end;
}

// What the bar did while step `i` stayed lit: its first and last ends and
// how often it grew; every end in the trough (x 240 to 760), never going back.
struct bar_watch {
    int first = -1, last = -1, grew = 0;
};
bar_watch watch_bar(unsigned long window, int i)
{
    bar_watch w;
    shot s;
    while (shot_of(window, s) && on_step(s, i)) {
        const int end = bar_end(s);
        if (end >= 0) {
            EXPECT_GE(end, 240);
            EXPECT_LE(end, 762) << "past the trough" << program_window_saved(window);
            EXPECT_GE(end, w.last - 1) << "the bar went back" << program_window_saved(window);
            if (w.first < 0)
                w.first = end;
            w.grew += end > w.last + 1 && w.last >= 0;
            w.last = std::max(w.last, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return w;
}

TEST_F(WizardProgram, InstallBarGrowsInItsTrough)
{
    slow_archives();
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    click(next_button);
    ASSERT_TRUE(wait_step(install));
    const bar_watch w = watch_bar(window, install);
    EXPECT_GE(w.first, 0) << "no bar seen on Install";
    EXPECT_GT(w.grew, 0) << "the bar never grew";
    ASSERT_TRUE(wait_step(finish, 40000));
    click(finish_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// Every answer comes a byte at a time, so the directory file takes a second
// or more: Check Servers' bar grows in its trough until the hand-over.
TEST_F(WizardProgram, CheckServersBarGrowsWhileTheDirectoryFileComes)
{
    for (const char* host : INSTALL_HOSTS)
        mirror->fault(host, "*", "split", -1, 1);
    ASSERT_TRUE(start(proxy_args()));
    click(next_button);
    ASSERT_TRUE(wait_step(license));
    click(agree_box);
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled once agreed"));
    click(next_button);
    ASSERT_TRUE(wait_step(check_servers));
    const bar_watch w = watch_bar(window, check_servers);
    EXPECT_GE(w.first, 0) << "no bar seen on Check Servers";
    EXPECT_GT(w.grew, 0) << "the bar never grew";
    ASSERT_TRUE(wait_step(pick_destination));
    click(left_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// GO BACK while Install runs asks the question on Pick Destination's entry:
// Cancel deletes the new folder and shows Pick Destination. The next
// install's QUIT and Cancel delete its new folder too and end the program,
// and nothing else on the desktop is touched.
TEST_F(WizardProgram, CancelDeletesOnlyTheNewFolder)
{
    slow_archives();
    install_write_file(desktop + "keep.txt", "mine");
    fs::create_directories(desktop + "Other/");
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(answer_install_question(go_back, ask_cancel));
    ASSERT_TRUE(wait_step(pick_destination));
    EXPECT_FALSE(fs::exists(dest));
    ASSERT_TRUE(answer_install_question(left_quit, ask_cancel));
    EXPECT_EQ(prog.wait_exit(20000), 0);
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(install_list_tree(desktop), (std::vector<std::string>{"Other/", "keep.txt"}));
    EXPECT_EQ(install_read_file(desktop + "keep.txt"), "mine");
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp"));
}

// A directory file of a format the reader refuses: Check Servers reaches its
// problem state, the notice about newer formats comes up, and once it is
// understood the program ends. The last frame shows Check Servers' problem
// sentence in the body.
TEST_F(WizardProgram, RefusedDirectoryFileEndsAtTheProblem)
{
    ASSERT_TRUE(install_edit_catalogue(root, [](const std::string& text) {
        std::string out = text;
        const size_t version = out.find("\n900\n");
        if (version != std::string::npos)
            out.replace(version, 5, "\n901\n");
        return out;
    }));
    std::vector<std::string> env = prog.last_frame_env();
    env.push_back("VOLNAIR_OPENER=/bin/true");
    ASSERT_TRUE(start(proxy_args(), env));
    click(next_button);
    ASSERT_TRUE(wait_step(license));
    click(agree_box);
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled once agreed"));
    click(next_button);
    ASSERT_TRUE(wait_for(shows_popup, "the notice"));
    click(alert_button);
    EXPECT_EQ(prog.wait_exit(20000), 0);
    const std::string log = prog.log();
    EXPECT_NE(log.find("finding file formats that are newer than I can understand!"), std::string::npos) << log;
    EXPECT_TRUE(data_file("volnair_install.txt").empty()) << "nothing installed";
    // The frame drawn after the notice, the program's last, has the body
    // over what the notice left: the problem sentence, as this process
    // draws it where the wizard draws a body.
    ProgramFrame last;
    ASSERT_TRUE(prog.last_presented_frame(last));
    const shot seen = shot_of(last);
    const unsigned char* behind = seen.at(780, 158);
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    ui_frame({}, [] {
        OGL_fill_rect(0, 1.0f, 200, 400, 600, 60);
        FONT_draw_string(12, 230, 440, "There was a problem reading information from the servers.", 540, 0, 0);
    });
    const shot drawn = back_buffer_shot();
    const unsigned char white[3] = {255, 255, 255};
    int glyphs = 0, differ = 0;
    for (int row = 145; row < 168; ++row)
        for (int x = 225; x < 785; ++x) {
            const bool want = glyph(drawn.at(x, row), white), got = glyph(seen.at(x, row), behind);
            glyphs += want;
            differ += want != got;
        }
    EXPECT_GT(glyphs, 200);
    EXPECT_LT(differ, glyphs / 20) << "of " << glyphs << " glyph pixels";
}

// OPTIONS on Welcome: the proxy typed into its fields carries the server
// check (the program started with no proxy), and the log box and the proxy
// fields are in the preferences written at quit.
TEST_F(WizardProgram, OptionsChangeTheSavedPreferences)
{
    ASSERT_TRUE(start({}));
    const std::string port = std::to_string(mirror->port());
    click(options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    type("127.0.0.1");   // the host field has the keyboard
    key("Tab");
    type(port);
    click(prefs_log_box);
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    ASSERT_TRUE(walk_to_pick_destination());
    click(left_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    const std::string prefs = data_file("Volnair Installer.prf");
    const std::string lines[] = {"_log_actions 1\n", "_proxy_host 127.0.0.1\n", "_proxy_port " + port + "\n",
                                 "_proxy_port_int " + port + "\n"};
    for (const std::string& line : lines)
        EXPECT_NE(prefs.find(line), std::string::npos) << line << prefs;
}

// "Fly Volnair 9 Now" starts the installed program (the sample's script
// notes its start in VOLNAIR_SAMPLE_STARTED) and ends with exit code 1.
TEST_F(WizardProgram, FlyNowStartsTheInstalledProgram)
{
    const std::string record = started_record();
    ASSERT_TRUE(install_to_finish({"VOLNAIR_SAMPLE_STARTED=" + record}));
    click(fly_now);
    EXPECT_EQ(prog.wait_exit(20000), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (install_read_file(record).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(install_read_file(record), "started \n");
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp"));
}

// A launch that fails (the program removed before the click) leaves an
// empty page with no step lit, and the left QUIT ends with 0.
TEST_F(WizardProgram, FailedLaunchStaysUntilQuit)
{
    const std::string record = started_record();
    ASSERT_TRUE(install_to_finish({"VOLNAIR_SAMPLE_STARTED=" + record}));
    ASSERT_TRUE(fs::remove(INST_os_program_path(INST_OS_LIN, dest)));
    click(fly_now);
    ASSERT_TRUE(wait_for([](const shot& s) { return shows_wizard(s) && lit_step(s) == -1; }, "the empty page"));
    EXPECT_TRUE(stays([](const shot& s) { return shows_wizard(s) && lit_step(s) == -1; }, "on the empty page"));
    click(left_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
