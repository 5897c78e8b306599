// Movie recorder (unavailable) and the frame end.
#include "ui/qtim.h"

#include <cerrno>

#include "core/hl_log.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_view.h"

QTIM_recorder_rec QTIM_recorder;

static struct {
    float account = 0;        // seconds since the last grab
    int grab_pending = 0;     // the next due frame is grabbed
    int told = 0;             // "not available" is logged once
} qtim;

int QTIM_frame_step(float frame_time)
{
    qtim.account += frame_time;
    if (qtim.account < 1.0f / QTIM_recorder.frames_per_second)
        return 0;
    switch (QTIM_recorder.state) {
    case QTIM_recording:
        if (qtim.grab_pending) {
            qtim.account = 0;
            return 1;
        }
        qtim.grab_pending = 1;
        return 0;
    case QTIM_finishing:
        qtim.grab_pending = 0;
        QTIM_toggle_recording(QTIM_idle);
        return 0;
    default:
        qtim.grab_pending = 0;
        return 0;
    }
}

float QTIM_time_account()
{
    return qtim.account;
}

int QTIM_toggle_recording(int)
{
    if (!QTIM_recorder.available) {
        if (!qtim.told)
            HL_log << "QTIM: movie recording is not available on this system.\n";
        qtim.told = 1;
        return ENOTSUP;
    }
    return 0;
}

void QTIM_reset()
{
    QTIM_recorder = QTIM_recorder_rec();
    qtim.account = 0;
    qtim.grab_pending = 0;
    qtim.told = 0;
}

void QTIM_end_frame()
{
    QTIM_frame_step(FRAME_clock.smoothed_frame_time);
    OGL_swap_buffers();   // a grab would come before and its read-back after
}
