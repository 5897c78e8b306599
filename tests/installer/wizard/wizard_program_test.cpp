// The real program through its wizard under Xvfb, as a user walks it
// (tests/support/wizard_program.h): the English wizard's controls clicked
// and each step told by the screen's look. What the run leaves is compared
// with what headless-install installs from the same release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/file_error.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_state.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_run.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/ui_screen.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

constexpr place change_destination{290, 397};   // Pick Destination's button
constexpr place fly_now{500, 250};              // Finish's one option
constexpr place prefs_log_box{190, 237}, prefs_close_box{66, 119};   // the preferences pop-up
constexpr place ask_cancel{146, 336}, ask_continue{146, 372};        // the cancel question
constexpr place alert_button{400, 412};         // "Understood" of the notice

// `text` as this process draws it where the wizard draws a body, in black
// over white: the rows from 145 to 230 (up to four lines).
shot drawn_body(const std::string& text)
{
    UiScreen ui;
    EXPECT_TRUE(ui.ok()) << ui.why();
    ui_frame({}, [&] {
        OGL_fill_rect(COLOR_white, 1.0f, 200, 360, 600, 100);
        FONT_draw_string(COLOR_black, 230, 440, text, 540, FONT_style_regular, FONT_align_left);
    });
    return back_buffer_shot();
}

// True when `seen` shows the body `drawn` (from drawn_body): its glyph
// pixels, at most one in twenty of them missing or added, over the colour
// `seen` has right of the body.
bool shows_body(const shot& seen, const shot& drawn)
{
    const unsigned char* behind = seen.at(780, 158);
    const unsigned char white[3] = {255, 255, 255};
    int glyphs = 0, differ = 0;
    for (int row = 145; row < 230; ++row)
        for (int x = 225; x < 785; ++x) {
            const bool want = glyph(drawn.at(x, row), white), got = glyph(seen.at(x, row), behind);
            glyphs += want;
            differ += want != got;
        }
    return glyphs > 200 && differ < glyphs / 20;
}

// The whole way with the mouse: OPTIONS acts on Welcome only; CONTINUE
// stays dimmed on License until "I agree!" is ticked, Check Servers hands over by itself, Install runs to
// Finish, whose QUIT ends the program with 0. The install folder then holds
// what headless-install installs from the same release, each file with the
// MD5 of the directory file; the registration list names the folder, the
// preferences are written and the private temporary folder is gone.
TEST_F(WizardProgram, ClickingThroughEveryStepInstallsTheDemo)
{
    ASSERT_TRUE(start(proxy_args()));
    EXPECT_TRUE(data_file("volnair_install.txt").empty());
    const auto options_dimmed = [&](const shot& s) { return pill_dimmed(s, bar.options); };
    EXPECT_TRUE(wait_for([&](const shot& s) { return pill_enabled(s, bar.options); }, "OPTIONS enabled on Welcome"));
    click(bar.next);
    ASSERT_TRUE(wait_step(license));
    EXPECT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed before agreeing"));
    EXPECT_TRUE(wait_for(options_dimmed, "OPTIONS dimmed on License"));
    click(bar.next);
    EXPECT_TRUE(stays([](const shot& s) { return on_step(s, license) && next_dimmed(s); },
                      "on License with CONTINUE dimmed after its click"));
    click(agree_box);
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled once agreed"));
    EXPECT_TRUE(wait_for(options_dimmed, "OPTIONS still dimmed once agreed"));
    click(bar.next);
    ASSERT_TRUE(wait_step(pick_destination));
    EXPECT_TRUE(wait_for(options_dimmed, "OPTIONS dimmed on Pick Destination"));
    click(bar.next);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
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
    click(bar.next);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    EXPECT_EQ(install_tree_md5(chosen + "Typed Name/"), wanted());
    const auto inside_typed_name = [](const std::string& entry) { return entry.rfind("Typed Name/", 0) == 0; };
    const auto chosen_tree = install_list_tree(chosen);
    EXPECT_TRUE(std::all_of(chosen_tree.begin(), chosen_tree.end(), inside_typed_name))
        << "only the typed name, in place of the default";
    EXPECT_TRUE(fs::is_empty(desktop)) << "nothing on the desktop";
}

// A paste of 100,000 characters without a blank into the install name: the
// window answers at once with the field's 256 bytes of it, selected (one
// too many for a name: CONTINUE dims); Right and Backspace make it a usable
// name of 255, and the install lands in a folder of that name.
TEST_F(WizardProgram, LongPasteIntoTheInstallNameAnswersAtOnce)
{
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(x_clipboard_put(std::string(100000, 'n')));
    key("Tab");   // the name field, its default name selected
    key("ctrl+v");
    ASSERT_TRUE(wait_for(next_dimmed, "CONTINUE dimmed for the pasted 256 bytes", 5000));
    key("Right");   // the pasted text is selected: the caret after it
    key("BackSpace");
    ASSERT_TRUE(wait_for(next_enabled, "CONTINUE enabled for a name of 255 bytes", 5000));
    click(bar.next);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    EXPECT_EQ(install_tree_md5(desktop + std::string(255, 'n') + "/"), wanted());
}

// QUIT while Install runs asks the cancel question; Continue lets the
// install go on to Finish with every file.
TEST_F(WizardProgram, QuitOnInstallThenContinueCompletes)
{
    slow_archives();
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(answer_install_question(bar.quit, ask_continue));
    ASSERT_TRUE(wait_step(finish, 40000));
    EXPECT_EQ(install_tree_md5(dest), wanted());
    click(bar.finish_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

TEST_F(WizardProgram, InstallBarGrowsInItsTrough)
{
    slow_archives();
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.next);
    ASSERT_TRUE(wait_step(install));
    const bar_watch w = watch_bar(window, install);
    EXPECT_GE(w.first, 0) << "no bar seen on Install";
    EXPECT_GT(w.grew, 0) << "the bar never grew";
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// Every answer comes a byte at a time, so the directory file takes a second
// or more: Check Servers' bar grows in its trough until the hand-over.
TEST_F(WizardProgram, CheckServersBarGrowsWhileTheDirectoryFileComes)
{
    for (const char* host : INSTALL_HOSTS)
        mirror->fault(host, "*", "split", -1, 1);
    ASSERT_TRUE(start(proxy_args()));
    click(bar.next);
    ASSERT_TRUE(wait_step(license));
    ASSERT_TRUE(agree_and_continue());
    ASSERT_TRUE(wait_step(check_servers));
    const bar_watch w = watch_bar(window, check_servers);
    EXPECT_GE(w.first, 0) << "no bar seen on Check Servers";
    EXPECT_GT(w.grew, 0) << "the bar never grew";
    ASSERT_TRUE(wait_step(pick_destination));
    click(bar.quit);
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
    ASSERT_TRUE(answer_install_question(bar.go_back, ask_cancel));
    ASSERT_TRUE(wait_step(pick_destination));
    EXPECT_FALSE(fs::exists(dest));
    ASSERT_TRUE(answer_install_question(bar.quit, ask_cancel));
    EXPECT_EQ(prog.wait_exit(20000), 0);
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(install_list_tree(desktop), (std::vector<std::string>{"Other/", "keep.txt"}));
    EXPECT_EQ(install_read_file(desktop + "keep.txt"), "mine");
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp"));
}

// The longest run of rows of the pop-up's ground (within a small distance
// of `ground`) at column `x` from row `top` down to row `bottom`.
int ground_run(const shot& s, int x, int top, int bottom, const unsigned char* ground)
{
    int run = 0, longest = 0;
    for (int row = top; row <= bottom; ++row) {
        const unsigned char* p = s.at(x, row);
        const bool bare = std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) < 12;
        run = bare ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The cancel question in each language: its two buttons, one above the
// other, keep rows of the pop-up's ground between them across their width;
// Cancel then ends the program.
struct CancelQuestionProgram : WizardProgram, ::testing::WithParamInterface<int> {};

TEST_P(CancelQuestionProgram, ItsButtonsStandApart)
{
    lang = GetParam();
    slow_archives();
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.next);
    ASSERT_TRUE(wait_step(install));
    ASSERT_TRUE(wait_for([&](const shot&) { return !fs::is_empty(desktop); }, "the install folder made"));
    click(bar.quit);
    ASSERT_TRUE(wait_for(shows_question, "the cancel question"));
    pointer_aside();
    shot s;
    ASSERT_TRUE(shot_of(window, s));
    ASSERT_TRUE(shows_question(s));
    const unsigned char* ground = s.at(400, 303);   // blank, between the question and the texts
    for (int x : {100, 146, 190}) {                  // across the buttons, window x 96 to 196
        EXPECT_GE(ground_run(s, x, ask_cancel.row, ask_continue.row, ground), 5)
            << LANG_code(lang) << ", column " << x << program_window_saved(window);
    }
    click(ask_cancel);
    EXPECT_EQ(prog.wait_exit(20000), 0);
    EXPECT_TRUE(fs::is_empty(desktop)) << "the new folder deleted";
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, CancelQuestionProgram,
                         ::testing::Values(LANG_english, LANG_french, LANG_german, LANG_russian, LANG_italian,
                                           LANG_spanish),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(LANG_code(info.param)); });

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
    click(bar.next);
    ASSERT_TRUE(wait_step(license));
    ASSERT_TRUE(agree_and_continue());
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
    EXPECT_TRUE(shows_body(shot_of(last), drawn_body("There was a problem reading information from the servers.")));
}

// No private temporary folder can be made (TMPDIR names a file, or a folder
// that does not exist): Check Servers says so in its body, with the reason,
// instead of contacting the list host for ever; nothing is asked of the
// mirror, and QUIT still ends the program with 0.
TEST_F(WizardProgram, NoTemporaryFolderIsShownOnCheckServers)
{
    const struct {
        const char* what;
        const char* name;
        bool file;
        int err;
    } cases[] = {{"a file", "tmpfile", true, ENOTDIR}, {"missing", "no such folder", false, ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tmpdir = work.path() + "/" + c.name;
        if (c.file)
            install_write_file(tmpdir, "x");
        const shot drawn = drawn_body("I cannot check the servers without a temporary folder (cannot make a "
                                      "private folder in " + tmpdir + "/: " + FILE_error_text(c.err) + ").");
        mirror->clear();
        ASSERT_TRUE(start(proxy_args(), {"TMPDIR=" + tmpdir}));
        click(bar.next);
        ASSERT_TRUE(wait_step(license));
        ASSERT_TRUE(agree_and_continue());
        ASSERT_TRUE(wait_step(check_servers));
        EXPECT_TRUE(wait_for([&](const shot& seen) { return shows_body(seen, drawn); }, "the reason in the body"));
        click(bar.quit);
        EXPECT_EQ(prog.wait_exit(20000), 0);
        EXPECT_TRUE(mirror->requests().empty());
        EXPECT_NE(prog.log().find("FILE: no temporary folder: "), std::string::npos);
    }
}

// Fills the file system holding `folder` with a file `name` there, until a
// write no longer fits; false when nothing could be written.
bool fill_disk(const std::string& folder, const std::string& name)
{
    std::ofstream out(folder + name, std::ios::binary);
    const std::string block(4096, 'f');
    std::uintmax_t written = 0;
    while (out.write(block.data(), std::streamsize(block.size())) && out.flush())
        written += block.size();
    return written > 0;
}

// The temporary disk full (a file system of the run's own, in a mount
// namespace of its own, filled once the private folder exists): Check
// Servers says so, naming the folder and the system's reason, instead of
// contacting the list host for ever; once room is made the check goes on
// to Pick Destination by itself.
TEST_F(WizardProgram, FullTemporaryDiskIsShownOnCheckServersUntilRoomIsMade)
{
    const std::string probe = work.path() + "/probe";
    fs::create_directories(probe);
    if (mirror_run({"unshare", "-m", "sh", "-c", "mount -t tmpfs tmpfs '" + probe + "'"}) != 0)
        GTEST_SKIP() << "no mount namespace for a file system of the test's own";
    ASSERT_TRUE(start(proxy_args(), {},
                      {"unshare", "-m", "sh", "-c",
                       "mount -t tmpfs -o size=1m tmpfs \"$TMPDIR\" && exec \"$0\" \"$@\""}));
    // The program's view of its TMPDIR, through its own root.
    const std::string seen_tmp = "/proc/" + std::to_string(prog.pid()) + "/root" + prog.dir() + "/tmp/";
    std::string folder;
    for (const auto& entry : fs::directory_iterator(seen_tmp))
        if (entry.path().filename().string().rfind("volnair-", 0) == 0)
            folder = entry.path().filename().string();
    ASSERT_FALSE(folder.empty()) << "no private folder in the program's TMPDIR";
    ASSERT_TRUE(fill_disk(seen_tmp, "filler"));
    const shot drawn = drawn_body("I cannot write into the temporary folder " + prog.dir() + "/tmp/" + folder + "/ (" +
                                  FILE_error_text(ENOSPC) + "). I am trying again every second.");
    click(bar.next);
    ASSERT_TRUE(wait_step(license));
    ASSERT_TRUE(agree_and_continue());
    ASSERT_TRUE(wait_step(check_servers));
    EXPECT_TRUE(wait_for([&](const shot& seen) { return shows_body(seen, drawn); }, "the full disk in the body"));
    ASSERT_TRUE(fs::remove(seen_tmp + "filler"));
    ASSERT_TRUE(wait_step(pick_destination));
    click(bar.quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
    const std::string log = prog.log();
    EXPECT_NE(log.find("SERVERS: cannot write the temporary file " + prog.dir() + "/tmp/" + folder +
                       "/serverlist9.txt: " + FILE_error_text(ENOSPC)),
              std::string::npos)
        << log;
}

// OPTIONS on Welcome: the proxy typed into its fields carries the server
// check (the program started with no proxy), and the log box and the proxy
// fields are in the preferences written at quit.
TEST_F(WizardProgram, OptionsChangeTheSavedPreferences)
{
    ASSERT_TRUE(start({}));
    const std::string port = std::to_string(mirror->port());
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    type("127.0.0.1");   // the host field has the keyboard
    key("Tab");
    type(port);
    click(prefs_log_box);
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    const std::string prefs = data_file("Volnair Installer.prf");
    const std::string lines[] = {"_log_actions 1\n", "_proxy_host 127.0.0.1\n", "_proxy_port " + port + "\n",
                                 "_proxy_port_int " + port + "\n"};
    for (const std::string& line : lines)
        EXPECT_NE(prefs.find(line), std::string::npos) << line << prefs;
}

// Started with the proxy port as a number alone (as the README's command
// gives it), OPTIONS opened and closed untouched keeps the proxy: Check
// Servers reaches the mirror, the preferences written at quit hold the port,
// and the next start, from them alone, reaches the mirror too.
TEST_F(WizardProgram, OptionsClosedUntouchedKeepTheProxy)
{
    ASSERT_TRUE(start(proxy_args()));
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    const std::string prefs = data_file("Volnair Installer.prf");
    const std::string lines[] = {"_proxy_host 127.0.0.1\n", "_proxy_port_int " + std::to_string(mirror->port()) + "\n"};
    for (const std::string& line : lines)
        EXPECT_NE(prefs.find(line), std::string::npos) << line << prefs;
    EXPECT_EQ(prefs.find("_proxy_port "), std::string::npos) << prefs;

    ASSERT_TRUE(start({}));
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.quit);
    ASSERT_EQ(prog.wait_exit(20000), 0);
    EXPECT_EQ(data_file("Volnair Installer.prf"), prefs);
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
    click(bar.quit);
    EXPECT_EQ(prog.wait_exit(20000), 0);
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
