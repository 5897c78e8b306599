// The main loop's frame as the lower layers see it: HL_run_frame runs one
// whole frame of the program, which the program's top module sets once at
// start-up (HL_set_frame); the modal loops of the alerts and the pop-ups
// call it until they are answered. Also the message pump of a frame, with
// its wait for input. Main thread only.
#pragma once

#include <cstdint>

#include "platform/plat_input.h"

// The program's frame; null (a program without a window): HL_run_frame does nothing.
void HL_set_frame(void (*frame)());

// One frame of the program; the main loop and every modal question call it.
void HL_run_frame();

// Hands the waiting window messages to `proc` up to a button press or
// release (PLAT_pump_messages): the rest is the next frame's, which then
// does not wait. When none was waiting, it waits for input at most until
// 16 ms after the previous pump, then hands on what came. So an idle
// program runs a frame every 16 ms, sooner on input.
void HL_pump_messages(void (*proc)(const PLAT_message& msg));

// The wait for input of a pump that comes `since_us` microseconds after the
// previous one: what is left of the 16 ms, in whole milliseconds rounded up
// (0 once they have passed).
int HL_input_wait_ms(uint64_t since_us);

// The time-out in milliseconds that the last pump asked of its wait for
// input; -1 when messages were waiting and it did not wait.
int HL_last_input_wait_ms();
