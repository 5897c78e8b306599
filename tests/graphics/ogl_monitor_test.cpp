// Monitors and display modes against a fake display list: reading a mode,
// the exact-match switch with its fall-through on a refusal, the restore.
#include "graphics/ogl_monitor.h"

#include <gtest/gtest.h>

#include "platform/plat_display.h"

namespace {

// The fixture puts one fake display in place, with a desktop mode of 1280 x 1024 and a mode list
// that holds 1024 x 768 at 60 Hz twice, so that a refused switch has an equal mode to go on to.
// The list is handed over by pointer, so a test can change displays[0] and hand it over again.
struct FakeDisplays : ::testing::Test {
    void SetUp() override
    {
        PLAT_fake_display d;
        d.left = 10;
        d.top = 20;
        d.desktop = {1280, 1024, 24, 60};
        d.modes = {{800, 600, 24, 60}, {1024, 768, 24, 60}, {1024, 768, 24, 60}, {1024, 768, 24, 75}};
        displays.push_back(d);
        PLAT_fake_displays(&displays);
    }
    // The pointer is taken back here because the vector dies with the fixture.
    void TearDown() override { PLAT_fake_displays(nullptr); }
    std::vector<PLAT_fake_display> displays;
};

TEST_F(FakeDisplays, ReadsPlaceAndModeIntoWhatIsAsked)
{
    int left = -1, top = -1, w = -1, h = -1, bits = -1, hz = -1;
    ASSERT_EQ(OGL_get_monitor_mode(0, &left, &top, &w, &h, &bits, &hz), 1);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 20);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(hz, 60);

    // Both are set back to -1 so that the width checked next must come from the second call, which
    // passes null for the outputs it does not want.
    w = h = -1;
    EXPECT_EQ(OGL_get_monitor_mode(0, nullptr, nullptr, &w, &h, nullptr, nullptr), 1);
    EXPECT_EQ(w, 1280);

    // A monitor that does not exist leaves every output as it was.
    w = h = bits = -7;
    EXPECT_EQ(OGL_get_monitor_mode(1, nullptr, nullptr, &w, &h, &bits, nullptr), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(bits, -7);
}

TEST_F(FakeDisplays, SwitchTakesOnlyAnExactMatch)
{
    const struct {
        int w, h, bits, hz;
        int result;
        int switches;
    } rows[] = {
        {1024, 768, 24, 85, 0, 0},   // no listed mode has 85 Hz: nothing is asked
        {1024, 768, 32, 60, 0, 0},
        {1024, 768, 24, 75, 1, 1},
        {800, 600, 24, 60, 1, 1},
    };
    for (const auto& r : rows) {
        // Handing the list over again starts the row afresh: the last two rows each expect a count
        // of one switch, not a running total.
        PLAT_fake_displays(&displays);
        EXPECT_EQ(OGL_set_monitor_mode(0, r.w, r.h, r.bits, r.hz), r.result) << r.hz;
        EXPECT_EQ(PLAT_fake_display_switches(), r.switches) << r.hz;
        int w = 0, hz = 0;
        OGL_get_monitor_mode(0, nullptr, nullptr, &w, nullptr, nullptr, &hz);
        // After a switch the mode read back is the one asked for, 800 wide in the last row;
        // without one it stays the desktop's 1280.
        EXPECT_EQ(w, r.result ? r.w : 1280);
    }
    EXPECT_EQ(OGL_set_monitor_mode(3, 800, 600, 24, 60), 0) << "no such monitor";
}

TEST_F(FakeDisplays, RefusedSwitchTriesTheNextEqualMode)
{
    // The first of the two equal modes is turned down and the second taken. The refused request
    // counts too, hence two switches for one success.
    displays[0].refused = {1};
    PLAT_fake_displays(&displays);
    EXPECT_EQ(OGL_set_monitor_mode(0, 1024, 768, 24, 60), 1);
    EXPECT_EQ(PLAT_fake_display_switches(), 2);

    displays[0].refused = {1, 2};
    PLAT_fake_displays(&displays);
    EXPECT_EQ(OGL_set_monitor_mode(0, 1024, 768, 24, 60), 0) << "every match refused";
    EXPECT_EQ(PLAT_fake_display_switches(), 2);
    int w = 0;
    OGL_get_monitor_mode(0, nullptr, nullptr, &w, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 1280) << "a refused switch leaves the desktop's mode";
}

TEST_F(FakeDisplays, RestoreBringsBackTheDesktopMode)
{
    ASSERT_EQ(OGL_set_monitor_mode(0, 800, 600, 24, 60), 1);
    OGL_restore_monitor_mode(0);
    int w = 0, h = 0;
    OGL_get_monitor_mode(0, nullptr, nullptr, &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
}

}  // namespace
