// Text fields: registry, focus, key filter and queue, the field itself.
#include "ui/butn_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/btn_input.h"
#include "graphics/clipboard.h"
#include "graphics/color_table.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "platform/plat_utf8.h"
#include "ui/butn_frame.h"
#include "ui/key_codes.h"
#include "ui/mbar.h"
#include "ui/popup_types.h"
#include "ui/text_edit.h"
#include "ui/tips.h"

namespace {
struct btn_field {
    int id;
    uint32_t mask;
};
}   // namespace

static struct {
    std::vector<btn_field> fields;               // registered since BTN_begin_frame
    int focus = 0;                               // focused field id, 0 none
    int pressed = 0;                             // field the held button went down in, 0 none
    BTN_key_entry queue[BTN_key_queue_size];     // keys waiting for their fields, in order
    int count = 0;                               // entries in use at the front
    int high_surrogate = 0;                      // first half of a pair awaiting its second
} btn_keys;

static bool btn_field_drawn(int id)
{
    for (const btn_field& f : btn_keys.fields)
        if (f.id == id)
            return true;
    return false;
}

// Keeps the entries that `keep` accepts, in order, at the queue's front;
// freed entries (id 0) go.
template <typename Keep>
static void btn_keep_keys(Keep keep)
{
    int n = 0;
    for (int i = 0; i < btn_keys.count; ++i)
        if (btn_keys.queue[i].id != 0 && keep(btn_keys.queue[i]))
            btn_keys.queue[n++] = btn_keys.queue[i];
    for (int i = n; i < btn_keys.count; ++i)
        btn_keys.queue[i] = BTN_key_entry();
    btn_keys.count = n;
}

static bool btn_has_keys(int id)
{
    for (int i = 0; i < btn_keys.count; ++i)
        if (btn_keys.queue[i].id == id)
            return true;
    return false;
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
    else if (code >= KEY_code_page_up && code <= KEY_code_down)
        need = BTN_keys_moves;
    else if (ch == '+' || ch == '-')
        need = BTN_keys_signs;
    else if (ch >= '0' && ch <= '9')
        need = BTN_keys_digits;
    else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        need = BTN_keys_letters;
    else if ((ch >= 0x20 && ch <= 0x7E) || ch >= 128)
        need = BTN_keys_text;
    else if ((flags & KEY_flag_ctrl) && (code == KEY_code_v || code == KEY_code_c || code == KEY_code_x))
        need = BTN_keys_clipboard;
    else
        need = BTN_keys_control;
    return (mask & need) != 0;
}

static void btn_forget_parked(bool all);

// Every field is drawn every frame, so keys for a field that the last frame
// did not draw would only reach another field drawn later at its place.
void BTN_begin_frame()
{
    btn_keep_keys([](const BTN_key_entry& e) { return btn_field_drawn(e.id); });
    btn_forget_parked(false);
    btn_keys.fields.clear();
    if (BTN_input.mouse_down)
        btn_keys.pressed = 0;
}

void BTN_drop_focus()
{
    btn_keys.focus = 0;
}

void BTN_drop_keys()
{
    btn_keep_keys([](const BTN_key_entry&) { return false; });
    btn_keys.high_surrogate = 0;
    btn_forget_parked(true);
}

int BTN_field_register(int id, uint32_t mask, int take_focus)
{
    btn_keys.fields.push_back({id, mask});
    if (take_focus)
        btn_keys.focus = id;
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
    btn_keys.focus = btn_keys.fields.front().id;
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
        btn_keys.focus = 0;
        return btn_tab_to_first(code, flags);
    }
    const btn_field& f = btn_keys.fields[at];
    if (btn_is_tab_down(code, flags) && !(f.mask & BTN_keys_tab)) {
        const int step = (flags & KEY_flag_shift) ? n - 1 : 1;
        btn_keys.focus = btn_keys.fields[(at + step) % n].id;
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

// ---- the field and the engine's callbacks ------------------------------

namespace {
// Where a field's editing stood: its selection and scroll.
struct btn_place {
    int id = 0;                   // the field; 0 none
    int start = 0, end = 0;       // selection
    int caret_at_end = 1;         // the engine's caret side
    float scroll[2] = {0, 0};
};
}   // namespace

// The field being edited, as the engine's callbacks see it.
static struct {
    EDIT_state* edit = nullptr;   // the one editing state, made on first use
    int edit_id = 0;              // the field it last served
    btn_place parked;             // a field it left that still had the focus or waiting keys
    float x = 0, y = 0, width = 0;// place of the served field (whole units; y one below)
    std::string* text = nullptr;  // the served field's text, during its call only
    int changed = 0;              // its text changed in this call
    float scroll[2] = {0, 0};     // scroll offset
    float text_width = -1;        // width of its text; -1 not known yet
    long long measured = 0;       // bytes measured, for tests
} btn_edit;

static void btn_forget_parked(bool all)
{
    if (all || !btn_field_drawn(btn_edit.parked.id))
        btn_edit.parked = btn_place();
    if (all)
        btn_edit.edit_id = 0;
}

// The frame's inside reaches 7 units left of where a field's text starts
// but only 3 right of its width: the caret stops this much short of the
// width, so that it keeps the text's left margin from the frame.
constexpr float btn_caret_room = 4;

// The visible box: where the caret may go.
static void btn_cb_bounds(EDIT_state*, EDIT_rect* r)
{
    *r = {btn_edit.x, btn_edit.y - 2, btn_edit.x + btn_edit.width - btn_caret_room, btn_edit.y - 2 + 11};
}

static float btn_measure(const char* b, const char* e)
{
    btn_edit.measured += e - b;
    return FONT_range_width(b, e);
}

long long BTN_field_measured_bytes()
{
    return btn_edit.measured;
}

// The served text's width, measured once after each change.
static float btn_text_width()
{
    if (btn_edit.text_width < 0) {
        const std::string& t = *btn_edit.text;
        btn_edit.text_width = btn_measure(t.data(), t.data() + t.size());
    }
    return btn_edit.text_width;
}

// One line: the layout box reaches 1024 units past the visible one, and
// past the whole text when that is wider, so that no text of any length
// wraps onto lines that the field never shows.
static void btn_cb_layout_bounds(EDIT_state* s, EDIT_rect* r)
{
    btn_cb_bounds(s, r);
    r->left -= btn_edit.scroll[0];
    r->right -= btn_edit.scroll[0];
    r->bottom -= btn_edit.scroll[1];
    r->top -= btn_edit.scroll[1];
    r->right += std::max(1024.0f, btn_text_width());
}

static void btn_cb_set_height(EDIT_state*, float) {}

static void btn_cb_set_scroll(EDIT_state*, const float xy[2])
{
    btn_edit.scroll[0] = xy[0];
    btn_edit.scroll[1] = xy[1];
}

static void btn_cb_get_text(EDIT_state*, const char** b, const char** e)
{
    *b = btn_edit.text->data();
    *e = *b + btn_edit.text->size();
}

static void btn_cb_replace(EDIT_state*, int from, int to, const char* b, const char* e)
{
    btn_edit.changed = 1;
    btn_edit.text_width = -1;
    btn_edit.text->replace(from, to - from, b && e > b ? std::string(b, e) : std::string());
}

static float btn_cb_line_height(EDIT_state*)
{
    return 11.0f;
}

static float btn_cb_measure(EDIT_state*, const char* b, const char* e)
{
    return btn_measure(b, e);
}

static int btn_cb_fit_prefix(EDIT_state*, const char* b, const char* e, float w)
{
    const char* fit = FONT_fit_prefix(b, e, w);
    btn_edit.measured += fit - b;
    return static_cast<int>(fit - b);
}

static int btn_cb_fit_suffix(EDIT_state*, const char* b, const char* e, float w)
{
    const char* fit = FONT_fit_suffix(b, e, w);
    btn_edit.measured += e - fit;
    return static_cast<int>(e - fit);
}

static void btn_cb_draw_text(EDIT_state*, const char* b, const char* e, float, float)
{
    FONT_draw_string(COLOR_field_text, btn_edit.x - btn_edit.scroll[0], btn_edit.y - btn_edit.scroll[1],
                     std::string(b, e), FONT_no_wrap, FONT_style_regular, FONT_align_left);
}

static void btn_cb_draw_selection(EDIT_state*, const EDIT_rect* r)
{
    if (r->right != r->left)
        OGL_fill_rect(COLOR_selection_fill, 1.0f, r->left, r->bottom, r->right - r->left, r->top - r->bottom);
    else
        OGL_draw_line(COLOR_field_text, COLOR_table.pulse, r->left, r->bottom, r->left, r->top);
}

static const char* btn_cb_word_end(EDIT_state*, const char* p, const char* e)
{
    return EDIT_word_end(p, e);
}

static const char* btn_cb_next_char_ptr(EDIT_state*, const char* p)
{
    const std::string& t = *btn_edit.text;
    return EDIT_utf8_next(t.data(), p, t.data() + t.size());
}

static int btn_cb_next_char(EDIT_state*, int offset)
{
    return EDIT_utf8_next_offset(*btn_edit.text, offset);
}

static int btn_cb_prev_char(EDIT_state*, int offset)
{
    return EDIT_utf8_prev_offset(*btn_edit.text, offset);
}

static const EDIT_callbacks btn_field_callbacks = {
    btn_cb_bounds,      btn_cb_layout_bounds, btn_cb_set_height,  btn_cb_set_scroll,
    btn_cb_get_text,    btn_cb_replace,       btn_cb_line_height, btn_cb_measure,
    btn_cb_fit_prefix,  btn_cb_fit_suffix,    btn_cb_draw_text,   btn_cb_draw_selection,
    btn_cb_word_end,    btn_cb_next_char_ptr, btn_cb_next_char,   btn_cb_prev_char,
};

static std::string btn_selected_bytes()
{
    int a = 0, b = 0;
    EDIT_get_selection(btn_edit.edit, &a, &b);
    return btn_edit.text->substr(a, b - a);
}

// A typed character (UTF-16 unit) into the text. The two halves of a
// surrogate pair make one character; a half without its partner is dropped.
static void btn_type_unit(int unit, int extend)
{
    uint32_t cp = static_cast<uint32_t>(unit);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        btn_keys.high_surrogate = unit;
        return;
    }
    const int high = btn_keys.high_surrogate;
    btn_keys.high_surrogate = 0;
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (!high)
            return;
        cp = 0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) + (cp - 0xDC00);
    }
    std::string bytes;
    EDIT_utf8_append(bytes, cp);
    if (!bytes.empty())
        EDIT_insert_text(btn_edit.edit, static_cast<int>(bytes.size()), bytes.data(), extend);
}

// Whether the character `cp` ends a line or moves along one: line feed,
// carriage return, tab, vertical tab, form feed, next-line, and the line
// and paragraph separators.
static bool btn_breaks_line(uint32_t cp)
{
    return cp == '\n' || cp == '\r' || cp == '\t' || cp == '\v' || cp == '\f' || cp == 0x85 || cp == 0x2028 ||
           cp == 0x2029;
}

// What the one line shows of a pasted text, at most `limit` bytes of it (a
// character more at most): each character that breaks or moves along a
// line (a CR LF pair as one) becomes one blank, and the other control
// characters (C0, DEL, C1), which draw as nothing, go. A broken byte stays
// as it is, for the editing engine to show as it shows any.
static std::string btn_one_line(const std::string& paste, size_t limit)
{
    std::string out;
    out.reserve(std::min(paste.size(), limit));
    const char* p = paste.data();
    const char* const end = p + paste.size();
    while (p < end && out.size() < limit) {
        const char* const at = p;
        const uint32_t cp = PLAT_utf8_next(p, end);
        if (cp == '\r' && p < end && *p == '\n')
            ++p;
        if (btn_breaks_line(cp))
            out += ' ';
        else if (!PLAT_is_control(cp))
            out.append(at, size_t(p - at));
    }
    return out;
}

// A huge clipboard costs no more than the field holds: of it only the
// characters that start within `max_length` bytes go in, which is all that
// the cut to the field's length after the edit can keep.
void BTN_paste_text(EDIT_state* edit, std::string paste, unsigned max_length)
{
    paste = btn_one_line(paste, size_t(max_length) + 4);
    paste.resize(EDIT_utf8_cut(paste, size_t(max_length) + 4));
    int a = 0, b = 0;
    EDIT_get_selection(edit, &a, &b);
    EDIT_replace_range(edit, a, b, paste.data(), paste.data() + paste.size());
}

// Ctrl+V: the clipboard's text over the selection.
static void btn_paste(unsigned max_length)
{
    std::string paste;
    if (CLIP_get_text(paste))
        BTN_paste_text(btn_edit.edit, std::move(paste), max_length);
}

// Uses and frees the queued keys of field `id`, in order.
static void btn_use_keys(int id, unsigned max_length)
{
    for (int i = 0; i < btn_keys.count; ++i) {
        BTN_key_entry& e = btn_keys.queue[i];
        if (e.id != id)
            continue;
        const BTN_key_entry k = e;
        e = BTN_key_entry();
        if (k.flags & KEY_flag_up)
            continue;
        const bool ctrl = k.flags & KEY_flag_ctrl;
        if (ctrl && k.code == KEY_code_x) {
            const std::string cut = btn_selected_bytes();
            if (!cut.empty()) {
                CLIP_set_text(cut);
                EDIT_handle_key(btn_edit.edit, EDIT_key_backspace, 0);
            }
        } else if (ctrl && k.code == KEY_code_c) {
            CLIP_set_text(btn_selected_bytes());
        } else if (ctrl && k.code == KEY_code_v) {
            btn_paste(max_length);
        } else if (k.character == 0 && (k.code == KEY_code_home || k.code == KEY_code_end)) {
            const int to = k.code == KEY_code_home ? 0 : static_cast<int>(btn_edit.text->size());
            EDIT_move_to(btn_edit.edit, to, k.flags & KEY_flag_shift);
        } else if (k.character != 0) {
            btn_type_unit(k.character, k.flags & KEY_flag_shift);
        }
    }
    btn_keep_keys([](const BTN_key_entry&) { return true; });   // closes the gaps
}

// Clamps the engine's selection into the text as it is now.
static void btn_clamp_selection()
{
    int a = 0, b = 0;
    EDIT_get_selection(btn_edit.edit, &a, &b);
    EDIT_set_selection(btn_edit.edit, a, b);
}

// The scroll of the one line, after the engine put the caret in view:
// never further than it takes to bring the text's end to the right edge,
// so that the field shows as much of its text as fits (a text that
// shrank comes back), and onto a character's start, so that the first
// character shown is whole and starts where an unscrolled text starts.
static void btn_settle_scroll()
{
    const float room = btn_edit.width - btn_caret_room;
    const float dx = std::min(btn_edit.scroll[0], btn_text_width() - room);
    if (dx <= 0) {
        btn_edit.scroll[0] = 0;
        return;
    }
    const std::string& t = *btn_edit.text;
    const char *b = t.data(), *e = b + t.size();
    const char* hidden = FONT_fit_prefix(b, e, dx);
    btn_edit.measured += hidden - b;
    float w = btn_measure(b, hidden);
    if (w < dx && hidden < e)
        w += btn_measure(hidden, EDIT_utf8_next(b, hidden, e));
    btn_edit.scroll[0] = w;
}

static btn_place btn_place_now()
{
    const EDIT_state* s = btn_edit.edit;
    return {btn_edit.edit_id, s->sel_start, s->sel_end, s->caret_at_end, {btn_edit.scroll[0], btn_edit.scroll[1]}};
}

static void btn_place_restore(const btn_place& p)
{
    EDIT_set_selection(btn_edit.edit, p.start, p.end);
    btn_edit.edit->caret_at_end = p.caret_at_end;
    btn_edit.scroll[0] = p.scroll[0];
    btn_edit.scroll[1] = p.scroll[1];
}

// The engine turns to field `id`. A field that comes by Tab or by asking has
// its whole text selected, one that comes by a click gets the caret at the
// click. A field that the engine left while it still had the focus or
// waiting keys gets its place back, so its keys land where they were typed.
static void btn_engine_to(int id, const std::string& text, bool clicked)
{
    if (btn_edit.edit_id == id)
        return;
    const btn_place left = btn_place_now();
    if (btn_edit.parked.id == id) {
        btn_place_restore(btn_edit.parked);
        btn_edit.parked = btn_place();
    } else {
        btn_edit.scroll[0] = btn_edit.scroll[1] = 0;
        if (!clicked)
            EDIT_set_selection(btn_edit.edit, 0, static_cast<int>(text.size()));
    }
    if (left.id != 0 && (left.id == btn_keys.focus || btn_has_keys(left.id)))
        btn_edit.parked = left;
    btn_edit.edit_id = id;
    EDIT_relayout_all(btn_edit.edit);
}

// A press or a drag at any height of the box places the caret by its x
// alone: the height is taken as the middle of the one line the field shows.
static float btn_on_the_line()
{
    EDIT_rect line;
    btn_cb_layout_bounds(btn_edit.edit, &line);
    return line.top - btn_cb_line_height(btn_edit.edit) / 2;
}

// A served field's frame work: the focused one, or one whose keys wait in
// the queue (typed before the focus moved on). The mouse edits only the
// focused one; the queued keys edit either.
static void btn_field_edit(int id, float x, float y, float width, std::string& text, unsigned max_length,
                           bool clicked, bool focused)
{
    btn_edit.x = std::trunc(x);
    btn_edit.y = std::trunc(y - 1);
    btn_edit.width = std::trunc(width);
    btn_edit.text = &text;
    btn_edit.text_width = -1;   // the caller may have changed it
    if (!EDIT_utf8_valid(text.data(), text.data() + text.size())) {
        text = EDIT_utf8_clean(text.data(), text.data() + text.size());
        btn_edit.changed = 1;
    }
    btn_engine_to(id, text, clicked);
    btn_clamp_selection();
    // Only a press in this field places its caret: one that took the focus
    // back after a press elsewhere keeps its whole text selected.
    const bool pressed_here = focused && btn_keys.pressed == id;
    if (pressed_here && BTN_input.mouse_down)
        EDIT_click(btn_edit.edit, BTN_input.mouse_x, btn_on_the_line(), 0);
    else if (pressed_here && BTN_input.mouse_held)
        EDIT_drag(btn_edit.edit, BTN_input.mouse_x, btn_on_the_line());
    btn_use_keys(id, max_length);
    btn_settle_scroll();
}

// The frame's rounding can bring its left end to x - 11: the label then
// moves left with it.
BTN_field_layout BTN_text_field_layout(float x, float y, float width)
{
    BTN_field_layout at{x + width / 2 - 2, y + 3, width + 10, x - 12, x + width + 6, {}};
    BTN_frame1_box(BTN_bar_field, at.frame_x, at.frame_y, at.frame_width, at.box);
    at.label_right = std::min(at.label_right, at.box.left - 3);
    return at;
}

static bool btn_mouse_in_box(const BTN_field_layout& at)
{
    return BTN_mouse_in(at.box.left, at.box.right, at.box.bottom, at.box.top);
}

static void btn_field_draw(const BTN_field_layout& at, float x, float y, float width, const std::string& text,
                           const std::string& label, bool focused)
{
    std::string left, right, help;
    BTN_split_label(label, left, right, help);
    BTN_frame1(BTN_bar_field, at.frame_x, at.frame_y, at.frame_width, COLOR_frame_white);
    BTN_draw_label(at.label_right, y, 0, left, 0);
    BTN_draw_label(at.side_left, y, 2, right, 0);
    // A scrolled text is cut where an unscrolled one starts: nothing of its
    // hidden part shows in the margin.
    const float cut = focused && btn_edit.scroll[0] > 0 ? 1 : 0;
    OGL_set_scissor(x - 1 + cut, y - 3, width + 2 - cut, 11);
    if (focused)
        EDIT_draw(btn_edit.edit, 1);
    else
        FONT_draw_string(COLOR_field_text, x, y - 1, text, FONT_no_wrap, FONT_style_regular, FONT_align_left);
    OGL_clear_scissor();
    if (btn_mouse_in_box(at))
        TIP_text = help;
}

int BTN_text_field(float x, float y, std::string& text, unsigned max_length,
                   const std::string& label, float width, int take_focus)
{
    const int id = BTN_field_id(x, y);
    if (!btn_edit.edit)
        btn_edit.edit = EDIT_create(btn_field_callbacks, nullptr);
    const BTN_field_layout at = BTN_text_field_layout(x, y, width);
    const bool clicked = MBAR_menu_bar.open_menu == -1 && BTN_input.mouse_down && btn_mouse_in_box(at);
    if (clicked)
        btn_keys.pressed = id;
    const int take = clicked || (take_focus && btn_keys.focus == 0);
    const bool focused = BTN_field_register(id, BTN_keys_text_field, take) == 1;
    const bool served = focused || btn_has_keys(id);
    btn_edit.changed = 0;
    if (served)
        btn_field_edit(id, x, y, width, text, max_length, clicked, focused);
    btn_field_draw(at, x, y, width, text, label, focused);
    if (btn_edit.changed && text.size() > max_length) {
        text.resize(EDIT_utf8_cut(text, max_length));
        if (served) {
            btn_edit.text_width = -1;
            btn_clamp_selection();
            EDIT_relayout_all(btn_edit.edit);
            btn_settle_scroll();
        }
    }
    if (served)
        btn_edit.text = nullptr;   // the caller's string may not outlive the call
    return btn_edit.changed;
}
