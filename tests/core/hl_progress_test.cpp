// The progress screen's rule for the bar: nothing before the interface is
// ready, a hundredth a call without a fraction, clamped to 0.02 .. 1.
#include "core/hl_progress.h"

#include "core/btn_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The fractions handed to the drawer, in call order; the test empties it between its two parts.
std::vector<float> drawn;

TEST(HlProgress, BarAdvancesAHundredthACall)
{
    HL_set_progress_drawer([](const std::string&, float f) { drawn.push_back(f); });
    HL_progress_count = 0;
    BTN_input.ui_ready = 0;
    HL_draw_progress("Will init plugins.", nullptr);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(HL_progress_count, 0) << "nothing counted before the interface is ready";

    BTN_input.ui_ready = 1;
    // Call i draws i hundredths, clamped: 0 and 1 both give 0.02, 50 gives 0.5, 100 gives 1, and
    // 101 would be 1.01 but stays at 1.
    for (int i = 0; i < 102; ++i)
        HL_draw_progress("x", nullptr);
    ASSERT_EQ(drawn.size(), 102u);
    EXPECT_FLOAT_EQ(drawn[0], 0.02f);
    EXPECT_FLOAT_EQ(drawn[1], 0.02f);
    EXPECT_FLOAT_EQ(drawn[50], 0.5f);
    EXPECT_FLOAT_EQ(drawn[100], 1.0f);
    EXPECT_FLOAT_EQ(drawn[101], 1.0f);

    drawn.clear();
    // One value below the range, one inside, one above, and a NaN, which has to come out as the
    // lower bound.
    const float given[] = {-3.0f, 0.3f, 7.0f, std::nanf("")};
    for (float f : given)
        HL_draw_progress("x", &f);
    EXPECT_EQ(drawn, (std::vector<float>{0.02f, 0.3f, 1.0f, 0.02f}));
    EXPECT_EQ(HL_progress_count, 102) << "a given fraction does not count";
    HL_set_progress_drawer(nullptr);
    BTN_input.ui_ready = 0;
}

}  // namespace
