// The tip box's place and size, and the cursor rule.
#include "ui/tips.h"

#include <gtest/gtest.h>

namespace {

TEST(Tips, BoxPlace)
{
    const struct {
        size_t bytes;
        float mx, my, ox, oy;
        float x, y, h;
    } cases[] = {
        {49, 30, 30, 0, 0, 10, 45, 60},        // left edge clamped from -385
        {1000, 500, 100, 0, 0, 85, 115, 220},
        {1600, 500, 100, 0, 0, 85, 115, 300},  // 340 capped
        {10, 790, 590, 0, 0, 375, 520, 60},    // kept in below the top
        {10, 30, 30, 190, 170, -180, 45, 60},  // in a pop-up: the window edges relative to it
    };
    for (const auto& c : cases) {
        const TIP_place p = TIP_box_place(c.bytes, c.mx, c.my, c.ox, c.oy, 800, 600);
        EXPECT_EQ(p.h, c.h) << c.bytes;
        EXPECT_EQ(p.x, c.x) << c.bytes << " at " << c.mx;
        EXPECT_EQ(p.y, c.y) << c.bytes << " at " << c.my;
    }
}

TEST(Tips, CursorMode)
{
    EXPECT_EQ(TIP_cursor_mode(0, 10.5f, 0, 0), 2);     // long rest over the wizard
    EXPECT_EQ(TIP_cursor_mode(0, 9.0f, 0, 0), 0);
    EXPECT_EQ(TIP_cursor_mode(0, 30.0f, 2, 2), 0);     // a pop-up is up
    EXPECT_EQ(TIP_cursor_mode(2, 30.0f, 0, 994), 0);   // the alert shows it at once
    EXPECT_EQ(TIP_cursor_mode(2, 30.0f, 0, 2), 2);
}

}   // namespace
