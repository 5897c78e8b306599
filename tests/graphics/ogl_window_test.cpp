// The window and its OpenGL context under a private Xvfb: the real window's
// size, context and default state; the placement rules against a fake
// display list; no window without a display.
#include "graphics/ogl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_monitor.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_view.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"
#include "tests/support/xvfb.h"

namespace {

std::string gl_text(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

TEST(OglWindow, MainWindowUnderXvfb)
{
    core_log_capture log;
    CMD_options.clear();
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    EXPECT_EQ(PLAT_video_driver(), "x11") << "SDL fell back to a driver nobody sees";

    int w = 0, h = 0;
    PLAT_window_size(0, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(OGL_screen.window_width, 800);
    EXPECT_EQ(OGL_screen.window_height, 600);
    EXPECT_TRUE(PLAT_window_has_caption(0)) << "a 1280 x 1024 desktop has room for the title bar";
    EXPECT_EQ(OGL_state.alias_level, 0);
    EXPECT_NE(PLAT_window_system_id(0), 0u);

    // A compatibility context: immediate mode and the extension string work.
    EXPECT_NE(gl_text(GL_VERSION).find("Compatibility"), std::string::npos) << gl_text(GL_VERSION);
    EXPECT_FALSE(gl_text(GL_EXTENSIONS).empty());
    glBegin(GL_QUADS);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Mesa under Xvfb refuses the swap interval: the warning says so.
    EXPECT_NE(log.text().find("Warning: unable to set vsync - your video card's driver does not "
                              "support setting v-sync from Volnair.\n"),
              std::string::npos);
}

TEST(OglWindow, DefaultStateOfTheContext)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    const struct {
        GLenum name;
        GLint value;
    } values[] = {
        {GL_UNPACK_ALIGNMENT, 1}, {GL_PACK_ALIGNMENT, 1}, {GL_ALPHA_TEST_FUNC, GL_GREATER},
        {GL_BLEND_SRC, GL_SRC_ALPHA}, {GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA},
        {GL_DEPTH_FUNC, GL_LEQUAL}, {GL_FOG_MODE, GL_LINEAR}, {GL_FOG_HINT, GL_FASTEST},
        {GL_FRONT_FACE, GL_CW}, {GL_CULL_FACE_MODE, GL_BACK}, {GL_SHADE_MODEL, GL_SMOOTH},
        {GL_COLOR_MATERIAL_FACE, GL_FRONT}, {GL_COLOR_MATERIAL_PARAMETER, GL_AMBIENT_AND_DIFFUSE},
        {GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR}, {GL_DEPTH_WRITEMASK, GL_FALSE},
    };
    for (const auto& v : values) {
        GLint got = -1;
        glGetIntegerv(v.name, &got);
        EXPECT_EQ(got, v.value) << "0x" << std::hex << v.name;
    }
    for (GLenum on : {GLenum(GL_CULL_FACE), GLenum(GL_DITHER), GLenum(GL_COLOR_MATERIAL),
                      GLenum(GL_VERTEX_ARRAY)})
        EXPECT_TRUE(glIsEnabled(on)) << std::hex << on;
    for (GLenum off : {GLenum(GL_STENCIL_TEST), GLenum(GL_TEXTURE_1D), GLenum(GL_NORMALIZE),
                       GLenum(GL_SCISSOR_TEST), GLenum(GL_COLOR_LOGIC_OP), GLenum(GL_BLEND),
                       GLenum(GL_ALPHA_TEST)})
        EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;
    GLfloat ambient[4] = {1, 1, 1, 1};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(ambient[0] + ambient[1] + ambient[2] + ambient[3], 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The window made under a fake monitor of the given size, with the windowed
// size asked; reports the window size stored and whether it has a caption.
struct placement {
    int monitor_w, monitor_h, windowed_w, windowed_h;
    int want_w, want_h;
    bool caption;
    bool size_line;
};

TEST(OglWindow, SizeAndStyleFollowTheMonitor)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    const placement rows[] = {
        {1920, 1080, 800, 600, 800, 600, true, false},
        {800, 700, 800, 600, 800, 600, true, false},    // 800 is not wider than 800
        {800, 600, 800, 600, 800, 600, false, false},   // no room for a title bar
        {1024, 768, 1280, 600, 1024, 768, false, true}, // too wide: 1024 x 768, which fills it
    };
    for (const placement& r : rows) {
        core_log_capture log;
        CMD_options.clear();
        std::vector<PLAT_fake_display> displays(1);
        displays[0].desktop = {r.monitor_w, r.monitor_h, 24, 60};
        PLAT_fake_displays(&displays);
        OGL_screen = OGL_screen_rec{};
        OGL_screen.windowed_width = r.windowed_w;
        OGL_screen.windowed_height = r.windowed_h;
        OGL_screen.display_bits = 24;
        ASSERT_EQ(OGL_create_window(0), 1);
        EXPECT_EQ(OGL_screen.window_width, r.want_w) << r.monitor_w << "x" << r.monitor_h;
        EXPECT_EQ(OGL_screen.window_height, r.want_h);
        int w = 0, h = 0;
        PLAT_window_size(0, &w, &h);
        EXPECT_EQ(w, r.want_w);
        EXPECT_EQ(h, r.want_h);
        EXPECT_EQ(PLAT_window_has_caption(0), r.caption) << r.monitor_w << "x" << r.monitor_h;
        const std::string line = "The window was last: " + std::to_string(r.windowed_w) + "," +
                                 std::to_string(r.windowed_h) + " and my monitor is " +
                                 std::to_string(r.monitor_w) + "," + std::to_string(r.monitor_h) +
                                 ".  Setting window to 1024x768 it fits on screen.\n";
        EXPECT_EQ(log.text().find(line) != std::string::npos, r.size_line) << log.text();
        OGL_destroy_window(0);
        PLAT_fake_displays(nullptr);
    }
    OGL_unregister_window_class();
}

TEST(OglWindow, MonitorOffsetsMoveTheWindow)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    core_log_capture log;
    const struct {
        const char* options;
        int x, y;
    } rows[] = {
        {"--monitor_offset_x=100 --monitor_offset_y=50", 100, 50},
        {"--monitor_offset_x=left --monitor_offset_y=", 0, 0},
    };
    for (const auto& r : rows) {
        CMD_options.clear();
        CMD_parse_into(r.options, CMD_options, HL_log);
        OGL_screen = OGL_screen_rec{};
        OGL_screen.windowed_width = 800;
        OGL_screen.windowed_height = 600;
        ASSERT_EQ(OGL_create_window(0), 1);
        int x = -1, y = -1;
        PLAT_window_position(0, &x, &y);
        EXPECT_EQ(x, r.x) << r.options;
        EXPECT_EQ(y, r.y) << r.options;
        OGL_destroy_window(0);
    }
    CMD_options.clear();
    OGL_unregister_window_class();
}

// Mesa under Xvfb offers 4 samples but not 8 or 16: a request of 3 tries 8,
// then 4, and gets level 2 with GL_MULTISAMPLE on.
TEST(OglWindow, MultisampleLevelIsTheHighestTheDriverGives)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    const struct {
        int request, level;
    } rows[] = {{3, 2}, {4, 2}, {0, 0}};
    for (const auto& r : rows) {
        OGL_screen = OGL_screen_rec{};
        OGL_screen_defaults();
        OGL_state.alias_req = r.request;
        ASSERT_EQ(OGL_create_window(0), 1);
        EXPECT_EQ(OGL_state.alias_level, r.level) << r.request;
        if (r.level > 0) {
            EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE)) << r.request;
            EXPECT_GE(PLAT_window_samples(0), 4);
        } else {
            EXPECT_EQ(PLAT_window_samples(0), 0);
        }
        OGL_destroy_windows();
    }
    OGL_unregister_window_class();
}

// The second-monitor window stands right of the first, shares its lists,
// and mouse places in it continue those of the first window.
TEST(OglWindow, SecondWindowOnTheRight)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    OGL_screen = OGL_screen_rec{};
    OGL_screen_defaults();
    ASSERT_EQ(OGL_create_window(0), 1);
    EXPECT_EQ(OGL_set_window_count(-1), 1);
    EXPECT_EQ(OGL_set_window_count(1), 0);
    EXPECT_FALSE(PLAT_window_exists(1)) << "1 while 1 only stores the count";
    OGL_set_window_count(2);
    ASSERT_TRUE(PLAT_window_exists(1));
    EXPECT_EQ(OGL_set_window_count(-1), 2);
    int x = 0, y = -1;
    PLAT_window_position(1, &x, &y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 0);
    float ux = 0, uy = 0;
    OGL_mouse_point(1, 10, 20, &ux, &uy);
    EXPECT_EQ(ux, 810.0f);
    EXPECT_EQ(uy, 20.0f);
    OGL_set_window_count(1);
    EXPECT_FALSE(PLAT_window_exists(1));
    EXPECT_TRUE(PLAT_window_exists(0));
    OGL_destroy_windows();
    OGL_unregister_window_class();
}

// The display-size check of start-up and quit over a fake desktop smaller than 1024 x 768: full screen at 1024 x 768
// with the desktop's depth and refresh, and the desktop's mode back at quit.
TEST(OglWindow, SmallDesktopGoesFullScreenAndComesBack)
{
    std::vector<PLAT_fake_display> displays(1);
    displays[0].desktop = {800, 600, 24, 60};
    displays[0].modes = {{800, 600, 24, 60}, {1024, 768, 24, 75}, {1024, 768, 24, 60}};
    PLAT_fake_displays(&displays);
    OGL_screen = OGL_screen_rec{};
    OGL_screen_defaults();
    OGL_check_display_size(1);
    EXPECT_EQ(OGL_screen.fullscreen, 1);
    EXPECT_EQ(OGL_screen.fullscreen_width, 1024);
    EXPECT_EQ(OGL_screen.fullscreen_height, 768);
    EXPECT_EQ(OGL_screen.fullscreen_bits, 24);
    EXPECT_EQ(OGL_screen.fullscreen_refresh, 60);
    EXPECT_EQ(OGL_screen.display_bits, 24);
    int w = 0, hz = 0;
    OGL_get_display_mode(&w, nullptr, nullptr, &hz);
    EXPECT_EQ(w, 1024) << "switched to the mode of the desktop's refresh";
    EXPECT_EQ(hz, 60);

    OGL_set_fullscreen(1);   // already full screen: nothing is asked
    EXPECT_EQ(PLAT_fake_display_switches(), 1);
    OGL_set_fullscreen(2);   // full screen again
    EXPECT_EQ(PLAT_fake_display_switches(), 2);

    OGL_check_display_size(0);
    EXPECT_EQ(OGL_screen.fullscreen, 0);
    OGL_get_display_mode(&w, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 800) << "the desktop's own mode at quit";

    // A desktop of 1024 x 768 stays windowed.
    displays[0].desktop = {1024, 768, 24, 60};
    PLAT_fake_displays(&displays);
    OGL_screen = OGL_screen_rec{};
    OGL_check_display_size(1);
    EXPECT_EQ(OGL_screen.fullscreen, 0);
    EXPECT_EQ(PLAT_fake_display_switches(), 0);
    PLAT_fake_displays(nullptr);
    EXPECT_EQ(OGL_set_window_count(-1), 1);
}

// The check against desktops of each size: the full-screen wish it makes
// (at least 1024 x 768, the desktop's depth and refresh), what it switches,
// and the depth it reads back.
TEST(OglWindow, DisplaySizeCheckOfEachDesktop)
{
    const struct {
        int w, h, starting;
        int fullscreen, fs_w, fs_h, switches;
    } rows[] = {
        {1280, 1024, 1, 0, 0, 0, 0},
        {1024, 768, 1, 0, 0, 0, 0},
        {1023, 900, 1, 1, 1024, 768, 1},
        {1280, 700, 1, 1, 1024, 768, 1},
        {800, 600, 0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        std::vector<PLAT_fake_display> displays(1);
        displays[0].desktop = {r.w, r.h, 16, 75};
        displays[0].modes = {{r.w, r.h, 16, 75}, {1024, 768, 16, 75}, {1280, 768, 16, 75}};
        PLAT_fake_displays(&displays);
        OGL_screen = OGL_screen_rec{};
        OGL_screen.fullscreen_width = OGL_screen.fullscreen_height = 0;
        OGL_check_display_size(r.starting);
        EXPECT_EQ(OGL_screen.fullscreen, r.fullscreen) << r.w << "x" << r.h;
        if (r.fullscreen) {
            EXPECT_EQ(OGL_screen.fullscreen_width, r.fs_w) << r.w << "x" << r.h;
            EXPECT_EQ(OGL_screen.fullscreen_height, r.fs_h) << r.w << "x" << r.h;
            EXPECT_EQ(OGL_screen.fullscreen_bits, 16);
            EXPECT_EQ(OGL_screen.fullscreen_refresh, 75);
        }
        EXPECT_EQ(PLAT_fake_display_switches(), r.switches) << r.w << "x" << r.h;
        EXPECT_EQ(OGL_screen.display_bits, 16) << "the desktop's depth read back";
    }
    PLAT_fake_displays(nullptr);
}

// Start-up on desktops smaller than 1024 x 768: where a mode of 1024 x 768
// can be set the program goes full screen in it; where none can, it stays
// windowed with its full-screen settings as they were, and the window is
// made to fit the desktop's usable part (less a panel), at that part's
// corner, with no title bar; the 800 x 600 layout is drawn scaled into it.
TEST(OglWindow, SmallDesktopWithoutALargerModeGetsAWindowThatFits)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    const struct {
        int w, h;
        bool larger_mode;
        int usable_y, usable_h;   // a panel along the top; 0 high: none
        int fullscreen, window_w, window_h, x, y;
        float scale;
    } rows[] = {
        {800, 600, true, 0, 0, 1, 0, 0, 0, 0, 1.0f},   // the switch succeeds and stays
        {1024, 600, false, 0, 0, 0, 800, 600, 0, 0, 1.0f},
        {1024, 600, false, 30, 570, 0, 800, 570, 0, 30, 0.95f},
        {800, 600, false, 0, 0, 0, 800, 600, 0, 0, 1.0f},
        {800, 600, false, 25, 575, 0, 800, 575, 0, 25, 575.0f / 600.0f},
        {640, 480, false, 0, 0, 0, 640, 480, 0, 0, 0.8f},
        {640, 480, false, 30, 450, 0, 640, 450, 0, 30, 0.75f},
    };
    for (const auto& r : rows) {
        const std::string what = std::to_string(r.w) + "x" + std::to_string(r.h) + " usable from row " +
                                 std::to_string(r.usable_y) + (r.larger_mode ? ", 1024 x 768 listed" : "");
        core_log_capture log;
        CMD_options.clear();
        std::vector<PLAT_fake_display> displays(1);
        displays[0].desktop = {r.w, r.h, 24, 60};
        displays[0].modes = {{r.w, r.h, 24, 60}};
        if (r.larger_mode)
            displays[0].modes.push_back({1024, 768, 24, 60});
        displays[0].usable_y = r.usable_y;
        displays[0].usable_width = r.usable_h ? r.w : 0;
        displays[0].usable_height = r.usable_h;
        PLAT_fake_displays(&displays);
        OGL_screen = OGL_screen_rec{};
        OGL_screen_defaults();
        OGL_screen.popup_type = -1;
        OGL_check_display_size(1);
        EXPECT_EQ(OGL_screen.fullscreen, r.fullscreen) << what;
        if (r.fullscreen) {
            EXPECT_EQ(OGL_screen.fullscreen_width, 1024) << what;
            EXPECT_EQ(PLAT_fake_display_switches(), 1) << what;
            OGL_check_display_size(0);
            PLAT_fake_displays(nullptr);
            continue;
        }
        EXPECT_EQ(OGL_screen.fullscreen_width, 0) << what << ": the full-screen settings as they were";
        EXPECT_EQ(OGL_screen.fullscreen_height, 0) << what;
        ASSERT_EQ(OGL_create_window(0), 1) << what;
        int w = 0, h = 0, x = -1, y = -1;
        PLAT_window_size(0, &w, &h);
        PLAT_window_position(0, &x, &y);
        EXPECT_EQ(w, r.window_w) << what;
        EXPECT_EQ(h, r.window_h) << what;
        EXPECT_EQ(x, r.x) << what;
        EXPECT_EQ(y, r.y) << what;
        EXPECT_FALSE(PLAT_window_has_caption(0)) << what;
        EXPECT_EQ(OGL_screen.window_width, 800) << what << ": the layout's size";
        EXPECT_EQ(OGL_screen.window_height, 600) << what;
        OGL_init_view_metrics(0);
        EXPECT_FLOAT_EQ(OGL_screen.ui_scale, r.scale) << what;
        EXPECT_EQ(log.text().find("Setting window to 1024x768"), std::string::npos) << what << "\n" << log.text();
        OGL_check_display_size(0);
        OGL_destroy_window(0);
        PLAT_fake_displays(nullptr);
    }
    CMD_options.clear();
    OGL_unregister_window_class();
}

// Where the desktop's free part lies on another monitor, the usable part
// of this one is empty: the window fits the monitor itself.
TEST(OglWindow, FreePartOnAnotherMonitorGivesWayToTheMonitor)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    CMD_options.clear();
    std::vector<PLAT_fake_display> displays(1);
    displays[0].desktop = {640, 480, 24, 60};
    displays[0].modes = {{640, 480, 24, 60}};
    displays[0].usable_x = 640;   // the free part of the monitor beside it
    displays[0].usable_width = 1024;
    displays[0].usable_height = 738;
    PLAT_fake_displays(&displays);
    OGL_screen = OGL_screen_rec{};
    OGL_screen_defaults();
    OGL_screen.popup_type = -1;
    OGL_check_display_size(1);
    ASSERT_EQ(OGL_create_window(0), 1);
    int w = 0, h = 0;
    PLAT_window_size(0, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    OGL_check_display_size(0);
    OGL_destroy_window(0);
    PLAT_fake_displays(nullptr);
    OGL_unregister_window_class();
}

TEST(OglWindow, NoWindowWithoutADisplay)
{
    core_temp_dir dir;
    const core_child_end end = core_run_child(dir.path, [] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        core_log_capture log;
        OGL_screen.windowed_width = 800;
        OGL_screen.windowed_height = 600;
        const int made = OGL_create_window(0);
        const bool logged = log.text().find("OGL: video start") != std::string::npos;
        std::_Exit(made == 0 && logged && !PLAT_window_exists(0) ? 0 : 1);
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0) << "a window was made, or the failure was not logged";
}

}  // namespace
