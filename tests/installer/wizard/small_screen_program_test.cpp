// The real program on screens smaller than 1024 x 768 that cannot be
// switched to a larger mode (an Xvfb screen has only its own size): a
// netbook's 1024 x 600, a virtual machine's 800 x 600 and 640 x 480, with no
// window manager and with one that keeps a panel at the top of the screen
// and frames its windows (jwm). The window, with its frame where it has
// one, lies within the screen and its free part, as large as that part
// allows up to the wizard's 800 x 600, the wizard drawn scaled into it;
// QUIT, clicked where the scaled wizard draws it, ends the program with
// exit 0.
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

struct screen_case {
    const char* name;
    int width, height;
    bool window_manager;
    bool framed = false;   // the window has room for a title bar, and the window manager draws one
};

void PrintTo(const screen_case& c, std::ostream* os)
{
    *os << c.name;
}

bool inside(const x_rect& r, const x_rect& in)
{
    return r.x >= in.x && r.y >= in.y && r.x + r.width <= in.x + in.width && r.y + r.height <= in.y + in.height;
}

std::string text_of(const x_rect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

struct SmallScreenProgram : WizardProgram, ::testing::WithParamInterface<screen_case> {
    std::unique_ptr<XvfbServer> screen;   // the program's screen, in place of the shared one
    int window_manager = -1;              // its process id, while it runs

    void SetUp() override
    {
        WizardProgram::SetUp();
        if (HasFatalFailure())
            return;
        screen = std::make_unique<XvfbServer>(GetParam().width, GetParam().height);
        ASSERT_TRUE(screen->ok()) << screen->why();
        if (GetParam().window_manager) {
            ASSERT_TRUE(window_manager_start(work.path(), window_manager));
        }
        view_follows_window = true;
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
    x_rect client, outer;
    ASSERT_TRUE(x_window_on_screen(window, client, outer)) << welcome_seen.message();
    EXPECT_TRUE(inside(outer, all)) << "the window with its frame, " << text_of(outer) << ", on the screen "
                                    << text_of(all);
    EXPECT_TRUE(inside(client, work_area)) << "the window, " << text_of(client) << ", in the free part "
                                           << text_of(work_area);
    EXPECT_EQ(client.width, std::min(800, work_area.width));
    EXPECT_EQ(client.height, std::min(600, work_area.height));
    EXPECT_EQ(outer.height > client.height, GetParam().framed) << "a frame of " << text_of(outer);
    ASSERT_TRUE(welcome_seen) << "Welcome read at the layout's place in a window of " << text_of(client);

    pointer_aside();
    EXPECT_TRUE(wait_for([&](const shot& s) { return pill_enabled(s, bar.quit); }, "QUIT drawn at its place"));
    click(bar.quit);
    EXPECT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
}

// 1024 x 700 leaves room under the panel for the whole wizard and the
// window manager's title bar and borders around it.
const screen_case screens[] = {
    {"Netbook", 1024, 600, false},     {"Vm800", 800, 600, false},       {"Vm640", 640, 480, false},
    {"NetbookPanel", 1024, 600, true}, {"Vm800Panel", 800, 600, true},   {"Vm640Panel", 640, 480, true},
    {"TitleBarPanel", 1024, 700, true, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenProgram, ::testing::ValuesIn(screens),
                         [](const ::testing::TestParamInfo<screen_case>& info) { return info.param.name; });

}   // namespace
