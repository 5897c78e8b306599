// The frame and the window procedure over a table of recording hooks: the
// order of a frame's steps, the per-frame flags, the close boxes, the click
// rule of a release, the wheel, keys and the close request; then the
// program's own frame on a real window under Xvfb.
#include "core/hl_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "graphics/frame_clock.h"
#include "installer/inst_startup.h"
#include "platform/plat_window.h"
#include "tests/support/gl_window.h"
#include "tests/support/mirror.h"
#include "tests/support/x_client.h"

namespace {

std::string steps;
int popup = 0;
int shown = 0;
float clock_now = 0;
PLAT_message last_key;

struct HlEvent : ::testing::Test {
    void SetUp() override
    {
        steps.clear();
        popup = 0;
        shown = 0;
        clock_now = 0;
        BTN_input = BTN_input_rec{};
        HL_quit_flag = 0;
        HL_frame_hooks h;
        h.popup_type = [] { return popup; };
        h.store_popup_type = [](int t) { popup = t; steps += "store" + std::to_string(t) + " "; };
        h.set_popup_type = [](int t) { popup = t; steps += "apply" + std::to_string(t) + " "; };
        h.popup_shown = [] { return shown; };
        h.popup_size = [](float* w, float* hh) { *w = 400; *hh = 300; };
        h.now = [] { return clock_now; };
        h.phase_mark = [](const char* p, int total) { steps += std::string(p) + (total ? "! " : " "); };
        h.frame_clock = [] { steps += "clock "; };
        h.update_bindings = [] { steps += "keys "; };
        h.menu_mouse_over = [] { return 0; };
        h.menu_mouse_down = [] { steps += "mdown "; };
        h.menu_mouse_up = [] { steps += "mup "; };
        h.begin_widgets = [] { steps += "widgets "; };
        h.wizard_frame = [] { steps += "wizard "; };
        h.texture_notices = [] { steps += "notices "; };
        h.draw_tips = [](int t) { steps += "tips" + std::to_string(t) + " "; };
        h.draw_menus = [] { steps += "menus "; };
        h.end_frame = [] { steps += "end "; };
        h.delete_released_textures = [] { steps += "textures "; };
        h.key_message = [](const PLAT_message& m) { last_key = m; steps += "key "; };
        h.close_boxes_pressed = [] { steps += "boxes "; };
        h.swap_buffers = [] { steps += "swap "; };
        HL_frame_set_hooks(h);
    }
    void TearDown() override { INST_set_hooks(); }
};

PLAT_message message(int kind, int x = 0, int y = 0)
{
    PLAT_message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}

TEST_F(HlEvent, StepsOfAFrame)
{
    // The first frame turns the start-up type -1 into 0 and applies it once.
    popup = -1;
    HL_run_frame();
    EXPECT_EQ(steps, "init store0 apply0 event clock keys widgets wizard notices tips0 menus end "
                     "sbuff textures oglwork finish! ");
    steps.clear();
    HL_run_frame();
    EXPECT_EQ(steps.find("apply"), std::string::npos) << "applied on the first frame only";

    // While a pop-up is shown the wizard is not run, nor the notices.
    popup = 2;
    shown = 1;
    steps.clear();
    HL_run_frame();
    EXPECT_EQ(steps, "init event clock keys widgets tips2 menus end sbuff textures oglwork finish! ");
}

TEST_F(HlEvent, FrameClearsTheEdgesOfTheLastPump)
{
    BTN_input.mouse_down = BTN_input.mouse_up = 1;
    BTN_input.enter = BTN_input.escape = BTN_input.del = 1;
    BTN_input.cursor_mode = 2;
    BTN_input.key_down = BTN_input.key_held = 1;
    BTN_input.mouse_held = 1;
    HL_run_frame();
    EXPECT_EQ(BTN_input.mouse_down + BTN_input.mouse_up + BTN_input.enter + BTN_input.escape +
                  BTN_input.del + BTN_input.cursor_mode + BTN_input.key_down,
              0);
    EXPECT_EQ(BTN_input.key_held, 1) << "held keys stay held";
    EXPECT_EQ(BTN_input.mouse_held, 1);
}

TEST_F(HlEvent, CloseBoxesOfOrdinaryPopUps)
{
    const struct {
        int type;
        float x, y;
        bool closes;
    } rows[] = {
        {1, 0, 280, true},    {1, 25, 300, true},  {1, 25.5f, 290, false}, {1, 12, 279.5f, false},
        {2, 375, 280, true},  {2, 400, 300, true}, {2, 374.5f, 290, false}, {1, 200, 290, false},
        {994, 10, 290, false}, {999, 390, 290, false}, {0, 10, 290, false},
    };
    for (const auto& r : rows) {
        popup = r.type;
        steps.clear();
        BTN_input.mouse_x = r.x;
        BTN_input.mouse_y = r.y;
        BTN_input.enter = BTN_input.escape = 1;
        HL_window_proc(message(PLAT_msg_button_down));
        EXPECT_EQ(BTN_input.mouse_down, 1);
        const bool closed = steps.find("boxes swap apply0") != std::string::npos;
        EXPECT_EQ(closed, r.closes) << r.type << " at " << r.x << ", " << r.y << ": " << steps;
        EXPECT_EQ(BTN_input.enter == 0 && BTN_input.escape == 0, r.closes);
    }
    popup = 1;
    steps.clear();
    HL_close_popup();
    EXPECT_EQ(steps, "boxes swap apply0 ");
}

TEST_F(HlEvent, ReleaseOfTheClickThatOpenedAMenu)
{
    const struct {
        float now, x, y;
        bool menu_release;
    } rows[] = {
        {10.5f, 101, 101, false},   // the opening click's own release
        {10.5f, 103, 101, true},    // 3 units away
        {10.5f, 101, 97, true},
        {11.0f, 101, 101, true},    // a second later
    };
    for (const auto& r : rows) {
        BTN_input.press_time = 10.0f;
        BTN_input.click_x = 100;
        BTN_input.click_y = 100;
        BTN_input.mouse_x = r.x;
        BTN_input.mouse_y = r.y;
        clock_now = r.now;
        steps.clear();
        HL_window_proc(message(PLAT_msg_button_up));
        EXPECT_EQ(BTN_input.mouse_up, 1);
        EXPECT_EQ(steps == "mup ", r.menu_release) << r.now << " " << r.x << "," << r.y;
    }
}

TEST_F(HlEvent, MouseWheelKeysAndClose)
{
    HL_frame_set_hooks(HL_frame_hooks{});
    HL_window_proc(message(PLAT_msg_mouse_move, 0, 600));
    EXPECT_EQ(BTN_input.mouse_x, 0.0f);
    EXPECT_EQ(BTN_input.mouse_y, 600.0f) << "without a conversion the pixels themselves";
    SetUp();

    PLAT_message wheel = message(PLAT_msg_wheel);
    wheel.wheel = 240;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, 2);
    wheel.wheel = -100;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, 2) << "less than a notch adds nothing";
    wheel.wheel = -360;
    HL_window_proc(wheel);
    EXPECT_EQ(BTN_input.wheel, -1);

    PLAT_message key = message(PLAT_msg_key_down);
    key.key = 'A';
    HL_window_proc(key);
    EXPECT_EQ(last_key.key, 'A');
    EXPECT_EQ(BTN_input.key_down + BTN_input.key_held, 2);
    HL_window_proc(message(PLAT_msg_key_up));
    EXPECT_EQ(BTN_input.key_held, 0);
    EXPECT_EQ(last_key.kind, int(PLAT_msg_key_up));

    PLAT_message right = message(PLAT_msg_button_down);
    right.button = 1;
    HL_window_proc(right);
    EXPECT_EQ(BTN_input.right_button, 1);

    EXPECT_EQ(HL_quit_flag, 0);
    HL_window_proc(message(PLAT_msg_close));
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;

    popup = 2;
    steps.clear();
    HL_window_proc(message(PLAT_msg_paint));
    EXPECT_EQ(steps, "apply2 ") << "a repaint applies the current pop-up again";
}

// The program's own frame (its hooks as the program sets them) on a real
// window: input sent from outside reaches the window procedure at the right
// interface place, and with no input a frame still runs every 16 ms or so.
struct ProgramFrame : ::testing::Test {
    void SetUp() override
    {
        INST_set_hooks();
        ASSERT_TRUE(window.ok()) << window.why();
        BTN_input = BTN_input_rec{};
        HL_quit_flag = 0;
        run_frames_for(100);
    }
    void run_frames_for(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            HL_run_frame();
    }
    GlTestWindow window;
};

TEST_F(ProgramFrame, MouseReachesTheWindowProcedureInInterfaceUnits)
{
    const std::string w = std::to_string(PLAT_window_system_id(0));
    const struct {
        int column, row;
    } places[] = {{0, 0}, {799, 599}, {120, 450}};
    for (const auto& p : places) {
        ASSERT_EQ(mirror_run({"xdotool", "mousemove", "--window", w, std::to_string(p.column),
                              std::to_string(p.row), "click", "1"}),
                  0);
        bool down = false, up = false;
        for (int i = 0; i < 200 && !(down && up); ++i) {
            HL_run_frame();
            down = down || BTN_input.mouse_down;
            up = up || BTN_input.mouse_up;
        }
        EXPECT_TRUE(down && up) << "the click did not arrive";
        EXPECT_EQ(BTN_input.mouse_x, float(p.column));
        EXPECT_EQ(BTN_input.mouse_y, float(600 - p.row)) << "row " << p.row;
        EXPECT_EQ(BTN_input.mouse_held, 0) << "pressed and released";
        EXPECT_GT(BTN_input.press_time, 0.0f);
    }
}

TEST_F(ProgramFrame, FramesKeepComingWithoutInput)
{
    const unsigned long before = FRAME_clock.frames;
    run_frames_for(1000);
    const unsigned long frames = FRAME_clock.frames - before;
    EXPECT_GE(frames, 30u) << "a frame waits at most 16 ms for input";
    EXPECT_LE(frames, 2000u) << "an idle frame waits for input";
    EXPECT_EQ(HL_quit_flag, 0);
}

TEST_F(ProgramFrame, CloseRequestSetsTheQuitFlag)
{
    ASSERT_TRUE(x_send_close_request(PLAT_window_system_id(0)));
    for (int i = 0; i < 200 && !HL_quit_flag; ++i)
        HL_run_frame();
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;
}

}  // namespace
