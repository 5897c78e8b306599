// The recorder's frame step and its unavailability.
#include "ui/qtim.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/core_runtime.h"

namespace {

TEST(Qtim, UnavailableRecorderKeepsOnlyItsAccount)
{
    QTIM_reset();
    core_log_capture log;
    EXPECT_EQ(QTIM_recorder.available, 0);
    EXPECT_EQ(QTIM_toggle_recording(QTIM_recording), ENOTSUP);
    EXPECT_EQ(QTIM_toggle_recording(QTIM_recording), ENOTSUP);
    EXPECT_EQ(QTIM_recorder.state, QTIM_idle);
    EXPECT_EQ(core_count(log.text(), "QTIM: movie recording is not available"), 1);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(QTIM_frame_step(0.02f), 0);
    EXPECT_NEAR(QTIM_time_account(), 2.0f, 1e-3);   // idle: never reset
}

TEST(Qtim, RecordingGrabsOneDueFrameAfterArming)
{
    QTIM_reset();
    QTIM_recorder.state = QTIM_recording;   // as a recording would set it
    // 20 frames a second with 0.02 s frames: due from the third frame on.
    EXPECT_EQ(QTIM_frame_step(0.02f), 0);
    EXPECT_EQ(QTIM_frame_step(0.02f), 0);
    EXPECT_EQ(QTIM_frame_step(0.02f), 0);   // due: arms the grab
    EXPECT_EQ(QTIM_frame_step(0.02f), 1);   // still due: grabbed
    EXPECT_EQ(QTIM_time_account(), 0.0f);
    EXPECT_EQ(QTIM_frame_step(0.02f), 0);
    EXPECT_EQ(QTIM_frame_step(0.02f), 0);
    EXPECT_EQ(QTIM_frame_step(0.02f), 1);   // armed already: the next due frame
    QTIM_reset();
}

}   // namespace
