// Menu bar and list drop-down.
#include "ui/mbar.h"

#include <algorithm>
#include <cmath>

#include "core/btn_input.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "ui/butn_frame.h"

// Runs the pull-down menus and one drop-down list, which share the slots of this bar, so at most
// one of them is open at a time. `open_menu` names the open slot, with -1 for none and
// MBAR_list_slot for the list. The press and release handlers and the drawing use the same stored
// rectangles, so a list must be laid out before either. A pick is only recorded: a menu's command
// waits for MBAR_take_command, a list's row is left in `chosen_item` with its owner in
// `chosen_for`.
MBAR_bar MBAR_menu_bar;

// Cuts toward zero, so 7.9 gives 7 and -7.9 gives -7. The result must fit in 16 bits.
static int16_t mbar_trunc(float v)
{
    return static_cast<int16_t>(std::trunc(v));
}

// All four edges count as inside, so two rows that touch both hold their shared edge. y grows
// upward.
static bool mbar_inside(const MBAR_rect& r, float x, float y)
{
    return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

void MBAR_reset(int mode)
{
    if (mode != 1)
        return;
    MBAR_menu_bar.menus.assign(MBAR_slot_count, MBAR_menu());
    MBAR_menu_bar.open_menu = -1;
    MBAR_menu_bar.slide = 0;
}

// Places the rows 12 units apart, row 0 on top, so that the selected one lies over the caller's y.
// With y 100, selection 2 and no slide, row 2 spans 97 to 109 and row 0 spans 121 to 133. Rows
// without a text in `items` stay blank and cannot be picked.
void MBAR_layout_list(float x, float y, float width, int last, const std::vector<std::string>& items,
                      int selection, float screen_height)
{
    MBAR_bar& bar = MBAR_menu_bar;
    if (bar.menus.size() < MBAR_slot_count)
        bar.menus.resize(MBAR_slot_count);
    if (bar.open_menu != MBAR_list_slot)
        bar.slide = 0;   // a list that opens starts where its caller stands
    bar.open_menu = MBAR_list_slot;
    MBAR_menu& m = bar.menus[MBAR_list_slot];
    m.parent = -1;
    const float s = static_cast<float>(selection + bar.slide);
    const int16_t left = mbar_trunc(x - width / 2) - 2;
    const int16_t right = mbar_trunc(x + width / 2) + 4;
    m.title_rect.left = left;
    m.title_rect.right = right;
    m.title_rect.bottom = mbar_trunc(y - (last - s) * 12);
    m.title_rect.top = static_cast<int16_t>(m.title_rect.bottom + (last + 1) * 12);
    m.items.resize(last + 1 > 0 ? last + 1 : 0);
    float lowest = 0, highest = 0;
    for (int i = 0; i <= last; ++i) {
        MBAR_item& it = m.items[i];
        it.text = i < static_cast<int>(items.size()) ? items[i] : std::string();
        it.rect.left = left;
        it.rect.right = right;
        it.rect.bottom = mbar_trunc(y - (i - s) * 12 - 3);
        it.rect.top = mbar_trunc(y - (i - s) * 12 + 12 - 3);
        lowest = i == 0 ? it.rect.bottom : std::fmin(lowest, it.rect.bottom);
        highest = i == 0 ? it.rect.top : std::fmax(highest, it.rect.top);
    }
    // The slide takes effect at the next layout and moves the list one row per call. With y 20,
    // selection 0 and last 4, the lowest edge is -31, then -19, -7 and 5, where it stops. When the
    // list overruns both ends the two steps cancel out.
    if (lowest < 0)
        ++bar.slide;
    if (highest > screen_height)
        --bar.slide;
}

void MBAR_hide_list_title()
{
    // Does nothing until a reset or a layout has made the slots.
    if (MBAR_menu_bar.menus.size() == MBAR_slot_count)
        MBAR_menu_bar.menus[MBAR_list_slot].title_rect = {-1, -1, -1, -1};
}

// A text starting with '-' is drawn as a separator line; one starting with '=' is drawn as text,
// yet neither can be picked.
bool MBAR_selectable(const std::string& text)
{
    return !text.empty() && text[0] != '-' && text[0] != '=';
}

// The first match wins, so on an edge shared by two list rows the upper one is taken.
int MBAR_item_at(const MBAR_menu& menu, float x, float y)
{
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (MBAR_selectable(menu.items[i].text) && mbar_inside(menu.items[i].rect, x, y))
            return static_cast<int>(i);
    return -1;
}

// Reading clears the command, so each pick is delivered once; -1 means there is none.
int MBAR_take_command()
{
    const int command = MBAR_menu_bar.chosen_command;
    MBAR_menu_bar.chosen_command = -1;
    return command;
}

// ---- the mouse and drawing ---------------------------------------------

static MBAR_menu* mbar_open()
{
    // The pointer refers into the slot vector and goes stale when the slots are reassigned or
    // resized.
    MBAR_bar& bar = MBAR_menu_bar;
    if (bar.open_menu < 0 || bar.open_menu >= static_cast<int>(bar.menus.size()))
        return nullptr;
    return &bar.menus[bar.open_menu];
}

// The first slot below the list slot with a title whose rectangle holds the
// mouse and whose parent is the bar or the open menu; -1 when none.
static int mbar_title_hit()
{
    const MBAR_bar& bar = MBAR_menu_bar;
    const int n = std::min<int>(static_cast<int>(bar.menus.size()), MBAR_list_slot);
    for (int i = 0; i < n; ++i) {
        const MBAR_menu& m = bar.menus[i];
        if (!m.title.empty() && (m.parent == -1 || m.parent == bar.open_menu) &&
            mbar_inside(m.title_rect, BTN_input.mouse_x, BTN_input.mouse_y))
            return i;
    }
    return -1;
}

// `selection` is only read here and must not be null; a pick does not write to it. While a pop-up
// is shown, its height is the limit the list slides to fit, otherwise the window's.
void MBAR_open_list(float x, float y, float width, int last, const std::vector<std::string>& items,
                    int* selection)
{
    const float height = OGL_screen.popup_shown ? OGL_screen.popup_height : float(OGL_screen.window_height);
    MBAR_layout_list(x, y, width, last, items, *selection, height);
}

// True when the mouse is on the title of a top-level menu other than the open one, and only while
// something is open. An open list counts too.
bool MBAR_mouse_over()
{
    const MBAR_bar& bar = MBAR_menu_bar;
    if (bar.open_menu == -1)
        return false;
    for (int i = 0; i < static_cast<int>(bar.menus.size()); ++i) {
        const MBAR_menu& m = bar.menus[i];
        if (i != bar.open_menu && m.parent == -1 && !m.title.empty() &&
            mbar_inside(m.title_rect, BTN_input.mouse_x, BTN_input.mouse_y))
            return true;
    }
    return false;
}

void MBAR_take_press()
{
    MBAR_bar& bar = MBAR_menu_bar;
    bar.press_time = BTN_input.press_time = FRAME_now();
    bar.press_x = BTN_input.click_x = BTN_input.mouse_x;
    bar.press_y = BTN_input.click_y = BTN_input.mouse_y;
    // Clearing the flag keeps the same press from being acted on again by code that tests
    // `mouse_down`.
    BTN_input.mouse_down = 0;
}

// Titles react only while no pop-up is up; a press on the open menu's own title closes it. Any
// other press picks an item or, on a miss, closes whatever is open.
void MBAR_mouse_down()
{
    MBAR_bar& bar = MBAR_menu_bar;
    const int hit = OGL_screen.popup_type == 0 ? mbar_title_hit() : -1;
    if (hit >= 0) {
        bar.open_menu = hit == bar.open_menu ? -1 : hit;
        MBAR_take_press();
    } else if (!MBAR_pick_item()) {
        bar.open_menu = -1;
    }
    // This has to follow MBAR_pick_item, which copies the owner to `chosen_for`; cleared earlier,
    // the choice would lose its owner.
    bar.list_owner = 0;   // a press anywhere closes an open list
}

// Unlike a press, a release that hits nothing leaves the menu open. This lets the user press on a
// title, drag to an item and release there to pick it.
void MBAR_mouse_up()
{
    MBAR_bar& bar = MBAR_menu_bar;
    const int hit = OGL_screen.popup_type == 0 ? mbar_title_hit() : -1;
    if (hit >= 0) {
        if (hit == bar.open_menu)
            bar.open_menu = -1;
        return;
    }
    MBAR_pick_item();
}

bool MBAR_pick_item()
{
    MBAR_bar& bar = MBAR_menu_bar;
    MBAR_menu* m = mbar_open();
    if (!m)
        return false;
    const int i = MBAR_item_at(*m, BTN_input.mouse_x, BTN_input.mouse_y);
    if (i < 0)
        return false;
    // The slot must be tested before `open_menu` is reset below, since it decides whether the pick
    // is a row number or a command.
    if (bar.open_menu == MBAR_list_slot) {
        bar.chosen_item = i;
        bar.chosen_for = bar.list_owner;
        bar.list_owner = 0;
    } else {
        bar.chosen_command = m->items[i].command;
    }
    bar.open_menu = -1;
    BTN_input.mouse_down = 0;
    return true;
}

// The open menu's box: around its items with text, 2 units more below and
// above; all zeros when no item has text.
static MBAR_rect mbar_menu_box(const MBAR_menu& m)
{
    MBAR_rect box;
    bool any = false;
    for (const MBAR_item& it : m.items) {
        if (it.text.empty())
            continue;
        const MBAR_rect& r = it.rect;
        // The first item with text sets the box; starting from the zeros instead would stretch it
        // to the origin.
        box.left = any ? std::min(box.left, r.left) : r.left;
        box.right = any ? std::max(box.right, r.right) : r.right;
        box.bottom = any ? std::min(box.bottom, r.bottom) : r.bottom;
        box.top = any ? std::max(box.top, r.top) : r.top;
        any = true;
    }
    if (any) {
        box.bottom = static_cast<int16_t>(box.bottom - 2);
        box.top = static_cast<int16_t>(box.top + 2);
    }
    return box;
}

static void mbar_fill(const MBAR_rect& r)
{
    OGL_fill_rect(COLOR_hover_fill, 0.25f, r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

// The last selectable item under the mouse, its top one unit lower for the
// test, is lit.
static void mbar_draw_highlight(const MBAR_menu& m)
{
    int lit = -1;
    for (size_t i = 0; i < m.items.size(); ++i) {
        MBAR_rect r = m.items[i].rect;
        // Lowering the top keeps touching rows apart: at a shared edge of 109, the lower row ends
        // at 108 and only the upper one is lit, the same row that MBAR_item_at returns.
        r.top = static_cast<int16_t>(r.top - 1);
        if (MBAR_selectable(m.items[i].text) && mbar_inside(r, BTN_input.mouse_x, BTN_input.mouse_y))
            lit = static_cast<int>(i);
    }
    if (lit >= 0)
        mbar_fill(m.items[lit].rect);
}

// Column dividers where an item starts a new column; separators as lines,
// every other item's text.
static void mbar_draw_items(const MBAR_menu& m, const MBAR_rect& box, bool list)
{
    // Blank items are skipped and do not become `prev`, so a gap in the items never causes a
    // divider of its own.
    const MBAR_item* prev = nullptr;
    for (const MBAR_item& it : m.items) {
        if (it.text.empty())
            continue;
        const MBAR_rect& r = it.rect;
        if (prev && r.left != prev->rect.left) {
            OGL_draw_line(COLOR_bevel_light, 1.0f, r.left - 1, box.bottom - 1, r.left - 1, box.top);
            OGL_draw_line(COLOR_bevel_dark, 1.0f, r.left, box.top, r.left, box.bottom - 1);
        }
        prev = &it;
    }
    for (const MBAR_item& it : m.items) {
        if (it.text.empty())
            continue;
        const MBAR_rect& r = it.rect;
        if (it.text[0] == '-') {
            OGL_draw_line(COLOR_bevel_light, 1.0f, r.left, r.bottom + 1, r.right - 1, r.bottom + 1);
            OGL_draw_line(COLOR_bevel_dark, 1.0f, r.left, r.bottom, r.right - 1, r.bottom);
        } else {
            FONT_draw_string(COLOR_list_text, r.left + (list ? 3 : 18), r.bottom + 2, it.text, FONT_no_wrap,
                             FONT_style_regular, FONT_align_left);
        }
    }
}

// Draws from back to front: the box, the lit title, the highlight, then the items, which would
// otherwise be covered. Only a top-level menu has its title lit. Each submenu of the open menu
// gets a mark near the box's right edge, at the height of that submenu's title.
void MBAR_draw_menu()
{
    const MBAR_bar& bar = MBAR_menu_bar;
    const MBAR_menu* m = mbar_open();
    if (!m)
        return;
    const MBAR_rect box = mbar_menu_box(*m);
    BTN_frame2(BTN_box_menu, box.left, box.bottom, box.right - box.left, box.top - box.bottom, "", 1.0f);
    const bool list = bar.open_menu == MBAR_list_slot;
    if (m->parent == -1 && !list)
        mbar_fill(m->title_rect);
    mbar_draw_highlight(*m);
    mbar_draw_items(*m, box, list);
    for (const MBAR_menu& sub : bar.menus)
        if (sub.parent == bar.open_menu)
            BTN_draw_box_cell(box.right - 8, sub.title_rect.bottom + 6, BTN_cell_submenu, COLOR_frame_white);
}

void MBAR_draw_bar()
{
    const MBAR_bar& bar = MBAR_menu_bar;
    // The bar is drawn only while a menu is open; an open list does not bring it up.
    if (bar.open_menu == -1 || bar.open_menu == MBAR_list_slot)
        return;
    const float w = float(OGL_screen.window_width), h = float(OGL_screen.window_height);
    BTN_frame1(BTN_bar_menu, w / 2, h - 9, w, COLOR_frame_white);
    for (const MBAR_menu& m : bar.menus)
        if (m.parent == -1 && !m.title.empty())
            FONT_draw_string(COLOR_list_text, m.title_rect.left + 10, m.title_rect.bottom + 5, m.title, FONT_no_wrap,
                             FONT_style_regular, FONT_align_left);
}
