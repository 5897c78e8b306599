// The colour table as built: the gamma correction table, the ramp, the
// built-in slots, and COLOR_set.
#include "graphics/color_table.h"

#include <gtest/gtest.h>

namespace {

// gamma_table maps a 0-255 input to a 0-255 output. The rows agree with 255 * (in / 255)^(1.8 /
// 2.5) rounded to nearest: 128 gives about 155.2, so 155, and 1 gives about 4.7, so 5.
TEST(ColorTable, GammaCorrectionTable)
{
    EXPECT_EQ(COLOR_table.gamma_on, 1) << "1.8 differs from 2.5";
    const struct {
        int in, out;
    } rows[] = {{0, 0}, {1, 5}, {16, 35}, {64, 94}, {128, 155}, {192, 208}, {254, 254}, {255, 255}};
    for (const auto& r : rows)
        EXPECT_EQ(COLOR_table.gamma_table[r.in], r.out) << r.in;
    // The rows pin only eight points; this catches a dip between them. Equal neighbours are
    // allowed.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(COLOR_table.gamma_table[i], COLOR_table.gamma_table[i - 1]) << "falls at " << i;
}

TEST(ColorTable, RampStopsAndItsEnd)
{
    // Entry 999 is 0.995 of the way from (0, 0, 1) to (0.8, 0, 0.8), so blue keeps 0.005 of the
    // old stop.
    const struct {
        int entry;
        float r, g, b;
    } rows[] = {
        {0, 1.0f, 0.0f, 0.0f},
        {200, 1.0f, 0.32f, 0.08f},
        {600, 0.0f, 1.0f, 0.0f},
        {999, 0.995f * 0.8f, 0.0f, 0.005f + 0.995f * 0.8f},   // near, never at, the last stop
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(COLOR_table.ramp[r.entry][0], r.r, 1e-4) << r.entry;
        EXPECT_NEAR(COLOR_table.ramp[r.entry][1], r.g, 1e-4) << r.entry;
        EXPECT_NEAR(COLOR_table.ramp[r.entry][2], r.b, 1e-4) << r.entry;
    }
    COLOR_build_ramp(2);
    EXPECT_FLOAT_EQ(COLOR_table.ramp[500][1], 0.5f);
    EXPECT_FLOAT_EQ(COLOR_table.ramp[500][0], 0.0f);
    COLOR_build_ramp(7);   // no such mode: unchanged
    EXPECT_FLOAT_EQ(COLOR_table.ramp[500][1], 0.5f);
    // The ramp is global, so mode 0 is put back for whatever reads it next.
    COLOR_build_ramp(0);
    EXPECT_FLOAT_EQ(COLOR_table.ramp[0][0], 1.0f);
}

TEST(ColorTable, BuiltInSlotsAndTheirChange)
{
    for (int id = 39; id <= 56; ++id)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(COLOR_table.rgb[id][c], 0.0f) << "id " << id << " is set by start-up";
    EXPECT_EQ(COLOR_table.rgb[76][1], 0.2f);
    EXPECT_EQ(COLOR_table.rgb[35][0] + COLOR_table.rgb[38][2], 2.0f);
    EXPECT_EQ(COLOR_table.rgb[11][0] + COLOR_table.rgb[113][0], 0.0f);
    EXPECT_EQ(COLOR_table.tint[0] * COLOR_table.tint[1] * COLOR_table.tint[2], 1.0f);
    EXPECT_EQ(COLOR_table.monochrome, 0);
    EXPECT_EQ(COLOR_table.desaturation, 0.0f);

    // This must follow the checks above, which read slot 113's red as 0.
    COLOR_set(113, 0.25f, 0.5f, 0.75f);
    EXPECT_EQ(COLOR_table.rgb[113][0], 0.25f);
    EXPECT_EQ(COLOR_table.rgb[113][2], 0.75f);
}

}  // namespace
