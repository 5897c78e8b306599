// The program's frame on a real window under Xvfb: the first frame's pop-up
// state, the edges of the last pump cleared, the overlay's notices waiting
// while a pop-up is up, a press dropping the field focus, input sent from
// outside arriving at the right interface place, the wait for input (at
// most 16 ms when idle, none with input waiting), input that waited while
// no frame ran taken press by press where the pointer was, and the close
// request.
#include "installer/app/app_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/btn_input.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_screen.h"
#include "graphics/tman.h"
#include "installer/servers/server_list.h"
#include "installer/wizard/wiz_frame.h"
#include "installer/wizard/wiz_welcome.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "tests/support/mirror.h"
#include "tests/support/x_client.h"
#include "ui/butn_field.h"
#include "ui/popup.h"

namespace {

struct AppFrame : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        INST_wizard_reset();
        BTN_input = BTN_input_rec{};
        HL_quit_flag = 0;
        run_frames_for(100);
    }
    void run_frames_for(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            APP_frame();
    }
    UiScreen ui;   // the window with the built-in images, as start-up leaves it
};

TEST_F(AppFrame, StartUpPopUpTypeBecomesNone)
{
    // The first frame ran in SetUp; a type of -1 left by a start-up turns
    // into 0 at the next frame.
    OGL_screen.popup_type = -1;
    APP_frame();
    EXPECT_EQ(OGL_screen.popup_type, 0);
    EXPECT_EQ(BTN_input.ui_ready, 1) << "the pop-up state was applied";
}

TEST_F(AppFrame, FrameClearsTheEdgesOfTheLastPump)
{
    BTN_input.mouse_down = BTN_input.mouse_up = 1;
    BTN_input.enter = BTN_input.escape = BTN_input.del = 1;
    BTN_input.cursor_mode = 2;
    BTN_input.key_down = 1;
    APP_frame();
    EXPECT_EQ(BTN_input.mouse_down + BTN_input.mouse_up + BTN_input.enter + BTN_input.escape +
                  BTN_input.del + BTN_input.key_down,
              0);
}

TEST_F(AppFrame, NoticesWaitWhileAPopUpIsUp)
{
    core_log_capture log;
    HL_gui_ready = 0;   // the notice shows as the message box
    while (TMAN_missing_other_pending())
        TMAN_missing_other_ack();
    TMAN_missing_other_raise();
    POPUP_set_type(2);
    APP_frame();
    EXPECT_TRUE(TMAN_missing_other_pending()) << "no notice under a pop-up";
    POPUP_set_type(0);
    ::testing::internal::CaptureStderr();
    APP_frame();
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(TMAN_missing_other_pending()) << "shown in the first frame without one";
    EXPECT_EQ(core_count(log.text(), "(hl_event line 103)"), 1);
}

TEST_F(AppFrame, PressDropsTheFieldFocus)
{
    BTN_field_register(5, BTN_keys_text_field, 1);
    ASSERT_EQ(BTN_focused_field(), 5);
    ASSERT_EQ(mirror_run({"xdotool", "mousemove", "--window", std::to_string(PLAT_window_system_id(0)), "700",
                          "500", "click", "1"}),
              0);
    for (int i = 0; i < 200 && BTN_focused_field() != 0; ++i)
        APP_frame();
    EXPECT_EQ(BTN_focused_field(), 0);
}

TEST_F(AppFrame, MouseReachesTheWindowProcedureInInterfaceUnits)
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
            APP_frame();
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

// What a frame asks of its wait for input, not frames counted in a second,
// which hang on the machine's speed: an idle frame waits for input, at
// most 16 ms, and the frames go on without any. Their time is bounded
// from below only: a slow machine waits the same or longer.
TEST_F(AppFrame, IdleFrameWaitsAtMostSixteenMsForInput)
{
    const unsigned long before = FRAME_clock.frames;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        APP_frame();
        EXPECT_GE(HL_last_input_wait_ms(), 0) << "frame " << i << " did not wait for input";
        EXPECT_LE(HL_last_input_wait_ms(), 16) << "frame " << i;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(80)) << "the waits were waited";
    EXPECT_EQ(FRAME_clock.frames - before, 10u);
    EXPECT_EQ(HL_quit_flag, 0);
}

// A frame that finds input waiting takes it without waiting.
TEST_F(AppFrame, FrameWithInputWaitingDoesNotWait)
{
    const std::string w = std::to_string(PLAT_window_system_id(0));
    ASSERT_EQ(mirror_run({"xdotool", "mousemove", "--window", w, "300", "300"}), 0);
    for (int i = 0; i < 200 && (BTN_input.mouse_x != 300.0f || PLAT_wait_for_input(0)); ++i)
        APP_frame();
    ASSERT_EQ(BTN_input.mouse_x, 300.0f) << "the pointer came into the window";
    ASSERT_FALSE(PLAT_wait_for_input(0)) << "nothing else waits";

    ASSERT_EQ(mirror_run({"xdotool", "mousemove", "--window", w, "340", "300"}), 0);
    ASSERT_TRUE(PLAT_wait_for_input(10000)) << "the move came";
    APP_frame();
    EXPECT_EQ(BTN_input.mouse_x, 340.0f);
    EXPECT_EQ(HL_last_input_wait_ms(), -1) << "the frame waited with input there";
}

// What one frame took of the mouse.
struct frame_input {
    int down = 0, up = 0, key = 0;
    float x = 0, y = 0;
    int wait_ms = 0;   // what its pump asked of the wait for input
};

// A window pixel: its column and its row from the top (the layout at its
// own size: interface y = 600 - row).
struct pixel {
    int x, row;
};
constexpr pixel beta_box{250, 326}, aside{100, 300}, next_button{720, 580};   // Welcome's box, the step list, CONTINUE

std::vector<std::string> move_to(pixel p)
{
    return {"mousemove", "--window", std::to_string(PLAT_window_system_id(0)), std::to_string(p.x),
            std::to_string(p.row)};
}

void xdotool_run(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    EXPECT_EQ(mirror_run(argv), 0);
}

bool pointer_at(pixel p)
{
    return BTN_input.mouse_x == float(p.x) && BTN_input.mouse_y == float(600 - p.row);
}

// The pointer moved to `p`, and frames until it stands there and nothing
// waits (at most 200).
void settle_at(pixel p)
{
    xdotool_run(move_to(p));
    for (int i = 0; i < 200; ++i) {
        APP_frame();
        if (pointer_at(p) && !PLAT_wait_for_input(0))
            return;
    }
    FAIL() << "the pointer never came to " << p.x << ", " << p.row;
}

// A busy frame: `events` (xdotool commands, one run each) sent to the
// window while no frame runs, so that all of them wait for the next pump;
// then frames until the pointer stands at `last`, `releases` releases came
// and nothing waits (at most 200).
std::vector<frame_input> frames_after(const std::vector<std::vector<std::string>>& events, pixel last, int releases)
{
    for (const auto& e : events)
        xdotool_run(e);
    EXPECT_TRUE(PLAT_wait_for_input(10000)) << "the events came";
    std::vector<frame_input> frames;
    int ups = 0;
    for (int i = 0; i < 200; ++i) {
        APP_frame();
        frames.push_back({BTN_input.mouse_down, BTN_input.mouse_up, BTN_input.key_down, BTN_input.mouse_x,
                          BTN_input.mouse_y, HL_last_input_wait_ms()});
        ups += BTN_input.mouse_up;
        if (ups >= releases && pointer_at(last) && !PLAT_wait_for_input(0))
            break;
    }
    return frames;
}

// Input that waited while a frame was busy is taken as it came: each press
// and release in a frame of its own with the pointer where it was, after
// the frame of the keys typed before it, the motion after it left for the
// next frame, which takes it without waiting.
TEST_F(AppFrame, WaitingInputIsTakenPressByPress)
{
    const std::vector<std::string> click = {"click", "1"};
    const std::vector<std::string> key = {"key", "--window", std::to_string(PLAT_window_system_id(0)), "a"};
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> events;
        pixel last;
        int presses;   // each at the box, each toggling it
    } cases[] = {
        {"a click on the box, then a move away", {move_to(beta_box), click, move_to(aside)}, aside, 1},
        {"a press on the box, its release on CONTINUE",
         {move_to(beta_box), {"mousedown", "1"}, move_to(next_button), {"mouseup", "1"}}, next_button, 1},
        {"two clicks on the box", {move_to(beta_box), click, click}, beta_box, 2},
        {"a key, then a click on the box", {key, move_to(beta_box), click}, beta_box, 1},
    };
    for (const auto& c : cases) {
        settle_at(aside);
        const int beta = INST_beta_wanted;
        const std::vector<frame_input> frames = frames_after(c.events, c.last, c.presses);
        int presses = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const frame_input& f = frames[i];
            EXPECT_FALSE(f.down && f.up) << c.what << ": a press and a release in frame " << i;
            EXPECT_FALSE(f.key && (f.down || f.up)) << c.what << ": a key and a press or release in frame " << i;
            if (!f.down)
                continue;
            ++presses;
            EXPECT_EQ(f.x, 250.0f) << c.what << ": the press of frame " << i;
            EXPECT_EQ(f.y, 274.0f) << c.what << ": the press of frame " << i;
            if (i + 1 < frames.size()) {
                EXPECT_EQ(frames[i + 1].wait_ms, -1) << c.what << ": the frame after the press waited";
            }
        }
        EXPECT_EQ(presses, c.presses) << c.what;
        EXPECT_EQ(INST_beta_wanted, c.presses % 2 ? 1 - beta : beta) << c.what << ": a toggle a press";
        EXPECT_EQ(INST_screen_current, INST_screen_welcome) << c.what << ": still Welcome";
        INST_beta_wanted = beta;
        INST_wizard_reset();
    }
}

TEST_F(AppFrame, CloseRequestSetsTheQuitFlag)
{
    ASSERT_TRUE(x_send_close_request(PLAT_window_system_id(0)));
    for (int i = 0; i < 200 && !HL_quit_flag; ++i)
        APP_frame();
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;
}

}  // namespace
