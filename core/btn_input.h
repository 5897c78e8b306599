// The input globals BTN_input: what the window procedure records of the
// mouse and the keys during a frame's message pump, what the frame clock
// makes of the mouse edges, and the flags the key translation and the
// pop-ups set. The frame clears the per-frame edges and flags before it
// pumps, so during the rest of the frame each one means "happened in this
// frame's pump". The widgets poll it. Main thread only.
#pragma once

struct BTN_input_rec {
    float mouse_x = 0, mouse_y = 0;   // interface units, y up, from the current pop-up's origin
    int mouse_down = 0;               // a button went down in this frame's pump
    int mouse_up = 0;                 // a button came up in this frame's pump
    int enter = 0;                    // Enter pressed in this frame's pump
    int escape = 0;                   // Escape pressed in this frame's pump
    int del = 0;                      // Delete pressed in this frame's pump
    int cursor_mode = 0;              // 0: the window procedure keeps the arrow; else the tips own the cursor
    int ui_ready = 0;                 // set by every pop-up type change
    int mouse_held = 0;               // a button is down (frame clock)
    float press_time = 0;             // frame-clock seconds of the last press or menu click
    float idle_stamp = 0;             // frame-clock seconds of the last press or move
    float click_x = 0, click_y = 0;   // where the last click that opened a menu or list fell
    int wheel = 0;                    // notches turned; the pop-ups reset it
    int right_button = 0;             // the last press was the right button
    int key_down = 0;                 // a key went down in this frame's pump
    int key_held = 0;                 // a key is down
};
extern BTN_input_rec BTN_input;

// The start of a frame: the per-frame edges and flags (cursor mode, Enter,
// Escape, Delete, the mouse-down and mouse-up edges, key-down) back to 0.
// Held states, the mouse place and the press time stay.
void BTN_clear_frame_input();
