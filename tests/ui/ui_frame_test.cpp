// The toolkit's part of the frame, through the real window procedure under
// Xvfb: the close boxes of ordinary pop-ups, the click rule of a release on
// a menu, the wheel, keys, repaint and close request, the first frame's
// pop-up state, and a press dropping the text fields' focus.
#include "ui/ui_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "tests/support/core_runtime.h"
#include "tests/support/ui_screen.h"
#include "ui/butn_field.h"
#include "ui/file_dialog.h"
#include "ui/key_map.h"
#include "ui/mbar.h"
#include "ui/popup.h"

namespace {

PLAT_message message(int kind, int x = 0, int y = 0)
{
    PLAT_message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}

TEST(UiFrame, CloseBoxesOfOrdinaryPopUps)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const struct {
        int type;
        float x, y;
        bool closes;
    } rows[] = {
        {1, 0, 280, true},    {1, 25, 300, true},  {1, 25.5f, 290, false}, {1, 12, 279.5f, false},
        {2, 375, 280, true},  {2, 400, 300, true}, {2, 374.5f, 290, false}, {1, 200, 290, false},
        {994, 10, 290, false}, {999, 390, 290, false}, {0, 10, 290, false},
    };
    for (const auto& r : rows) {
        OGL_screen.popup_type = r.type;
        OGL_screen.popup_width = 400;
        OGL_screen.popup_height = 300;
        BTN_input.mouse_x = r.x;
        BTN_input.mouse_y = r.y;
        BTN_input.enter = BTN_input.escape = 1;
        HL_window_proc(message(PLAT_msg_button_down));
        const bool closed = r.type != 0 && OGL_screen.popup_type == 0;
        EXPECT_EQ(closed, r.closes) << r.type << " at " << r.x << ", " << r.y;
        EXPECT_EQ(BTN_input.enter == 0 && BTN_input.escape == 0, r.closes);
        // Closing starts the screen under it clean: the press is not seen there.
        EXPECT_EQ(BTN_input.mouse_down, r.closes ? 0 : 1);
    }
    POPUP_set_type(1);
    BTN_input.enter = 1;
    HL_close_popup();
    EXPECT_EQ(OGL_screen.popup_type, 0);
    EXPECT_EQ(BTN_input.enter, 0);
}

// A bar menu with one item around (100, 100); the release picks it unless
// it ends the click that opened the menu. The chosen command waits for the
// frame to take it.
TEST(UiFrame, ReleaseOfTheClickThatOpenedAMenu)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const struct {
        float now, x, y;
        bool menu_release;
    } rows[] = {
        {10.5f, 101, 101, false},   // the opening click's own release
        {10.5f, 103, 101, true},    // 3 units away
        {10.5f, 101, 97, true},
        {11.0f, 101, 101, true},    // a second later
    };
    for (const auto& r : rows) {
        MBAR_reset(1);
        MBAR_item item;
        item.text = "Item";
        item.command = 7;
        item.rect = {90, 90, 110, 110};
        MBAR_menu_bar.menus[0].items = {item};
        MBAR_menu_bar.open_menu = 0;
        OGL_screen.popup_type = 0;
        BTN_input.press_time = 10.0f;
        BTN_input.click_x = 100;
        BTN_input.click_y = 100;
        BTN_input.mouse_x = r.x;
        BTN_input.mouse_y = r.y;
        FRAME_set_now(r.now);
        HL_window_proc(message(PLAT_msg_button_up));
        EXPECT_EQ(BTN_input.mouse_up, 1);
        EXPECT_EQ(MBAR_take_command(), r.menu_release ? 7 : -1) << r.now << " " << r.x << "," << r.y;
        EXPECT_EQ(MBAR_take_command(), -1) << "taken once";
    }
    MBAR_reset(1);
}

TEST(UiFrame, MouseWheelKeysRepaintAndClose)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    HL_window_proc(message(PLAT_msg_mouse_move, 120, 450));
    EXPECT_EQ(BTN_input.mouse_x, 120.0f) << "no pop-up: interface units are the pixels";
    EXPECT_EQ(BTN_input.mouse_y, 450.0f);

    PLAT_message wheel = message(PLAT_msg_wheel);
    BTN_input.wheel = 0;
    wheel.wheel = 240;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, 2);
    wheel.wheel = -100;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, 2) << "less than a notch adds nothing";
    wheel.wheel = -360;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, -1);

    // Enter reaches the key translation, which raises its flag.
    for (const PLAT_message& m : ui_tap(KEY_code_return, '\r')) {
        HL_window_proc(m);
        if (m.kind == PLAT_msg_key_down) {
            EXPECT_EQ(BTN_input.enter, 1);
            EXPECT_EQ(BTN_input.key_down + BTN_input.key_held, 2);
        }
    }
    EXPECT_EQ(BTN_input.key_held, 0);

    PLAT_message right = message(PLAT_msg_button_down);
    right.button = 1;
    HL_window_proc(right);
    EXPECT_EQ(BTN_input.right_button, 1);

    EXPECT_EQ(HL_quit_flag, 0);
    HL_window_proc(message(PLAT_msg_close));
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;

    POPUP_set_type(2);
    const float width = OGL_screen.popup_width;
    BTN_input.wheel = 5;
    OGL_screen.popup_width = 1;
    HL_window_proc(message(PLAT_msg_paint));
    EXPECT_EQ(OGL_screen.popup_type, 2);
    EXPECT_EQ(OGL_screen.popup_width, width) << "a repaint applies the current pop-up again";
    EXPECT_EQ(BTN_input.wheel, 0);
    POPUP_set_type(0);
}

// A desktop resizes the window under a still pointer: the pointer names
// the layout's place under it at each size, as a motion there would, with
// the layout scaled down in a smaller window and centred in any.
TEST(UiFrame, StillPointerFollowsTheLayoutThroughResizes)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    HL_window_proc(message(PLAT_msg_mouse_move, 400, 300));
    const struct {
        int w, h;
        float x, y;   // the pointer's place in the layout
        int px, py;   // its window pixel, y up: the same point on the screen
    } steps[] = {
        {640, 480, 500, 225, 400, 180},
        {1000, 450, 200 / 0.75f, 200, 400, 150},
        {1000, 750, 300, 375, 400, 450},
        {800, 600, 400, 300, 400, 300},
    };
    for (const auto& st : steps) {
        const std::string at = std::to_string(st.w) + "x" + std::to_string(st.h);
        HL_window_proc(message(PLAT_msg_size, st.w, st.h));
        EXPECT_NEAR(BTN_input.mouse_x, st.x, 1e-3) << at;
        EXPECT_NEAR(BTN_input.mouse_y, st.y, 1e-3) << at;
        HL_window_proc(message(PLAT_msg_mouse_move, st.px, st.py));
        EXPECT_NEAR(BTN_input.mouse_x, st.x, 1e-3) << at << ": a motion to the same pixel";
        EXPECT_NEAR(BTN_input.mouse_y, st.y, 1e-3) << at << ": a motion to the same pixel";
    }
}

TEST(UiFrame, PressDropsTheFieldFocus)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string text = "abc";
    auto draw = [&] { BTN_text_field(200, 300, text, 40, "", 200, 1); };
    ui_frame({}, draw);
    ASSERT_NE(BTN_focused_field(), 0);
    ui_frame({ui_move(600, 100), ui_press(600, 100), ui_release(600, 100)}, [] {});
    EXPECT_EQ(BTN_focused_field(), 0) << "a press away from every field";
}

// A repaint places the pop-up again for the window as it now is, and keeps
// what the user is doing in it: the field with the caret keeps it, the other
// field asking for the focus does not take it, and keys typed after the
// repaint, in its frame or a later one, land at the caret.
TEST(UiFrame, RepaintKeepsTheFieldsFocusCaretAndText)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    POPUP_set_type(POPUP_prefs);   // at (50, 110) in the 800 x 600 window
    std::string host = "127.0.0.1", port = "8080";
    auto draw = [&] {
        BTN_text_field(85, 40, host, 65, "", 455, 1);
        BTN_text_field(85, 20, port, 65, "", 455, 1);
    };
    ui_frame({}, draw);   // the host field asked first: its text selected
    ui_frame({ui_move(500, 134), ui_press(500, 134)}, draw);   // into the port field, right of its text
    ui_frame({ui_release(500, 134)}, draw);
    const int port_id = BTN_field_id(85, 20);
    ASSERT_EQ(BTN_focused_field(), port_id);

    OGL_screen.window_width = 1000;   // the window grew
    ui_frame({message(PLAT_msg_paint)}, draw);
    EXPECT_EQ(OGL_screen.origin_x, 150.0f) << "centred in the window as it is now";
    EXPECT_EQ(BTN_focused_field(), port_id);
    ui_frame(ui_type("5"), draw);
    std::vector<PLAT_message> same_frame = {message(PLAT_msg_paint)};
    for (const PLAT_message& m : ui_type("6"))
        same_frame.push_back(m);
    ui_frame(same_frame, draw);
    ui_frame({}, draw);
    EXPECT_EQ(port, "808056");
    EXPECT_EQ(host, "127.0.0.1");
    OGL_screen.window_width = 800;
    POPUP_set_type(0);
}

// While the desktop's folder chooser is open (a zenity on PATH that never
// answers), the screen under it takes no moves, presses, wheel or keys;
// releases, the close request and a pop-up over the screen still count.
TEST(UiFrame, OpenFolderChooserTakesTheInputAway)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    core_temp_dir bin;
    std::ofstream(bin.path + "zenity") << "#!/bin/sh\nexec /bin/sleep 1000\n";
    std::filesystem::permissions(bin.path + "zenity", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.path.c_str(), 1);
    std::string path;
    const int opened = DLG_folder_begin("Pick", "", path);
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_EQ(opened, DLG_folder_waiting);
    POPUP_set_type(0);
    const auto seen = [](int kind) {
        BTN_clear_frame_input();
        BTN_input.wheel = 0;
        BTN_input.mouse_x = 0;
        PLAT_message m = message(kind, 30, 40);
        m.wheel = 120;
        m.key = 'A';
        m.character = 'a';
        HL_window_proc(m);
        return BTN_input.mouse_down || BTN_input.mouse_up || BTN_input.wheel || BTN_input.key_down ||
               BTN_input.mouse_x != 0;
    };
    for (int kind : {PLAT_msg_mouse_move, PLAT_msg_button_down, PLAT_msg_wheel, PLAT_msg_key_down})
        EXPECT_FALSE(seen(kind)) << kind;
    EXPECT_TRUE(seen(PLAT_msg_button_up));
    HL_quit_flag = 0;
    HL_window_proc(message(PLAT_msg_close));
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;
    POPUP_set_type(POPUP_alert);
    EXPECT_TRUE(seen(PLAT_msg_button_down)) << "a pop-up over the screen takes it";
    POPUP_set_type(0);
    DLG_folder_close();
    EXPECT_TRUE(seen(PLAT_msg_button_down)) << "taken again once the chooser is closed";
}

}  // namespace
