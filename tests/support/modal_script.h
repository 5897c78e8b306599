// Drives a modal loop of the program (a question or pop-up that runs frames
// through HL_run_frame until answered) with scripted frames: while a
// ModalScript lives, each frame the loop runs is the screen harness's
// ui_frame with the next frame's window messages, after that frame's
// `before` action. When the script runs out, the frame sets the quit flag,
// so a loop that would wait for ever ends. Needs a UiScreen.
#pragma once

#include <functional>
#include <vector>

#include "platform/plat_input.h"

struct ModalFrame {
    std::vector<PLAT_message> msgs;   // window messages of this frame
    std::function<void()> before;     // run first: the last pass's drawing is still in the back buffer
};

class ModalScript {
public:
    explicit ModalScript(std::vector<ModalFrame> frames);
    ~ModalScript();   // the program's frame and hooks back, the quit flag cleared
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    int frames_run() const { return run_; }
    bool ran_out() const { return ran_out_; }   // the loop asked for more frames than scripted

private:
    static void frame();
    std::vector<ModalFrame> frames_;
    int run_ = 0;
    bool ran_out_ = false;
};

// The window pixel of point (x, y) of pop-up `type` in interface units, as
// POPUP_set_type places that pop-up in the current window.
void modal_pixel(int type, float x, float y, int* px, int* py);
// A click at point (x, y) of pop-up `type`: a frame with the move and the
// press, then a frame with the release.
std::vector<ModalFrame> modal_click(int type, float x, float y);
// Whether any pixel of the back buffer in the box from (x0, y0) to (x1, y1)
// of pop-up `type` (units, bounds included) differs clearly from the colour
// at its point `ground`, a place known to be blank.
bool modal_ink_in(int type, float x0, float x1, float y0, float y1, const float ground[2]);
// A frame with one message: the window's close request.
ModalFrame modal_close();
