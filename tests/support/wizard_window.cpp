// Reading and driving the wizard's window from outside.
#include "tests/support/wizard_window.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "graphics/ogl_gl.h"
#include "graphics/ogl_view.h"
#include "installer/wizard/wiz_frame.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/x_client.h"

namespace wizard_window {

static bar_button bar_image(const INST_bar_button& b)
{
    return {b.left, b.right};
}

wizard_bar wizard_bar_of(int lang)
{
    const INST_bar_layout bar = INST_bar_layout_of(lang, false);
    wizard_bar b;
    b.quit = bar_image(bar.quit);
    b.options = bar_image(bar.options);
    b.buy_online = bar_image(bar.buy_online);
    b.next = bar_image(bar.next);
    b.go_back = bar_image(bar.go_back);
    // On the last step the closing button takes the layout's next slot, so its place comes from
    // the second layout and not from quit.
    b.finish_quit = bar_image(INST_bar_layout_of(lang, true).next);
    return b;
}

bool shot_of(unsigned long window, shot& s)
{
    s.width = 800;
    s.height = 600;
    return x_window_rect(window, 0, 0, s.width, s.height, s.rgb);
}

layout_view layout_view_of(int width, int height)
{
    const OGL_layout_place p = OGL_layout_placed(width, height, 800, 600);
    // In a window 700 high, a layout 600 high standing 20 above the bottom has its top at row 700
    // - 20 - 600 = 80.
    return {p.x, height - p.y - p.height, p.scale};   // the program counts rows up from the bottom
}

static int in_window_axis(int at, int corner, float scale)
{
    // The half aims at the middle of the layout pixel, which keeps the result inside the scaled
    // layout: at scale 2, 10 gives 21; at scale 0.5, 799 gives 399, the last of 400 columns.
    return corner + int(std::floor((float(at) + 0.5f) * scale));
}

place in_window(place p, const layout_view& v)
{
    return {in_window_axis(p.x, v.x, v.scale), in_window_axis(p.row, v.row, v.scale)};
}

bool shot_of(unsigned long window, shot& s, const layout_view& v)
{
    if (v.scale == 1 && v.x == 0 && v.row == 0)
        return shot_of(window, s);
    // The area reaches just to the farthest pixel sampled below: at scale 1.5, column 799 falls on
    // 1199 from the corner, so 1200 columns are read.
    const place end = in_window({799, 599}, v);
    shot area{end.x + 1 - v.x, end.row + 1 - v.row, {}};
    if (!x_window_rect(window, v.x, v.row, area.width, area.height, area.rgb))
        return false;
    s.width = 800;
    s.height = 600;
    s.rgb.resize(800 * 600 * 3);
    for (int row = 0; row < 600; ++row)
        for (int x = 0; x < 800; ++x) {
            const place p = in_window({x, row}, v);
            // One window pixel is copied for each layout pixel, without blending, so the colour
            // tests below see colours that were really on the screen.
            std::copy_n(area.at(p.x - v.x, p.row - v.row), 3, &s.rgb[(size_t(row) * 800 + size_t(x)) * 3]);
        }
    return true;
}

shot shot_of(const ProgramFrame& f)
{
    shot s{f.width, f.height, std::vector<unsigned char>(size_t(f.width) * size_t(f.height) * 3)};
    // The frame's rows run from the bottom up and a shot's from the top down: with 600 rows, row 0
    // comes from frame row 599. The fourth byte of each pixel is dropped.
    for (int row = 0; row < f.height; ++row)
        for (int x = 0; x < f.width; ++x)
            for (int c = 0; c < 3; ++c)
                s.rgb[(size_t(row) * size_t(f.width) + size_t(x)) * 3 + size_t(c)] =
                    f.rgba[(size_t(f.height - 1 - row) * size_t(f.width) + size_t(x)) * 4 + size_t(c)];
    return s;
}

shot back_buffer_shot()
{
    ProgramFrame f{800, 600, std::vector<unsigned char>(800 * 600 * 4)};
    // Needs the drawing context to be current, and has to run before the buffers are swapped, as
    // the back buffer's content is undefined afterwards.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return shot_of(f);
}

// The lit step's colour (0.2, 0.2, 0.8) where a glyph's stroke covers the
// pixel; the other titles are dark, the panel behind them nearly white.
static bool lit_blue(const unsigned char* p)
{
    // The full colour is (51, 51, 204) in bytes and passes by a wide margin, which leaves room for
    // strokes partly blended with the panel.
    return p[2] > 150 && p[2] > p[0] + 90 && p[2] > p[1] + 90;
}

int lit_step(const shot& s)
{
    for (int i = welcome; i <= finish; ++i) {
        int blue = 0;
        // Titles stand 20 rows apart and 18 are scanned, so neighbouring bands never overlap: i =
        // 2 covers rows 146 to 163.
        for (int row = 106 + 20 * i; row < 124 + 20 * i; ++row)
            for (int x = 28; x < 190; ++x)
                blue += lit_blue(s.at(x, row));
        // A few stray bluish pixels do not make a step lit. The first band with 8 or more wins.
        if (blue >= 8)
            return i;
    }
    return -1;
}

bool shows_wizard(const shot& s)
{
    const unsigned char *band = s.at(400, 50), *panel = s.at(300, 520);
    return band[0] > 150 && band[2] > 150 && panel[0] > 180 && panel[2] > 180;
}

bool shows_popup(const shot& s)
{
    // This is the pixel shows_wizard wants above 150, so the two can never both hold for one
    // picture, and on_step is false while a pop-up is up.
    const unsigned char* fill = s.at(400, 50);
    return fill[0] < 90 && fill[1] < 90 && fill[2] < 110;
}

bool on_step(const shot& s, int i)
{
    return shows_wizard(s) && lit_step(s) == i;
}

bool shows_prefs(const shot& s)
{
    return shows_popup(s) && s.at(400, 150)[0] > 180;
}

bool shows_question(const shot& s)
{
    // Row 150 tells the pop-ups apart: light for shows_prefs, dark here, so at most one of them
    // holds.
    return shows_popup(s) && s.at(400, 150)[0] < 90 && s.at(60, 300)[0] > 180;
}

// A pill's grey (dimmed) and blue (acting) looks.
static bool pill_grey(const unsigned char* pill)
{
    // Grey ends at 40 above red and blue begins past 100. A colour in between is neither, so a
    // button that is not dimmed need not be enabled.
    return pill[2] < pill[0] + 40;
}

static bool pill_blue(const unsigned char* pill)
{
    return pill[2] > pill[0] + 100;
}

bool next_dimmed(const shot& s)
{
    return pill_grey(s.at(760, 570));
}

bool next_enabled(const shot& s)
{
    return pill_blue(s.at(760, 570));
}

bool pill_dimmed(const shot& s, const bar_button& b)
{
    // Five columns left of the word image, so the pill's own fill is read and not a letter: a left
    // edge of 700.6 gives column 695.
    return pill_grey(s.at(int(b.left) - 5, 577));
}

bool pill_enabled(const shot& s, const bar_button& b)
{
    return pill_blue(s.at(int(b.left) - 5, 577));
}

bool glyph(const unsigned char* p, const unsigned char* behind)
{
    // The blue must be under 40 percent of what lies behind, reckoned in whole numbers: over 250,
    // a value of 99 counts as a glyph and 100 does not.
    return p[2] * 10 < behind[2] * 4;
}

wait_end wait_for(unsigned long window, ProgramRun& prog, const std::function<bool(const shot&)>& holds,
                  std::chrono::milliseconds timeout, std::chrono::milliseconds poll, const layout_view& view)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    shot s;
    for (;;) {
        // The picture is tried first, so even a timeout of zero gets one look, and a state that is
        // reached counts although the time has just run out.
        if (shot_of(window, s, view) && holds(s))
            return wait_seen;
        if (prog.ended(nullptr))
            return wait_ended;
        if (std::chrono::steady_clock::now() >= until)
            return wait_timed_out;
        std::this_thread::sleep_for(poll);
    }
}

bool xdotool(unsigned long window, const std::string& command, const std::vector<std::string>& rest)
{
    // The window option follows the command's name and comes before its arguments, so mousemove
    // takes the coordinates as relative to this window. A further command such as click can follow
    // in rest.
    std::vector<std::string> argv = {"xdotool", command, "--window", std::to_string(window)};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return mirror_run(argv) == 0;
}

bool click(unsigned long window, place p)
{
    // The place is used as window pixels with no layout_view applied, unlike WizardProgram::click,
    // so it fits a layout at scale 1 in the window's corner, or a place already passed through
    // in_window.
    return xdotool(window, "mousemove", {std::to_string(p.x), std::to_string(p.row), "click", "1"});
}

}  // namespace wizard_window
