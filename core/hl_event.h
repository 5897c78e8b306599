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

// What a frame's pump has taken of the waiting input, for the rule of what
// it takes next. A frame takes the waiting messages in order until the next
// would change again what it already saw change, or must be seen after
// what came before it:
//   a press or a release      ends the frame's input; after keys it waits
//                             (they reach their field first)
//   a release                 after moves with the button held waits (the
//                             drag is seen, button held, first)
//   Tab, Return, Escape down  after other keys waits (the text reaches its
//                             field before the focus moves, a pop-up closes
//                             or the wizard moves on); ends the frame's input
//   any key                   beyond the room left in the fields' key queue waits
// What waits stays in the window system's queue: nothing is dropped.
struct HL_input_taken {
    bool held = false;         // a press was taken, its release not yet (kept from frame to frame)
    int key_room = 0;          // key messages the key queue can still take this frame
    bool ended = false;        // nothing more this frame
    bool keys = false;         // key messages were taken
    bool held_moves = false;   // moves were taken with the button held
};

// A new frame's pump: what the last one took is forgotten but the held
// button; `key_room` key messages fit in the key queue.
void HL_input_new_frame(HL_input_taken& taken, int key_room);

// True when the `n` messages of the next waiting event are taken in this
// frame (and counted in `taken`); false when they wait for the next frame.
bool HL_input_takes(HL_input_taken& taken, const PLAT_message* msgs, int n);

// Hands the waiting window messages to `proc` as far as the rule above
// takes them, `key_room` key messages at most: the rest is the next
// frame's, which then does not wait. When none was waiting, it waits for
// input at most until 16 ms after the previous pump, then hands on what
// came. So an idle program runs a frame every 16 ms, sooner on input.
void HL_pump_messages(void (*proc)(const PLAT_message& msg), int key_room);

// The wait for input of a pump that comes `since_us` microseconds after the
// previous one: what is left of the 16 ms, in whole milliseconds rounded up
// (0 once they have passed).
int HL_input_wait_ms(uint64_t since_us);

// The time-out in milliseconds that the last pump asked of its wait for
// input; -1 when messages were waiting and it did not wait.
int HL_last_input_wait_ms();
