// The frame as the lower layers run it: the program's frame when one is
// set, nothing without one.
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

}  // namespace
