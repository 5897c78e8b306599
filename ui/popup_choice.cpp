// The two-button question.
#include "ui/popup_choice.h"

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "resources/layout/atlas_layout.h"
#include "ui/butn.h"
#include "ui/butn_frame.h"
#include "ui/popup.h"

// Layout in units from the pop-up's bottom-left corner. Each button's label
// baseline (4 below its centre) sits one unit under its text's baseline.
// The buttons stand one above the other with room between them, as the
// wizard's bottom bar keeps between its buttons.
namespace {
constexpr int CHOICE_PUSH_FRAME = 2;         // BTN_button's frame kind
constexpr float CHOICE_BUTTON_X = 96;        // centre of both buttons, 100 wide: x 46 to 146
constexpr float CHOICE_BUTTON_WIDTH = 100;
constexpr float CHOICE_BUTTON_GAP = 10;
constexpr float CHOICE_SECOND_Y = 31;        // second button's centre; its text's baseline is 28
// The first button's centre (67, drawn from 54 to 80 over the second's 18
// to 44); its text's baseline is 3 below.
constexpr float CHOICE_FIRST_Y = CHOICE_SECOND_Y + float(images::cell_of(CHOICE_PUSH_FRAME).h) + CHOICE_BUTTON_GAP;
constexpr float CHOICE_TEXT_X = 150;
constexpr float CHOICE_QUESTION_X = 20, CHOICE_QUESTION_Y = 160;
constexpr int CHOICE_INK = COLOR_label_text;               // interface colour of every text
}   // namespace

// The window fill, the pop-up's window and the three texts, wrapped at
// widths taken from the pop-up's width in every pass.
static void choice_draw(const std::string& question, const std::string& first_text,
                        const std::string& second_text)
{
    const float w = OGL_screen.popup_width;
    OGL_fill_window();
    BTN_window_back(1, BTN_inner_none);
    FONT_draw_string(CHOICE_INK, CHOICE_QUESTION_X, CHOICE_QUESTION_Y, question, w - 40, FONT_style_regular,
                     FONT_align_left);
    FONT_draw_string(CHOICE_INK, CHOICE_TEXT_X, CHOICE_FIRST_Y - 3, first_text, w - 210, FONT_style_regular,
                     FONT_align_left);
    FONT_draw_string(CHOICE_INK, CHOICE_TEXT_X, CHOICE_SECOND_Y - 3, second_text, w - 210, FONT_style_regular,
                     FONT_align_left);
}

// One button of the question; 1 on this frame's click (drawn pressed at once).
static int choice_button(float y, const std::string& label)
{
    return BTN_button(CHOICE_BUTTON_X, y, CHOICE_BUTTON_WIDTH, 0, BTN_mode_normal, label, "-");
}

// Takes the question down and gives `answer`.
static int choice_end(int answer)
{
    POPUP_set_type(POPUP_none);
    return answer;
}

int POPUP_ask_two_choices(const std::string& question, const std::string& first_label,
                          const std::string& first_text, const std::string& second_label,
                          const std::string& second_text)
{
    POPUP_set_type(POPUP_two_choices);   // also drops the press that led here
    for (;;) {
        if (OGL_screen.popup_type != POPUP_two_choices)
            return POPUP_answer_none;
        if (HL_quit_flag)
            return choice_end(POPUP_answer_none);
        choice_draw(question, first_text, second_text);
        if (choice_button(CHOICE_FIRST_Y, first_label))
            return choice_end(POPUP_answer_first);
        if (choice_button(CHOICE_SECOND_Y, second_label))
            return choice_end(POPUP_answer_second);
        HL_run_frame();
    }
}
