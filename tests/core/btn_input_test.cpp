// The input record's per-frame clearing: the edges and flags of the last
// pump go, the held states and places stay.
#include "core/btn_input.h"

#include <gtest/gtest.h>

namespace {

TEST(BtnInput, FrameClearsTheEdgesOfTheLastPump)
{
    BTN_input = BTN_input_rec{};
    BTN_input.mouse_down = BTN_input.mouse_up = 1;
    BTN_input.enter = BTN_input.escape = BTN_input.del = 1;
    BTN_input.cursor_mode = 2;
    BTN_input.key_down = BTN_input.key_held = 1;
    BTN_input.mouse_held = 1;
    BTN_input.mouse_x = 12;
    BTN_input.press_time = 3;
    BTN_clear_frame_input();
    EXPECT_EQ(BTN_input.mouse_down + BTN_input.mouse_up + BTN_input.enter + BTN_input.escape +
                  BTN_input.del + BTN_input.cursor_mode + BTN_input.key_down,
              0);
    EXPECT_EQ(BTN_input.key_held, 1) << "held keys stay held";
    EXPECT_EQ(BTN_input.mouse_held, 1);
    EXPECT_EQ(BTN_input.mouse_x, 12.0f);
    EXPECT_EQ(BTN_input.press_time, 3.0f);
}

}  // namespace
