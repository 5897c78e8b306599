// Key translation from the window's key messages, and the key bindings.
#include "ui/key_map.h"

#include <gtest/gtest.h>

#include <set>

#include "core/btn_input.h"
#include "core/hl_vars.h"
#include "graphics/ogl_screen.h"
#include "ui/butn_field.h"

namespace {

KEY_message down(int vk, int ch, int mods = 0, int unshifted = -1, int scan = 30)
{
    KEY_message m;
    m.vk = vk;
    m.character = ch;
    m.modifiers = mods;
    m.unshifted = unshifted < 0 ? ch : unshifted;
    m.shifted = 0;
    m.scan = scan;
    return m;
}

KEY_message up_of(KEY_message m, int mods)
{
    m.message = KEY_msg_keyup;
    m.character = 0;   // the system gives a key-up no character
    m.modifiers = mods;
    return m;
}

TEST(KeyMap, Tables)
{
    EXPECT_EQ(KEY_name_count, 110);
    std::set<int> codes;
    for (int i = 0; i < KEY_name_count; ++i)
        codes.insert(KEY_names[i].code);
    EXPECT_EQ(codes.size(), 110u);
    EXPECT_EQ(KEY_map.largest_code, 189);
    ASSERT_EQ(KEY_map.spare_codes.size(), 79u);
    for (int c : KEY_map.spare_codes)
        EXPECT_EQ(codes.count(c), 0u) << c;
    EXPECT_EQ(KEY_map.spare_codes.front(), 1);
    EXPECT_EQ(KEY_map.spare_codes[7], 10);
}

TEST(KeyMap, TranslatesMessages)
{
    const int shift = KEY_flag_shift, ctrl = KEY_flag_ctrl;
    const struct {
        KEY_message msg;
        int character, code, flags;
    } cases[] = {
        {down('A', 'a'), 'a', 65, 8},
        {down('A', 'A', shift, 'a'), 'A', 65, 9},
        {down('C', 0, ctrl, 'c'), 0, 67, 12},            // Ctrl+C types nothing here
        {down(37, 0, 0, 0), 28, 37, 8},                  // Left: the engine's arrow codes
        {down(38, 0, 0, 0), 30, 38, 8},
        {down(39, 0, shift, 0), 29, 39, 9},
        {down(40, 0, 0, 0), 31, 40, 8},
        {down(103, '7'), '7', 103, 8},                   // Numpad-7
        {down(110, ','), '.', 110, 8},                   // Numpad-. whatever the layout
        {down(13, 13), 13, 13, 8},
        {down(9, 9, shift), 9, 9, 9},
        {down(27, 27), 27, 27, 8},
        {down(46, 0, 0, 0), 0, 46, 8},                   // Delete has no character
        {down(0xBA, ';'), ';', 181, 8},                  // punctuation by its character
        {down(0xDD, ']'), ']', 178, 8},
        {down('1', '!', shift, '1'), '!', 49, 9},        // digits by the unshifted character
        {down(0xE2, 0x00E9, 0, 0x00E9, 0), 0x00E9, 1, 8},  // unpaired: spare code of scan 0
        {down(0xE2, 0x00E9, 0, 0x00E9, 7), 0x00E9, 10, 8},
        {down(0xE2, 0, 0, 0, 100), 0, 100 - 79 + 190, 8}, // past the spare codes
    };
    for (const auto& c : cases) {
        KEY_event e;
        ASSERT_TRUE(KEY_translate(c.msg, e)) << c.msg.vk;
        EXPECT_EQ(e.character, c.character) << c.msg.vk;
        EXPECT_EQ(e.code, c.code) << c.msg.vk;
        EXPECT_EQ(e.flags, c.flags) << c.msg.vk;
    }

    for (int vk : {0x10, 0x11, 0x12, 0x14, 0x90, 0x91}) {   // modifiers and locks alone
        KEY_event e;
        EXPECT_FALSE(KEY_translate(down(vk, 0), e)) << vk;
        EXPECT_FALSE(KEY_translate(up_of(down(vk, 0), 0), e)) << vk;
    }
}

TEST(KeyMap, KeyUpAndRepeatFlags)
{
    KEY_event e;
    ASSERT_TRUE(KEY_translate(down('A', 'A', KEY_flag_shift, 'a'), e));
    ASSERT_TRUE(KEY_translate(up_of(down('A', 'A', KEY_flag_shift, 'a'), KEY_flag_shift), e));
    EXPECT_EQ(e.character, 'A');    // Shift still down: the key-down's character
    EXPECT_EQ(e.flags, 0x11);

    ASSERT_TRUE(KEY_translate(down('A', 'a'), e));
    KEY_message repeat = down('A', 'a');
    repeat.repeat = 1;
    ASSERT_TRUE(KEY_translate(repeat, e));
    EXPECT_EQ(e.flags, 0);          // neither a press nor a release
    ASSERT_TRUE(KEY_translate(up_of(down('A', 'a'), 0), e));
    EXPECT_EQ(e.character, 'a');
    EXPECT_EQ(e.flags, 0x10);

    ASSERT_TRUE(KEY_translate(down('A', 'A', KEY_flag_shift, 'a'), e));
    ASSERT_TRUE(KEY_translate(up_of(down('A', 'a'), 0), e));   // Shift let go first
    EXPECT_EQ(e.character, 0);
}

TEST(KeyMap, Bindings)
{
    KEY_reset_bindings(0);
    int rows_with_keys = 0;
    for (const auto& row : CMD_command_table)
        rows_with_keys += row.key != 0;
    ASSERT_EQ(KEY_map.bindings.size(), static_cast<size_t>(rows_with_keys));
    EXPECT_EQ(KEY_map.bindings.size(), 26u);
    for (const KEY_binding& b : KEY_map.bindings) {
        EXPECT_NE(b.code, 0);
        EXPECT_GT(b.command, 0);
        EXPECT_EQ(b.pressed, 0);
    }

    KEY_reset_bindings(1);   // any other mode leaves them
    EXPECT_EQ(KEY_map.bindings.size(), 26u);

    const KEY_binding b = KEY_map.bindings[0];
    auto pressed = [&] {
        for (const KEY_binding& k : KEY_map.bindings)
            if (k.code == b.code && k.modifiers == b.modifiers)
                return k.pressed;
        return -1;
    };
    KEY_set_binding_state(b.code, (b.modifiers ^ KEY_flag_alt) | KEY_flag_down);
    EXPECT_EQ(pressed(), 0);                 // other modifiers: no press
    KEY_set_binding_state(b.code, b.modifiers | KEY_flag_down);
    EXPECT_EQ(pressed(), 1);
    KEY_set_binding_state(b.code, b.modifiers);   // a repeat changes nothing
    EXPECT_EQ(pressed(), 1);
    KEY_set_binding_state(b.code, KEY_flag_up);   // released whatever the modifiers
    EXPECT_EQ(pressed(), 0);
}

}   // namespace

namespace {

// A binding's pressed state after `msg` went through the whole dispatch.
int pressed_after(const KEY_message& msg, int popup_type)
{
    KEY_reset_bindings(0);
    OGL_screen.popup_type = popup_type;
    OGL_screen.popup_shown = popup_type != 0;
    BTN_input.enter = BTN_input.escape = 0;
    BTN_drop_focus();
    KEY_handle_message(msg);
    int pressed = 0;
    for (const KEY_binding& b : KEY_map.bindings)
        pressed += b.pressed;
    OGL_screen.popup_type = 0;
    OGL_screen.popup_shown = 0;
    return pressed;
}

TEST(KeyMap, DispatchToFlagsAndBindings)
{
    // Left without modifiers is bound ("sim/general/left").
    const KEY_message m = down(37, 0, 0, 0);
    EXPECT_EQ(pressed_after(m, 0), 1);
    EXPECT_EQ(pressed_after(m, 999), 0);   // the save dialog keeps keys from the bindings

    // Enter over the alert sets the flag and goes no further.
    EXPECT_EQ(pressed_after(down(13, 13), 994), 0);
    OGL_screen.popup_type = 994;
    OGL_screen.popup_shown = 1;
    KEY_handle_message(down(13, 13));
    EXPECT_EQ(BTN_input.enter, 1);
    EXPECT_EQ(OGL_screen.popup_type, 994);
    KEY_handle_message(down(27, 27));
    EXPECT_EQ(BTN_input.escape, 1);
    KEY_message up = up_of(down(27, 27), 0);
    BTN_input.escape = 0;
    KEY_handle_message(up);
    EXPECT_EQ(BTN_input.escape, 0);   // a key-up sets no flag
    OGL_screen.popup_type = 0;
    OGL_screen.popup_shown = 0;
    BTN_input.enter = BTN_input.escape = 0;
}

}   // namespace
