// Text fields: registry, focus, key filter and queue, the field itself.
#include "ui/butn_field.h"

#include <cmath>
#include <vector>

#include "graphics/ogl_screen.h"
#include "ui/key_map.h"
#include "ui/popup.h"

namespace {
struct btn_field {
    int id;
    uint32_t mask;
};
}   // namespace

static struct {
    std::vector<btn_field> fields;               // registered since BTN_begin_frame
    int focus = 0;                               // focused field id, 0 none
    BTN_key_entry queue[BTN_key_queue_size];     // keys for the focused field
    int count = 0;                               // entries in use at the front
    int high_surrogate = 0;                      // first half of a pair awaiting its second
} btn_keys;

static void btn_flush_queue_entries()
{
    for (BTN_key_entry& e : btn_keys.queue)
        e = BTN_key_entry();
    btn_keys.count = 0;
}

static void btn_flush_queue()
{
    btn_flush_queue_entries();
    btn_keys.high_surrogate = 0;
}

// Every change of the focus empties the queue, so no key reaches a field
// it was not typed for.
static void btn_set_focus(int id)
{
    if (id != btn_keys.focus)
        btn_flush_queue();
    btn_keys.focus = id;
}

int BTN_field_id(float x, float y)
{
    return static_cast<int>(std::trunc(x)) * 8192 + static_cast<int>(std::trunc(y));
}

bool BTN_key_allowed(uint32_t mask, int ch, int code, int flags)
{
    uint32_t need;
    if (code == KEY_code_back || code == KEY_code_delete)
        need = BTN_keys_erase;
    else if (code == KEY_code_tab)
        need = BTN_keys_tab;
    else if (code == KEY_code_return || code == KEY_code_enter)
        need = BTN_keys_enter;
    else if (code == KEY_code_escape)
        need = BTN_keys_escape;
    else if (code >= 33 && code <= 40)
        need = BTN_keys_moves;
    else if (ch == '+' || ch == '-')
        need = BTN_keys_signs;
    else if (ch >= '0' && ch <= '9')
        need = BTN_keys_digits;
    else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        need = BTN_keys_letters;
    else if ((ch >= 0x20 && ch <= 0x7E) || ch >= 128)
        need = BTN_keys_text;
    else if ((flags & KEY_flag_ctrl) && (code == 86 || code == 67 || code == 88))
        need = BTN_keys_clipboard;
    else
        need = BTN_keys_control;
    return (mask & need) != 0;
}

void BTN_begin_frame()
{
    btn_keys.fields.clear();
}

void BTN_drop_focus()
{
    btn_set_focus(0);
    btn_flush_queue();
}

int BTN_field_register(int id, uint32_t mask, int take_focus)
{
    btn_keys.fields.push_back({id, mask});
    if (take_focus)
        btn_set_focus(id);
    return btn_keys.focus == id && id != 0 ? 1 : 0;
}

static bool btn_is_tab_down(int code, int flags)
{
    return code == KEY_code_tab && !(flags & KEY_flag_up);
}

// Tab with no field focused focuses the first field drawn.
static int btn_tab_to_first(int code, int flags)
{
    if (!btn_is_tab_down(code, flags) || btn_keys.fields.empty())
        return 0;
    btn_set_focus(btn_keys.fields.front().id);
    return 1;
}

int BTN_field_take_key(int ch, int code, int flags)
{
    if (OGL_screen.popup_type == POPUP_alert)
        return 0;
    if (btn_keys.focus == 0)
        return btn_tab_to_first(code, flags);
    const int n = static_cast<int>(btn_keys.fields.size());
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (btn_keys.fields[i].id == btn_keys.focus)
            at = i;
    if (at < 0) {
        // The focused field was not drawn in the last frame.
        btn_set_focus(0);
        return btn_tab_to_first(code, flags);
    }
    const btn_field& f = btn_keys.fields[at];
    if (btn_is_tab_down(code, flags) && !(f.mask & BTN_keys_tab)) {
        const int step = (flags & KEY_flag_shift) ? n - 1 : 1;
        btn_set_focus(btn_keys.fields[(at + step) % n].id);
        return 1;
    }
    if (!BTN_key_allowed(f.mask, ch, code, flags) || btn_keys.count >= BTN_key_queue_size)
        return 0;
    btn_keys.queue[btn_keys.count++] = {btn_keys.focus, ch, code, flags};
    return 1;
}

int BTN_focused_field()
{
    return btn_keys.focus;
}

int BTN_key_queue_count()
{
    return btn_keys.count;
}

const BTN_key_entry& BTN_key_queue_at(int index)
{
    return btn_keys.queue[index];
}

