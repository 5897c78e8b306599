// The real program under Xvfb taking input that waited while it was busy:
// the program is stopped (SIGSTOP) while xdotool sends the events, then
// goes on (SIGCONT), so that all of them wait for one pump, as they wait
// behind a slow frame. Each press counts where it was made and as often:
// Welcome's beta box (its setting in the preference file written at quit,
// and the screen shown last before the quit), and the proxy fields of
// OPTIONS (each text typed after a click lands in the field clicked).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/wizard_program.h"

namespace {

using namespace wizard_window;

constexpr place beta_box{250, 326};   // Welcome's "Get the new beta" box
constexpr place step_list{100, 300};  // where nothing answers a move

// The preferences pop-up (origin at window pixel (50, 110) from the
// bottom): the middle of the proxy fields' line of text, right of their
// texts; its close box.
constexpr place host_line{560, 447}, port_line{560, 467}, prefs_close_box{66, 119};

struct HeldInputProgram : WizardProgram {
    std::vector<std::vector<std::string>> events;   // xdotool commands, sent by send_held

    void move_to(place p)
    {
        const place at = in_window(p, view);
        events.push_back({"mousemove", "--window", std::to_string(window), std::to_string(at.x),
                          std::to_string(at.row)});
    }
    void button(const char* action) { events.push_back({action, "1"}); }
    void click_at(place p)
    {
        move_to(p);
        button("click");
    }
    void type_text(const std::string& text) { events.push_back({"type", "--window", std::to_string(window), text}); }

    // The events gathered so far, sent while the program is stopped (one
    // xdotool run each: "type" takes the rest of its line as text); then
    // it goes on and takes them all at once.
    void send_held()
    {
        ASSERT_TRUE(prog.pause(20000)) << "the program did not stop";
        int failed = 0;
        for (const auto& e : events) {
            std::vector<std::string> argv = {"xdotool"};
            argv.insert(argv.end(), e.begin(), e.end());
            failed += mirror_run(argv) != 0;
        }
        events.clear();
        ASSERT_TRUE(prog.resume());
        ASSERT_EQ(failed, 0) << "xdotool";
    }

    // QUIT on Welcome (after all that waits), the exit code 0, and the
    // preference file written at quit.
    std::string quit_for_prefs()
    {
        click(bar.quit);
        EXPECT_EQ(prog.wait_exit(30000), 0) << prog.read("err.txt");
        return data_file("Volnair Installer.prf");
    }
};

// The events on Welcome, written as moves to places and button actions.
enum held_step { to_box, to_aside, to_next, press, release, click_button };

struct beta_case {
    const char* name;
    std::vector<held_step> steps;
    int beta;   // the box at the end (it starts unticked)
};

const beta_case beta_cases[] = {
    {"ClickThenMoveAway", {to_box, click_button, to_aside}, 1},
    {"PressOnTheBoxReleaseOnContinue", {to_box, press, to_next, release}, 1},
    {"TwoClicks", {to_box, click_button, click_button}, 0},
};

void PrintTo(const beta_case& c, std::ostream* os)
{
    *os << c.name;
}

struct HeldClicks : HeldInputProgram, ::testing::WithParamInterface<beta_case> {};

// Clicks on the beta box while the program is stopped: each press toggles
// the box where it was pressed, and CONTINUE, where a press ended, does not
// act: Welcome is still shown when QUIT is pressed.
TEST_P(HeldClicks, EachPressCountsWhereItWasMade)
{
    ASSERT_TRUE(start({}, prog.last_frame_env()));
    for (held_step s : GetParam().steps) {
        switch (s) {
        case to_box: move_to(beta_box); break;
        case to_aside: move_to(step_list); break;
        case to_next: move_to(bar.next); break;
        case press: button("mousedown"); break;
        case release: button("mouseup"); break;
        case click_button: button("click"); break;
        }
    }
    send_held();
    const std::string prefs = quit_for_prefs();
    EXPECT_NE(prefs.find("_get_beta " + std::to_string(GetParam().beta) + "\n"), std::string::npos) << prefs;
    ProgramFrame last;
    ASSERT_TRUE(prog.last_presented_frame(last));
    EXPECT_TRUE(on_step(shot_of(last), welcome)) << "the last frame before the quit showed another step";
}

INSTANTIATE_TEST_SUITE_P(Welcome, HeldClicks, ::testing::ValuesIn(beta_cases),
                         [](const ::testing::TestParamInfo<beta_case>& info) { return info.param.name; });

// OPTIONS with the program stopped: a click in the proxy port, a digit, a
// click in the proxy host, another digit, a click on the close box. Each
// field ends with its own digit, the host's read before the close box took
// the pop-up away.
TEST_F(HeldInputProgram, TextGoesToTheFieldClickedBeforeIt)
{
    ASSERT_TRUE(start(proxy_args()));
    const std::string port = std::to_string(mirror->port());
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    click_at(port_line);
    type_text("7");
    click_at(host_line);
    type_text("5");
    click_at(prefs_close_box);
    send_held();
    ASSERT_TRUE(wait_step(welcome));
    const std::string prefs = quit_for_prefs();
    EXPECT_NE(prefs.find("_proxy_host 127.0.0.15\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("_proxy_port " + port + "7\n"), std::string::npos) << prefs;
}

}   // namespace
