// Buttons, check boxes, choice boxes and text lists, driven frame by frame
// through the window procedure with the real drawing under Xvfb.
#include "ui/butn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/btn_input.h"
#include "files/lang.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_state.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "ui/mbar.h"
#include "ui/tips.h"

namespace {

bool same(const GlPixel& a, const GlPixel& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 12;
}

GlPixel front_pixel(int x, int y)
{
    glReadBuffer(GL_FRONT);
    const GlPixel p = gl_read_pixel(x, y);
    glReadBuffer(GL_BACK);
    return p;
}

TEST(Butn, PushButtonActsOnMouseDownAndShowsItsPressedLook)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    int clicks = 0;
    auto draw = [&] { clicks += BTN_button(400, 300, 100, 0, BTN_mode_normal, "Go{Starts it", "-"); };
    ui_frame({ui_move(400, 300)}, draw);
    const GlPixel normal = gl_read_pixel(360, 293);
    ui_frame({}, [] { BTN_button(400, 300, 100, 1, BTN_mode_normal, "Go", "-"); });
    const GlPixel pressed = gl_read_pixel(360, 293);
    ASSERT_FALSE(same(normal, pressed)) << "the two looks must differ for this test";

    ui_frame({ui_press(400, 300)}, draw);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(same(front_pixel(360, 293), pressed)) << "shown pressed before the caller acts";
    ui_frame({ui_release(400, 300)}, draw);
    EXPECT_EQ(clicks, 1);   // the release is no click

    // Its box: 100 wide and 20 high, bounds included.
    const struct {
        int x, y;
        int counts;
    } presses[] = {{350, 300, 1}, {450, 310, 1}, {400, 290, 1}, {350, 290, 1}, {349, 300, 0},
                   {451, 300, 0}, {400, 311, 0}, {400, 289, 0}};
    for (const auto& p : presses) {
        clicks = 0;
        ui_frame({ui_move(p.x, p.y), ui_press(p.x, p.y)}, draw);
        ui_frame({ui_release(p.x, p.y)}, draw);
        EXPECT_EQ(clicks, p.counts) << p.x << "," << p.y;
    }

    // A plain-mode button returns the click without showing it pressed first.
    int plain = 0;
    auto plain_button = [&] { plain += BTN_button(400, 300, 100, 0, BTN_mode_plain, "Go", "-"); };
    ui_frame({ui_move(400, 300)}, plain_button);
    ui_frame({}, plain_button);
    ui_frame({ui_press(400, 300)}, plain_button);
    EXPECT_EQ(plain, 1);
    EXPECT_TRUE(same(front_pixel(360, 293), normal)) << "no pressed look in plain mode";
    ui_frame({ui_release(400, 300)}, plain_button);

    // Width 0 fits the label: "OK" is 15 wide, the button 15 + 21, so its
    // box runs from 182 to 218.
    const struct {
        int x;
        int counts;
    } fitted_presses[] = {{200, 1}, {218, 1}, {182, 1}, {219, 0}, {181, 0}};
    for (const auto& p : fitted_presses) {
        int ok = 0;
        auto fitted = [&] { ok += BTN_button(200, 100, 0, 0, BTN_mode_plain, "OK", "-"); };
        ui_frame({ui_move(p.x, 100), ui_press(p.x, 100)}, fitted);
        ui_frame({ui_release(p.x, 100)}, fitted);
        EXPECT_EQ(ok, p.counts) << p.x;
    }
}

TEST(Butn, HelpTextFromTheWidgetUnderTheMouse)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    std::string seen;
    ui_frame({ui_move(400, 300)}, [&] {
        BTN_button(400, 300, 100, 0, BTN_mode_normal, "Go{Starts it", "-");
        seen = TIP_text;
    });
    EXPECT_EQ(seen, "Starts it");
    ui_frame({}, [&] { seen = TIP_text; });   // emptied by the last frame's tips
    EXPECT_EQ(seen, "");

    // Resting over it for more than a second shows the tip's box above the
    // mouse, kept inside the window: text corner (10, 315), 60 high.
    auto button = [] {
        OGL_fill_window();
        BTN_button(400, 300, 100, 0, BTN_mode_normal, "Go{Starts it", "-");
    };
    ui_frame({ui_move(400, 300)}, button);
    const GlPixel before = gl_read_pixel(200, 350);
    ui_idle(40, button);
    EXPECT_TRUE(same(gl_read_pixel(200, 350), before)) << "not before the second is up";
    ui_idle(20, button);
    EXPECT_FALSE(same(gl_read_pixel(200, 350), before)) << "the tip's box";
    ui_frame({ui_move(401, 300)}, button);
    EXPECT_TRUE(same(gl_read_pixel(200, 350), before)) << "a move hides it again";
}

TEST(Butn, CheckBoxAndChoiceBoxes)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    int value = 0, clicks = 0;
    auto draw = [&] { clicks += BTN_check_box(300, 200, &value, "Log actions|more", 0); };
    ui_frame({ui_move(300, 203)}, draw);
    const GlPixel empty = gl_read_pixel(300, 203);
    ui_frame({ui_press(300, 203)}, draw);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(clicks, 1);
    ui_frame({ui_release(300, 203)}, draw);
    EXPECT_FALSE(same(gl_read_pixel(300, 203), empty)) << "the set box shows its tick";
    ui_frame({ui_press(300, 203)}, draw);
    EXPECT_EQ(value, 0);
    ui_frame({ui_move(309, 203), ui_press(309, 203)}, draw);   // outside x - 8 .. x + 8
    EXPECT_EQ(value, 0);
    EXPECT_EQ(clicks, 2);

    int os = 2, picked = 0;
    auto choices = [&] {
        for (int i = 0; i < 4; ++i)
            picked += BTN_radio_button(500, 400 - 20.0f * i, &os, i, "|choice");
    };
    ui_frame({ui_move(500, 363), ui_press(500, 363)}, choices);   // the third: value 2
    EXPECT_EQ(os, 2);      // clicking the chosen one keeps it
    EXPECT_EQ(picked, 1);
    ui_frame({ui_move(500, 403), ui_press(500, 403)}, choices);
    EXPECT_EQ(os, 0);
}

// A list's drop-down at (400, 300) with three items, the press times and
// release distances as the window procedure judges them.
struct ListCase : ::testing::Test {
    UiScreen ui;
    int selection = 0, changed = 0;
    void draw()
    {
        changed += BTN_text_list(400, 300, &selection, "Macintosh-Windows-Linux", "System", '-');
    }
    std::function<void()> frame_fn()
    {
        return [this] { draw(); };
    }
};

TEST_F(ListCase, OpensAndPicksByClicks)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, frame_fn());
    EXPECT_EQ(MBAR_menu_bar.open_menu, MBAR_list_slot);
    ui_frame({ui_release(410, 303)}, frame_fn());   // a quick release leaves it open
    EXPECT_EQ(MBAR_menu_bar.open_menu, MBAR_list_slot);
    // Item 2 sits two rows (24 units) below the list's line.
    ui_frame({ui_move(400, 278), ui_press(400, 278)}, frame_fn());
    ui_frame({ui_release(400, 278)}, frame_fn());
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(MBAR_menu_bar.open_menu, -1);

    // Opened again and closed by a press elsewhere: no choice.
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, frame_fn());
    ui_frame({ui_release(410, 303)}, frame_fn());
    ui_frame({ui_move(100, 100), ui_press(100, 100)}, frame_fn());
    EXPECT_EQ(MBAR_menu_bar.open_menu, -1);
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(changed, 1);
}

TEST_F(ListCase, PicksByPressDragRelease)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    selection = 1;
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, frame_fn());
    ui_frame({ui_move(400, 295)}, frame_fn());
    ui_frame({ui_move(400, 287)}, frame_fn());   // item 2, 12 below the line
    ui_frame({ui_release(400, 287)}, frame_fn());
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(changed, 1);
}

TEST_F(ListCase, OpenDropDownKeepsClicksFromOtherWidgets)
{
    ASSERT_TRUE(ui.ok()) << ui.why();
    int clicks = 0;
    auto both = [&] {
        draw();
        clicks += BTN_button(600, 100, 80, 0, BTN_mode_normal, "Other", "-");
    };
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, both);
    ui_frame({ui_release(410, 303), ui_move(600, 100)}, both);
    BTN_input.mouse_down = 1;   // a press the menu bar let through
    both();
    EXPECT_EQ(clicks, 0);

    // A press on a closed list is used up: a button under it sees nothing.
    MBAR_menu_bar.open_menu = -1;
    MBAR_menu_bar.list_owner = 0;
    int under = 0;
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, [&] {
        draw();
        under += BTN_button(410, 303, 40, 0, BTN_mode_plain, "x", "-");
    });
    EXPECT_EQ(under, 0);
}

// The toolkit's one item that cannot be used: a list row whose text begins
// with "=" is shown but is no choice. The mouse over it lights nothing, a
// click on it picks nothing and closes the drop-down, a press dragged onto
// it and released picks nothing and leaves the drop-down open.
TEST(Butn, ListRowThatIsNoChoiceIgnoresClicks)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    int selection = 0, changed = 0;
    auto draw = [&] { changed += BTN_text_list(400, 300, &selection, "Macintosh|=Unix|Linux", "System", '|'); };
    ui_frame({ui_move(410, 303), ui_press(410, 303)}, draw);
    ui_frame({ui_release(410, 303)}, draw);
    ASSERT_EQ(MBAR_menu_bar.open_menu, MBAR_list_slot);
    // A point of row i away from its text.
    auto at = [](int i) {
        const MBAR_rect& r = MBAR_menu_bar.menus[MBAR_list_slot].items[i].rect;
        return std::pair<int, int>{r.right - 3, (r.bottom + r.top) / 2};
    };
    const auto [hx, hy] = at(1);
    const auto [cx, cy] = at(2);
    ui_frame({ui_move(600, 100)}, draw);
    const GlPixel heading = gl_read_pixel(hx, hy), choice = gl_read_pixel(cx, cy);
    ui_frame({ui_move(cx, cy)}, draw);
    EXPECT_FALSE(same(gl_read_pixel(cx, cy), choice)) << "a choice lights up under the mouse";
    ui_frame({ui_move(hx, hy)}, draw);
    EXPECT_TRUE(same(gl_read_pixel(hx, hy), heading)) << "the \"=\" row does not";

    ui_frame({ui_press(hx, hy)}, draw);
    ui_frame({ui_release(hx, hy)}, draw);
    EXPECT_EQ(MBAR_menu_bar.open_menu, -1);
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(changed, 0);

    ui_frame({ui_move(410, 303), ui_press(410, 303)}, draw);
    ui_frame({ui_move(hx, hy)}, draw);
    ui_frame({ui_release(hx, hy)}, draw);
    EXPECT_EQ(MBAR_menu_bar.open_menu, MBAR_list_slot);
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(changed, 0);
    MBAR_menu_bar.open_menu = -1;
    MBAR_menu_bar.list_owner = 0;
}

TEST(Butn, ListItemsAndWidths)
{
    std::vector<std::string> items;
    ASSERT_TRUE(BTN_list_items("Macintosh-Windows-Linux", '-', items));
    EXPECT_EQ(items, (std::vector<std::string>{"Macintosh", "Windows", "Linux"}));
    ASSERT_TRUE(BTN_list_items("", '-', items));
    EXPECT_EQ(items.size(), 1u);
    EXPECT_TRUE(BTN_list_items(std::string(299, '-'), '-', items));
    EXPECT_EQ(items.size(), 300u);
    EXPECT_FALSE(BTN_list_items(std::string(300, '-'), '-', items));

    EXPECT_FLOAT_EQ(BTN_list_display_width(100, 0), 100);
    EXPECT_FLOAT_EQ(BTN_list_display_width(100, 2), 90);   // German
    EXPECT_FLOAT_EQ(BTN_list_display_width(100, 1), 95);   // French
    EXPECT_FLOAT_EQ(BTN_list_display_width(21, 3), 20);    // never below 20
    EXPECT_EQ(BTN_list_id(10.5f, 2), 2058);
}

TEST(Butn, ListHitBoxKeepsTheFullWidthInANarrowerLanguage)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    const int saved = LANG_current;
    LANG_current = LANG_german;   // drawn 0.9 as wide, hit as wide as the widest item
    int sel = 0;
    auto list = [&] { BTN_text_list(400, 300, &sel, "Macintosh-Windows-Linux", "", '-'); };
    // "Macintosh", the widest item, is 53 wide: the frame is drawn 0.9 x 53 + 28
    // wide about 410 (to 447.85), the hit box 53 + 30 (to 451.5).
    const struct {
        int x;
        bool opens;
    } presses[] = {{451, true}, {452, false}, {369, true}, {368, false}};
    for (const auto& p : presses) {
        MBAR_menu_bar.open_menu = -1;
        MBAR_menu_bar.list_owner = 0;
        ui_frame({ui_move(p.x, 303), ui_press(p.x, 303)}, list);
        EXPECT_EQ(MBAR_menu_bar.open_menu == MBAR_list_slot, p.opens) << p.x;
        ui_frame({ui_release(p.x, 303)}, list);
    }
    MBAR_menu_bar.open_menu = -1;
    MBAR_menu_bar.list_owner = 0;
    LANG_current = saved;
}

TEST(Butn, SelectionOutsideTheItemsIsPulledIn)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    for (auto [in, out] : {std::pair{5, 2}, {-1, 0}}) {
        int sel = in;
        ui_frame({}, [&] { BTN_text_list(400, 300, &sel, "Macintosh-Windows-Linux", "", '-'); });
        EXPECT_EQ(sel, out) << in;
    }
}

}   // namespace
