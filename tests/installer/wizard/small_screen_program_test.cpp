// The real program on screens smaller than 1024 x 768 that cannot be
// switched to a larger mode (an Xvfb screen has only its own size): a
// netbook's 1024 x 600, a virtual machine's 800 x 600 and 640 x 480, and
// screens whose free part is a little higher than the wizard, with no
// window manager and with ones that keep a panel at the top or the left of
// the screen and frame their windows (jwm and its tray, openbox and a dock
// another program keeps), or place a window low on a screen without
// panels. The window and its frame lie within the screen's free part, the
// window as large as that part less the frame allows up to the wizard's
// 800 x 600, the wizard drawn scaled into it; QUIT, clicked where the
// scaled wizard draws it, ends the program with exit 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/mirror.h"
#include "tests/support/window_manager.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace {

using namespace wizard_window;

enum desktop_kind {
    bare,           // no window manager
    jwm_tray,       // jwm and its tray along the top
    openbox_top,    // openbox and a dock of 30 rows along the top
    openbox_left,   // openbox and a dock of 230 columns along the left
    openbox_low,    // openbox, no panel and no word of the free part, every window placed at row 64
};

struct screen_case {
    const char* name;
    int width, height;
    desktop_kind desktop;
    bool framed = false;   // the window has room for a title bar, and the window manager draws one
};

void PrintTo(const screen_case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int left_panel_width = 230;

struct SmallScreenProgram : WizardProgram, ::testing::WithParamInterface<screen_case> {
    std::unique_ptr<XvfbServer> screen;   // the program's screen, in place of the shared one
    int window_manager = -1;              // its process id, while it runs
    std::unique_ptr<x_panel> panel;       // the dock openbox keeps free

    void SetUp() override
    {
        WizardProgram::SetUp();
        if (HasFatalFailure())
            return;
        const screen_case& c = GetParam();
        screen = std::make_unique<XvfbServer>(c.width, c.height);
        ASSERT_TRUE(screen->ok()) << screen->why();
        view_follows_window = true;
        if (c.desktop == bare)
            return;
        // The panel is there first, as a desktop's panel is when its window
        // manager starts, which then takes it over with every other window.
        x_rect free_part{0, 0, c.width, c.height};
        if (c.desktop == openbox_top) {
            panel = std::make_unique<x_panel>(x_rect{0, 0, c.width, window_manager_panel_height});
            free_part = {0, window_manager_panel_height, c.width, c.height - window_manager_panel_height};
        }
        if (c.desktop == openbox_left) {
            panel = std::make_unique<x_panel>(x_rect{0, 0, left_panel_width, c.height});
            free_part = {left_panel_width, 0, c.width - left_panel_width, c.height};
        }
        const auto kind = c.desktop == jwm_tray ? window_manager_kind::jwm : window_manager_kind::openbox;
        const std::string low = R"(<application class="*"><position force="yes"><x>0</x><y>64</y></position>
            </application>)";
        ASSERT_TRUE(window_manager_start(work.path(), window_manager, kind, c.desktop == openbox_low ? low : ""));
        ASSERT_TRUE(!panel || panel->ok());
        if (c.desktop != jwm_tray) {
            ASSERT_TRUE(window_manager_wait_work_area(free_part));
        }
        if (c.desktop == openbox_low) {   // a manager that says nothing of the screen's free part
            ASSERT_TRUE(x_delete_root_property("_NET_WORKAREA"));
        }
    }

    void TearDown() override
    {
        if (window_manager > 0)
            mirror_stop(window_manager, 2000);
    }
};

TEST_P(SmallScreenProgram, WindowFitsTheScreenAndQuitEndsTheProgram)
{
    x_rect all, work_area;
    ASSERT_TRUE(x_screen_area(all, work_area));
    const ::testing::AssertionResult welcome_seen = start(proxy_args());
    x_rect client, outer, frame;
    ASSERT_TRUE(x_window_on_screen(window, client, outer)) << welcome_seen.message();
    ASSERT_TRUE(x_frame_rect(window, frame));
    EXPECT_TRUE(x_rect_inside(outer, all)) << "the window with its frame, " << x_rect_text(outer)
                                           << ", on the screen " << x_rect_text(all);
    EXPECT_TRUE(x_rect_inside(client, work_area))
        << "the window, " << x_rect_text(client) << ", in the free part " << x_rect_text(work_area);
    EXPECT_TRUE(x_rect_inside(outer, work_area)) << "the window with the frame its window manager says, "
                                                 << x_rect_text(outer) << ", in the free part "
                                                 << x_rect_text(work_area);
    EXPECT_TRUE(x_rect_inside(frame, work_area))
        << "the frame, " << x_rect_text(frame) << ", in the free part " << x_rect_text(work_area);
    EXPECT_EQ(client.width, std::min(800, work_area.width - (outer.width - client.width)));
    EXPECT_EQ(client.height, std::min(600, work_area.height - (outer.height - client.height)));
    EXPECT_EQ(outer.height > client.height, GetParam().framed) << "a frame of " << x_rect_text(outer);
    ASSERT_TRUE(welcome_seen) << "Welcome read at the layout's place in a window of " << x_rect_text(client);

    pointer_aside();
    EXPECT_TRUE(wait_for([&](const shot& s) { return pill_enabled(s, bar.quit); }, "QUIT drawn at its place"));
    click(bar.quit);
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

// 1024 x 700 leaves room under the panel for the whole wizard and the
// window manager's title bar and borders around it; 1024 x 635 to 670 leave
// 5 to 40 rows beyond the wizard's 600 under a panel of 30, less than or
// about what a title bar and borders take.
const screen_case screens[] = {
    {"Netbook", 1024, 600, bare},
    {"Vm800", 800, 600, bare},
    {"Vm640", 640, 480, bare},
    {"NetbookPanel", 1024, 600, jwm_tray},
    {"Vm800Panel", 800, 600, jwm_tray},
    {"Vm640Panel", 640, 480, jwm_tray},
    {"TitleBarPanel", 1024, 700, jwm_tray, true},
    {"JwmTray635", 1024, 635, jwm_tray, true},
    {"JwmTray640", 1024, 640, jwm_tray, true},
    {"JwmTray650", 1024, 650, jwm_tray, true},
    {"JwmTray670", 1024, 670, jwm_tray, true},
    {"OpenboxPanel635", 1024, 635, openbox_top, true},
    {"OpenboxPanel640", 1024, 640, openbox_top, true},
    {"OpenboxPanel650", 1024, 650, openbox_top, true},
    {"OpenboxPanel670", 1024, 670, openbox_top, true},
    {"OpenboxLeftPanel", 1024, 768, openbox_left, true},
    {"OpenboxRoomToSpare", 1280, 1024, openbox_top, true},
    {"OpenboxPlacedLow", 1024, 600, openbox_low},
};

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenProgram, ::testing::ValuesIn(screens),
                         [](const ::testing::TestParamInfo<screen_case>& info) { return info.param.name; });

}   // namespace
