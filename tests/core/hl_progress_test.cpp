// The progress screen's rule for the bar: nothing before the pop-up state
// is set, a hundredth a call without a fraction, clamped to 0.02 .. 1.
#include "core/hl_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

int ready_flag = 0;
std::vector<float> drawn;

TEST(HlProgress, BarAdvancesAHundredthACall)
{
    HL_set_progress_hooks({[] { return ready_flag; }, [](const std::string&, float f) { drawn.push_back(f); }});
    HL_progress_count = 0;
    ready_flag = 0;
    HL_draw_progress("Will init plugins.", nullptr);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(HL_progress_count, 0) << "nothing counted before the pop-up state";

    ready_flag = 1;
    for (int i = 0; i < 102; ++i)
        HL_draw_progress("x", nullptr);
    ASSERT_EQ(drawn.size(), 102u);
    EXPECT_FLOAT_EQ(drawn[0], 0.02f);
    EXPECT_FLOAT_EQ(drawn[1], 0.02f);
    EXPECT_FLOAT_EQ(drawn[50], 0.5f);
    EXPECT_FLOAT_EQ(drawn[100], 1.0f);
    EXPECT_FLOAT_EQ(drawn[101], 1.0f);

    drawn.clear();
    const float given[] = {-3.0f, 0.3f, 7.0f, std::nanf("")};
    for (float f : given)
        HL_draw_progress("x", &f);
    EXPECT_EQ(drawn, (std::vector<float>{0.02f, 0.3f, 1.0f, 0.02f}));
    EXPECT_EQ(HL_progress_count, 102) << "a given fraction does not count";
    HL_set_progress_hooks({});
}

}  // namespace
