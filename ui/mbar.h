// The menu bar and the list drop-down: a table of menus hanging from a bar,
// opened and closed with the mouse and drawn over everything. Only a text
// list's drop-down is live here, in the last slot, laid out every frame
// while open; it slides by a display offset of its own to fit the screen,
// never moving the caller's selection. Owns `MBAR_menu_bar`. Rectangle
// tests include their edges; a slot without a title is never hit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum {
    MBAR_slot_count = 1520,
    MBAR_list_slot = 1519,   // the drop-down of a text list
};

struct MBAR_rect {
    int16_t left = 0, bottom = 0, right = 0, top = 0;
};

// Item texts: "" a blank row, "-..." a separator, "=..." drawn but not
// selectable, anything else selectable.
struct MBAR_item {
    std::string text;
    int command = 0;   // handed to the application when chosen
    MBAR_rect rect;
};

struct MBAR_menu {
    std::string title;
    int parent = -1;   // -1 a menu of the bar, else the menu whose submenu it is
    MBAR_rect title_rect;
    std::vector<MBAR_item> items;
};

struct MBAR_bar {
    std::vector<MBAR_menu> menus;   // MBAR_slot_count slots after MBAR_reset(1)
    int open_menu = -1;             // -1 when none
    int list_owner = 0;             // id of the text list whose drop-down is open
    int chosen_for = 0;             // id of the list whose choice is not yet collected
    int chosen_item = 0;
    int chosen_command = -1;        // command of the item chosen in a bar menu, not yet taken; -1 none
    int slide = 0;                  // rows the open drop-down is moved down to fit
    float press_time = 0;           // frame-clock seconds of the press that opened it
    float press_x = 0, press_y = 0; // where that press fell
};
extern MBAR_bar MBAR_menu_bar;

// Mode 1: 1520 empty slots, nothing open. Any other mode does nothing.
void MBAR_reset(int mode);

// Lays the list slot out as the drop-down of a text list centred at x with
// its selected row on line y, `width` wide, items 0 to `last`, within a
// screen `screen_height` units high; then moves the display offset one row
// toward fitting for the next frame. Opens the list slot.
void MBAR_layout_list(float x, float y, float width, int last, const std::vector<std::string>& items,
                      int selection, float screen_height);
// The same within the current screen (the pop-up's height while one is up).
void MBAR_open_list(float x, float y, float width, int last, const std::vector<std::string>& items,
                    int* selection);
// Hides the list slot's title rectangle.
void MBAR_hide_list_title();

// True for an item text that can be highlighted and chosen.
bool MBAR_selectable(const std::string& text);
// Index of the first selectable item of `menu` whose rectangle holds (x, y);
// -1 when none.
int MBAR_item_at(const MBAR_menu& menu, float x, float y);

bool MBAR_mouse_over();
// Takes this frame's press for a menu title or a list: its time and place
// kept, no widget after the caller sees it.
void MBAR_take_press();
// A press on a menu title opens or closes its menu; elsewhere it picks the
// open menu's item under it or closes the menu. An open text list closes.
void MBAR_mouse_down();
void MBAR_mouse_up();
bool MBAR_pick_item();
void MBAR_draw_bar();
void MBAR_draw_menu();

// The command of the bar-menu item chosen since the last call, or -1; the
// program's frame takes it for its command handler.
int MBAR_take_command();
