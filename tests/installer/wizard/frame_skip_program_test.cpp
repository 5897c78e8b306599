// The real program under Xvfb with its frame skip, as a user meets it: every
// wizard screen and pop-up walked looks, pixel for pixel, as it looks with
// the skip off (VOLNAIR_FRAME_SKIP=0), in English and in German; the pointer
// over a button shows its look at once; the caret blinks in a field; a
// window area lost and exposed is painted again.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

constexpr place prefs_close_box{66, 119};   // the preferences pop-up
constexpr place name_field{600, 397};       // Pick Destination's folder name

using clock_type = std::chrono::steady_clock;

// Bands of rows, top row and row past the bottom.
struct rows {
    int top, bottom;
};
// Pick Destination's disk-space line, whose free bytes change from one run
// to the next, and its name field, where the caret's colour pulses with
// the clock.
constexpr rows disk_line{465, 490}, field_rows{384, 411};

// The hash of a picture's rows inside `in` and outside every band of `out`.
uint64_t picture_of(const shot& s, rows in, const std::vector<rows>& out)
{
    uint64_t h = 1469598103934665603ull;
    const size_t row_bytes = size_t(s.width) * 3;
    for (int row = in.top; row < in.bottom && row < s.height; ++row) {
        bool left_out = false;
        for (const rows& r : out)
            left_out = left_out || (r.top <= row && row < r.bottom);
        if (left_out)
            continue;
        for (size_t i = row * row_bytes; i < (row + 1) * row_bytes; ++i)
            h = (h ^ s.rgb[i]) * 1099511628211ull;
    }
    return h;
}

struct FrameSkipProgram : WizardProgram {
    std::set<uint64_t> caret;   // the name field's pictures with the caret in it
    // The distinct pictures of the window seen in `ms` milliseconds (or until
    // `enough` were seen), each of the rows in `in` outside the bands of `out`.
    std::set<uint64_t> pictures_for(int ms, rows in, const std::vector<rows>& out, size_t enough = SIZE_MAX)
    {
        std::set<uint64_t> seen;
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        shot s;
        while (clock_type::now() < end && seen.size() < enough) {
            if (shot_of(window, s))
                seen.insert(picture_of(s, in, out));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return seen;
    }

    // Started, the pointer aside, and Welcome's idle picture in `s`.
    ::testing::AssertionResult start_idle(shot& s)
    {
        if (auto r = start(proxy_args()); !r)
            return r;
        pointer_aside();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!shot_of(window, s))
            return ::testing::AssertionFailure() << "the window could not be read";
        return ::testing::AssertionSuccess();
    }

    // One walk with `env`: Welcome, its OPTIONS pop-up, License before and
    // after "I agree!", Pick Destination and its field with the caret,
    // Finish; the pictures of each, then the program closed. The caret's
    // field is seen by itself.
    std::vector<std::set<uint64_t>> walk(const std::vector<std::string>& env)
    {
        std::vector<std::set<uint64_t>> seen;
        std::vector<rows> out;
        const auto look = [&](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));   // the move's frames
            seen.push_back(pictures_for(ms, {0, 600}, out));
        };
        // The port's text too: the preferences pop-up sets the port from it.
        std::vector<std::string> args = proxy_args();
        args.push_back("--pref:_proxy_port=" + std::to_string(mirror->port()));
        EXPECT_TRUE(start(args, env));
        pointer_aside();
        look(400);
        click(bar.options);
        EXPECT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
        look(400);
        click(prefs_close_box);
        EXPECT_TRUE(wait_step(welcome));
        click(bar.next);
        EXPECT_TRUE(wait_step(license));
        pointer_aside();
        look(400);
        click(agree_box);
        EXPECT_TRUE(wait_for(next_enabled, "CONTINUE enabled once agreed"));
        look(400);
        click(bar.next);
        EXPECT_TRUE(wait_step(pick_destination));
        pointer_aside();
        out = {disk_line};
        look(400);
        click(name_field);
        pointer_aside();
        out = {disk_line, field_rows};
        look(400);
        // Five of the pulse's colours, however slow the frames (a sanitizer's).
        caret = pictures_for(10000, field_rows, {}, 5);
        out = {};
        click(bar.next);
        EXPECT_TRUE(wait_step(finish, 40000));
        pointer_aside();
        look(400);
        x_send_close_request(window);
        EXPECT_EQ(prog.wait_exit(20000), 0);
        // The next walk starts as this one did.
        fs::remove_all(desktop);
        fs::create_directories(desktop);
        fs::remove_all(prog.dir() + "/home/.local/share/Volnair");
        return seen;
    }
};

TEST_F(FrameSkipProgram, EveryScreenLooksAsWithoutTheSkip)
{
    for (const int language : {int(LANG_english), int(LANG_german)}) {
        lang = language;
        const auto plain = walk({"VOLNAIR_FRAME_SKIP=0"});
        const auto skipping = walk({});
        ASSERT_EQ(plain.size(), skipping.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_FALSE(skipping[i].empty()) << language << " picture " << i;
            for (uint64_t p : skipping[i])
                EXPECT_TRUE(plain[i].count(p)) << "language " << language << ", screen " << i
                                                << ": a picture the skip off never showed";
        }
        EXPECT_GE(caret.size(), 5u) << "the caret's colour pulses";
    }
}

// The region of CONTINUE's pill and word.
std::vector<unsigned char> next_button(const shot& s, const wizard_bar& bar)
{
    std::vector<unsigned char> px;
    for (int row = 565; row < 590; ++row)
        for (int x = int(bar.next.left) - 10; x < int(bar.next.right) + 10; ++x)
            px.insert(px.end(), s.at(x, row), s.at(x, row) + 3);
    return px;
}

// The frame that draws the new look presents it (FrameSkip in
// tests/graphics); here the look shows in the program at all, and the wait
// for it is a time-out only, as a loaded machine's frames come later.
TEST_F(FrameSkipProgram, PointerOverAButtonShowsAtOnce)
{
    shot before;
    ASSERT_TRUE(start_idle(before));
    const place over = bar.next;
    xdotool("mousemove", {std::to_string(over.x), std::to_string(over.row)});
    EXPECT_TRUE(wait_for([&](const shot& s) { return next_button(s, bar) != next_button(before, bar); },
                         "CONTINUE's hover look", 20000));
    pointer_aside();
    EXPECT_TRUE(wait_for([&](const shot& s) { return next_button(s, bar) == next_button(before, bar); },
                         "CONTINUE as it was", 20000));
}

// Part of the wizard's window lost, as when a window over it goes away
// and the X server keeps nothing of what lay under it: the area cleared to
// magenta, with the expose that the server sends then. The wizard, idle,
// paints it again.
TEST_F(FrameSkipProgram, ExposedAreaIsPaintedAgain)
{
    shot before;
    ASSERT_TRUE(start_idle(before));
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowBackground(d, window, 0xff00ff);
    XClearArea(d, window, 100, 100, 400, 300, True);
    XSync(d, False);
    XCloseDisplay(d);
    EXPECT_TRUE(wait_for([&](const shot& s) { return s.rgb == before.rgb; }, "the whole wizard again", 3000));
}

}   // namespace
