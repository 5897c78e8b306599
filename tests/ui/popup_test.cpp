// Pop-up sizes and centring.
#include "ui/popup.h"

#include <gtest/gtest.h>

namespace {

TEST(Popup, CentresInTheWindow)
{
    const struct {
        int type, window_w, window_h;
        float x, y;
    } cases[] = {
        {994, 800, 600, 190, 170},
        {2, 800, 600, 50, 110},
        {994, 1800, 700, 240, 220},   // two screens side by side: the left 900 pixels
        {994, 1400, 700, 490, 220},   // exactly twice as wide: the whole window
        {992, 800, 600, 0, 0},        // larger than the window: never negative
        {997, 801, 601, 51, 198},     // 50.5 and 197.5 pixels round away from zero
    };
    for (const auto& c : cases) {
        float w = 0, h = 0, x = -1, y = -1;
        ASSERT_TRUE(POPUP_info(c.type, nullptr, &w, &h));
        POPUP_centre(c.window_w, c.window_h, 1.0f, w, h, &x, &y);
        EXPECT_EQ(x, c.x) << c.type << " in " << c.window_w << "x" << c.window_h;
        EXPECT_EQ(y, c.y) << c.type << " in " << c.window_w << "x" << c.window_h;
    }
}

TEST(Popup, Table)
{
    const char* title = nullptr;
    float w = 0, h = 0;
    ASSERT_TRUE(POPUP_info(994, &title, &w, &h));
    EXPECT_STREQ(title, "BE ADVISED");
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 260);
    for (int t : {0, -1, 3, 991, 1000})
        EXPECT_FALSE(POPUP_info(t, &title, &w, &h)) << t;
    for (int t : {994, 997, 999})
        EXPECT_TRUE(POPUP_is_framework(t)) << t;
    for (int t : {0, 1, 2, 992, 993})
        EXPECT_FALSE(POPUP_is_framework(t)) << t;
}

}   // namespace
