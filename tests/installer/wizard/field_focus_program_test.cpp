// The real program's text fields under Xvfb, as a user meets them. What is
// typed before and after an expose, a minimise and restore, or another
// window passing over lands in the field that had the caret, with the frame
// skip on and off: the proxy port of OPTIONS (the preference file written at
// quit holds the host as it was and the port as typed) and the install
// name (the field shows it with the caret after it, and the install folder
// has it). A long install name typed and deleted again shows the name from
// the field's left margin, also after Home and End, and while the text
// scrolls it keeps the margins of an unscrolled field.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/ogl_font.h"
#include "installer/wizard/wiz_pick_destination.h"
#include "tests/support/install_run.h"
#include "tests/support/mirror.h"
#include "tests/support/ui_screen.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"
#include "ui/butn_field.h"

namespace {

using namespace wizard_window;

// The preferences pop-up, its origin at window pixel (50, 110) from the
// bottom: the proxy host field's band, a place in the port field right of
// its text, and the close box.
constexpr int host_left = 135, host_right = 590, host_top = 441, host_bottom = 456;
constexpr place port_field_end{560, 466}, prefs_close_box{66, 119};

// Pick Destination's name field (y 200): the rows of its line of text, a
// place right of the default name, and the field's right end.
constexpr int line_top = 390, line_bottom = 405, field_right = 760;
constexpr place name_field_end{740, 397};
const std::string default_name = "Volnair 9 Demo";

// How the window is disturbed while a field has the caret.
enum disturbance { expose, minimise, overlap };
const char* const disturbance_names[] = {"Expose", "MinimiseAndRestore", "Overlap"};

bool white(const unsigned char* p)
{
    return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

bool orange(const unsigned char* p)
{
    return p[0] > 150 && p[2] < 80;
}

// The name field as this process draws it unfocused with `text`: where the
// caret goes after that text, and the picture.
struct drawn_field {
    int caret_x = 0;
    shot picture;
};

struct FieldFocusProgram : WizardProgram {
    int field_x = 0;                              // the name field's left end
    std::map<std::string, drawn_field> drawn;     // by text

    // Draws each of `texts` in the name field, before the program starts
    // (this process's window would lie over the program's).
    void draw_names(const std::vector<std::string>& texts)
    {
        UiScreen ui;
        ASSERT_TRUE(ui.ok()) << ui.why();
        const INST_pick_layout at = INST_pick_layout_now();
        field_x = int(at.field_x);
        for (std::string text : texts) {
            ui_frame({}, [&] { BTN_text_field(at.field_x, 200, text, 256, "", at.field_width, 0); });
            drawn[text] = {field_x + int(FONT_string_width(text)), back_buffer_shot()};
        }
    }

    // The field's line shows `text` as drawn here, but for the caret's place.
    bool shows(const shot& s, const std::string& text)
    {
        const drawn_field& d = drawn.at(text);
        int glyphs = 0, differ = 0;
        for (int row = line_top; row < line_bottom; ++row)
            for (int x = field_x - 6; x < field_right + 3; ++x) {
                if (x >= d.caret_x - 2 && x <= d.caret_x + 1)
                    continue;
                const unsigned char blank[3] = {255, 255, 255};
                const bool want = glyph(d.picture.at(x, row), blank), got = glyph(s.at(x, row), blank);
                glyphs += want;
                differ += want != got;
            }
        return glyphs > 30 && differ <= glyphs / 20;
    }

    // The caret stands at column `x` of the line, where the text leaves the
    // field white.
    bool caret_at(const shot& s, const std::string& text, int x)
    {
        const drawn_field& d = drawn.at(text);
        int dark = 0;
        for (int row = line_top; row < line_bottom; ++row)
            for (int c = x - 1; c <= x + 1; ++c)
                dark += white(d.picture.at(c, row)) && s.at(c, row)[0] < 200;
        return dark >= 5;
    }

    ::testing::AssertionResult wait_shown(const std::string& text, int caret_x, const std::string& what)
    {
        return wait_for([&](const shot& s) { return shows(s, text) && caret_at(s, text, caret_x); }, what, 5000);
    }

    void disturb(disturbance d)
    {
        switch (d) {
        case expose:
            ASSERT_EQ(mirror_run({"xrefresh"}), 0) << "xrefresh (x11-xserver-utils) is needed";
            break;
        case minimise:
            ASSERT_TRUE(x_unmap_and_map(window));
            break;
        case overlap:
            ASSERT_TRUE(x_pass_window_over(window, 100, 370, 600, 120));   // over the fields of both screens
            break;
        }
    }

    // The program ended with QUIT on the screen shown (Welcome, Pick
    // Destination or Finish).
    void quit(place quit_button)
    {
        click(quit_button);
        ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    }

    // From Pick Destination: CONTINUE, Install to Finish and QUIT; the
    // desktop then holds the install under `name`.
    void install_as(const std::string& name)
    {
        click(bar.next);
        ASSERT_TRUE(wait_step(finish, 40000));
        quit(bar.finish_quit);
        EXPECT_EQ(install_tree_md5(desktop + name + "/"), wanted());
    }
};

struct FieldFocusAcross : FieldFocusProgram, ::testing::WithParamInterface<std::tuple<disturbance, bool>> {
    disturbance what() const { return std::get<0>(GetParam()); }
    // The program's environment: the frame skip on, or off.
    std::vector<std::string> env() const
    {
        return std::get<1>(GetParam()) ? std::vector<std::string>{"VOLNAIR_FRAME_SKIP=0"}
                                       : std::vector<std::string>{};
    }
};

// OPTIONS with the caret at the end of the proxy port: after the window is
// disturbed the host field stays as it was (not selected for the next key to
// replace it), and a digit typed then ends the port.
TEST_P(FieldFocusAcross, ProxyPortKeepsTheCaret)
{
    ASSERT_TRUE(start(proxy_args(), env()));
    const std::string port = std::to_string(mirror->port());
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    const auto host_unselected = [](const shot& s) {
        int n = 0;
        for (int row = host_top; row < host_bottom; ++row)
            for (int x = host_left; x < host_right; ++x)
                n += orange(s.at(x, row));
        return n < 10;
    };
    // The pop-up opens with the host selected; the click has moved the caret
    // once the host shows unselected.
    click(port_field_end);
    pointer_aside();
    ASSERT_TRUE(wait_for(host_unselected, "the caret in the proxy port"));
    disturb(what());
    EXPECT_TRUE(stays(host_unselected, "the proxy host unselected after the window was disturbed", 500));
    type("5");   // read before the press on the close box, even in one pump
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    quit(bar.quit);
    const std::string prefs = data_file("Volnair Installer.prf");
    EXPECT_NE(prefs.find("_proxy_host 127.0.0.1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("_proxy_port " + port + "5\n"), std::string::npos) << prefs;
}

// Pick Destination with the caret in the install name: what is typed before
// and after the window is disturbed makes the name, shown in the field with
// the caret after it, and the install folder has that name.
TEST_P(FieldFocusAcross, InstallNameKeepsTheCaret)
{
    const std::string name = default_name + " XY";
    draw_names({name});
    ASSERT_TRUE(start(proxy_args(), env()));
    ASSERT_TRUE(walk_to_pick_destination());
    click(name_field_end);
    pointer_aside();
    type(" X");
    disturb(what());
    type("Y");
    EXPECT_TRUE(wait_shown(name, drawn[name].caret_x, "the typed name with the caret after it"));
    install_as(name);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<disturbance, bool>>& info)
{
    return std::string(disturbance_names[std::get<0>(info.param)]) +
           (std::get<1>(info.param) ? "SkipOff" : "SkipOn");
}

INSTANTIATE_TEST_SUITE_P(Disturbances, FieldFocusAcross,
                         ::testing::Combine(::testing::Values(expose, minimise, overlap), ::testing::Bool()),
                         case_name);

// 84 characters typed after the default name scroll the field's text; it
// keeps an unscrolled field's margins: nothing of it left of where the
// text starts, the caret short of the right border. Deleted again with
// BackSpace, the default name shows from the left margin, and Home and End
// keep it so while they move the caret: what is typed there makes the name
// the install uses.
TEST_F(FieldFocusProgram, LongNameDeletedAgainShowsTheName)
{
    const std::string front = "A" + default_name, ends = front + "Z";
    draw_names({default_name, front, ends});
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    click(name_field_end);
    pointer_aside();
    const int end_x = drawn[default_name].caret_x;
    ASSERT_TRUE(wait_shown(default_name, end_x, "the default name with the caret after it"));

    std::string typed;
    for (int i = 0; i < 84; ++i)
        typed += "xWm "[i % 4];
    type(typed);
    const shot& blank = drawn[default_name].picture;
    const auto margins_kept = [&](const shot& s) {
        for (int row = line_top; row < line_bottom; ++row) {
            for (int x = field_x - 6; x < field_x; ++x)
                if (!white(s.at(x, row)) && white(blank.at(x, row)))
                    return false;
            for (int x = field_right - 3; x < field_right + 3; ++x)
                if (!white(s.at(x, row)))
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(stays(margins_kept, "the scrolled text within the margins", 1200));

    xdotool("key", {"--repeat", "84", "--delay", "5", "BackSpace"});
    EXPECT_TRUE(wait_shown(default_name, end_x, "the default name again after BackSpace"));
    key("Home");
    EXPECT_TRUE(wait_shown(default_name, field_x, "the default name with the caret at its start"));
    type("A");
    key("End");
    EXPECT_TRUE(wait_shown(front, drawn[front].caret_x, "the caret at the name's end"));
    type("Z");
    EXPECT_TRUE(wait_shown(ends, drawn[ends].caret_x, "the name with a letter at either end"));
    install_as(ends);
}

}   // namespace
