// Scripted frames for the program's modal loops.
#include "tests/support/modal_script.h"

#include <cmath>
#include <cstdlib>

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "graphics/ogl_screen.h"
#include "installer/app/app_startup.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"

namespace {
// The frame hook is a plain function without a context argument, so it finds its script here. One
// script can be live at a time.
ModalScript* g_script = nullptr;   // the script whose frames run now
}   // namespace

ModalScript::ModalScript(std::vector<ModalFrame> frames) : frames_(std::move(frames))
{
    g_script = this;
    HL_quit_flag = 0;
    HL_set_frame(&ModalScript::frame);
}

ModalScript::~ModalScript()
{
    g_script = nullptr;
    HL_quit_flag = 0;
    APP_connect_layers();
}

void ModalScript::frame()
{
    ModalScript& s = *g_script;
    // run_ isn't raised here, so frames_run() counts scripted frames only, however often the loop
    // comes back.
    if (s.run_ >= int(s.frames_.size())) {
        s.ran_out_ = true;
        HL_quit_flag = 1;
        ui_frame({}, [] {});
        return;
    }
    const ModalFrame& f = s.frames_[s.run_++];
    if (f.before)
        f.before();
    ui_frame(f.msgs, [] {});
}

void modal_pixel(int type, float x, float y, int* px, int* py)
{
    const OGL_screen_rec& s = OGL_screen;
    // The pop-up is placed in interface units, then scaled and shifted by the layout's offset:
    // with ox 100, x 20, scale 1.5 and layout_x 8 the pixel is 120 * 1.5 + 8 = 188.
    const float scale = s.ui_scale > 0 ? s.ui_scale : 1.0f;
    float w = float(s.window_width), h = float(s.window_height), ox = 0, oy = 0;
    POPUP_info(type, nullptr, &w, &h);
    POPUP_centre(s.window_width, s.window_height, 1.0f, w, h, &ox, &oy);
    *px = int(std::lround((ox + x) * scale)) + s.layout_x;
    *py = int(std::lround((oy + y) * scale)) + s.layout_y;
}

std::vector<ModalFrame> modal_click(int type, float x, float y)
{
    int px = 0, py = 0;
    // The pixel is worked out when the script is built, so a window resized before the frame runs
    // would be clicked at the old place.
    modal_pixel(type, x, y, &px, &py);
    return {{{ui_move(px, py), ui_press(px, py)}, nullptr}, {{ui_release(px, py)}, nullptr}};
}

bool modal_ink_in(int type, float x0, float x1, float y0, float y1, const float ground[2])
{
    int bx = 0, by = 0;
    modal_pixel(type, ground[0], ground[1], &bx, &by);
    const GlPixel g = gl_read_pixel(bx, by);
    // Steps are one interface unit, not one pixel, so at a scale of 2 every second pixel is read.
    for (float y = y0; y <= y1; ++y)
        for (float x = x0; x <= x1; ++x) {
            int px = 0, py = 0;
            modal_pixel(type, x, y, &px, &py);
            const GlPixel p = gl_read_pixel(px, py);
            // The three channel differences are summed: 20 in each makes 60 and still counts as
            // blank, 21 in each makes 63 and is ink.
            if (std::abs(p.r - g.r) + std::abs(p.g - g.g) + std::abs(p.b - g.b) > 60)
                return true;
        }
    return false;
}

ModalFrame modal_close()
{
    PLAT_message m;
    m.kind = PLAT_msg_close;
    return {{m}, nullptr};
}
