// The wizard frame: the window outside the pop-ups. Each frame it calls the
// current screen once with a fresh record, draws what the record holds and
// makes the move a click or the screen's result asks for (a later move of
// the frame wins). The new screen shows from the next frame, called with
// first_entry 1. Screens write the whole record, already translated, every
// frame. Owns the current screen and the step list; main thread only.
#pragma once

#include <string>
#include <vector>

#include "resources/layout/atlas_layout.h"

struct INST_screen_record;

// A screen: `first_entry` is 1 when the frame last called another screen
// (or none yet). A non-zero result asks for a move to the record's `next`.
using INST_screen_fn = int (*)(int first_entry, INST_screen_record* record);

// What a screen asks the frame to draw this frame; built fresh every frame.
struct INST_screen_record {
    std::string title;                          // centred at the top of the right panel
    std::string body;                           // under the title, wrapped
    INST_screen_fn back = nullptr;              // GO BACK's target; none dims it
    INST_screen_fn next = nullptr;              // the right-hand button's target; INST_screen_quit makes it QUIT
    float progress = -1.0f;                     // the bar's fraction; negative or not a number: no bar, no status
    std::string status;                         // the line under the bar
    int settings = 0;                           // non-zero enables OPTIONS
    std::vector<std::string> option_labels;     // one option button each, in order
    std::vector<INST_screen_fn> option_targets; // the screen each option moves to
    bool (*confirm_cancel)() = nullptr;         // asked by the left QUIT: true quits; none quits at once
};

// The word images of the bottom bar, left to right in the elements image.
enum INST_button_image : int {
    INST_image_quit = 0,
    INST_image_go_back = 1,
    INST_image_continue = 2,
    INST_image_select_all = 3,
    INST_image_select_none = 4,
    INST_image_buy_online = 5,
    INST_image_options = 6,
};

// The left edge in pixels of each word image (row; row 7 is image 6's
// right edge) per language (column, LANG_id): the table the image generator
// draws the words by.
inline constexpr const auto& INST_button_atlas = images::word_edges;

// Where the bottom bar puts a button: its word image's box from `left` to
// `right` (its pill reaches 10 further on either side); `shown` false
// for a button the bar leaves out.
struct INST_bar_button {
    int image = 0;
    float left = 0, right = 0;
    bool shown = false;
};
// The bottom bar of one language: QUIT and OPTIONS from the left at 30, the
// right-hand button right-aligned at 770 with GO BACK before it, BUY ONLINE
// centred at 400 unless its pill would come within 10 of a neighbour's,
// when it takes the middle of the room between them. A screen that ends
// with QUIT (`ends`) has the right-hand QUIT and nothing on the left.
struct INST_bar_layout {
    INST_bar_button quit, options, buy_online, next, go_back;
};
INST_bar_layout INST_bar_layout_of(int lang, bool ends);

extern INST_screen_fn INST_screen_current;          // the current screen; only the frame changes it
extern INST_screen_fn INST_screen_last;             // the screen the frame called last
extern std::vector<std::string> INST_step_titles;   // translated, filled by Welcome's first entry
extern std::vector<INST_screen_fn> INST_step_screens;

// One frame of the wizard; the program's frame calls it while no pop-up is up.
void INST_wizard_frame();

// A word-image button with its pill; y is the image's bottom, `align` -1 x
// is the right edge, 0 the centre, 1 the left edge. Writes the image width
// + 20 into `width_out` when given. `style` 2 draws it dimmed. A disabled
// button shows neither hover nor pressed look. Returns 1 when this frame's
// mouse-down falls in its box, whatever `enabled` says.
int INST_wizard_image_button(float x, float y, int image, int align, int* width_out, int enabled, int style);

// The quit pseudo-screen: sets the quit flag and returns 1; writes nothing.
int INST_screen_quit(int first_entry, INST_screen_record* record);

// The wizard back at its start: Welcome current, no screen called, no steps.
void INST_wizard_reset();
