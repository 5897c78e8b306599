// frame_clock: the microsecond clock and the seconds of the frame clock.
#include "graphics/frame_clock.h"

#include <chrono>

FRAME_clock_rec FRAME_clock;

static struct {
    bool started = false;      // FRAME_tick has taken the start time
    float start_seconds = 0;   // microsecond clock at the first tick, seconds
} frame_state;

uint64_t FRAME_microseconds()
{
    using namespace std::chrono;
    static const uint64_t first =
        uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    uint64_t t = uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    return t - first;
}

float FRAME_tick()
{
    float seconds = float(double(FRAME_microseconds()) / 1000000.0);
    if (!frame_state.started) {
        frame_state.started = true;
        frame_state.start_seconds = seconds;
    }
    FRAME_clock.now = seconds - frame_state.start_seconds;
    return FRAME_clock.now;
}

void FRAME_set_now(float seconds)
{
    FRAME_clock.now = seconds;
}

void FRAME_advance(float seconds)
{
    FRAME_clock.now += seconds;
}

void FRAME_clear()
{
    FRAME_clock = FRAME_clock_rec{};
    frame_state.started = false;
    frame_state.start_seconds = 0;
}
