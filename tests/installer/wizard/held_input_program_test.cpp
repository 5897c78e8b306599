// The real program under Xvfb taking input that waited while it was busy:
// the program is stopped (SIGSTOP) while xdotool sends the events, then
// goes on (SIGCONT), so that all of them wait for one pump, as they wait
// behind a slow frame. Each press counts where it was made and as often:
// Welcome's beta box (its setting in the preference file written at quit,
// and the screen shown last before the quit), and the proxy fields of
// OPTIONS (each text typed after a click lands in the field clicked). Keys
// and drags held so act as the same events sent slowly: the proxy host
// saved at quit and the install name as its field shows it are the same,
// and the install goes to the folder so named.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "installer/wizard/wiz_pick_destination.h"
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
    void key_name(const std::string& name) { events.push_back({"key", "--window", std::to_string(window), name}); }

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

    // The events gathered so far, each sent once the program rests after
    // the one before, text a key every 100 ms: each has frames of its own.
    // A sanitized build never rests while a field's caret blinks (its
    // frames then take most of a processor), so an event waits 3 s at most.
    void send_slowly()
    {
        for (auto e : events) {
            if (e[0] == "type")
                e.insert(e.begin() + 1, {"--delay", "100"});
            std::vector<std::string> argv = {"xdotool"};
            argv.insert(argv.end(), e.begin(), e.end());
            ASSERT_EQ(mirror_run(argv), 0) << "xdotool";
            prog.wait_idle(3000);
        }
        events.clear();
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

// Pick Destination's install name field: its text on the rows 390 to 405.
constexpr int name_top = 390, name_bottom = 405;

// The field that takes the events of a typed case.
enum typed_field { proxy_host, install_name };

struct typed_case {
    const char* name;
    typed_field field;
    std::function<void(HeldInputProgram&)> events;   // after the field's screen shows
    std::string want;   // the proxy host saved, or the install's folder
};

void PrintTo(const typed_case& c, std::ostream* os)
{
    *os << c.name;
}

// Places on the proxy host's text "127.0.0.1", which starts at x 135: on
// the right half of its first character, and between "127.0." and "0.1".
constexpr place host_first{144, 447}, host_after_sixth{170, 447};

const typed_case typed_cases[] = {
    {"LettersThenReturn", proxy_host,
     [](HeldInputProgram& p) {
         p.click_at(host_line);
         p.type_text("XY");
         p.key_name("Return");
     },
     "127.0.0.1XY"},
    {"LettersThenEscape", proxy_host,
     [](HeldInputProgram& p) {
         p.click_at(host_line);
         p.type_text("XY");
         p.key_name("Escape");
     },
     "127.0.0.1XY"},
    {"DragThenLetter", proxy_host,
     [](HeldInputProgram& p) {
         p.move_to(host_first);
         p.button("mousedown");
         p.move_to({155, 447});
         p.move_to(host_after_sixth);
         p.button("mouseup");
         p.type_text("Z");
         p.click_at(prefs_close_box);
     },
     "1Z0.1"},
    {"TabTabThenLetter", proxy_host,
     [](HeldInputProgram& p) {
         p.click_at(host_first);
         p.key_name("Tab");
         p.key_name("Tab");
         p.type_text("Z");
         p.click_at(prefs_close_box);
     },
     "Z"},
    {"FortyLetters", proxy_host,
     [](HeldInputProgram& p) {
         p.click_at(host_line);
         p.type_text("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
         p.click_at(prefs_close_box);
     },
     "127.0.0.1abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
    {"DragOnTheInstallName", install_name,
     [](HeldInputProgram& p) {
         const INST_pick_layout at = INST_pick_layout_now();
         const int left = int(at.field_x), right = int(at.field_x + at.field_width) - 4;
         p.move_to({left + 29, 397});   // between "Volna" and "ir 9 Demo"
         p.button("mousedown");
         p.move_to({(left + right) / 2, 397});
         p.move_to({right, 397});
         p.button("mouseup");
         p.type_text("Q");
         p.click_at(step_list);   // the field loses the caret
     },
     "VolnaQ"},
};

struct TypedInput : HeldInputProgram, ::testing::WithParamInterface<typed_case> {
    // The proxy host saved at quit, or the install name's line as shown,
    // after the case's events sent slowly or held.
    std::string result_of(bool held)
    {
        const typed_case& c = GetParam();
        std::filesystem::remove(prog.dir() + "/home/.local/share/Volnair/Volnair Installer.prf");
        std::filesystem::remove_all(desktop + c.want);
        EXPECT_TRUE(start(proxy_args()));
        if (c.field == proxy_host) {
            click(bar.options);
            EXPECT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
        } else {
            EXPECT_TRUE(walk_to_pick_destination());
        }
        EXPECT_TRUE(prog.wait_idle(20000));
        c.events(*this);
        if (held)
            send_held();
        else
            send_slowly();
        if (c.field == install_name)
            return name_line();
        EXPECT_TRUE(wait_step(welcome));
        const std::string prefs = quit_for_prefs();
        const size_t at = prefs.find("_proxy_host ");
        return at == std::string::npos ? "(none)" : prefs.substr(at + 12, prefs.find('\n', at) - at - 12);
    }

    // The install name's line once the program rests, as bytes of colour;
    // then CONTINUE to Finish, the install in the folder of the case's
    // name, and QUIT.
    std::string name_line()
    {
        EXPECT_TRUE(prog.wait_idle(20000));
        shot s;
        std::string line;
        if (shot_of(window, s, view))
            for (int row = name_top; row <= name_bottom; ++row)
                for (int x = 0; x < s.width; ++x)
                    line.append(reinterpret_cast<const char*>(s.at(x, row)), 3);
        click(bar.next);
        EXPECT_TRUE(wait_step(finish, 40000));
        EXPECT_TRUE(std::filesystem::is_directory(desktop + GetParam().want)) << "no install in " << GetParam().want;
        click(bar.finish_quit);
        EXPECT_EQ(prog.wait_exit(30000), 0) << prog.read("err.txt");
        return line;
    }
};

// Keys and a drag sent while the program is stopped act as the same events
// sent slowly: the letters before Return or Escape reach the host before
// the pop-up closes, a drag selects what it passed over, Tab Tab comes back
// to the host with its text selected, and none of 40 letters is lost.
TEST_P(TypedInput, HeldActsAsSentSlowly)
{
    const std::string slow = result_of(false);
    if (GetParam().field == proxy_host) {
        EXPECT_EQ(slow, GetParam().want) << "sent slowly";
    }
    const std::string held = result_of(true);
    if (GetParam().field == proxy_host) {
        EXPECT_EQ(held, slow) << "held";
    } else {
        ASSERT_FALSE(slow.empty()) << "the window was not read";
        EXPECT_TRUE(held == slow) << "the install name shows otherwise when the events were held";
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedInput, ::testing::ValuesIn(typed_cases),
                         [](const ::testing::TestParamInfo<typed_case>& info) { return info.param.name; });

}   // namespace
