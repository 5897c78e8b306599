// The real program's wizard read from its window as a user sees it: a
// picture of the window, the step its step list lights, whether the wizard
// or a pop-up shows, CONTINUE's and the other buttons' looks; the window pixels where the wizard
// draws its controls (row = 600 - y), the bottom bar's following the
// language's word images; clicks and keys sent there with xdotool. Every
// call reads or drives the X server anew; nothing is kept.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ProgramRun;
struct ProgramFrame;

namespace wizard_window {


// A window pixel: the column and the row from the top.
struct place {
    int x, row;
};

// A word-image button of the bottom bar: the image's left and right edges
// (half a pixel in when centred on an odd width); its pill reaches 10
// pixels further on either side. A click aims at its middle.
struct bar_button {
    float left = 0, right = 0;
    operator place() const { return {int((left + right) / 2), 577}; }
};

// The bottom bar of a language as the wizard lays it out
// (INST_bar_layout_of); Finish puts QUIT in CONTINUE's place.
struct wizard_bar {
    bar_button quit, options, buy_online, go_back, next, finish_quit;
};
wizard_bar wizard_bar_of(int lang);

constexpr place agree_box{250, 297};   // License's "I agree!"

// The wizard's steps in the order of its step list.
enum step : int { welcome, license, check_servers, pick_destination, install, finish };

// A picture of the window: RGB, top row first.
struct shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int row) const { return &rgb[(size_t(row) * size_t(width) + size_t(x)) * 3]; }
};

// Where the wizard's 800 x 600 layout stands in the window: its top-left
// corner and the window pixels a layout pixel takes (1 at its own size).
struct layout_view {
    int x = 0, row = 0;
    float scale = 1;
};
// The view the program gives a window of width x height: at its own size
// and centred when the window holds it, else scaled down by
// min(width / 800, height / 600) and centred.
layout_view layout_view_of(int width, int height);
// The window pixel under the middle of the layout's pixel `p`.
place in_window(place p, const layout_view& v);

bool shot_of(unsigned long window, shot& s);   // the whole 800 x 600 window; false when unreadable
// The layout read back at its own size, each pixel the window pixel under
// its middle (`v` at scale 1: the layout's own pixels).
bool shot_of(unsigned long window, shot& s, const layout_view& v);
shot shot_of(const ProgramFrame& f);
shot back_buffer_shot();                       // this process's back buffer

// The step whose title the step list draws lit; -1 when none is.
int lit_step(const shot& s);
// The wizard, not a pop-up: the grey title band, the light right panel.
bool shows_wizard(const shot& s);
// A pop-up: the window fill around it, dark blue-grey, at the top.
bool shows_popup(const shot& s);
bool on_step(const shot& s, int i);
// The preferences pop-up reaches up to row 108; the cancel question (rows
// 195 to 415, the window's width less 42 on either side) and the narrower
// notice start lower, so row 150 shows their window fill.
bool shows_prefs(const shot& s);
bool shows_question(const shot& s);
// CONTINUE's pill beside its word: grey when dimmed, blue when it acts.
bool next_dimmed(const shot& s);
bool next_enabled(const shot& s);
// The same for any button of the bar, read from its pill left of its word.
bool pill_dimmed(const shot& s, const bar_button& b);
bool pill_enabled(const shot& s, const bar_button& b);
// Black text covers most of the pixel drawn over `behind`.
bool glyph(const unsigned char* p, const unsigned char* behind);

// How a wait for the window ended.
enum wait_end : int {
    wait_seen,        // `holds` became true
    wait_ended,       // the program ended first
    wait_timed_out,   // neither within the time
};

// Reads the window every 20 ms (or every `poll`) until `holds` is true of
// it, `prog` ends, or `timeout` passes.
wait_end wait_for(unsigned long window, ProgramRun& prog, const std::function<bool(const shot&)>& holds,
                  std::chrono::milliseconds timeout, std::chrono::milliseconds poll = std::chrono::milliseconds(20),
                  const layout_view& view = {});

// One xdotool command aimed at `window` with `rest` after "--window ID";
// true when xdotool ran and succeeded.
bool xdotool(unsigned long window, const std::string& command, const std::vector<std::string>& rest);

// Moves the pointer to `p` and clicks the left button there.
bool click(unsigned long window, place p);

}  // namespace wizard_window
