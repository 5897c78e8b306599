// Pop-up sizes and centring; switching and closing under a real window.
#include "ui/popup.h"

#include <gtest/gtest.h>

#include "core/btn_input.h"
#include "graphics/ogl_screen.h"
#include "tests/support/ui_screen.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/mbar.h"

namespace {

TEST(Popup, CentresInTheWindow)
{
    const struct {
        int type, window_w, window_h;
        float x, y;
    } cases[] = {
        {994, 800, 600, 190, 170},
        {2, 800, 600, 50, 110},
        {994, 1800, 700, 240, 220},   // two screens side by side: the left 900 pixels
        {994, 1400, 700, 490, 220},   // exactly twice as wide: the whole window
        {992, 800, 600, 0, 0},        // larger than the window: never negative
        {997, 801, 601, 51, 198},     // 50.5 and 197.5 pixels round away from zero
    };
    for (const auto& c : cases) {
        float w = 0, h = 0, x = -1, y = -1;
        ASSERT_TRUE(POPUP_info(c.type, nullptr, &w, &h));
        POPUP_centre(c.window_w, c.window_h, 1.0f, w, h, &x, &y);
        EXPECT_EQ(x, c.x) << c.type << " in " << c.window_w << "x" << c.window_h;
        EXPECT_EQ(y, c.y) << c.type << " in " << c.window_w << "x" << c.window_h;
    }
}

TEST(Popup, Table)
{
    const char* title = nullptr;
    float w = 0, h = 0;
    ASSERT_TRUE(POPUP_info(994, &title, &w, &h));
    EXPECT_STREQ(title, "BE ADVISED");
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 260);
    for (int t : {0, -1, 3, 991, 1000})
        EXPECT_FALSE(POPUP_info(t, &title, &w, &h)) << t;
    for (int t : {994, 997, 999})
        EXPECT_TRUE(POPUP_is_framework(t)) << t;
    for (int t : {0, 1, 2, 992, 993})
        EXPECT_FALSE(POPUP_is_framework(t)) << t;
}

}   // namespace

// ---- switching and closing, under a real window ----------------------------

namespace {

void prefs_content()
{
    BTN_window_back(1, BTN_inner_none);
}

TEST(PopupScreen, CloseBoxAndEnterAndEscapeCloseAnOrdinaryPopUp)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    // The preferences pop-up: 700 x 380 at (50, 110); its right box's
    // centre at (50 + 684, 110 + 370) in window pixels.
    const struct {
        std::vector<PLAT_message> msgs;
        const char* what;
    } closers[] = {
        {{ui_move(50 + 684, 110 + 370), ui_press(50 + 684, 110 + 370)}, "right close box"},
        {{ui_move(50 + 16, 110 + 370), ui_press(50 + 16, 110 + 370)}, "left close box"},
        {{ui_key(13, 13)}, "Enter"},
        {{ui_key(27, 27)}, "Escape"},
    };
    for (const auto& c : closers) {
        POPUP_set_type(POPUP_prefs);
        ui_frame({}, prefs_content);
        ASSERT_EQ(OGL_screen.popup_type, POPUP_prefs);
        ui_frame(c.msgs, prefs_content);
        EXPECT_EQ(OGL_screen.popup_type, 0) << c.what;
        EXPECT_EQ(BTN_input.enter + BTN_input.escape, 0) << c.what;
    }

    // Just outside the boxes' area: stays up.
    POPUP_set_type(POPUP_prefs);
    ui_frame({ui_move(50 + 26, 110 + 370), ui_press(50 + 26, 110 + 370)}, prefs_content);
    EXPECT_EQ(OGL_screen.popup_type, POPUP_prefs);
    POPUP_set_type(0);
}

TEST(PopupScreen, TheAlertReadsEnterAndEscapeItself)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    POPUP_set_type(POPUP_alert);
    EXPECT_EQ(OGL_screen.origin_x, 190);
    EXPECT_EQ(OGL_screen.origin_y, 170);
    ui_frame({ui_key(13, 13)}, prefs_content);
    EXPECT_EQ(OGL_screen.popup_type, POPUP_alert);
    EXPECT_EQ(BTN_input.enter, 1);
    ui_frame({ui_move(190 + 16, 170 + 250), ui_press(190 + 16, 170 + 250)}, prefs_content);
    EXPECT_EQ(OGL_screen.popup_type, POPUP_alert);   // no close boxes
    POPUP_set_type(0);
    EXPECT_EQ(POPUP_title, "BE ADVISED");            // kept after closing
}

TEST(PopupScreen, SwitchingStartsTheNewScreenClean)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string text = "x";
    ui_frame({}, [&] { BTN_text_field(100, 300, text, 256, "", 200, 1); });
    ASSERT_NE(BTN_focused_field(), 0);
    MBAR_menu_bar.open_menu = MBAR_list_slot;
    BTN_input.mouse_down = 1;
    BTN_input.wheel = 3;
    POPUP_set_type(POPUP_two_choices);
    EXPECT_EQ(BTN_focused_field(), 0);
    EXPECT_EQ(MBAR_menu_bar.open_menu, -1);
    EXPECT_EQ(BTN_input.mouse_down, 0);   // the click that opened it clicks nothing inside
    EXPECT_EQ(BTN_input.wheel, 0);
    EXPECT_EQ(BTN_input.ui_ready, 1);
    EXPECT_EQ(OGL_screen.popup_shown, 1);
    EXPECT_EQ(OGL_screen.popup_width, 700);
    EXPECT_EQ(MBAR_menu_bar.menus[MBAR_list_slot].title_rect.left, -1);

    POPUP_set_type(-1);   // start-up's type: the whole window, stored as it is
    EXPECT_EQ(OGL_screen.popup_type, -1);
    EXPECT_EQ(OGL_screen.popup_shown, 0);
    EXPECT_EQ(OGL_screen.origin_x, 0);
    EXPECT_EQ(OGL_screen.popup_width, 800);
    POPUP_set_type(0);
}

// The mouse place names the same window point in the new pop-up's units,
// with no motion needed: 800 x 600 puts the alert's origin at (190, 170).
TEST(PopupScreen, SwitchingKeepsThePointersWindowPoint)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    POPUP_set_type(0);
    BTN_input.mouse_x = 400;
    BTN_input.mouse_y = 188;
    POPUP_set_type(POPUP_alert);
    EXPECT_EQ(BTN_input.mouse_x, 210.0f);
    EXPECT_EQ(BTN_input.mouse_y, 18.0f);
    POPUP_set_type(POPUP_prefs);   // origin (50, 110)
    EXPECT_EQ(BTN_input.mouse_x, 350.0f);
    EXPECT_EQ(BTN_input.mouse_y, 78.0f);
    POPUP_set_type(0);
    EXPECT_EQ(BTN_input.mouse_x, 400.0f);
    EXPECT_EQ(BTN_input.mouse_y, 188.0f);
}

// Keys typed in a frame's pump wait in the queue for the focused field; when
// the screen code switches the pop-up before the field runs, they are thrown
// away: a field of the new screen at the same place never gets them.
TEST(PopupScreen, SwitchingEmptiesTheKeyQueue)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const struct {
        int from, to;
    } cases[] = {{0, POPUP_prefs}, {POPUP_prefs, 0}, {POPUP_prefs, POPUP_two_choices}, {POPUP_two_choices, -1}};
    for (const auto& c : cases) {
        POPUP_set_type(c.from);
        std::string text;
        auto field = [&] { BTN_text_field(100, 100, text, 256, "", 200, 1); };
        ui_frame({}, field);   // takes the focus
        ASSERT_NE(BTN_focused_field(), 0) << c.from;
        ui_frame(ui_type("abc"), [&] {
            EXPECT_GT(BTN_key_queue_count(), 0) << c.from;   // waiting for the field
            POPUP_set_type(c.to);
            EXPECT_EQ(BTN_key_queue_count(), 0) << c.from << " to " << c.to;
            field();
        });
        EXPECT_EQ(text, "") << c.from << " to " << c.to;
        ui_frame(ui_type("z"), field);   // what is typed on the new screen arrives
        EXPECT_EQ(text, "z") << c.from << " to " << c.to;
    }
    POPUP_set_type(0);
}

}   // namespace
