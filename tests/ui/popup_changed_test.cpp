// The modified-file question driven through its own frames: scripted clicks,
// keys, close requests and an alert through the real window procedure,
// drawn under Xvfb.
#include "ui/popup_changed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "core/hl_options.h"
#include "files/lang.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_screen.h"
#include "tests/support/core_runtime.h"
#include "tests/support/gl_window.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"
#include "ui/popup_alert.h"

namespace {

const std::string PATH = "/home/user/Volnair 9 Demo/Aircraft/plane.acf";

struct PopupChanged : ::testing::Test {
    UiScreen ui;
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        HL_quit_flag = 0;
    }
    void TearDown() override
    {
        POPUP_set_type(POPUP_none);
        CMD_options.clear();
        LANG_reset();
        LANG_current = LANG_english;
    }
    static std::vector<ModalFrame> click(float x, float y) { return modal_click(POPUP_changed_files, x, y); }
};

// Each button's box is its centre x +- half its width and y +- 10, bounds
// included: the upper row at y 53 (this file at x 96, 160 wide; the folder at
// x 308, 260 wide), the lower row at y 28 with Cancel at x 584, 200 wide.
// Anywhere else nothing answers and the question waits until the script runs
// out. Every variant has the same buttons in the same places.
TEST_F(PopupChanged, ClicksOnTheButtonsAnswerAndNothingElseDoes)
{
    const int none = 0;
    const struct {
        float x, y;
        int answer;
    } cases[] = {
        {96, 53, POPUP_changed_proceed},         {16, 43, POPUP_changed_proceed},
        {176, 63, POPUP_changed_proceed},        {96, 28, POPUP_changed_keep},
        {16, 18, POPUP_changed_keep},            {176, 38, POPUP_changed_keep},
        {308, 53, POPUP_changed_proceed_folder}, {178, 63, POPUP_changed_proceed_folder},
        {438, 43, POPUP_changed_proceed_folder}, {308, 28, POPUP_changed_keep_folder},
        {178, 18, POPUP_changed_keep_folder},    {438, 38, POPUP_changed_keep_folder},
        {584, 28, POPUP_changed_cancel},         {484, 18, POPUP_changed_cancel},
        {684, 38, POPUP_changed_cancel},
        {96, 40.5f, none},  {308, 40.5f, none}, {96, 64, none},  {308, 17, none},
        {15, 53, none},     {177.4f, 28, none}, {439, 53, none}, {460, 28, none},
        {584, 53, none},    {685, 28, none},    {20, 100, none}, {700, 80, none},
    };
    for (int deleting : {0, 1, -7}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "deleting " << deleting << " at " << c.x << "," << c.y);
            ModalScript script(click(c.x, c.y));
            EXPECT_EQ(POPUP_ask_changed_file(PATH, deleting), c.answer == none ? POPUP_changed_cancel : c.answer);
            EXPECT_EQ(script.ran_out(), c.answer == none);
            EXPECT_EQ(OGL_screen.popup_type, POPUP_none);
        }
    }
}

// A press over a button's place before the question cannot answer it: not
// one in the frame that led to the call, nor the click that answered the
// question just before.
TEST_F(PopupChanged, ThePressThatAskedItCannotAnswerIt)
{
    int px = 0, py = 0;
    modal_pixel(POPUP_changed_files, 96, 53, &px, &py);
    ui_frame({ui_move(px, py), ui_press(px, py)}, [] {});
    {
        ModalScript script({});
        EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_cancel);
        EXPECT_TRUE(script.ran_out());
    }
    ModalScript script(click(96, 53));
    EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_proceed);
    EXPECT_EQ(POPUP_ask_changed_file(PATH, 1), POPUP_changed_cancel);
    EXPECT_TRUE(script.ran_out());
    EXPECT_EQ(script.frames_run(), 2);   // the click's two frames, then the second question waited
}

TEST_F(PopupChanged, EnterAndEscapeLeaveItUp)
{
    std::vector<ModalFrame> frames = {{ui_tap(13, 13), nullptr}, {ui_tap(27, 27), nullptr}};
    for (ModalFrame& f : click(308, 28))
        frames.push_back(f);
    ModalScript script(frames);
    EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_keep_folder);
    EXPECT_EQ(script.frames_run(), 3);   // the keys' two frames, then the press
}

// Every way the question is taken away answers as Cancel. A replaced pop-up
// is left as it is; the quit flag leaves no pop-up.
TEST_F(PopupChanged, TakenAwayItAnswersCancel)
{
    auto alert = [] { POPUP_show_alert(POPUP_none, "The disk is full.", "", "", "", t_info, "here"); };
    const struct {
        const char* name;
        std::vector<ModalFrame> frames;
        int popup_after, quit_after;
    } cases[] = {
        {"a close request", {modal_close()}, POPUP_none, 1},
        {"an alert, acknowledged", {{{}, alert}, {}, {ui_tap(13, 13), nullptr}}, POPUP_none, 0},
        {"another pop-up", {{{}, [] { POPUP_set_type(POPUP_prefs); }}}, POPUP_prefs, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HL_quit_flag = 0;
        ModalScript script(c.frames);
        EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_cancel);
        EXPECT_FALSE(script.ran_out());
        EXPECT_EQ(OGL_screen.popup_type, c.popup_after);
        EXPECT_EQ(HL_quit_flag, c.quit_after);
        EXPECT_EQ(script.frames_run(), int(c.frames.size()));
    }
}

// The texts a pass looks up, from the "--missing_strings" report of a table
// that holds none of them.
std::set<std::string> looked_up(core_log_capture& log, size_t from)
{
    std::set<std::string> out;
    const std::string text = log.text();
    for (size_t a = from, b; a < text.size(); a = b + 1) {
        b = text.find('\n', a);
        if (b == std::string::npos)
            b = text.size();
        const std::string line = text.substr(a, b - a);
        const size_t split = line.find("====");
        if (line.rfind("STRING ", 0) == 0 && split != std::string::npos)
            out.insert(line.substr(7, split - 7));
    }
    return out;
}

// Each variant looks up its seven texts and the pop-up's title, never the
// path; any non-zero flag asks the delete variant.
TEST_F(PopupChanged, EachVariantTranslatesItsOwnTexts)
{
    const std::set<std::string> install = {
        "SAY INTENTIONS", "I am about to install:",
        "but it appears you have modified this file. What to do?", "OVERWRITE THE OLD FILE",
        "KEEP THE OLD FILE", "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
        "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!",
    };
    const std::set<std::string> remove = {
        "SAY INTENTIONS", "I am about to DELETE:",
        "because we no longer use this file, but it appears you have modified it. What to do?",
        "DELETE THE OLD FILE", "KEEP THE OLD FILE", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
        "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!",
    };
    core_log_capture log;
    core_temp_dir dir;
    const std::string table = dir.path + "table.txt";
    std::ofstream(table) << "A\n900 version\nTRANSLATION\n\nSTRING Welcome====Bienvenue\n";
    CMD_options["--missing_strings"] = "";
    const struct {
        int deleting;
        const std::set<std::string>* texts;
    } cases[] = {{0, &install}, {1, &remove}, {2, &remove}, {-1, &remove}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleting);
        LANG_load_table(table, 1);
        const size_t from = log.text().size();
        ModalScript script({ModalFrame{}});
        EXPECT_EQ(POPUP_ask_changed_file(PATH, c.deleting), POPUP_changed_cancel);
        EXPECT_EQ(looked_up(log, from), *c.texts);
    }
}

// The built-in French, German and Russian tables hold every text of both
// variants.
TEST_F(PopupChanged, EveryTextIsInEachTable)
{
    core_log_capture log;
    CMD_options["--missing_strings"] = "";
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        for (int deleting : {0, 1}) {
            SCOPED_TRACE(testing::Message() << LANG_code(lang) << " deleting " << deleting);
            LANG_current = lang;
            LANG_load(lang);
            const size_t from = log.text().size();
            ModalScript script({ModalFrame{}});
            EXPECT_EQ(POPUP_ask_changed_file(PATH, deleting), POPUP_changed_cancel);
            EXPECT_EQ(looked_up(log, from), std::set<std::string>());
        }
    }
}

// Every label stays inside its button, with a margin on either side, in
// every language: the buttons' widths are fixed, so a long translation would
// run out over its neighbour.
TEST_F(PopupChanged, EveryLabelFitsItsButtonInEachLanguage)
{
    const struct {
        const char* label;
        float width;
    } buttons[] = {
        {"OVERWRITE THE OLD FILE", 160},
        {"DELETE THE OLD FILE", 160},
        {"KEEP THE OLD FILE", 160},
        {"OVERWRITE EVERY OLD FILE IN THIS DIRECTORY", 260},
        {"DELETE EVERY OLD FILE IN THIS DIRECTORY", 260},
        {"KEEP EVERY OLD FILE IN THIS DIRECTORY", 260},
        {"CANCEL THE WHOLE INSTALLATION!", 200},
    };
    for (int lang : {LANG_english, LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        for (const auto& b : buttons) {
            const std::string label = LANG_tr(b.label);
            EXPECT_LE(FONT_string_width(label), b.width - 6) << LANG_code(lang) << ": " << label;
        }
    }
}

// Whether the question's box from (x0, y0) to (x1, y1) holds any ink.
bool ink_in(float x0, float x1, float y0, float y1)
{
    const float ground[2] = {740, 110};   // blank pop-up ground
    return modal_ink_in(POPUP_changed_files, x0, x1, y0, y1, ground);
}

// The three lines stand at their heights and the five buttons in their
// places; between the lines and the buttons, and beside Cancel on the upper
// row, lies blank ground.
TEST_F(PopupChanged, LinesAndButtonsStandInTheirPlaces)
{
    bool checked = false;
    auto probe = [&] {
        EXPECT_TRUE(ink_in(20, 120, 99, 106)) << "the first line";
        EXPECT_TRUE(ink_in(20, 120, 89, 96)) << "the path";
        EXPECT_TRUE(ink_in(20, 120, 79, 86)) << "the third line";
        const struct {
            float x, y;
        } buttons[] = {{96, 53}, {96, 28}, {308, 53}, {308, 28}, {584, 28}};
        for (const auto& b : buttons)
            EXPECT_TRUE(ink_in(b.x - 5, b.x + 5, b.y - 4, b.y + 4)) << "a button at " << b.x << "," << b.y;
        EXPECT_FALSE(ink_in(20, 730, 66, 75)) << "nothing between the lines and the buttons";
        EXPECT_FALSE(ink_in(490, 730, 45, 60)) << "nothing above Cancel";
        if (::testing::Test::HasFailure())
            gl_save_png(std::string(VOL_BINARY_DIR) + "/screens/popup_changed_layout.png");
        checked = true;
    };
    ModalScript script({{{}, probe}});
    EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_cancel);
    EXPECT_TRUE(checked);
}

// A path wider than the line goes on 10 units lower, over the third line,
// and is not cut: its continuation reaches where the third line never does.
TEST_F(PopupChanged, ALongPathWrapsOverTheLineBelow)
{
    const std::string long_path = "/" + std::string(260, 'W');
    bool checked = false;
    auto probe = [&] {
        EXPECT_TRUE(ink_in(700, 729, 89, 96)) << "the path's first line runs to the wrap width";
        EXPECT_TRUE(ink_in(600, 700, 79, 86)) << "its continuation";
        if (::testing::Test::HasFailure())
            gl_save_png(std::string(VOL_BINARY_DIR) + "/screens/popup_changed_wrap.png");
        checked = true;
    };
    auto blank = [&] { EXPECT_FALSE(ink_in(600, 700, 79, 86)) << "the third line ends before x 600"; };
    {
        ModalScript script({{{}, blank}});
        EXPECT_EQ(POPUP_ask_changed_file(PATH, 0), POPUP_changed_cancel);
    }
    ModalScript script({{{}, probe}});
    EXPECT_EQ(POPUP_ask_changed_file(long_path, 0), POPUP_changed_cancel);
    EXPECT_TRUE(checked);
}

}   // namespace
