// The two-button question driven through its own frames: scripted clicks,
// keys and close requests through the real window procedure, drawn under
// Xvfb.
#include "ui/popup_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "graphics/ogl_screen.h"
#include "tests/support/gl_window.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"

namespace {

struct PopupChoice : ::testing::Test {
    UiScreen ui;
    void SetUp() override { ASSERT_TRUE(ui.ok()) << ui.why(); }
    void TearDown() override { POPUP_set_type(POPUP_none); }
    static int ask()
    {
        return POPUP_ask_two_choices("Are you sure?", "Cancel", "the demo installation and delete it.",
                                     "Continue", "the demo installation process.");
    }
    static std::vector<ModalFrame> click(float x, float y) { return modal_click(POPUP_two_choices, x, y); }
};

// Each button's box is its centre x +- 50 and y +- 10, bounds included: the
// first at (96, 67), the second at (96, 31). A click anywhere else answers
// nothing, and the question waits until the script runs out.
TEST_F(PopupChoice, ClicksOnTheButtonsAnswerAndNothingElseDoes)
{
    const struct {
        float x, y;
        int answer;
    } cases[] = {
        {96, 67, POPUP_answer_first},   {46, 57, POPUP_answer_first},   {146, 77, POPUP_answer_first},
        {96, 31, POPUP_answer_second},  {46, 21, POPUP_answer_second},  {146, 41, POPUP_answer_second},
        {96, 49, POPUP_answer_none},    {96, 78, POPUP_answer_none},    {96, 20, POPUP_answer_none},
        {45, 67, POPUP_answer_none},    {147, 31, POPUP_answer_none},   {300, 64, POPUP_answer_none},
        {20, 160, POPUP_answer_none},
    };
    for (const auto& c : cases) {
        ModalScript script(click(c.x, c.y));
        EXPECT_EQ(ask(), c.answer) << c.x << "," << c.y;
        EXPECT_EQ(script.ran_out(), c.answer == POPUP_answer_none) << c.x << "," << c.y;
        EXPECT_EQ(OGL_screen.popup_type, POPUP_none) << c.x << "," << c.y;
    }
}

TEST_F(PopupChoice, ThePressThatAskedItCannotAnswerIt)
{
    int px = 0, py = 0;
    modal_pixel(POPUP_two_choices, 96, 67, &px, &py);
    ui_frame({ui_move(px, py), ui_press(px, py)}, [] {});   // the press lands on the first button's place
    ModalScript script({});
    EXPECT_EQ(ask(), POPUP_answer_none);
    EXPECT_TRUE(script.ran_out());
}

TEST_F(PopupChoice, EnterAndEscapeLeaveItUp)
{
    std::vector<ModalFrame> frames = {{ui_tap(13, 13), nullptr}, {ui_tap(27, 27), nullptr}};
    for (ModalFrame& f : click(96, 31))
        frames.push_back(f);
    ModalScript script(frames);
    EXPECT_EQ(ask(), POPUP_answer_second);
    EXPECT_EQ(script.frames_run(), 3);   // the keys' two frames, then the press
}

TEST_F(PopupChoice, ACloseRequestEndsItWithoutAnAnswer)
{
    ModalScript script({modal_close()});
    EXPECT_EQ(ask(), POPUP_answer_none);
    EXPECT_FALSE(script.ran_out());
    EXPECT_EQ(HL_quit_flag, 1);
    EXPECT_EQ(OGL_screen.popup_type, POPUP_none);
}

TEST_F(PopupChoice, APopUpTypeChangedFromOutsideEndsItAndIsKept)
{
    ModalScript script({{{}, [] { POPUP_set_type(POPUP_prefs); }}});
    EXPECT_EQ(ask(), POPUP_answer_none);
    EXPECT_FALSE(script.ran_out());
    EXPECT_EQ(OGL_screen.popup_type, POPUP_prefs);
}

// The three texts stand where the buttons read on into them: ink in each
// text's line, none above them up to the question; the buttons (drawn 26
// high, the first from 54 to 80, the second from 18 to 44) keep a strip of
// the pop-up's ground between them.
TEST_F(PopupChoice, TextsStandBesideTheButtons)
{
    bool checked = false;
    auto probe = [&] {
        auto ink_in = [](float x0, float x1, float y0, float y1) {
            const float ground[2] = {600, 100};   // blank pop-up ground
            return modal_ink_in(POPUP_two_choices, x0, x1, y0, y1, ground);
        };
        EXPECT_TRUE(ink_in(20, 120, 158, 168)) << "the question";
        EXPECT_TRUE(ink_in(150, 250, 62, 72)) << "the first text";
        EXPECT_TRUE(ink_in(150, 250, 26, 36)) << "the second text";
        EXPECT_FALSE(ink_in(150, 690, 82, 140)) << "nothing between the question and the texts";
        EXPECT_TRUE(ink_in(46, 146, 55, 79)) << "the first button";
        EXPECT_TRUE(ink_in(46, 146, 19, 43)) << "the second button";
        EXPECT_FALSE(ink_in(40, 152, 46, 52)) << "nothing between the buttons";
        if (::testing::Test::HasFailure())
            gl_save_png(std::string(VOL_BINARY_DIR) + "/screens/popup_choice_texts.png");
        checked = true;
    };
    ModalScript script({{{}, probe}});
    EXPECT_EQ(ask(), POPUP_answer_none);
    EXPECT_TRUE(checked);
}

}   // namespace
