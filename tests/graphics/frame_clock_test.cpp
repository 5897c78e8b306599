// The frame clock's seconds: real ticks and the test hooks.
#include "graphics/frame_clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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
