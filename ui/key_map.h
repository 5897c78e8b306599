// Keyboard translation and key bindings: every key message of the main
// window becomes one KEY_event (character, key code in the program's own
// code space, flags; the named flags and codes are in key_codes.h),
// offered first to the text fields, then to the Enter and Escape handling
// of the pop-ups, then to the bindings. Owns `KEY_map` (bindings, spare
// codes, the last key-down for key-up characters). Main thread only; no
// command is ever run from a binding in this program.
#pragma once

#include <vector>

#include "platform/plat_input.h"
#include "ui/key_codes.h"

// One translated key.
struct KEY_event {
    int character = 0;   // a UTF-16 code unit, 0 when the key types nothing
    int code = 0;        // key code (KEY_names, or a spare code)
    int flags = 0;       // KEY_flag_*
};

// One key message as the window procedure hands it on: what the system's
// key state and keyboard layout say about the key.
enum {
    KEY_msg_keydown = 0x100,
    KEY_msg_keyup = 0x101,
};
struct KEY_message {
    int message = KEY_msg_keydown;   // KEY_msg_keydown or KEY_msg_keyup
    int vk = 0;                      // Windows virtual-key number
    int scan = 0;                    // scan code (0 to 255)
    int repeat = 0;                  // 1 for an auto-repeated key-down
    int modifiers = 0;               // KEY_flag_shift | _alt | _ctrl held
    int character = 0;               // UTF-16 unit typed with the modifiers held, 0 none
    int unshifted = 0;               // the key's character without Shift and Ctrl
    int shifted = 0;                 // with Shift only
};

// One row of KEY_names.
struct KEY_name_row {
    int code;
    const char* name;           // "VNPM_VK_RETURN"
    const char* display_name;   // "Return"
};
extern const KEY_name_row KEY_names[];
extern const int KEY_name_count;   // 110

struct KEY_binding {
    int code = 0;        // key code
    int modifiers = 0;   // KEY_flag_shift | _alt | _ctrl
    int command = 0;     // index into the command registry
    int pressed = 0;
};

struct KEY_keyboard {
    KEY_keyboard();
    std::vector<KEY_binding> bindings;
    std::vector<int> spare_codes;   // codes 1..189 that KEY_names does not name, rising
    int largest_code = 0;           // the largest named code (189)
    KEY_event last_down;            // the last first key-down, flags without 8 and 0x10
};
extern KEY_keyboard KEY_map;

// Translates a message into `out`. False when there is no event: a
// modifier or lock key alone, or an event that is all zero.
bool KEY_translate(const KEY_message& msg, KEY_event& out);

// The key message of one of the window's key messages.
KEY_message KEY_message_of(const PLAT_message& m);

// Translates and dispatches one key message: the focused text field, then
// the Enter and Escape flags (an ordinary pop-up closes on either), then the
// bindings (never while pop-up 999 is up).
void KEY_handle_message(const KEY_message& msg);

// Presses (flag 8 with the binding's modifiers) and releases (flag 0x10)
// the bindings of `code`.
void KEY_set_binding_state(int code, int flags);
// The per-frame pass over the bindings; nothing to do in this program.
void KEY_update_bindings();
// Mode 0 rebuilds the default bindings from the command table (rows without
// a key are left out); any other mode does nothing.
void KEY_reset_bindings(int mode);
