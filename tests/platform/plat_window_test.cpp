// Copies of part of the back buffer to a window that another program has
// just resized (as a window manager does) on the test's own Xvfb, before
// this process has heard of it: each box is cut to the window's size on
// the server, so the server refuses none (a refused one would end the
// process, or come back false).
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "graphics/ogl_gl.h"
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

}  // namespace
