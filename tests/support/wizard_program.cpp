// The real program's wizard driven from outside.
#include "tests/support/wizard_program.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "installer/planning/target_os.h"
#include "tests/support/install_run.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace wizard_window {

// The last column of the progress bar's row (interface y 155) that shows
// the fill's blue, or -1 when no part of the row does.
static int bar_end(const shot& s)
{
    int end = -1;
    // The scan reaches past both ends of the trough, so a fill drawn outside it is found and fails
    // the checks in watch_bar. Row 445 is 600 - 155.
    for (int x = 230; x < 780; ++x) {
        const unsigned char* p = s.at(x, 445);
        if (p[2] > p[0] + 60)
            end = x;
    }
    return end;
}

bar_watch watch_bar(unsigned long window, int i, const std::function<void(const shot&)>& each)
{
    bar_watch w;
    shot s;
    // The watch has no time limit of its own: it ends when the window can no longer be read or
    // another look than step i shows, a pop-up included.
    while (shot_of(window, s) && on_step(s, i)) {
        if (each)
            each(s);
        const int end = bar_end(s);
        if (end >= 0) {
            EXPECT_GE(end, 240);
            EXPECT_LE(end, 762) << "past the trough" << program_window_saved(window);
            // One pixel back is tolerated. Before the first reading last is -1, so the first end
            // passes whatever it is.
            EXPECT_GE(end, w.last - 1) << "the bar went back" << program_window_saved(window);
            if (w.first < 0)
                w.first = end;
            // Growth counts from two pixels on, and the first reading is none: after 300, an end
            // of 301 is not counted but 302 is. As last follows each higher end, a bar creeping by
            // single pixels leaves grew at 0.
            w.grew += end > w.last + 1 && w.last >= 0;
            w.last = std::max(w.last, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return w;
}

void WizardProgram::SetUp()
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

std::vector<std::string> WizardProgram::proxy_args() const
{
    // The port is known only once SetUp has made the mirror, so this cannot be called before it.
    return {"--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port_int=" + std::to_string(mirror->port())};
}

::testing::AssertionResult WizardProgram::start(const std::vector<std::string>& args,
                                                const std::vector<std::string>& env,
                                                const std::vector<std::string>& wrapper)
{
    std::vector<std::string> all = args;
    all.push_back("--os=LIN");
    all.push_back(std::string("--lang=") + LANG_code(lang));
    bar = wizard_bar_of(lang);
    if (!prog.start(all, env, wrapper))
        return ::testing::AssertionFailure() << "the program did not start";
    window = prog.wait_window(30000);
    if (window == 0)
        return ::testing::AssertionFailure() << "no window; standard error:\n" << prog.read("err.txt");
    // Without view_follows_window the view stays as the test set it, and pictures and clicks use
    // that placement from the start.
    if (!view_follows_window)
        return wait_step(welcome);
    // The program may size its window again once it is on the screen:
    // each look places the layout in the window's size at that time.
    const auto follow = [this] {
        // True only when the view did not change in this look. The picture being judged was taken
        // through the old view, so after a resize it is rejected, and the next one is taken
        // through the new view, which the polling loop holds by reference. If the window is not on
        // the screen, the view stays as it was.
        x_rect client, outer;
        const layout_view was = view;
        if (x_window_on_screen(window, client, outer))
            view = layout_view_of(client.width, client.height);
        return view.x == was.x && view.row == was.row && view.scale == was.scale;
    };
    // Places the view before the first picture is taken, so that picture is already read at the
    // right pixels.
    follow();
    return wait_for([&](const shot& s) { return follow() && on_step(s, welcome); },
        "step " + std::to_string(welcome) + " lit");
}

::testing::AssertionResult WizardProgram::wait_for(const std::function<bool(const shot&)>& holds,
                                                   const std::string& what, int timeout_ms)
{
    // The namespace has to be named: inside the class, plain wait_for finds the member and not the
    // polling function.
    switch (wizard_window::wait_for(window, prog, holds, std::chrono::milliseconds(timeout_ms),
                                    std::chrono::milliseconds(20), view)) {
    case wait_seen:
        return ::testing::AssertionSuccess();
    case wait_ended:
        return ::testing::AssertionFailure() << "the program ended before " << what << "\n" << prog.log();
    default:
        return ::testing::AssertionFailure() << "never " << what << program_window_saved(window);
    }
}

::testing::AssertionResult WizardProgram::wait_step(int i, int timeout_ms)
{
    return wait_for([i](const shot& s) { return on_step(s, i); }, "step " + std::to_string(i) + " lit", timeout_ms);
}

::testing::AssertionResult WizardProgram::stays(const std::function<bool(const shot&)>& holds,
                                                const std::string& what, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    shot s;
    while (std::chrono::steady_clock::now() < until) {
        // One look that fails ends the wait at once, and so does an unreadable window or an ended
        // program. Looks are about 20 ms apart, so a change that comes and goes between two of
        // them is not noticed.
        if (!shot_of(window, s, view) || !holds(s) || prog.ended(nullptr))
            return ::testing::AssertionFailure() << "not " << what << program_window_saved(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionSuccess();
}

void WizardProgram::xdotool(const std::string& command, const std::vector<std::string>& rest)
{
    // The assertion leaves only this helper. The test is marked as failed, but the caller, such as
    // click, runs on.
    ASSERT_TRUE(wizard_window::xdotool(window, command, rest)) << command;
}

void WizardProgram::click(place p)
{
    // Places are given in the 800 x 600 layout and turned into window pixels here, so callers must
    // not convert them first.
    const place at = in_window(p, view);
    xdotool("mousemove", {std::to_string(at.x), std::to_string(at.row), "click", "1"});
}

void WizardProgram::key(const std::string& name)
{
    xdotool("key", {name});
}

void WizardProgram::type(const std::string& text)
{
    xdotool("type", {text});
}

void WizardProgram::pointer_aside()
{
    const place at = in_window({100, 300}, view);
    xdotool("mousemove", {std::to_string(at.x), std::to_string(at.row)});
}

::testing::AssertionResult WizardProgram::agree_and_continue()
{
    click(agree_box);
    // The button turns blue only after the program has handled the tick, so this wait keeps the
    // second click from overtaking the first.
    if (auto r = wait_for(next_enabled, "CONTINUE enabled once agreed"); !r)
        return r;
    click(bar.next);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WizardProgram::walk_to_pick_destination()
{
    click(bar.next);
    if (auto r = wait_step(license); !r)
        return r;
    if (auto r = agree_and_continue(); !r)
        return r;
    return wait_step(pick_destination);
}

::testing::AssertionResult WizardProgram::install_to_finish(const std::vector<std::string>& env)
{
    if (auto r = start(proxy_args(), env); !r)
        return r;
    if (auto r = walk_to_pick_destination(); !r)
        return r;
    click(bar.next);
    // The wait covers the whole installation, so it gets twice the default time.
    return wait_step(finish, 40000);
}

::testing::AssertionResult WizardProgram::answer_install_question(place button, place answer)
{
    click(bar.next);
    if (auto r = wait_step(install); !r)
        return r;
    // The lit step alone does not show that files are being written. The folder on disk does, so
    // the question is asked of an installation under way. The picture is ignored, though the
    // window must still be readable.
    if (auto r = wait_for([&](const shot&) { return fs::is_directory(dest); }, "the install folder made"); !r)
        return r;
    click(button);
    if (auto r = wait_for(shows_question, "the cancel question"); !r)
        return r;
    // Returns right after the click; what the answer leads to is for the caller to wait for.
    click(answer);
    return ::testing::AssertionSuccess();
}

std::map<std::string, std::string> WizardProgram::wanted()
{
    return install_wanted_files(root, INST_OS_LIN);
}

void WizardProgram::slow_archives(int pieces)
{
    // The sizes are taken from the first host's folder and used for all hosts.
    const std::string folder = install_release_folder(root, INSTALL_HOSTS[0]) + "Volnair 9 Demo/";
    for (const auto& [rel, md5] : wanted()) {
        // Bytes a piece, at least 1 so that a small archive does not give 0: with 1500 pieces, a
        // file of 9000 bytes goes out 6 at a time, and one of 1000 bytes in 1000 pieces of 1.
        const int piece = int(std::max<uintmax_t>(1, fs::file_size(folder + rel + ".zip") / uintmax_t(pieces)));
        // Every host gets the same fault, so Install is slowed whichever mirror it asks.
        for (const char* host : INSTALL_HOSTS)
            mirror->fault(host, install_archive_request(rel), "split", -1, piece);
    }
}

std::string WizardProgram::data_file(const std::string& name) const
{
    return install_read_file(prog.dir() + "/home/.local/share/Volnair/" + name);
}

}   // namespace wizard_window
