// Menu bar and list drop-down.
#include "ui/mbar.h"

#include <cmath>

MBAR_bar MBAR_menu_bar;

static int16_t mbar_trunc(float v)
{
    return static_cast<int16_t>(std::trunc(v));
}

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
    if (lowest < 0)
        ++bar.slide;
    if (highest > screen_height)
        --bar.slide;
}

void MBAR_hide_list_title()
{
    if (MBAR_menu_bar.menus.size() == MBAR_slot_count)
        MBAR_menu_bar.menus[MBAR_list_slot].title_rect = {-1, -1, -1, -1};
}

bool MBAR_selectable(const std::string& text)
{
    return !text.empty() && text[0] != '-' && text[0] != '=';
}

int MBAR_item_at(const MBAR_menu& menu, float x, float y)
{
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (MBAR_selectable(menu.items[i].text) && mbar_inside(menu.items[i].rect, x, y))
            return static_cast<int>(i);
    return -1;
}

void INST_app_menu_command(int) {}
