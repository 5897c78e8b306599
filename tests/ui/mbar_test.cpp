// The drop-down's layout and its slide.
#include "ui/mbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/btn_input.h"
#include "graphics/ogl_screen.h"

namespace {

std::vector<std::string> items(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("item " + std::to_string(i));
    return v;
}

TEST(Mbar, ListRowsSitOnTheListsLine)
{
    MBAR_reset(1);
    MBAR_layout_list(100, 300, 60, 2, items(3), 1, 600);
    const MBAR_menu& m = MBAR_menu_bar.menus[MBAR_list_slot];
    EXPECT_EQ(MBAR_menu_bar.open_menu, MBAR_list_slot);
    ASSERT_EQ(m.items.size(), 3u);
    const int bottoms[] = {309, 297, 285};   // the selection from 3 below y to 9 above
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.items[i].rect.bottom, bottoms[i]) << i;
        EXPECT_EQ(m.items[i].rect.top, bottoms[i] + 12) << i;
        EXPECT_EQ(m.items[i].rect.left, 68) << i;
        EXPECT_EQ(m.items[i].rect.right, 134) << i;
    }
    EXPECT_EQ(m.title_rect.bottom, 288);
    EXPECT_EQ(m.title_rect.top, 324);
    EXPECT_EQ(MBAR_menu_bar.slide, 0);   // it fits: never moved
}

TEST(Mbar, ListSlidesARowAFrameUntilItFits)
{
    MBAR_reset(1);
    const int selection = 0;
    for (int frame = 0; frame < 10; ++frame)
        MBAR_layout_list(100, 50, 60, 9, items(10), selection, 600);
    const MBAR_menu& m = MBAR_menu_bar.menus[MBAR_list_slot];
    EXPECT_EQ(MBAR_menu_bar.slide, 6);
    EXPECT_EQ(m.items[9].rect.bottom, 11);
    EXPECT_EQ(MBAR_item_at(m, 100, 12), 9);     // the rows moved with the slide
    EXPECT_EQ(MBAR_item_at(m, 100, 50 + 72), 0);

    // A list too tall for the screen stays put, both corrections cancelling.
    MBAR_reset(1);
    for (int frame = 0; frame < 5; ++frame)
        MBAR_layout_list(100, 300, 60, 59, items(60), 30, 600);
    EXPECT_EQ(MBAR_menu_bar.slide, 0);

    // Above the top: slides down; a new opening starts again from 0.
    MBAR_reset(1);
    for (int frame = 0; frame < 3; ++frame)
        MBAR_layout_list(100, 590, 60, 4, items(5), 4, 600);
    EXPECT_EQ(MBAR_menu_bar.slide, -3);
    MBAR_menu_bar.open_menu = -1;
    MBAR_layout_list(100, 300, 60, 4, items(5), 4, 600);
    EXPECT_EQ(MBAR_menu_bar.slide, 0);
}

TEST(Mbar, OnlySelectableItemsAreHit)
{
    MBAR_reset(1);
    MBAR_layout_list(100, 300, 60, 3, {"", "-sep", "=head", "Pick"}, 0, 600);
    const MBAR_menu& m = MBAR_menu_bar.menus[MBAR_list_slot];
    EXPECT_EQ(MBAR_item_at(m, 100, 300), -1);   // blank row
    EXPECT_EQ(MBAR_item_at(m, 100, 288), -1);   // separator
    EXPECT_EQ(MBAR_item_at(m, 100, 276), -1);   // "=" row
    EXPECT_EQ(MBAR_item_at(m, 100, 264), 3);
    EXPECT_EQ(MBAR_item_at(m, 100, 261), 3);    // the edges are inside
    EXPECT_EQ(MBAR_item_at(m, 135, 264), -1);

    MBAR_hide_list_title();
    EXPECT_EQ(m.title_rect.left, -1);
    EXPECT_EQ(m.title_rect.top, -1);
}

// A slot is a menu of the bar only with a title: the title-less slots, the
// reset ones with their rectangles of four zeros at the window's corner
// among them, take no press and are never "another title" to move onto.
TEST(Mbar, SlotsWithoutATitleAreSkipped)
{
    const struct {
        const char* title;
        MBAR_rect rect;
        float x, y;
        bool hit;
    } cases[] = {
        {"", {0, 0, 0, 0}, 0, 0, false},            // a reset slot, pressed on its point
        {"", {10, 580, 60, 600}, 30, 590, false},   // a rectangle but no title
        {"File", {10, 580, 60, 600}, 30, 590, true},
        {"File", {10, 580, 60, 600}, 10, 600, true},  // on the corner: the edges are inside
        {"File", {10, 580, 60, 600}, 9, 590, false},
    };
    OGL_screen.popup_type = 0;
    for (const auto& c : cases) {
        MBAR_reset(1);
        MBAR_menu_bar.menus[0].title = c.title;
        MBAR_menu_bar.menus[0].title_rect = c.rect;
        BTN_input.mouse_x = c.x;
        BTN_input.mouse_y = c.y;
        BTN_input.mouse_down = 1;
        MBAR_mouse_down();
        EXPECT_EQ(MBAR_menu_bar.open_menu, c.hit ? 0 : -1) << "'" << c.title << "' at " << c.x << "," << c.y;
        EXPECT_EQ(BTN_input.mouse_down, c.hit ? 0 : 1) << "the press goes on to the widgets unless it opened a menu";

        // With the drop-down open, the mouse over the slot.
        MBAR_layout_list(400, 300, 60, 2, items(3), 1, 600);
        EXPECT_EQ(MBAR_mouse_over(), c.hit) << "'" << c.title << "' at " << c.x << "," << c.y;
    }
    MBAR_reset(1);
    BTN_input = BTN_input_rec();
}

}   // namespace
