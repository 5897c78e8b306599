// The frame as the lower layers run it: the program's frame when one is
// set, nothing without one; the pump's wait for input, what is left of 16 ms
// since the pump before.
#include "core/hl_event.h"

#include <gtest/gtest.h>

#include "installer/app/app_startup.h"

namespace {

int frames = 0;

TEST(HlEvent, RunFrameRunsTheProgramsFrame)
{
    HL_set_frame([] { ++frames; });
    HL_run_frame();
    HL_run_frame();
    EXPECT_EQ(frames, 2);
    HL_set_frame(nullptr);
    HL_run_frame();
    EXPECT_EQ(frames, 2) << "no frame set: nothing runs";
    APP_connect_layers();
}

TEST(HlEvent, PumpWaitsForWhatIsLeftOfSixteenMs)
{
    const struct {
        uint64_t since_us;
        int wait_ms;
    } cases[] = {{0, 16}, {1, 16}, {999, 16}, {1000, 15}, {15000, 1}, {15999, 1},
                 {16000, 0}, {16001, 0}, {10'000'000'000ull, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HL_input_wait_ms(c.since_us), c.wait_ms) << c.since_us << " us since the last pump";
}

}  // namespace
