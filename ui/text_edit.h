// The text-editing engine: selection, caret, line layout and the preferred
// column of one piece of UTF-8 text that its owner keeps. It reaches the
// text, the font and the drawing only through the owner's sixteen callbacks.
// Positions are byte offsets; every offset the engine keeps lies on a
// character boundary, and it never writes a byte sequence that is not valid
// UTF-8 into the text. Main thread only; a state lives as long as its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A box in interface units, y upwards.
struct EDIT_rect {
    float left = 0, bottom = 0, right = 0, top = 0;
};

struct EDIT_state;

// The owner's side, in this order. Pointers point into the text that
// `get_text` gives; each function gets the state first.
struct EDIT_callbacks {
    void (*bounds)(EDIT_state* s, EDIT_rect* out);          // the visible box
    void (*layout_bounds)(EDIT_state* s, EDIT_rect* out);   // visible box moved by the scroll
    void (*set_height)(EDIT_state* s, float height);        // line count x line height
    void (*set_scroll)(EDIT_state* s, const float xy[2]);   // new scroll offset
    void (*get_text)(EDIT_state* s, const char** begin, const char** end);
    // Replaces bytes [from, to) by [begin, end); an empty range deletes.
    void (*replace)(EDIT_state* s, int from, int to, const char* begin, const char* end);
    float (*line_height)(EDIT_state* s);
    float (*measure)(EDIT_state* s, const char* begin, const char* end);
    int (*fit_prefix)(EDIT_state* s, const char* begin, const char* end, float width);
    int (*fit_suffix)(EDIT_state* s, const char* begin, const char* end, float width);
    void (*draw_text)(EDIT_state* s, const char* begin, const char* end, float x, float y);
    void (*draw_selection)(EDIT_state* s, const EDIT_rect* r);   // no width: the caret
    const char* (*word_end)(EDIT_state* s, const char* pos, const char* end);
    const char* (*next_char_ptr)(EDIT_state* s, const char* pos);
    int (*next_char)(EDIT_state* s, int offset);   // may give length + 1 at the end
    int (*prev_char)(EDIT_state* s, int offset);   // may give -1 at 0
};

struct EDIT_state {
    EDIT_callbacks callbacks;         // a copy of the owner's table
    void* owner = nullptr;            // the owner's pointer, never read here
    std::vector<int32_t> line_starts; // first byte of each laid-out line, ascending
    int32_t sel_start = 0;            // selection, sel_start <= sel_end
    int32_t sel_end = 0;
    int32_t caret_at_end = 1;         // 1: the caret is sel_end, 0: sel_start
    float preferred_x = -1.0f;        // column that Up and Down keep; -1 none
};

// For owners that are objects: the sixteen operations of EDIT_callbacks as
// virtual functions, in table order, after one the adapters never call.
// EDIT_client_adapters calls them on the state's owner taken as a client.
class EDIT_client {
public:
    virtual ~EDIT_client() = default;
    virtual void bounds(EDIT_rect* out) = 0;
    virtual void layout_bounds(EDIT_rect* out) = 0;
    virtual void set_height(float height) = 0;
    virtual void set_scroll(const float xy[2]) = 0;
    virtual void get_text(const char** begin, const char** end) = 0;
    virtual void replace(int from, int to, const char* begin, const char* end) = 0;
    virtual float line_height() = 0;
    virtual float measure(const char* begin, const char* end) = 0;
    virtual int fit_prefix(const char* begin, const char* end, float width) = 0;
    virtual int fit_suffix(const char* begin, const char* end, float width) = 0;
    virtual void draw_text(const char* begin, const char* end, float x, float y) = 0;
    virtual void draw_selection(const EDIT_rect* r) = 0;
    virtual const char* word_end(const char* pos, const char* end) = 0;
    virtual const char* next_char_ptr(const char* pos) = 0;
    virtual int next_char(int offset) = 0;
    virtual int prev_char(int offset) = 0;
};
// The ready-made table for EDIT_client owners (EDIT_create(table, client)).
extern const EDIT_callbacks EDIT_client_adapters;

// Engine key codes (EDIT_handle_key); any other byte from 1 to 127 is typed.
enum {
    EDIT_key_backspace = 8,
    EDIT_key_left = 28,
    EDIT_key_right = 29,
    EDIT_key_up = 30,
    EDIT_key_down = 31,
};

// A new state: selection 0..0, caret at end, no preferred column, no lines.
EDIT_state* EDIT_create(const EDIT_callbacks& callbacks, void* owner);

// One key. Codes 8 and 28 to 31 edit and move; a byte from 1 to 127 is typed
// over the selection. 0 and bytes of 128 and up are no whole character and
// do nothing. `extend` (Shift) moves one end of the selection.
void EDIT_handle_key(EDIT_state* s, int code, int extend);
// Typed text: 1 byte is EDIT_handle_key; any other count replaces the
// selection, leaving the caret after it. Each broken byte (see
// platform/plat_utf8.h) goes in as U+FFFD.
void EDIT_insert_text(EDIT_state* s, int count, const char* bytes, int extend);
// Mouse down at (x, y); `extend` moves the nearer-by-rule end of the selection.
void EDIT_click(EDIT_state* s, float x, float y, int extend);
// The caret to byte `offset` (clamped into the text), as a click there
// would put it: Home and End.
void EDIT_move_to(EDIT_state* s, int offset, int extend);
// Mouse moved with the button held: the caret's end follows it.
void EDIT_drag(EDIT_state* s, float x, float y);
// An edit from outside (a paste): replaces [from, to) (clamped to the text)
// by [begin, end), each broken byte as U+FFFD, moves the selection with it (the
// selection stays inside the new text), relays out. Does not scroll.
void EDIT_replace_range(EDIT_state* s, int from, int to, const char* begin, const char* end);
// Either pointer may be null.
void EDIT_get_selection(const EDIT_state* s, int* start, int* end);
// Sets the selection (ends swapped when reversed, caret side flipped), each
// end clamped into the text and back onto a character boundary.
void EDIT_set_selection(EDIT_state* s, int start, int end);
// Lays the whole text out again, in time linear in its length (also for a
// word far wider than the box).
void EDIT_relayout_all(EDIT_state* s);
// Draws the visible lines, the selection and, with `caret` and nothing
// selected, the caret.
void EDIT_draw(EDIT_state* s, int caret);

// The line that holds `offset` (an offset at a line start is on that line;
// past the text is on the last line); -1 before any layout.
int EDIT_line_of_offset(const EDIT_state* s, int offset);

// UTF-8 helpers for owners (the text field's character callbacks), with the
// characters of the program's one decoder (platform/plat_utf8.h): a broken
// byte is a character of its own.
// Start of the character after the one that holds `pos` (from inside a
// character, back to its start first); never past `end`.
const char* EDIT_utf8_next(const char* begin, const char* pos, const char* end);
// Offset of the next or the previous character start in `text`; at the end
// the next is offset + 1, at 0 the previous is -1.
int EDIT_utf8_next_offset(const std::string& text, int offset);
int EDIT_utf8_prev_offset(const std::string& text, int offset);
// From `pos`, skips white space, then runs to the next white space or `end`.
const char* EDIT_word_end(const char* pos, const char* end);
// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool EDIT_utf8_valid(const char* begin, const char* end);
// `text` with every broken byte replaced by U+FFFD.
std::string EDIT_utf8_clean(const char* begin, const char* end);
// The longest prefix of `text` of at most `max_bytes` that ends on a
// character boundary.
size_t EDIT_utf8_cut(const std::string& text, size_t max_bytes);
// Appends the UTF-8 of code point `cp` (nothing for a surrogate or above
// U+10FFFF).
void EDIT_utf8_append(std::string& out, uint32_t cp);
