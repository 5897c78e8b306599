// The real program's text fields under Xvfb, as a user meets them. What is
// typed before and after an expose, a minimise and restore, or another
// window passing over lands in the field that had the caret, with the frame
// skip on and off: the proxy port of OPTIONS (the preference file written at
// quit holds the host as it was and the port as typed) and the install
// name (the field shows it with the caret after it, and the install folder
// has it). A long install name typed and deleted again shows the name from
// the field's left margin, also after Home and End, and while the text
// scrolls it keeps the margins of an unscrolled field. A press on any row of
// a proxy box or the name box, then a key, lands in that field. A paste
// with line ends and tabs shows on the one line and is saved and used so.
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

// A text field's place in the window: where its text starts (y up from the
// window's bottom) and its width.
struct field_at {
    int x, y, width;
    int line_top() const { return 590 - y; }      // the rows of its line of text
    int line_bottom() const { return 605 - y; }
    int right() const { return x + width; }
};
// The proxy fields of the preferences pop-up.
constexpr field_at host_field{135, 150, 455}, port_field{135, 130, 455};

// Pick Destination's name field (y 200): a place right of the default name.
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

// A field as this process draws it unfocused with some text: where the
// caret goes after that text, and the picture.
struct drawn_field {
    int caret_x = 0;
    shot picture;
};

struct FieldFocusProgram : WizardProgram {
    field_at name_at{};                                        // the name field
    std::map<std::pair<int, std::string>, drawn_field> drawn;  // by field's y and text

    field_at name_field()
    {
        const INST_pick_layout at = INST_pick_layout_now();
        return {int(at.field_x), 200, int(at.field_width)};
    }

    // Draws `field` with each of `texts`, before the program starts (this
    // process's window would lie over the program's).
    void draw_texts(const field_at& field, const std::vector<std::string>& texts)
    {
        UiScreen ui;
        ASSERT_TRUE(ui.ok()) << ui.why();
        for (std::string text : texts) {
            ui_frame({}, [&] { BTN_text_field(field.x, field.y, text, 256, "", field.width, 0); });
            drawn[{field.y, text}] = {field.x + int(FONT_string_width(text)), back_buffer_shot()};
        }
    }

    void draw_names(const std::vector<std::string>& texts)
    {
        name_at = name_field();
        draw_texts(name_at, texts);
    }

    // The window rows of `fields` (drawn in this order) that show each
    // one's box at its middle column, top row first: a later box covers an
    // earlier one.
    std::vector<std::vector<int>> box_rows(const std::vector<field_at>& fields)
    {
        UiScreen ui;
        std::vector<std::vector<int>> rows(fields.size());
        if (!ui.ok())
            return rows;
        auto draw = [&](size_t i) {
            std::string text;
            BTN_text_field(fields[i].x, fields[i].y, text, 256, "", fields[i].width, 0);
        };
        for (size_t i = 0; i < fields.size(); ++i) {
            const int column = fields[i].x + fields[i].width / 2;
            std::vector<int> own = ui_painted_rows([&] { draw(i); }, column);
            for (size_t later = i + 1; later < fields.size(); ++later)
                for (int y : ui_painted_rows([&] { draw(later); }, column))
                    std::erase(own, y);
            for (auto y = own.rbegin(); y != own.rend(); ++y)
                rows[i].push_back(599 - *y);   // top row first
        }
        return rows;
    }

    // The field's line shows `text` as drawn here, but for the caret's place.
    bool shows(const shot& s, const field_at& field, const std::string& text)
    {
        const drawn_field& d = drawn.at({field.y, text});
        int glyphs = 0, differ = 0;
        for (int row = field.line_top(); row < field.line_bottom(); ++row)
            for (int x = field.x - 6; x < field.right() + 3; ++x) {
                if (x >= d.caret_x - 2 && x <= d.caret_x + 1)
                    continue;
                const unsigned char blank[3] = {255, 255, 255};
                const bool want = glyph(d.picture.at(x, row), blank), got = glyph(s.at(x, row), blank);
                glyphs += want;
                differ += want != got;
            }
        return glyphs > 30 && differ <= glyphs / 20;
    }
    bool shows(const shot& s, const std::string& text) { return shows(s, name_at, text); }

    // The caret stands at column `x` of the line, where the text leaves the
    // field white.
    bool caret_at(const shot& s, const field_at& field, const std::string& text, int x)
    {
        const drawn_field& d = drawn.at({field.y, text});
        int dark = 0;
        for (int row = field.line_top(); row < field.line_bottom(); ++row)
            for (int c = x - 1; c <= x + 1; ++c)
                dark += white(d.picture.at(c, row)) && s.at(c, row)[0] < 200;
        return dark >= 5;
    }

    // `field` shows `text` with the caret after it.
    ::testing::AssertionResult wait_shown(const field_at& field, const std::string& text, const std::string& what)
    {
        const int end = drawn.at({field.y, text}).caret_x;
        return wait_for([&](const shot& s) { return shows(s, field, text) && caret_at(s, field, text, end); }, what,
                        5000);
    }

    ::testing::AssertionResult wait_shown(const std::string& text, int caret_x, const std::string& what)
    {
        return wait_for([&](const shot& s) { return shows(s, text) && caret_at(s, name_at, text, caret_x); }, what,
                        5000);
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
    EXPECT_TRUE(wait_shown(name, drawn[{200, name}].caret_x, "the typed name with the caret after it"));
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

// A press on the top, the middle or the bottom row of a field's box as
// drawn, right of its text, puts the caret after that field's text, and a
// key typed then ends it: `fields` one after another, `rows_of` each box's
// rows in the window. What is typed is in each field's text as shown.
struct box_press {
    size_t field;
    const char* row;   // "top", "middle", "bottom"
    char key;
};

std::vector<box_press> presses_on(size_t fields, const char* keys)
{
    std::vector<box_press> out;
    for (size_t f = 0; f < fields; ++f)
        for (const char* row : {"top", "middle", "bottom"})
            out.push_back({f, row, *keys++});
    return out;
}

int row_of(const std::vector<int>& rows, const std::string& which)
{
    return which == "top" ? rows.front() : which == "bottom" ? rows.back() : rows[rows.size() / 2];
}

// OPTIONS: each press and digit lands in the proxy field pressed, and the
// preferences written at quit hold what the two fields show.
TEST_F(FieldFocusProgram, APressOnAnyRowOfAProxyBoxGoesToThatField)
{
    const std::vector<field_at> fields = {host_field, port_field};
    const std::vector<std::vector<int>> rows = box_rows(fields);
    for (const auto& r : rows)
        ASSERT_GE(r.size(), 18u) << "a proxy box shows less than 18 rows";
    const std::vector<box_press> presses = presses_on(fields.size(), "123456");
    std::vector<std::string> texts = {"127.0.0.1", std::to_string(mirror->port())};
    std::vector<std::vector<std::string>> shown(fields.size());
    for (size_t f = 0; f < fields.size(); ++f)
        shown[f].push_back(texts[f]);
    for (const box_press& p : presses)
        shown[p.field].push_back(shown[p.field].back() + p.key);
    for (size_t f = 0; f < fields.size(); ++f)
        draw_texts(fields[f], shown[f]);

    ASSERT_TRUE(start(proxy_args()));
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    const char* const names[] = {"host", "port"};
    for (const box_press& p : presses) {
        const field_at& f = fields[p.field];
        std::string& text = texts[p.field];
        const std::string what = std::string("the proxy ") + names[p.field] + "'s " + p.row + " row";
        click({f.right() - 3, row_of(rows[p.field], p.row)});
        pointer_aside();
        ASSERT_TRUE(wait_shown(f, text, "the caret after the text, pressed on " + what));
        text += p.key;
        type(std::string(1, p.key));
        ASSERT_TRUE(wait_shown(f, text, "the key typed after a press on " + what));
    }
    const auto both_shown = [&](const shot& s) { return shows(s, host_field, texts[0]) && shows(s, port_field, texts[1]); };
    EXPECT_TRUE(wait_for(both_shown, "each proxy field with what was typed into it", 5000));
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    click(bar.quit);
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    const std::string prefs = data_file("Volnair Installer.prf");
    for (const std::string& line : {"_proxy_host " + texts[0] + "\n", "_proxy_port " + texts[1] + "\n",
                                    "_proxy_port_int " + texts[1] + "\n"})
        EXPECT_NE(prefs.find(line), std::string::npos) << line << prefs;
}

// Pick Destination: each press and letter lands in the install name, and
// the install folder has the name shown.
TEST_F(FieldFocusProgram, APressOnAnyRowOfTheNameBoxGoesToIt)
{
    const std::vector<box_press> presses = presses_on(1, "xyz");
    std::vector<std::string> names = {default_name};
    for (const box_press& p : presses)
        names.push_back(names.back() + p.key);
    draw_names(names);
    const std::vector<int> rows = box_rows({name_at})[0];
    ASSERT_GE(rows.size(), 18u) << "the name box shows less than 18 rows";

    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    std::string name = default_name;
    for (const box_press& p : presses) {
        const std::string what = std::string("the name box's ") + p.row + " row";
        click({name_at.right() - 3, row_of(rows, p.row)});
        pointer_aside();
        ASSERT_TRUE(wait_shown(name_at, name, "the caret after the name, pressed on " + what));
        name += p.key;
        type(std::string(1, p.key));
        ASSERT_TRUE(wait_shown(name_at, name, "the key typed after a press on " + what));
    }
    install_as(name);
}

// A paste through the X clipboard of a text with line ends and tabs into
// the proxy host: the field shows it on its one line, line ends as blanks,
// and the preferences written at quit hold what it shows.
TEST_F(FieldFocusProgram, PastedLineEndsShowAsBlanksInTheProxyHostAndAreSavedSo)
{
    const std::string shown = "evil.example second";
    draw_texts(host_field, {shown});
    ASSERT_TRUE(start(proxy_args()));
    click(bar.options);
    ASSERT_TRUE(wait_for(shows_prefs, "the preferences pop-up"));
    ASSERT_TRUE(x_clipboard_put("evil.example\nsecond"));
    key("ctrl+v");   // over the host, which opens selected
    key("End");
    ASSERT_TRUE(wait_shown(host_field, shown, "the pasted host on one line"));
    click(prefs_close_box);
    ASSERT_TRUE(wait_step(welcome));
    quit(bar.quit);
    const std::string prefs = data_file("Volnair Installer.prf");
    EXPECT_NE(prefs.find("_proxy_host " + shown + "\n"), std::string::npos) << prefs;
}

// The same into the install name: the name shown is the name the install
// folder gets.
TEST_F(FieldFocusProgram, PastedLineEndsShowAsBlanksInTheInstallNameAndMakeItsFolder)
{
    const std::string shown = "Volnair Test Name";
    draw_names({shown});
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    ASSERT_TRUE(x_clipboard_put("Volnair\r\nTest\tName"));
    key("Tab");   // the name field, its default name selected
    key("ctrl+v");
    key("End");
    ASSERT_TRUE(wait_shown(name_at, shown, "the pasted name on one line"));
    install_as(shown);
}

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
    const int end_x = drawn[{200, default_name}].caret_x;
    ASSERT_TRUE(wait_shown(default_name, end_x, "the default name with the caret after it"));

    std::string typed;
    for (int i = 0; i < 84; ++i)
        typed += "xWm "[i % 4];
    type(typed);
    const shot& blank = drawn[{200, default_name}].picture;
    const auto margins_kept = [&](const shot& s) {
        for (int row = name_at.line_top(); row < name_at.line_bottom(); ++row) {
            for (int x = name_at.x - 6; x < name_at.x; ++x)
                if (!white(s.at(x, row)) && white(blank.at(x, row)))
                    return false;
            for (int x = name_at.right() - 3; x < name_at.right() + 3; ++x)
                if (!white(s.at(x, row)))
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(stays(margins_kept, "the scrolled text within the margins", 1200));

    xdotool("key", {"--repeat", "84", "--delay", "5", "BackSpace"});
    EXPECT_TRUE(wait_shown(default_name, end_x, "the default name again after BackSpace"));
    key("Home");
    EXPECT_TRUE(wait_shown(default_name, name_at.x, "the default name with the caret at its start"));
    type("A");
    key("End");
    EXPECT_TRUE(wait_shown(front, drawn[{200, front}].caret_x, "the caret at the name's end"));
    type("Z");
    EXPECT_TRUE(wait_shown(ends, drawn[{200, ends}].caret_x, "the name with a letter at either end"));
    install_as(ends);
}

}   // namespace
