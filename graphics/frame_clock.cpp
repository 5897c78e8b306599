// frame_clock: the seconds of the frame clock.
#include "graphics/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/btn_input.h"
#include "core/hl_log.h"
#include "graphics/color_table.h"

FRAME_clock_rec FRAME_clock;

static struct {
    bool started = false;      // FRAME_tick has taken the start time
    float start_seconds = 0;   // microsecond clock at the first tick, seconds
} frame_state;

static void frame_reset_step();

float FRAME_tick()
{
    const float seconds = float(HL_seconds());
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
    frame_reset_step();
    frame_state.started = false;
    frame_state.start_seconds = 0;
}

// ---- The per-frame step and the phase timer --------------------------------

static struct {
    float prev_a = 0, prev_b = 0;       // the two frame-time paths' previous times
    float mouse_x = 999, mouse_y = 999; // the mouse at the previous update
    uint64_t last_mark = 0;             // phase timer: microseconds of the previous mark
    float last_total = 0;               // phase timer: seconds of the previous total
} frame_step;

int FRAME_phase_timing = 0;

static void frame_reset_step()
{
    frame_step = {};
}

// The record is zero-filled again when the program ends.
[[maybe_unused]] static const int frame_exit_registered = std::atexit(FRAME_clear);

// The bounds of one frame's interval: about 1/999.9 and exactly 1/19.9 s.
static float frame_clamp(float d)
{
    return std::clamp(d, 0.0010001f, 0.0502513f);
}

FRAME_timing FRAME_timing_for(int popup_type, int window_count)
{
    if (popup_type == 0 || window_count == 2)
        return FRAME_time_smoothed;
    return popup_type >= 994 && popup_type <= 999 ? FRAME_time_kept : FRAME_time_raw;
}

// The path that does not run follows the clock, so the first frame after a
// switch measures one ordinary interval.
static void frame_times(float now, FRAME_timing timing)
{
    FRAME_clock_rec& c = FRAME_clock;
    const bool path_a = timing == FRAME_time_smoothed;
    const bool path_b = timing == FRAME_time_raw;
    if (path_a) {
        c.smoothed_frame_time = 0.75f * c.smoothed_frame_time + 0.25f * frame_clamp(now - frame_step.prev_a);
        c.frame_time = c.smoothed_frame_time * c.time_rate;
        if (c.time_rate != 0)
            c.frame_time = frame_clamp(c.frame_time);
    }
    if (path_b)
        c.smoothed_frame_time = c.frame_time = frame_clamp(now - frame_step.prev_b);
    frame_step.prev_a = now;
    frame_step.prev_b = now;
}

static void frame_mouse(float now)
{
    if (BTN_input.mouse_down) {
        BTN_input.mouse_held = 1;
        BTN_input.idle_stamp = now;
        BTN_input.press_time = now;
    }
    if (BTN_input.mouse_up)
        BTN_input.mouse_held = 0;
    if (std::fabs(BTN_input.mouse_x - frame_step.mouse_x) >= 0.5f ||
        std::fabs(BTN_input.mouse_y - frame_step.mouse_y) >= 0.5f)
        BTN_input.idle_stamp = now;
    frame_step.mouse_x = BTN_input.mouse_x;
    frame_step.mouse_y = BTN_input.mouse_y;
}

// The highlight colours pulse between 0.6 and 1.0 about 2.4 times a second.
static void frame_pulse(float now)
{
    const float p = 0.8f + 0.2f * std::sin(15.0f * now);
    COLOR_set(COLOR_pulse_grey, p, p, p);
    COLOR_set(COLOR_pulse_orange, p, 0.5f * p, 0);
    COLOR_set(COLOR_pulse_red, p, 0.3f * p, 0.3f * p);
    COLOR_set(COLOR_pulse_blue, 0.3f * p, 0.3f * p, p);
    COLOR_set(COLOR_pulse_green, 0.2f * p, 0.8f * p, 0.2f * p);
    COLOR_set(COLOR_pulse_yellow, 0.7f * p, 0.7f * p, 0.2f * p);
    COLOR_table.pulse = p;
}

void FRAME_update_at(float now, FRAME_timing timing)
{
    FRAME_clock.now = now;
    ++FRAME_clock.frames;
    frame_times(now, timing);
    frame_mouse(now);
    frame_pulse(now);
}

void FRAME_update(FRAME_timing timing)
{
    FRAME_update_at(FRAME_tick(), timing);
}

void FRAME_phase_mark(const char* phase, int print_total)
{
    if (!FRAME_phase_timing)
        return;
    const uint64_t t = FRAME_microseconds();
    HL_log << phase << " | " << double(t - frame_step.last_mark) * 0.1 << "\n";
    frame_step.last_mark = t;
    if (print_total) {
        const float seconds = float(double(t) / 1000000.0);
        HL_log << "   total: " << (seconds - frame_step.last_total) << "\n";
        frame_step.last_total = seconds;
    }
}

void FRAME_phase_restart()
{
    frame_step.last_mark = FRAME_microseconds();
}
