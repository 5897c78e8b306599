// The words of a key event: its flags and the key codes the toolkit tests
// by number. The key map (key_map.h) makes the events and hands them on;
// the text fields below it read them. Constants only.
#pragma once

// KEY_event flags.
enum {
    KEY_flag_shift = 1,
    KEY_flag_alt = 2,
    KEY_flag_ctrl = 4,
    KEY_flag_down = 8,   // the first message of a press, not an auto-repeat
    KEY_flag_up = 0x10,
};

// Key codes the toolkit tests by number.
enum {
    KEY_code_back = 8,
    KEY_code_tab = 9,
    KEY_code_return = 13,
    KEY_code_escape = 27,
    KEY_code_page_up = 33,
    KEY_code_end = 35,
    KEY_code_home = 36,
    KEY_code_left = 37,
    KEY_code_up = 38,
    KEY_code_right = 39,
    KEY_code_down = 40,
    KEY_code_delete = 46,
    KEY_code_c = 67,   // with Ctrl: copy
    KEY_code_v = 86,   // with Ctrl: paste
    KEY_code_x = 88,   // with Ctrl: cut
    KEY_code_enter = 187,   // the keypad's Enter as the program names it
    KEY_code_largest_named = 189,
};
