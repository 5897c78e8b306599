// The wizard's window as the tests and benchmarks read and drive it.
#include "tests/support/wizard_window.h"

#include <thread>

#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/x_client.h"

namespace wizard_window {

bool shot_of(unsigned long window, shot& s)
{
    s.width = 800;
    s.height = 600;
    return x_window_rect(window, 0, 0, s.width, s.height, s.rgb);
}

// The lit step's colour (0.2, 0.2, 0.8) where a glyph's stroke covers the
// pixel; the other titles are dark, the panel behind them nearly white.
static bool lit_blue(const unsigned char* p)
{
    return p[2] > 150 && p[2] > p[0] + 90 && p[2] > p[1] + 90;
}

int lit_step(const shot& s)
{
    for (int i = welcome; i <= finish; ++i) {
        int blue = 0;
        for (int row = 106 + 20 * i; row < 124 + 20 * i; ++row)
            for (int x = 28; x < 190; ++x)
                blue += lit_blue(s.at(x, row));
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

bool on_step(const shot& s, int i)
{
    return shows_wizard(s) && lit_step(s) == i;
}

bool next_dimmed(const shot& s)
{
    const unsigned char* pill = s.at(760, 570);
    return pill[2] < pill[0] + 40;
}

bool next_enabled(const shot& s)
{
    const unsigned char* pill = s.at(760, 570);
    return pill[2] > pill[0] + 100;
}

wait_end wait_for(unsigned long window, ProgramRun& prog, const std::function<bool(const shot&)>& holds,
                  std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    shot s;
    for (;;) {
        if (shot_of(window, s) && holds(s))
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
    std::vector<std::string> argv = {"xdotool", command, "--window", std::to_string(window)};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return mirror_run(argv) == 0;
}

bool click(unsigned long window, place p)
{
    return xdotool(window, "mousemove", {std::to_string(p.x), std::to_string(p.row), "click", "1"});
}

}  // namespace wizard_window
