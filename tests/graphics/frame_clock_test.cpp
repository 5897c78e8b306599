// The frame clock's seconds (real ticks and the test hooks) and its
// per-frame step: frame time, mouse edges, idle stamp and pulse colours.
#include "graphics/frame_clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "core/btn_input.h"
#include "graphics/color_table.h"
#include "graphics/ogl_screen.h"

TEST(FrameClock, TicksCountSecondsFromTheFirstTick)
{
    FRAME_clear();
    EXPECT_EQ(FRAME_now(), 0.0f);
    EXPECT_EQ(FRAME_tick(), 0.0f);   // the first tick takes the start time
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FRAME_now(), 0.0f);    // time moves only on a tick
    float t = FRAME_tick();
    EXPECT_GE(t, 0.029f);
    EXPECT_LT(t, 5.0f);
    EXPECT_GE(FRAME_tick(), t);
}

TEST(FrameClock, TestHooksMoveTheClockWithoutWaiting)
{
    FRAME_clear();
    FRAME_set_now(59.5f);
    FRAME_advance(0.75f);
    EXPECT_FLOAT_EQ(FRAME_now(), 60.25f);
    EXPECT_FLOAT_EQ(FRAME_clock.now, 60.25f);
    FRAME_clear();
    EXPECT_EQ(FRAME_now(), 0.0f);
    EXPECT_FLOAT_EQ(FRAME_clock.frame_time, 0.02f);
    EXPECT_FLOAT_EQ(FRAME_clock.time_rate, 1.0f);
}

TEST(FrameClock, MicrosecondsNeverRunBackwards)
{
    uint64_t last = FRAME_microseconds();
    for (int i = 0; i < 1000; ++i) {
        uint64_t t = FRAME_microseconds();
        ASSERT_GE(t, last);
        last = t;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(FRAME_microseconds() - last, 5000u);
}

// ---- The per-frame step ------------------------------------------------

namespace {

struct FrameStep : ::testing::Test {
    void SetUp() override
    {
        FRAME_clear();
        OGL_screen = OGL_screen_rec{};
        BTN_input = BTN_input_rec{};
    }
};

TEST_F(FrameStep, FrameTimeIsClampedAndSmoothed)
{
    // A 2 s frame (a host-name lookup) counts as 1/19.9 s, a quarter of it smoothed in.
    FRAME_update_at(0.0f);
    const float before = FRAME_clock.smoothed_frame_time;
    FRAME_update_at(2.0f);
    EXPECT_FLOAT_EQ(FRAME_clock.now, 2.0f);
    EXPECT_FLOAT_EQ(FRAME_clock.smoothed_frame_time, 0.75f * before + 0.25f * 0.0502513f);
    EXPECT_EQ(FRAME_clock.frames, 2u);

    // At 1000 frames a second the interval is clamped up to 1/999.9 s.
    FRAME_clear();
    FRAME_clock.smoothed_frame_time = 0.0010001f;
    for (int i = 0; i < 10; ++i)
        FRAME_update_at(0.001f * i);
    EXPECT_NEAR(FRAME_clock.frame_time, 0.0010001f, 1e-7);

    // Steady 60 frames a second: from 0.02 toward 1/60.
    FRAME_clear();
    for (int i = 0; i <= 120; ++i)
        FRAME_update_at(float(i) / 60.0f);
    EXPECT_NEAR(FRAME_clock.smoothed_frame_time, 1.0f / 60.0f, 1e-4);
    EXPECT_NEAR(FRAME_clock.frame_time, 1.0f / 60.0f, 1e-4);
}

TEST_F(FrameStep, PopUpsChooseTheFrameTimePath)
{
    for (int i = 0; i <= 60; ++i)
        FRAME_update_at(float(i) / 60.0f);
    const float smoothed = FRAME_clock.smoothed_frame_time;

    // Under the alert the times keep their values, however long it is up.
    const FRAME_timing alert = FRAME_timing_for(994, 1);
    FRAME_update_at(1.5f, alert);
    FRAME_update_at(9.0f, alert);
    EXPECT_FLOAT_EQ(FRAME_clock.smoothed_frame_time, smoothed);
    EXPECT_FLOAT_EQ(FRAME_clock.frame_time, smoothed);

    // Back without a pop-up, the first frame measures an ordinary interval.
    FRAME_update_at(9.02f, FRAME_timing_for(0, 1));
    EXPECT_NEAR(FRAME_clock.smoothed_frame_time, 0.75f * smoothed + 0.25f * 0.02f, 1e-5);

    // Under the preferences pop-up the interval is taken raw.
    FRAME_update_at(9.05f, FRAME_timing_for(2, 1));
    EXPECT_NEAR(FRAME_clock.frame_time, 0.03f, 1e-5);
    EXPECT_NEAR(FRAME_clock.smoothed_frame_time, 0.03f, 1e-5);
}

TEST_F(FrameStep, TimingOfPopUpTypesAndWindowCounts)
{
    const struct {
        int popup, windows;
        FRAME_timing timing;
    } rows[] = {
        {0, 1, FRAME_time_smoothed}, {2, 2, FRAME_time_smoothed}, {994, 2, FRAME_time_smoothed},
        {1, 1, FRAME_time_raw},      {2, 1, FRAME_time_raw},      {993, 1, FRAME_time_raw},
        {1000, 1, FRAME_time_raw},   {994, 1, FRAME_time_kept},   {999, 1, FRAME_time_kept},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FRAME_timing_for(r.popup, r.windows), r.timing) << r.popup << " " << r.windows;
}

TEST_F(FrameStep, MouseEdgesAndIdleStamp)
{
    BTN_input.mouse_x = 100;
    BTN_input.mouse_y = 100;
    FRAME_update_at(1.0f);   // the first update sees a move from (999, 999)
    EXPECT_FLOAT_EQ(BTN_input.idle_stamp, 1.0f);

    BTN_input.mouse_x = 100.4f;
    BTN_input.mouse_y = 100.4f;
    FRAME_update_at(2.0f);
    EXPECT_FLOAT_EQ(BTN_input.idle_stamp, 1.0f) << "0.4 units is no move";

    BTN_input.mouse_down = 1;   // a press without a move
    FRAME_update_at(3.0f);
    EXPECT_EQ(BTN_input.mouse_held, 1);
    EXPECT_FLOAT_EQ(BTN_input.idle_stamp, 3.0f);
    EXPECT_FLOAT_EQ(BTN_input.press_time, 3.0f);

    BTN_input.mouse_down = 0;
    BTN_input.mouse_up = 1;
    BTN_input.mouse_x = 100.9f;   // 0.5 from the previous update's place
    FRAME_update_at(4.0f);
    EXPECT_EQ(BTN_input.mouse_held, 0);
    EXPECT_FLOAT_EQ(BTN_input.idle_stamp, 4.0f);
    EXPECT_FLOAT_EQ(BTN_input.press_time, 3.0f);

    // A press and its release in one frame: a click, and the mouse is not held after it.
    BTN_input.mouse_down = 1;
    BTN_input.mouse_up = 1;
    FRAME_update_at(5.0f);
    EXPECT_EQ(BTN_input.mouse_held, 0);
    EXPECT_FLOAT_EQ(BTN_input.press_time, 5.0f);
}

TEST_F(FrameStep, PulseColours)
{
    FRAME_update_at(0.0f);
    EXPECT_FLOAT_EQ(COLOR_table.pulse, 0.8f);
    EXPECT_FLOAT_EQ(COLOR_table.rgb[90][0], 0.8f);
    EXPECT_FLOAT_EQ(COLOR_table.rgb[90][1], 0.4f);
    EXPECT_FLOAT_EQ(COLOR_table.rgb[90][2], 0.0f);
    const float t = 3.14159265f / 30.0f;   // sin(15 t) = 1: the brightest
    FRAME_update_at(t);
    EXPECT_NEAR(COLOR_table.pulse, 1.0f, 1e-5);
    EXPECT_NEAR(COLOR_table.rgb[93][1], 0.8f, 1e-5);
    EXPECT_NEAR(COLOR_table.rgb[94][2], 0.2f, 1e-5);
    EXPECT_NEAR(COLOR_table.rgb[92][2], 1.0f, 1e-5);
}

}  // namespace
