// The real program as a user meets it, on the test's Xvfb: started with no
// option it opens its 800 x 600 window, draws frames and writes the
// capability log; the window manager's close request ends it with the full
// shut-down (preferences written, threads stopped, temporary folder gone)
// and exit code 0, and so do SIGTERM, SIGINT, SIGHUP and the window's
// destruction. Without a display it does
// not run on unseen: it says why on standard error and fails.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_startup.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/tex_fixture.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"
#include "ui/popup.h"
#include "ui/progress_screen.h"

namespace fs = std::filesystem;

namespace {

// The window's client size as the X server has it.
bool x_window_size(unsigned long window, int& w, int& h)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XWindowAttributes a;
    const bool ok = XGetWindowAttributes(d, window, &a) != 0;
    w = a.width;
    h = a.height;
    XCloseDisplay(d);
    return ok;
}

TEST(InstallerProgram, OpensItsWindowAndQuitsOnTheCloseRequest)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    ProgramRun prog;
    ASSERT_TRUE(prog.start({}));
    const unsigned long window = prog.wait_window(30000);
    ASSERT_NE(window, 0u) << "no window; standard error:\n" << prog.read("err.txt") << prog.log();
    int w = 0, h = 0;
    ASSERT_TRUE(x_window_size(window, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    // The frame draws the wizard.
    ASSERT_TRUE(program_wait_wizard(window));

    int code = -1;
    EXPECT_FALSE(prog.ended(&code)) << "the program runs until it is closed";
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");

    const std::string log = prog.log();
    for (const char* line : {"OpenGL Vendor    : ", "OpenGL Render    : llvmpipe", "max tex units    : ",
                             "use_vsync2       : 0\n", "Clean exit from threads.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("OGL_extensions"), std::string::npos) << "no hardware notice under Mesa";
    EXPECT_TRUE(fs::is_regular_file(prog.dir() + "/home/.local/share/Volnair/Volnair Installer.prf"))
        << "the preferences are written at quit";
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp")) << "the private temporary folder goes at quit";
    EXPECT_EQ(prog.read("err.txt"), "");
}

// Start-up loads every built-in image (the map, the background, the
// interface image with its colours, the wizard image of the language) and
// draws its progress screen with the regular face; nothing is missing.
TEST(InstallerProgram, LoadsItsImagesWithNothingMissing)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    for (const char* lang : {"", "--lang=ru", "--lang=de"}) {
        ProgramRun prog;
        ASSERT_TRUE(prog.start(program_args(lang)));
        const unsigned long window = prog.wait_window(30000);
        ASSERT_NE(window, 0u) << prog.read("err.txt") << prog.log();
        EXPECT_TRUE(program_wait_wizard(window)) << lang;
        ASSERT_TRUE(x_send_close_request(window));
        EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
        const std::string log = prog.log();
        EXPECT_EQ(log.find("missing"), std::string::npos) << log;
        EXPECT_EQ(log.find("WARNING: texture"), std::string::npos) << log;
        // The reader's lines, not the letters in a random folder name.
        for (const char* line : {"PNG warning", "PNG:", "PNG error", "PNG Read Error"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(prog.read("err.txt"), "") << lang;
    }
}

// The whole window of a frame the program presented (rows bottom-up), as
// this process draws it with `paint`.
ProgramFrame drawn(const std::function<void()>& paint)
{
    ProgramFrame f{OGL_screen.window_width, OGL_screen.window_height, {}};
    f.rgba.resize(size_t(f.width) * size_t(f.height) * 4);
    paint();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
}

// A presented frame of the wizard: the right panel's light where the
// progress screen has its dark panel, and the blue pill of BUY ONLINE.
bool shows_wizard(const ProgramFrame& f)
{
    auto at = [&](int x, int y) { return &f.rgba[(size_t(y) * size_t(f.width) + size_t(x)) * 4]; };
    if (f.width < 800 || f.height < 600)
        return false;
    const unsigned char* panel = at(300, 150);
    const unsigned char* pill = at(400, 23);
    return panel[0] > 180 && panel[1] > 180 && panel[2] > 180 && pill[2] > pill[0] + 40;
}

// The pixels of two frames that differ by more than a rounding step.
int frame_difference(const ProgramFrame& a, const ProgramFrame& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        n += std::abs(a.rgba[i] - b.rgba[i]) > 8 || std::abs(a.rgba[i + 1] - b.rgba[i + 1]) > 8 ||
             std::abs(a.rgba[i + 2] - b.rgba[i + 2]) > 8;
    return n;
}

// Start-up presents its progress screen, "Will init plugins." and then
// "Starting application.", before the main loop's first frame. The frames
// the program presented (saved by the swap-capture library) are compared
// with the same screens drawn in this process from the same images.
TEST(InstallerProgram, ShowsItsProgressScreenBeforeTheFirstFrame)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    ProgramRun prog;
    ASSERT_TRUE(prog.start({}, prog.frame_capture_env()));
    const unsigned long window = prog.wait_window(30000);
    ASSERT_NE(window, 0u) << prog.read("err.txt") << prog.log();
    EXPECT_TRUE(program_wait_wizard(window));
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    const std::vector<ProgramFrame> frames = prog.presented_frames();
    ASSERT_GE(frames.size(), 3u);

    TexTestWindow gl;
    ASSERT_TRUE(gl.ok()) << gl.why();
    TEX_startup_images();
    POPUP_set_type(-1);
    // Both texts come without a fraction, as the first and second calls: 0.02.
    const ProgramFrame plugins = drawn([] { PROGRESS_paint("Will init plugins.", 0.02f); });
    const ProgramFrame starting = drawn([] { PROGRESS_paint("Starting application.", 0.02f); });
    ASSERT_GT(frame_difference(plugins, starting), 50) << "the two texts differ";

    EXPECT_EQ(frame_difference(frames[0], plugins), 0) << "the first frame shows \"Will init plugins.\"";
    EXPECT_EQ(frame_difference(frames[1], starting), 0) << "the second \"Starting application.\"";
    size_t first = 0;
    while (first < frames.size() && !shows_wizard(frames[first]))
        ++first;
    EXPECT_LT(first, frames.size()) << "a frame of the main loop shows the wizard";
    EXPECT_GE(first, 2u);
    TEX_startup_close();
}

// Each way a program is told to close, also the window destroyed by another
// program (which then cannot be drawn into any more), on the Welcome screen
// once it rests. A window destroyed while a frame is being drawn into it
// can crash the software renderer's drawing threads, which a loaded
// machine showed now and then at the first frames of the wizard.
TEST(InstallerProgram, CloseRequestsLeaveThroughTheFullQuit)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    const auto signal = [](int sig) {
        return [sig](ProgramRun& prog, unsigned long) { return ::kill(prog.pid(), sig) == 0; };
    };
    const struct {
        const char* how;
        std::function<bool(ProgramRun&, unsigned long)> close;
    } cases[] = {
        {"SIGTERM", signal(SIGTERM)},
        {"SIGINT", signal(SIGINT)},
        {"SIGHUP", signal(SIGHUP)},
        {"window manager", [](ProgramRun&, unsigned long w) { return x_send_close_request(w); }},
        {"window destroyed",
         [](ProgramRun&, unsigned long w) {
             return mirror_run({"/usr/bin/xdotool", "windowclose", std::to_string(w)}) == 0;
         }},
    };
    for (const auto& c : cases) {
        ProgramRun prog;
        ASSERT_TRUE(prog.start({}));
        const unsigned long window = prog.wait_window(30000);
        ASSERT_NE(window, 0u) << c.how << " standard error:\n" << prog.read("err.txt");
        ASSERT_TRUE(program_wait_wizard(window)) << c.how;
        ASSERT_TRUE(prog.wait_idle(10000)) << c.how;
        ASSERT_TRUE(c.close(prog, window)) << c.how;
        EXPECT_EQ(prog.wait_exit(20000), 0) << c.how << prog.read("err.txt") << prog.read("crash_log.txt");
        EXPECT_EQ(prog.read("err.txt"), "") << c.how;
        EXPECT_NE(prog.log().find("Clean exit from threads.\n"), std::string::npos) << c.how << prog.log();
        EXPECT_TRUE(fs::is_regular_file(prog.dir() + "/home/.local/share/Volnair/Volnair Installer.prf")) << c.how;
        EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp")) << c.how;
    }
}

// The main thread of `pid` is blocked in the system's wait for a descriptor.
bool main_thread_waits(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

// A fault on Welcome (a SIGSEGV sent from outside): the program ends by it,
// its crash log's crawl names the main loop's functions of ours with their
// source file and line, and its log notes the crash.
TEST(InstallerProgram, CrashOnWelcomeLeavesANamedCrawl)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    ProgramRun prog;
    ASSERT_TRUE(prog.start({}));
    const unsigned long window = prog.wait_window(30000);
    ASSERT_NE(window, 0u) << prog.read("err.txt") << prog.log();
    ASSERT_TRUE(program_wait_wizard(window));
    // Sent while the main thread waits (for input, or for the X server in
    // the buffer swap), not while it runs the GL driver's generated code,
    // which no crawl can get out of.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!main_thread_waits(prog.pid()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(::syscall(SYS_tgkill, prog.pid(), prog.pid(), SIGSEGV), 0);
    EXPECT_EQ(prog.wait_exit(20000), -1) << "it ends by the signal";
    const std::string crawl = prog.read("crash_log.txt");
    EXPECT_EQ(crawl.rfind("Unhandled exception: ", 0), 0u) << crawl;
    for (const char* frame : {") APP_frame() + ", ") main + "})
        EXPECT_NE(crawl.find(frame), std::string::npos) << frame << "\n" << crawl;
    for (const char* place : {" (app_frame.cpp:", " (main.cpp:", " (volnair-installer + "})
        EXPECT_NE(crawl.find(place), std::string::npos) << place << "\n" << crawl;
    EXPECT_NE(prog.log().find("This application has crashed.  Please send the file crash_log.txt"),
              std::string::npos);
}

TEST(InstallerProgram, NoWindowWithoutADisplay)
{
    ASSERT_TRUE(xvfb_shared().ok());
    ProgramRun prog;
    // No display and no driver asked for: SDL would fall back to drawing off
    // screen, where nobody could ever see or close the program.
    ASSERT_TRUE(prog.start({}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}));
    EXPECT_EQ(prog.wait_exit(20000), 1) << "a program that cannot run ends as a failure";
    const std::string err = prog.read("err.txt");
    EXPECT_NE(err.find("I could not set up the graphics for Volnair!"), std::string::npos) << err;
    // The window system's own words, not only the alert's guesses.
    EXPECT_NE(err.find("\nCause: video start: x11"), std::string::npos) << err;
    EXPECT_NE(err.find("not available (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"), std::string::npos) << err;
    const std::string log = prog.log();
    EXPECT_NE(log.find("OGL: video start"), std::string::npos) << log;
    EXPECT_NE(log.find("(hl_init line 805)"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(prog.dir() + "/home/.local/share/Volnair/Volnair Installer.prf"))
        << "a fatal alert writes no preferences";
}

}  // namespace
