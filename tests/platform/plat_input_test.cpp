// The window's input as messages, driven from outside with xdotool on the
// test's own Xvfb: mouse places with y up from the bottom, the two buttons,
// the wheel, and keys as virtual-key numbers with the characters they type.
#include "platform/plat_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_window.h"
#include "tests/support/mirror.h"
#include "tests/support/xvfb.h"

namespace {

std::vector<PLAT_message> received;

void record(const PLAT_message& m)
{
    received.push_back(m);
}

struct PlatInput : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
        ASSERT_TRUE(PLAT_video_start()) << PLAT_video_error();
        PLAT_window_spec spec;
        ASSERT_TRUE(PLAT_window_open(0, spec)) << PLAT_video_error();
        window = std::to_string(PLAT_window_system_id(0));
        pump_for(200);
        received.clear();
    }
    void TearDown() override { PLAT_video_stop(); }

    void pump_for(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            PLAT_pump_messages(record);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs xdotool and pumps until a message of `kind` arrived (or 5 s passed).
    void xdotool(const std::vector<std::string>& args, int kind)
    {
        received.clear();
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(mirror_run(argv), 0);
        for (int i = 0; i < 500 && !has(kind); ++i) {
            PLAT_pump_messages(record);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pump_for(30);
    }

    static bool has(int kind)
    {
        for (const PLAT_message& m : received)
            if (m.kind == kind)
                return true;
        return false;
    }
    static PLAT_message first(int kind)
    {
        for (const PLAT_message& m : received)
            if (m.kind == kind)
                return m;
        return PLAT_message{};
    }

    std::string window;
};

TEST_F(PlatInput, MousePlacesCountUpFromTheBottom)
{
    const struct {
        int x, y;       // pixel column and row from the top-left
        int want_y;
    } rows[] = {{0, 0, 600}, {799, 599, 1}, {10, 20, 580}, {400, 300, 300}};
    for (const auto& r : rows) {
        xdotool({"mousemove", "--window", window, std::to_string(r.x), std::to_string(r.y)},
                PLAT_msg_mouse_move);
        const PLAT_message m = first(PLAT_msg_mouse_move);
        EXPECT_EQ(m.x, r.x);
        EXPECT_EQ(m.y, r.want_y) << "row " << r.y;
        EXPECT_EQ(m.window, 0);
        EXPECT_TRUE(has(PLAT_msg_set_cursor)) << "the cursor shape is set on every move";
    }
}

TEST_F(PlatInput, ButtonsAndWheel)
{
    xdotool({"mousemove", "--window", window, "100", "50"}, PLAT_msg_mouse_move);
    xdotool({"click", "1"}, PLAT_msg_button_up);
    ASSERT_TRUE(has(PLAT_msg_button_down));
    EXPECT_EQ(first(PLAT_msg_button_down).button, 0);
    EXPECT_EQ(first(PLAT_msg_button_down).y, 550);
    xdotool({"click", "3"}, PLAT_msg_button_up);
    EXPECT_EQ(first(PLAT_msg_button_down).button, 1);
    xdotool({"click", "2", "click", "4"}, PLAT_msg_wheel);
    EXPECT_FALSE(has(PLAT_msg_button_down)) << "the middle button is no message";
    EXPECT_EQ(first(PLAT_msg_wheel).wheel, 120);
    xdotool({"click", "5"}, PLAT_msg_wheel);
    EXPECT_EQ(first(PLAT_msg_wheel).wheel, -120);
}

TEST_F(PlatInput, KeysAsVirtualKeysWithTheirCharacters)
{
    xdotool({"mousemove", "--window", window, "100", "100"}, PLAT_msg_mouse_move);
    const struct {
        const char* key;
        int vk;
        int character, unshifted, shifted;
        int mods;
    } rows[] = {
        {"a", 'A', 'a', 'a', 'A', 0},
        {"shift+a", 'A', 'A', 'a', 'A', 1},
        {"7", '7', '7', '7', '&', 0},
        {"semicolon", 0xBA, ';', ';', ':', 0},
        {"Return", 0x0D, '\r', 0, 0, 0},
        {"KP_Enter", 0x0D, '\r', 0, 0, 0},
        {"Escape", 0x1B, 0, 0, 0, 0},
        {"Left", 0x25, 0, 0, 0, 0},
        {"Delete", 0x2E, 0, 0, 0, 0},
        {"F5", 0x74, 0, 0, 0, 0},
        {"ctrl+c", 'C', 0, 'c', 'C', 4},
    };
    for (const auto& r : rows) {
        xdotool({"key", r.key}, PLAT_msg_key_up);
        PLAT_message down;
        for (const PLAT_message& m : received)
            if (m.kind == PLAT_msg_key_down && (m.key == r.vk || m.character == r.character) &&
                (m.key != 0x10 && m.key != 0x11))
                down = m;
        EXPECT_EQ(down.kind, int(PLAT_msg_key_down)) << r.key;
        EXPECT_EQ(down.key, r.vk) << r.key;
        if (r.character != '\r' && r.character != 0) {
            EXPECT_EQ(down.character, r.character) << r.key;
        }
        if (r.unshifted) {
            EXPECT_EQ(down.unshifted, r.unshifted) << r.key;
            EXPECT_EQ(down.shifted, r.shifted) << r.key;
        }
        EXPECT_EQ(down.mods & 5, r.mods) << r.key;
        EXPECT_FALSE(down.repeat) << r.key;
        EXPECT_TRUE(has(PLAT_msg_key_up)) << r.key;
    }
}

int keys_let_through = 0;   // key messages this pump may still hand on

// Lets every event through but for keys: one key event a pump.
bool one_key_a_pump(const PLAT_message* msgs, int n)
{
    if (msgs[0].kind != PLAT_msg_key_down && msgs[0].kind != PLAT_msg_key_up)
        return true;
    keys_let_through -= n;
    return keys_let_through >= 0;
}

// An event the pump is not let to take waits at the queue's head, with all
// behind it, for the next pump: typed text comes one key message a pump, in
// order, each key going down with the character its text event brought,
// none lost.
TEST_F(PlatInput, EventNotTakenWaitsForTheNextPump)
{
    xdotool({"mousemove", "--window", window, "100", "100"}, PLAT_msg_mouse_move);
    received.clear();
    ASSERT_EQ(mirror_run({"xdotool", "type", "abc"}), 0);
    std::string keys;   // "v" and "^" for a key down and up, with its character
    int most = 0;       // key messages one pump handed on
    for (int i = 0; i < 500 && keys.size() < 12; ++i) {
        keys_let_through = 1;
        received.clear();
        PLAT_pump_messages(record, one_key_a_pump);
        int handed = 0;
        for (const PLAT_message& m : received) {
            if (m.kind != PLAT_msg_key_down && m.kind != PLAT_msg_key_up)
                continue;
            ++handed;
            keys += m.kind == PLAT_msg_key_down ? 'v' : '^';
            keys += char(m.kind == PLAT_msg_key_down ? m.character : m.unshifted);
        }
        most = std::max(most, handed);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(keys, "va^avb^bvc^c");
    EXPECT_EQ(most, 1);
}

// Typed text becomes one message per UTF-16 unit; broken UTF-8 gives U+FFFD
// per byte, so an encoded surrogate never reaches a field as a lone one.
TEST(PlatInputText, TypedTextAsUtf16Units)
{
    const struct {
        const char* what;
        const char* text;
        std::vector<uint16_t> units;
    } cases[] = {
        {"nothing", "", {}},
        {"ASCII and two bytes", "a\xC3\xA9", {'a', 0xE9}},
        {"a pair above U+FFFF", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"an encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"an overlong form", "\xC0\xAFx", {0xFFFD, 0xFFFD, 'x'}},
        {"a cut sequence", "\xE2\x82", {0xFFFD, 0xFFFD}},
    };
    for (const auto& c : cases) {
        received.clear();
        EXPECT_EQ(PLAT_text_messages(1, c.text, record), int(c.units.size())) << c.what;
        std::vector<uint16_t> got;
        for (const PLAT_message& m : received) {
            EXPECT_EQ(m.kind, int(PLAT_msg_key_down)) << c.what;
            EXPECT_EQ(m.key, 0) << c.what;
            EXPECT_EQ(m.window, 1) << c.what;
            got.push_back(m.character);
        }
        EXPECT_EQ(got, c.units) << c.what;
    }
}

// A window resized from outside (a window manager, a dragged border)
// tells its new client size.
TEST_F(PlatInput, ResizeTellsTheNewSize)
{
    xdotool({"windowsize", window, "300", "200"}, PLAT_msg_size);
    const PLAT_message m = first(PLAT_msg_size);
    EXPECT_EQ(m.kind, PLAT_msg_size);
    EXPECT_EQ(m.window, 0);
    EXPECT_EQ(m.x, 300);
    EXPECT_EQ(m.y, 200);
}

TEST_F(PlatInput, WaitEndsWithInputOrAfterItsTime)
{
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(PLAT_wait_for_input(16));
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(10));
    EXPECT_LT(waited, std::chrono::seconds(2));
}

}  // namespace
