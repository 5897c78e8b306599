// A window on the test's own Xvfb: its size as opened and as placed, its
// close (twice, and opened again), one destroyed by another program, the
// late errors of a closed one, another program's window made a dialog of
// it (an override-redirect one never), the X error trap taking only its own
// connection's later errors and lifted after the search, and copies of part
// of the back buffer to a window that another program has just resized
// before this process has heard of it: each box is cut to the window's size
// on the server, so the server refuses none.
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <vector>

#include "graphics/ogl_gl.h"
#include "platform/plat_input.h"
#include "platform/plat_x_trap.h"
#include "tests/support/xvfb.h"

namespace {

struct PlatWindow : ::testing::Test {
    Display* other = nullptr;   // another program's connection
    unsigned long id = 0;

    void SetUp() override
    {
        ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
        ASSERT_TRUE(PLAT_video_start()) << PLAT_video_error();
        ASSERT_TRUE(PLAT_window_open(0, PLAT_window_spec{})) << PLAT_video_error();
        ASSERT_TRUE(PLAT_gl_can_show_part(0)) << "no sub-buffer copy under Xvfb";
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        id = PLAT_window_system_id(0);
    }
    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        PLAT_video_stop();
    }

    // The window resized from outside; what this process knows of it stays.
    void resize(int width, int height)
    {
        XResizeWindow(other, id, unsigned(width), unsigned(height));
        XSync(other, False);
    }

    // A frame drawn into the back buffer as it now is.
    static void draw()
    {
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
};

TEST_F(PlatWindow, BoxesAreCutToTheWindowAsTheServerHasIt)
{
    const struct {
        int width, height;
    } sizes[] = {{10, 10}, {1, 1}, {300, 200}, {800, 600}};
    for (const auto& s : sizes) {
        resize(s.width, s.height);
        draw();
        EXPECT_TRUE(PLAT_gl_show_part(0, 0, 0, 800, 600)) << s.width << "x" << s.height << ": " << PLAT_video_error();
        EXPECT_TRUE(PLAT_gl_show_part(0, 400, 300, 200, 200)) << "a box beyond the window: nothing copied";
        EXPECT_TRUE(PLAT_gl_show_part(0, -50, -50, 100, 100)) << "a box partly left of and below the window";
    }
}

TEST_F(PlatWindow, SizeIsTheSpecsThenWhatPlaceSets)
{
    int w = -1, h = -1;
    PLAT_window_size(0, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {1, 1}, {1024, 700}};
    for (const auto& s : sizes) {
        PLAT_window_place(0, 10, 20, s.width, s.height);
        PLAT_window_size(0, &w, &h);
        EXPECT_EQ(w, s.width) << s.width << "x" << s.height;
        EXPECT_EQ(h, s.height) << s.width << "x" << s.height;
    }
    PLAT_window_size(1, &w, &h);
    EXPECT_EQ(w, 0) << "a window not opened has no size";
    EXPECT_EQ(h, 0);
}

// Closing leaves no window, size, id or context, may be repeated, and the
// index can be opened again.
TEST_F(PlatWindow, CloseLeavesNothingAndCanBeRepeated)
{
    PLAT_window_close(0);
    EXPECT_FALSE(PLAT_window_exists(0));
    int w = -1, h = -1;
    PLAT_window_size(0, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(PLAT_window_system_id(0), 0u);
    EXPECT_EQ(PLAT_gl_context(0), nullptr);
    PLAT_window_close(0);
    PLAT_window_close(1);
    PLAT_window_close(-1);
    PLAT_window_close(2);
    ASSERT_TRUE(PLAT_window_open(0, PLAT_window_spec{})) << PLAT_video_error();
    EXPECT_NE(PLAT_window_system_id(0), 0u);
}

std::vector<PLAT_message> pumped;

// A window another program destroys sends one close message, is marked
// gone, and its swaps and close do no harm.
TEST_F(PlatWindow, DestroyedFromOutsideSendsOneClose)
{
    XDestroyWindow(other, id);
    XSync(other, False);
    pumped.clear();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!PLAT_window_gone(0) && std::chrono::steady_clock::now() < until) {
        PLAT_wait_for_input(50);
        PLAT_pump_messages([](const PLAT_message& m) { pumped.push_back(m); });
    }
    ASSERT_TRUE(PLAT_window_gone(0));
    PLAT_pump_messages([](const PLAT_message& m) { pumped.push_back(m); });
    int closes = 0;
    for (const auto& m : pumped)
        closes += m.kind == PLAT_msg_close && m.window == 0;
    EXPECT_EQ(closes, 1);
    draw();
    PLAT_gl_swap(0);
    EXPECT_FALSE(PLAT_gl_can_show_part(0));
    EXPECT_TRUE(PLAT_gl_show_part(0, 0, 0, 10, 10)) << "nothing copied, nothing refused";
    PLAT_window_close(0);
    EXPECT_FALSE(PLAT_window_exists(0));
}

// An error that comes late about a window this process has closed (a
// request of a library, or of another connection, on its old id) ends
// nothing: closing the window is where its errors stop mattering.
TEST_F(PlatWindow, LateErrorsOfAClosedWindowAreIgnored)
{
    PLAT_window_close(0);
    XEvent event{};
    event.type = Expose;
    XSendEvent(other, id, False, 0, &event);
    XSync(other, False);   // the BadWindow reaches the handler here
    ASSERT_TRUE(PLAT_window_open(0, PLAT_window_spec{})) << PLAT_video_error();
    EXPECT_FALSE(PLAT_window_gone(0));
}

// A window of `other` under `parent` naming process `pid`, mapped or not;
// an override-redirect one (a pop-up no window manager manages) if asked.
static Window window_of(Display* other, Window parent, long pid, bool mapped, bool override_redirect = false)
{
    const Window w = XCreateSimpleWindow(other, parent, 0, 0, 40, 40, 0, 0, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = override_redirect;
    XChangeWindowAttributes(other, w, CWOverrideRedirect, &attributes);
    XChangeProperty(other, w, XInternAtom(other, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (mapped)
        XMapWindow(other, w);
    XSync(other, False);
    return w;
}

// The window `w` is a dialog of; 0 for none.
static Window transient_for(Display* other, Window w)
{
    Window of = 0;
    return XGetTransientForHint(other, w, &of) ? of : 0;
}

// Another process's window becomes a dialog of ours once it is mapped, as a
// root's child or inside another (a window manager's frame), and unless it
// is an override-redirect pop-up; and where the root lists the clients, a
// listed window that is gone is passed over.
TEST_F(PlatWindow, WindowOfAProcessBecomesADialog)
{
    const Window root = DefaultRootWindow(other);
    const Window unmapped = window_of(other, root, 4001, false);
    const Window stranger = window_of(other, root, 4002, true);
    EXPECT_FALSE(PLAT_window_adopt_dialog(0, 4001)) << "its window is not mapped";
    EXPECT_FALSE(PLAT_window_adopt_dialog(0, 4003)) << "it shows no window";
    EXPECT_FALSE(PLAT_window_adopt_dialog(1, 4002)) << "window 1 does not exist";
    EXPECT_EQ(transient_for(other, unmapped), 0u);
    EXPECT_EQ(transient_for(other, stranger), 0u);

    XMapWindow(other, unmapped);
    XSync(other, False);
    EXPECT_TRUE(PLAT_window_adopt_dialog(0, 4001));
    EXPECT_EQ(transient_for(other, unmapped), id);
    EXPECT_EQ(transient_for(other, stranger), 0u);

    const Window pop_up = window_of(other, root, 4006, true, true);
    EXPECT_FALSE(PLAT_window_adopt_dialog(0, 4006)) << "its only window is an override-redirect pop-up";
    EXPECT_EQ(transient_for(other, pop_up), 0u);
    const Window managed = window_of(other, root, 4006, true);
    EXPECT_TRUE(PLAT_window_adopt_dialog(0, 4006));
    EXPECT_EQ(transient_for(other, managed), id);
    EXPECT_EQ(transient_for(other, pop_up), 0u);

    const Window frame = window_of(other, root, 0, true);
    const Window framed = window_of(other, frame, 4004, true);
    EXPECT_TRUE(PLAT_window_adopt_dialog(0, 4004));
    EXPECT_EQ(transient_for(other, framed), id);

    const Window gone = window_of(other, root, 4005, true);
    const Window listed = window_of(other, root, 4005, true);
    XDestroyWindow(other, gone);
    const unsigned long clients[] = {gone, listed};
    XChangeProperty(other, root, XInternAtom(other, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(clients), 2);
    XSync(other, False);
    EXPECT_TRUE(PLAT_window_adopt_dialog(0, 4005));
    EXPECT_EQ(transient_for(other, listed), id);
    XDeleteProperty(other, root, XInternAtom(other, "_NET_CLIENT_LIST", False));
    XSync(other, False);
}

// The errors that reached the handler set before the video system started:
// the connection and the serial of each failed request.
struct earlier_error {
    Display* display;
    unsigned long serial;
};
std::vector<earlier_error> earlier_errors;

int earlier_handler(Display* display, XErrorEvent* e)
{
    earlier_errors.push_back({display, e->serial});
    return 0;
}

// A window of this test's X server for which a handler was set before the
// video system started (as a library may set one), so that the errors the
// window module passes on reach it.
struct PlatWindowErrors : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
        XSetErrorHandler(earlier_handler);
        ASSERT_TRUE(PLAT_video_start()) << PLAT_video_error();
        ASSERT_TRUE(PLAT_window_open(0, PLAT_window_spec{})) << PLAT_video_error();
        earlier_errors.clear();
    }
    void TearDown() override { PLAT_video_stop(); }

    // The id of a window made and destroyed on `display`: each request on it fails.
    static Window gone_window(Display* display)
    {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(display, w);
        XSync(display, False);
        return w;
    }

    // Makes a request on `display` fail: its serial. The error comes when
    // the request is answered.
    static unsigned long failing_request(Display* display, Window gone)
    {
        const unsigned long serial = NextRequest(display);
        XMapWindow(display, gone);
        return serial;
    }
};

// The trap takes the errors of its own connection's requests made since it
// was set, and only those: an error of another connection that comes while
// it is set, or of a request made on its connection before, goes on to the
// earlier handler, as does one after the trap is lifted.
TEST_F(PlatWindowErrors, TrapTakesOnlyItsOwnRequestsErrors)
{
    Display* trapped = XOpenDisplay(nullptr);
    Display* another = XOpenDisplay(nullptr);
    ASSERT_TRUE(trapped && another);
    const Window gone = gone_window(trapped), gone_elsewhere = gone_window(another);
    while (NextRequest(another) < NextRequest(trapped) + 100)   // its serials past the trap's first
        XNoOp(another);

    const unsigned long before = failing_request(trapped, gone);
    plat_x_catch(trapped);
    failing_request(trapped, gone);
    const unsigned long elsewhere = failing_request(another, gone_elsewhere);
    XSync(another, False);   // its error comes while the trap is set
    EXPECT_EQ(plat_x_caught(trapped), 1);
    const unsigned long after = failing_request(trapped, gone);
    XSync(trapped, False);

    ASSERT_EQ(earlier_errors.size(), 3u);
    EXPECT_EQ(earlier_errors[0].display, another);
    EXPECT_EQ(earlier_errors[0].serial, elsewhere);
    EXPECT_EQ(earlier_errors[1].display, trapped);
    EXPECT_EQ(earlier_errors[1].serial, before);
    EXPECT_EQ(earlier_errors[2].display, trapped);
    EXPECT_EQ(earlier_errors[2].serial, after);
    XCloseDisplay(another);
    XCloseDisplay(trapped);
}

// The search for another program's window lifts its trap, whether it finds
// one or not: a later error of the program's own connection reaches the
// earlier handler.
TEST_F(PlatWindowErrors, SearchForADialogLeavesNoTrap)
{
    Display* program = glXGetCurrentDisplay();   // the connection the window module uses
    ASSERT_NE(program, nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    window_of(other, DefaultRootWindow(other), 4021, true);
    for (const int pid : {4020, 4021}) {   // none shows a window; one does
        EXPECT_EQ(PLAT_window_adopt_dialog(0, pid), pid == 4021);
        earlier_errors.clear();
        const unsigned long serial = failing_request(program, gone_window(other));
        XSync(program, False);
        ASSERT_EQ(earlier_errors.size(), 1u) << "after the search for process " << pid;
        EXPECT_EQ(earlier_errors[0].display, program);
        EXPECT_EQ(earlier_errors[0].serial, serial);
    }
    XCloseDisplay(other);
}

}  // namespace
