// The modified-file question.
#include "ui/popup_changed.h"

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/ogl_window.h"
#include "ui/butn.h"
#include "ui/butn_frame.h"
#include "ui/popup.h"

// Layout in units from the pop-up's bottom-left corner. The lines stand at
// fixed heights: a wrapped line goes on over the one below it.
namespace {
constexpr float CHANGED_TEXT_X = 20;
constexpr float CHANGED_FIRST_Y = 100, CHANGED_PATH_Y = 90, CHANGED_THIRD_Y = 80;
constexpr int CHANGED_INK = COLOR_label_text;   // interface colour of the three lines

// The words of one variant, the labels in the order the buttons are offered.
struct changed_words {
    const char* first;
    const char* third;
    const char* labels[5];
};

constexpr changed_words CHANGED_INSTALL = {
    "I am about to install:",
    "but it appears you have modified this file. What to do?",
    {"OVERWRITE THE OLD FILE", "KEEP THE OLD FILE", "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
     "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"},
};
constexpr changed_words CHANGED_DELETE = {
    "I am about to DELETE:",
    "because we no longer use this file, but it appears you have modified it. What to do?",
    {"DELETE THE OLD FILE", "KEEP THE OLD FILE", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
     "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"},
};

// The buttons in the order they are offered, each with the label of the
// same place in changed_words. The five boxes (centre +- half the width,
// +- 10) do not overlap, so a click answers at most one.
struct changed_button {
    float x, y, width;
    int answer;
};
constexpr changed_button CHANGED_BUTTONS[5] = {
    {96, 53, 160, POPUP_changed_proceed},
    {96, 28, 160, POPUP_changed_keep},
    {308, 53, 260, POPUP_changed_proceed_folder},
    {308, 28, 260, POPUP_changed_keep_folder},
    {584, 28, 200, POPUP_changed_cancel},
};
}   // namespace

// The window fill, the pop-up's window and the three lines, wrapped at the
// pop-up's width less the margins.
static void changed_draw(const std::string& first, const std::string& path, const std::string& third)
{
    const float wrap = OGL_screen.popup_width - 2 * CHANGED_TEXT_X;
    OGL_fill_window();
    BTN_window_back(1, BTN_inner_none);
    FONT_draw_string(CHANGED_INK, CHANGED_TEXT_X, CHANGED_FIRST_Y, first, wrap, FONT_style_regular, FONT_align_left);
    FONT_draw_string(CHANGED_INK, CHANGED_TEXT_X, CHANGED_PATH_Y, path, wrap, FONT_style_regular, FONT_align_left);
    FONT_draw_string(CHANGED_INK, CHANGED_TEXT_X, CHANGED_THIRD_Y, third, wrap, FONT_style_regular, FONT_align_left);
}

// The answer of the first button that reports this frame's click (drawn
// pressed at once), or 0; no button after it is offered.
static int changed_buttons(const changed_words& words)
{
    for (int i = 0; i < 5; ++i) {
        const changed_button& b = CHANGED_BUTTONS[i];
        if (BTN_button(b.x, b.y, b.width, 0, BTN_mode_normal, LANG_tr(words.labels[i]), "-"))
            return b.answer;
    }
    return 0;
}

// Takes the question down and gives `answer`.
static int changed_end(int answer)
{
    POPUP_set_type(POPUP_none);
    return answer;
}

int POPUP_ask_changed_file(const std::string& path, int deleting)
{
    if (!OGL_window_set.window_open[0])
        return POPUP_changed_cancel;   // no window to ask in, no frames to run
    const changed_words& words = deleting ? CHANGED_DELETE : CHANGED_INSTALL;
    POPUP_set_type(POPUP_changed_files);   // also drops the press that led here
    for (;;) {
        if (OGL_screen.popup_type != POPUP_changed_files)
            return POPUP_changed_cancel;
        if (HL_quit_flag)
            return changed_end(POPUP_changed_cancel);
        changed_draw(LANG_tr(words.first), path, LANG_tr(words.third));
        if (const int answer = changed_buttons(words))
            return changed_end(answer);
        HL_run_frame();
    }
}
