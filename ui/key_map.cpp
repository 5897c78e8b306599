// Keyboard translation and key bindings.
#include "ui/key_map.h"

#include <algorithm>
#include <array>

#include "core/btn_input.h"
#include "core/hl_vars.h"
#include "graphics/ogl_screen.h"
#include "ui/butn_field.h"
#include "ui/popup.h"

// Turns each key message into one KEY_event and offers it in a fixed order to the text fields, to
// the Enter and Escape handling, then to the bindings, stopping as soon as one of them takes it.
// KEY_handle_message drives this and KEY_translate does the conversion. KEY_map holds what must
// outlast a message: the bindings, the spare codes and the last key-down. The spare codes are the
// gaps in the table below, so a row added or removed there also shifts the codes of keys without a
// name. Bindings merely record whether they are pressed.
const KEY_name_row KEY_names[] = {
    {8, "VNPM_VK_BACK", "Backspace"},       {9, "VNPM_VK_TAB", "Tab"},
    {12, "VNPM_VK_CLEAR", "Clear"},         {13, "VNPM_VK_RETURN", "Return"},
    {27, "VNPM_VK_ESCAPE", "Escape"},       {32, "VNPM_VK_SPACE", "Space"},
    {33, "VNPM_VK_PRIOR", "PageUp"},        {34, "VNPM_VK_NEXT", "PageDown"},
    {35, "VNPM_VK_END", "End"},             {36, "VNPM_VK_HOME", "Home"},
    {37, "VNPM_VK_LEFT", "Left"},           {38, "VNPM_VK_UP", "Up"},
    {39, "VNPM_VK_RIGHT", "Right"},         {40, "VNPM_VK_DOWN", "Down"},
    {41, "VNPM_VK_SELECT", "Select"},       {42, "VNPM_VK_PRINT", "Print"},
    {43, "VNPM_VK_EXECUTE", "Execute"},     {44, "VNPM_VK_SNAPSHOT", "Snapshot"},
    {45, "VNPM_VK_INSERT", "Insert"},       {46, "VNPM_VK_DELETE", "Delete"},
    {47, "VNPM_VK_HELP", "Help"},
    {48, "VNPM_VK_0", "0"}, {49, "VNPM_VK_1", "1"}, {50, "VNPM_VK_2", "2"},
    {51, "VNPM_VK_3", "3"}, {52, "VNPM_VK_4", "4"}, {53, "VNPM_VK_5", "5"},
    {54, "VNPM_VK_6", "6"}, {55, "VNPM_VK_7", "7"}, {56, "VNPM_VK_8", "8"},
    {57, "VNPM_VK_9", "9"},
    {65, "VNPM_VK_A", "A"}, {66, "VNPM_VK_B", "B"}, {67, "VNPM_VK_C", "C"},
    {68, "VNPM_VK_D", "D"}, {69, "VNPM_VK_E", "E"}, {70, "VNPM_VK_F", "F"},
    {71, "VNPM_VK_G", "G"}, {72, "VNPM_VK_H", "H"}, {73, "VNPM_VK_I", "I"},
    {74, "VNPM_VK_J", "J"}, {75, "VNPM_VK_K", "K"}, {76, "VNPM_VK_L", "L"},
    {77, "VNPM_VK_M", "M"}, {78, "VNPM_VK_N", "N"}, {79, "VNPM_VK_O", "O"},
    {80, "VNPM_VK_P", "P"}, {81, "VNPM_VK_Q", "Q"}, {82, "VNPM_VK_R", "R"},
    {83, "VNPM_VK_S", "S"}, {84, "VNPM_VK_T", "T"}, {85, "VNPM_VK_U", "U"},
    {86, "VNPM_VK_V", "V"}, {87, "VNPM_VK_W", "W"}, {88, "VNPM_VK_X", "X"},
    {89, "VNPM_VK_Y", "Y"}, {90, "VNPM_VK_Z", "Z"},
    {96, "VNPM_VK_NUMPAD0", "Numpad-0"},    {97, "VNPM_VK_NUMPAD1", "Numpad-1"},
    {98, "VNPM_VK_NUMPAD2", "Numpad-2"},    {99, "VNPM_VK_NUMPAD3", "Numpad-3"},
    {100, "VNPM_VK_NUMPAD4", "Numpad-4"},   {101, "VNPM_VK_NUMPAD5", "Numpad-5"},
    {102, "VNPM_VK_NUMPAD6", "Numpad-6"},   {103, "VNPM_VK_NUMPAD7", "Numpad-7"},
    {104, "VNPM_VK_NUMPAD8", "Numpad-8"},   {105, "VNPM_VK_NUMPAD9", "Numpad-9"},
    {106, "VNPM_VK_MULTIPLY", "Numpad-*"},  {107, "VNPM_VK_ADD", "Numpad-+"},
    {109, "VNPM_VK_SUBTRACT", "Numpad--"},  {110, "VNPM_VK_DECIMAL", "Numpad-."},
    {111, "VNPM_VK_DIVIDE", "Numpad-/"},
    {112, "VNPM_VK_F1", "F1"},   {113, "VNPM_VK_F2", "F2"},   {114, "VNPM_VK_F3", "F3"},
    {115, "VNPM_VK_F4", "F4"},   {116, "VNPM_VK_F5", "F5"},   {117, "VNPM_VK_F6", "F6"},
    {118, "VNPM_VK_F7", "F7"},   {119, "VNPM_VK_F8", "F8"},   {120, "VNPM_VK_F9", "F9"},
    {121, "VNPM_VK_F10", "F10"}, {122, "VNPM_VK_F11", "F11"}, {123, "VNPM_VK_F12", "F12"},
    {124, "VNPM_VK_F13", "F13"}, {125, "VNPM_VK_F14", "F14"}, {126, "VNPM_VK_F15", "F15"},
    {127, "VNPM_VK_F16", "F16"}, {128, "VNPM_VK_F17", "F17"}, {129, "VNPM_VK_F18", "F18"},
    {130, "VNPM_VK_F19", "F19"}, {131, "VNPM_VK_F20", "F20"}, {132, "VNPM_VK_F21", "F21"},
    {133, "VNPM_VK_F22", "F22"}, {134, "VNPM_VK_F23", "F23"}, {135, "VNPM_VK_F24", "F24"},
    {176, "VNPM_VK_EQUAL", "="},            {177, "VNPM_VK_MINUS", "-"},
    {178, "VNPM_VK_RBRACE", "]"},           {179, "VNPM_VK_LBRACE", "["},
    {180, "VNPM_VK_QUOTE", "'"},            {181, "VNPM_VK_SEMICOLON", ";"},
    {182, "VNPM_VK_BACKSLASH", "\\"},       {183, "VNPM_VK_COMMA", ","},
    {184, "VNPM_VK_SLASH", "/"},            {185, "VNPM_VK_PERIOD", "."},
    {186, "VNPM_VK_BACKQUOTE", "`"},        {187, "VNPM_VK_ENTER", "Enter"},
    {188, "VNPM_VK_NUMPAD_ENT", "Numpad-Enter"}, {189, "VNPM_VK_NUMPAD_EQ", "Numpad-="},
};
const int KEY_name_count = sizeof(KEY_names) / sizeof(KEY_names[0]);

KEY_keyboard KEY_map;

// Virtual keys that are their own key code: 8, 9, 12, 13, 27, 32 to 47 and
// 96 to 135 (108 among them, though no name row has it).
static bool key_vk_is_code(int vk)
{
    return vk == 8 || vk == 9 || vk == 12 || vk == 13 || vk == 27 || (vk >= 32 && vk <= 47) ||
           (vk >= 96 && vk <= 135);
}

// Characters and their key codes, searched in this order.
static const std::array<std::pair<int, int>, 49> key_char_pairs = [] {
    // The size is exact: 2 single entries, 26 letters, 11 punctuation marks and 10 digits make 49.
    // A character added below needs a larger array.
    std::array<std::pair<int, int>, 49> t{};
    size_t n = 0;
    t[n++] = {'.', 185};
    t[n++] = {' ', 32};
    for (int c = 'a'; c <= 'z'; ++c)
        t[n++] = {c, 65 + (c - 'a')};
    // The position in this string gives the code, counted from 176 in the order of the name table:
    // '=' is 176, '[' is 179 and '`' is 186. Moving a character changes its key code.
    const char punct[] = "=-][';\\,/.`";
    for (int i = 0; punct[i]; ++i)
        t[n++] = {punct[i], 176 + i};
    for (int c = '0'; c <= '9'; ++c)
        t[n++] = {c, 48 + (c - '0')};
    return t;
}();

// Marks the codes the table names, then collects the gaps in rising order. The 110 rows leave 79
// spare codes: 1 to 7, 10, 11, 14 and so on. A row with a code above KEY_code_largest_named would
// index past the end of `named`, so that constant has to grow with the table.
KEY_keyboard::KEY_keyboard()
{
    std::vector<bool> named(KEY_code_largest_named + 1, false);
    for (int i = 0; i < KEY_name_count; ++i) {
        named[KEY_names[i].code] = true;
        largest_code = std::max(largest_code, KEY_names[i].code);
    }
    for (int c = 1; c <= largest_code; ++c)
        if (!named[c])
            spare_codes.push_back(c);
}

// Tries three sources in turn: the virtual key itself, the characters the key types, then its scan
// code. Letters and digits of the main block come from the characters, so they follow the keyboard
// layout and not the key's position.
static int key_code_of(const KEY_message& msg)
{
    if (key_vk_is_code(msg.vk))
        return msg.vk;
    // The order of the pairs decides when both characters of a key are listed. A key that types
    // '7' and, with Shift, '/' gets 184, because the punctuation stands before the digits. Zero
    // means no character and must not match.
    for (const auto& [c, code] : key_char_pairs)
        if ((msg.unshifted != 0 && c == msg.unshifted) || (msg.shifted != 0 && c == msg.shifted))
            return code;
    const int spares = static_cast<int>(KEY_map.spare_codes.size());
    if (msg.scan < spares)
        return KEY_map.spare_codes[msg.scan < 0 ? 0 : msg.scan];
    // Scan codes beyond the spares continue above the largest named code, clear of the table: with
    // 79 spares, scan 79 gives 190 and scan 255 gives 366.
    return msg.scan - spares + KEY_map.largest_code + 1;
}

// Keys whose character is fixed by their code: the editing engine's arrow
// codes, the keypad digits and its decimal point.
static int key_fixed_character(int code, int character)
{
    switch (code) {
    case 8: case 9: case 13: case 27:
        return code;
    case 37: return 28;
    case 39: return 29;
    case 38: return 30;
    case 40: return 31;
    case 110: return '.';
    default:
        if (code >= 96 && code <= 105)
            return '0' + (code - 96);
        return character;
    }
}

// An ignored modifier or lock key leaves both `out` and the remembered key-down untouched. An
// auto-repeat gets neither the down nor the up flag, which is how later steps tell it from a first
// press.
bool KEY_translate(const KEY_message& msg, KEY_event& out)
{
    switch (msg.vk) {
    case 0x10: case 0x11: case 0x12: case 0x14: case 0x90: case 0x91:
        return false;   // Shift, Control, Alt and the locks alone
    default:
        break;
    }
    const bool up = msg.message == KEY_msg_keyup;
    out.flags = msg.modifiers & (KEY_flag_shift | KEY_flag_alt | KEY_flag_ctrl);
    if (up)
        out.flags |= KEY_flag_up;
    else if (!msg.repeat)
        out.flags |= KEY_flag_down;
    out.code = key_code_of(msg);
    out.character = key_fixed_character(out.code, msg.character);

    // A key-up carries the character of its key-down.
    KEY_event& last = KEY_map.last_down;
    // Only a first press is remembered, and without its down flag, so that the comparison below is
    // between modifiers alone. If Shift was let go before the key, the modifiers differ and the
    // key-up keeps its own character.
    if (out.flags & KEY_flag_down) {
        last = out;
        last.flags &= ~(KEY_flag_down | KEY_flag_up);
    } else if (up && out.code == last.code && (out.flags & 7) == last.flags) {
        out.character = last.character;
    }
    return out.flags != 0 || out.code != 0 || out.character != 0;
}

// A press needs exactly the binding's modifiers, but a release ignores them: a Ctrl+C binding is
// released even when Ctrl went up before C. The loop does not stop at a match, since several
// bindings may share a code.
void KEY_set_binding_state(int code, int flags)
{
    for (KEY_binding& b : KEY_map.bindings) {
        if (b.code != code)
            continue;
        if ((flags & 7) == b.modifiers && (flags & KEY_flag_down))
            b.pressed = 1;
        if (b.pressed && (flags & KEY_flag_up))
            b.pressed = 0;
    }
}

void KEY_update_bindings() {}

void KEY_reset_bindings(int mode)
{
    if (mode != 0)
        return;
    // Rebuilding also forgets which bindings were pressed; a key held at this moment counts as up
    // until its next first press.
    KEY_map.bindings.clear();
    for (const CMD_command_row& row : CMD_command_table) {
        if (row.key == 0)
            continue;
        KEY_binding b;
        b.code = row.key;
        b.modifiers = row.modifiers;
        b.command = CMD_find(row.path);
        KEY_map.bindings.push_back(b);
    }
}

void KEY_handle_message(const KEY_message& msg)
{
    KEY_event e;
    if (!KEY_translate(msg, e))
        return;
    // A key that a text field takes ends here, so it neither closes a pop-up nor presses a
    // binding.
    if (BTN_field_take_key(e.character, e.code, e.flags))
        return;
    const int type = OGL_screen.popup_type;
    // Key-ups skip this block and go on to the bindings, so that a binding pressed before a pop-up
    // appeared can still be released.
    if (!(e.flags & KEY_flag_up)) {
        if (e.code == KEY_code_return || e.code == KEY_code_enter)
            BTN_input.enter = 1;
        if (e.code == KEY_code_escape)
            BTN_input.escape = 1;
        if (OGL_screen.popup_shown && (BTN_input.enter || BTN_input.escape)) {
            // The framework's own pop-ups read the flags in their loops.
            if (!POPUP_is_framework(type))
                HL_close_popup();
            return;
        }
    }
    if (type != POPUP_save && e.code != 0)
        KEY_set_binding_state(e.code, e.flags);
}

// Every kind but a key-up becomes a key-down, so the caller must pass key messages only. The mask
// works because the platform's modifier bits are read with the same values as the KEY_flag ones.
KEY_message KEY_message_of(const PLAT_message& m)
{
    KEY_message k;
    k.message = m.kind == PLAT_msg_key_up ? KEY_msg_keyup : KEY_msg_keydown;
    k.vk = m.key;
    k.scan = m.scan;
    k.repeat = m.repeat ? 1 : 0;
    k.modifiers = m.mods & (KEY_flag_shift | KEY_flag_alt | KEY_flag_ctrl);
    k.character = m.character;
    k.unshifted = m.unshifted;
    k.shifted = m.shifted;
    return k;
}
