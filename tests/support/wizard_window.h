// The real program's wizard read from its window as a user sees it: a
// picture of the window, the step its step list lights, whether the wizard
// (not a pop-up) shows, CONTINUE's look; the window pixels where the English
// wizard draws its controls (row = 600 - y), and clicks and keys sent there
// with xdotool. Every call reads or drives the X server anew; nothing is kept.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ProgramRun;

namespace wizard_window {

// A window pixel: the column and the row from the top.
struct place {
    int x, row;
};

// The English bottom bar's buttons (QUIT 30..86, OPTIONS 116..202, GO BACK
// 550..639, CONTINUE 669..770; Finish's QUIT stands right-aligned at 770).
constexpr place left_quit{58, 577}, options{159, 577}, go_back{594, 577}, next_button{720, 577},
    finish_quit{742, 577};
constexpr place agree_box{250, 297};   // License's "I agree!"

// The wizard's steps in the order of its step list.
enum step : int { welcome, license, check_servers, pick_destination, install, finish };

// A picture of the window: RGB, top row first.
struct shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int row) const { return &rgb[(size_t(row) * size_t(width) + size_t(x)) * 3]; }
};

// The whole 800 x 600 window; false when it cannot be read.
bool shot_of(unsigned long window, shot& s);

// The step whose title the step list draws lit; -1 when none is.
int lit_step(const shot& s);

// The wizard, not a pop-up: the grey title band at the top, the light
// right panel below the progress bar's place.
bool shows_wizard(const shot& s);

// The wizard shows with step `i` lit.
bool on_step(const shot& s, int i);

// CONTINUE's pill beside its word: grey when dimmed, blue when it acts.
bool next_dimmed(const shot& s);
bool next_enabled(const shot& s);

// How a wait for the window ended.
enum wait_end : int {
    wait_seen,        // `holds` became true
    wait_ended,       // the program ended first
    wait_timed_out,   // neither within the time
};

// Reads the window every 20 ms (or every `poll`) until `holds` is true of
// it, `prog` ends, or `timeout` passes.
wait_end wait_for(unsigned long window, ProgramRun& prog, const std::function<bool(const shot&)>& holds,
                  std::chrono::milliseconds timeout, std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// One xdotool command aimed at `window` with `rest` after "--window ID";
// true when xdotool ran and succeeded.
bool xdotool(unsigned long window, const std::string& command, const std::vector<std::string>& rest);

// Moves the pointer to `p` and clicks the left button there.
bool click(unsigned long window, place p);

}  // namespace wizard_window
