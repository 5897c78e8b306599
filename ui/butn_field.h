// Text fields: the one-line editable field, the per-frame list of fields
// drawn, one keyboard focus moved by clicks, Tab and Shift+Tab, the key
// filter and its queue (64 keys, each kept for its field across a change of
// the focus, dropped when its field is not drawn in the next frame or the
// pop-up changes), cut, copy and paste, and the editing engine's callbacks. The
// caller owns the text, which holds valid UTF-8 only; this module keeps the
// focus, the queue and the one editing state. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/butn_frame.h"

struct EDIT_state;

// Keys a field accepts (BTN_key_mask bits).
enum : uint32_t {
    BTN_keys_tab = 0x001,
    BTN_keys_enter = 0x002,
    BTN_keys_erase = 0x004,        // Backspace, Delete
    BTN_keys_escape = 0x008,
    BTN_keys_moves = 0x010,        // codes 33 to 40
    BTN_keys_letters = 0x020,
    BTN_keys_digits = 0x040,
    BTN_keys_signs = 0x080,        // "+" and "-"
    BTN_keys_text = 0x100,         // other printable ASCII, every character from 128 up
    BTN_keys_clipboard = 0x200,    // Ctrl+V, Ctrl+C, Ctrl+X
    BTN_keys_control = 0x400,      // other control characters
    BTN_keys_text_field = 0x3F4,   // all but Tab, Enter, Escape and other control keys
};

enum { BTN_key_queue_size = 64 };

// One queued key; an entry whose id is 0 is free.
struct BTN_key_entry {
    int id = 0;          // the field it was queued for
    int character = 0;   // UTF-16 unit, 0 when none
    int code = 0;        // key code
    int flags = 0;       // KEY_event flags
};

// The id of a field drawn at (x, y); 0 means none.
int BTN_field_id(float x, float y);
// True when `mask` lets a field take the key.
bool BTN_key_allowed(uint32_t mask, int character, int code, int flags);

// Forgets the fields registered so far (once a frame, before the screens),
// and the queued keys of fields that were not among them.
void BTN_begin_frame();
// No field has the focus; queued keys still reach their fields.
void BTN_drop_focus();
// Empties the key queue and forgets what the fields were editing (a pop-up
// switch: nothing typed on the old screen reaches a field of the new one).
void BTN_drop_keys();
// Appends a field to this frame's list; with `take_focus` it gets the
// focus. Returns 1 when it has the focus.
int BTN_field_register(int id, uint32_t mask, int take_focus);
// Offers a key to the fields: queued for the focused field or used to move
// the focus. Returns 1 when used (nobody else gets it). Nothing while the
// alert is up; a full queue takes nothing more.
int BTN_field_take_key(int character, int code, int flags);

// The focused field's id (0 none) and the key queue (tests, the field).
int BTN_focused_field();
int BTN_key_queue_count();
const BTN_key_entry& BTN_key_queue_at(int index);
// Bytes the fields' editing has measured since the program started: the
// work a test can bound.
long long BTN_field_measured_bytes();

// Where a field at (x, y), `width` wide, draws its frame (BTN_frame1 kind 9
// centred at frame_x, frame_y, frame_width wide) and its labels: the left
// one right-aligned at label_right, 3 units at least before the frame, the
// right one from side_left. The box is the frame as drawn: a press anywhere
// in it goes to the field, and the mouse over it shows the field's tip.
struct BTN_field_layout {
    float frame_x, frame_y, frame_width;
    float label_right, side_left;
    BTN_frame_box box;
};
BTN_field_layout BTN_text_field_layout(float x, float y, float width);

// What a paste into a field of `max_length` bytes does with the clipboard's
// text: replaces the selection of `edit` with what the one line can show of
// `paste` (line ends, tabs, NEL and the line and paragraph separators as
// blanks, no other control character, C1 included), the characters of it
// that start within its first max_length + 4 bytes.
void BTN_paste_text(EDIT_state* edit, std::string paste, unsigned max_length);

// Draws and runs one field whose text starts at (x, y), `width` wide.
// Returns 1 when its text changed in this call. `take_focus` gives it the
// focus when no field has it. A press anywhere in its box focuses it with
// the caret at the nearest place on its line; where two boxes overlap, the
// field drawn later, whose box shows there, takes the press. The text is
// cut to `max_length` bytes on a character boundary; a paste brings at most
// that many bytes in, whatever the clipboard holds. However long, the text
// lies on one line, scrolled by whole characters to show the caret and as
// much of the text as fits; Home and End move the caret to either end.
int BTN_text_field(float x, float y, std::string& text, unsigned max_length,
                   const std::string& label, float width, int take_focus);
