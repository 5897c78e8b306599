// frame_clock: the program's sense of time. FRAME_clock holds the frame
// clock's seconds since its first tick, read from the program's one
// microsecond clock (HL_microseconds), which advance only when the frame
// calls FRAME_tick, so everything read during one frame sees the same time.
// Tests move the clock with FRAME_set_now / FRAME_advance instead of sleeping.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/hl_utils.h"

// The frame clock's record; the per-frame step keeps it.
struct FRAME_clock_rec {
    float time_rate = 1.0f;            // multiplier of the frame time; nothing changes it
    float smoothed_frame_time = 0.02f; // seconds
    float frame_time = 0.02f;          // seconds
    float now = 0.0f;                  // seconds since the first FRAME_tick
    unsigned long frames = 0;          // FRAME_update calls: frames run
};
extern FRAME_clock_rec FRAME_clock;

// The program's one microsecond clock, under the name the drawing code uses.
inline uint64_t FRAME_microseconds() { return HL_microseconds(); }

// The frame clock's time in seconds since start (FRAME_clock.now).
inline float FRAME_now() { return FRAME_clock.now; }

// Advances now to the microsecond clock's seconds since the first tick; the
// first call takes the start time (now stays 0). Returns the new now.
float FRAME_tick();

// Test hooks: set now to `seconds`, or move it on by `seconds`. A later
// FRAME_tick goes back to the real clock.
void FRAME_set_now(float seconds);
void FRAME_advance(float seconds);

// Back to the starting values; also the record's exit handler, registered
// when the program is loaded.
void FRAME_clear();

// How a frame's time is measured: smoothed (no pop-up, or two windows),
// the raw interval (an ordinary pop-up), or kept as it was (an alert or a
// framework dialog, 994 to 999, however long it stays up).
enum FRAME_timing : int {
    FRAME_time_smoothed = 0,
    FRAME_time_raw = 1,
    FRAME_time_kept = 2,
};

// The timing for the current pop-up type and window count.
FRAME_timing FRAME_timing_for(int popup_type, int window_count);

// The per-frame step, at the start of the frame's "event" phase: ticks the
// clock, counts the frame, updates the frame time as `timing` says (always
// clamped to 1/999.9 to 1/19.9 s), turns the mouse edges into the held
// state, press time and idle stamp, and writes the pulsing colours 89 to 94.
void FRAME_update(FRAME_timing timing = FRAME_time_smoothed);

// The same step at a given clock reading (seconds since the first tick).
void FRAME_update_at(float now, FRAME_timing timing = FRAME_time_smoothed);

// Marks the start of a frame phase; `print_total` also writes the time since
// the last total. Writes to the log only while FRAME_phase_timing is set,
// which nothing in the program does.
void FRAME_phase_mark(const char* phase, int print_total);
// Starts the phase timer's next interval now, writing nothing: the next
// mark measures from here.
void FRAME_phase_restart();
extern int FRAME_phase_timing;
