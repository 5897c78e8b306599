// The window's input as the window procedure takes it: the system's events
// turned into messages (mouse y up from the window's bottom, keys as the
// Windows virtual-key numbers with the character the key typed), handed one
// by one to a procedure; and the frame's wait for input. Holds nothing but
// the messages made and not yet handed on. Main thread only.
#pragma once

#include <cstdint>

enum PLAT_message_kind : int {
    PLAT_msg_paint = 1,        // the window must be drawn again
    PLAT_msg_close = 2,        // close request (close box, window manager, the window destroyed)
    PLAT_msg_set_cursor = 3,   // the pointer moved over the window: set its shape
    PLAT_msg_mouse_move = 4,   // x, y
    PLAT_msg_button_down = 5,  // button, x, y
    PLAT_msg_button_up = 6,    // button, x, y
    PLAT_msg_wheel = 7,        // wheel
    PLAT_msg_key_down = 8,     // key, character, mods, repeat
    PLAT_msg_key_up = 9,       // key, mods
    PLAT_msg_size = 10,        // the window's client size changed: x, y its new width and height in pixels
};

// Modifier bits of a key message.
enum PLAT_key_mod : int {
    PLAT_mod_shift = 1,
    PLAT_mod_alt = 2,
    PLAT_mod_ctrl = 4,
};

struct PLAT_message {
    int kind = 0;
    int window = 0;         // 0 the main window, 1 the second
    int x = 0, y = 0;       // pixels; y counts up from the window's bottom (pixel row r is height - r)
    int button = 0;         // 0 left, 1 right
    int wheel = 0;          // signed, 120 a notch
    int key = 0;            // Windows virtual-key number; 0 for a character typed without a key
    int scan = 0;           // the key's place on the keyboard, 0 to 255
    uint16_t character = 0; // UTF-16 unit the key typed with the modifiers held, 0 when none
    uint16_t unshifted = 0; // the key's character without Shift and Ctrl, 0 when none
    uint16_t shifted = 0;   // its character with Shift only, 0 when none
    int mods = 0;           // PLAT_key_mod bits held
    bool repeat = false;    // key down: the key was already down (auto-repeat)
};

using PLAT_message_proc = void (*)(const PLAT_message& msg);
// Judges the `n` messages the next waiting event makes (a key with the
// text it typed is one event) before they are handed on: false leaves the
// event, and all behind it, in the queue.
using PLAT_message_admit = bool (*)(const PLAT_message* msgs, int n);

// Turns the waiting events into messages and hands each to `proc`, in
// order, as long as `admit` (null: every event) takes them; the first one
// it does not take ends the pump and waits in the system's queue with all
// behind it. Events that make no message are taken without asking.
// Returns the number of messages handed on.
int PLAT_pump_messages(PLAT_message_proc proc, PLAT_message_admit admit = nullptr);
// Events other than input taken from the queue so far, of interest or not
// (an expose, any change of the window, a pushed event): the frame end
// presents the whole frame after any. Input (the pointer, buttons, the
// wheel, keys, text) shows through what it changes in the drawing.
uint64_t PLAT_event_count();

// Text typed without a key of its own (an input method) into `window`: hands
// `proc` one key-down message without a key number per UTF-16 unit of the
// zero-terminated UTF-8 `text`, a broken byte as U+FFFD (never a lone
// surrogate). Returns the number of messages.
int PLAT_text_messages(int window, const char* text, PLAT_message_proc proc);

// Waits at most `ms` milliseconds for any event; true when one is waiting.
bool PLAT_wait_for_input(int ms);
