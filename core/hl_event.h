// The main loop's frame and the window procedure. HL_run_frame runs one
// whole frame: it clears the per-frame input, pumps the window's messages
// (when none is waiting, waiting for input at most until 16 ms after the
// previous frame's pump), runs the frame clock, the
// menu bar and the wizard (unless a pop-up is up), the overlay, the frame
// end that presents it, and the deletion of released textures. The window
// procedure only records input into BTN_input, the pop-up close boxes, the
// repaint and the close request. Everything of the higher layers runs
// through HL_frame_hooks (a null entry is skipped). Main thread only.
#pragma once

#include "platform/plat_input.h"

struct HL_frame_hooks {
    // The pop-up screen record (graphics, ui).
    int (*popup_type)() = nullptr;              // the current pop-up type; null: 0
    void (*store_popup_type)(int type) = nullptr;  // stores the type without applying it
    void (*set_popup_type)(int type) = nullptr; // applies a type: size, place, projection
    int (*popup_shown)() = nullptr;             // a pop-up screen is up; null: none
    void (*popup_size)(float* width, float* height) = nullptr;  // interface units
    // Window pixels (y up) to interface units from the current pop-up's
    // origin; null: the pixels themselves.
    void (*mouse_point)(int window, int x, int y, float* ux, float* uy) = nullptr;
    float (*now)() = nullptr;                   // the frame clock's seconds; null: 0

    // The frame's steps, in the order run.
    void (*phase_mark)(const char* phase, int print_total) = nullptr;  // the frame-phase timer
    void (*frame_clock)() = nullptr;            // the frame clock's per-frame step
    void (*update_bindings)() = nullptr;        // the key bindings' per-frame pass
    int (*menu_mouse_over)() = nullptr;         // a menu is open and the mouse is on another title
    void (*menu_mouse_down)() = nullptr;        // the menu bar's press (drop-down owner cleared)
    void (*menu_mouse_up)() = nullptr;          // the menu bar's release
    void (*begin_widgets)() = nullptr;          // the frame's list of text fields is cleared
    void (*wizard_frame)() = nullptr;           // the wizard and its current screen
    void (*texture_notices)() = nullptr;        // the missing-texture notices, each once a run
    void (*draw_tips)(int popup_type) = nullptr;  // help tip and cursor
    void (*draw_menus)() = nullptr;             // the menu bar and its open menu
    void (*end_frame)() = nullptr;              // the recorder's step and the buffer swap
    void (*delete_released_textures)() = nullptr;

    // The window procedure's.
    void (*key_message)(const PLAT_message& msg) = nullptr;  // key translation and dispatch
    void (*close_boxes_pressed)() = nullptr;    // the pop-up's close boxes drawn pressed
    void (*swap_buffers)() = nullptr;           // presents the frame at once
};
void HL_frame_set_hooks(const HL_frame_hooks& hooks);

// One frame; the entry point's loop and every modal question call it.
void HL_run_frame();

// Handles one message of the window (called by the message pump).
void HL_window_proc(const PLAT_message& msg);

// The late part of a frame: reports and texture notices (only while no
// pop-up is up), then tips and menus.
void HL_frame_overlay();

// Closes the current pop-up as its close box would: boxes drawn pressed,
// the frame shown, the Enter and Escape flags cleared, pop-up type 0.
void HL_close_popup();
