// The general preferences pop-up: the port number a port text gives, the
// pop-up run through real frames of the toolkit with scripted input (the
// list, the check box and the proxy fields change the settings, the loop
// ends when the pop-up closes or the quit flag is set), what the preference
// file then holds, and its texts in the translation tables.
#include "installer/wizard/wiz_prefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_options.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/lang.h"
#include "files/pref.h"
#include "graphics/ogl_screen.h"
#include "installer/inst_startup.h"
#include "installer/planning/inst_settings.h"
#include "tests/support/core_runtime.h"
#include "tests/support/ui_screen.h"
#include "ui/butn.h"
#include "ui/butn_frame.h"
#include "ui/mbar.h"
#include "ui/popup.h"

namespace {

TEST(WizPrefs, PortNumberOfTheText)
{
    const struct {
        const char* text;
        int port;
    } rows[] = {
        {"", 0},          {"8080", 8080},   {"+8080", 8080},  {"-8080", -8080}, {"0", 0},
        {"000000080", 80}, {"123456789", 123456789}, {"-999999999", -999999999},
        {"1234567890", -1}, {"+1234567890", -1}, {"80a", -1},  {"+", -1},        {"-", -1},
        {"+-80", -1},     {"--80", -1},     {"8-0", -1},      {"80+", -1},      {" 80", -1},
        {"80 ", -1},      {"0x50", -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(INST_proxy_port_of(r.text), r.port) << '"' << r.text << '"';
}

// Every text of the pop-up, as the widgets take it.
const char* const prefs_texts[] = {
    "Prefs",
    "General Preferences",
    "Proxy (if you are behind a firewall with a Proxy)",
    "Operating System to download Volnair for:|(Install and copy the entire Volnair folder to another "
    "computer if you like)",
    "|Log installer actions. Turn this on to output the installer file downloads and stuff to the file log.txt.",
    "-proxy host",
    "-proxy port",
};

std::string tr(const char* english)
{
    std::string out;
    return LANG_translate(out, english);
}

// Each table translates every text and keeps what the widgets read in it:
// the three systems of the list, the "|" between a label's sides, the "-"
// that keeps a field's label on one line.
TEST(WizPrefs, EveryTextIsTranslatedInEveryTable)
{
    core_log_capture log;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        for (const char* text : prefs_texts) {
            const std::string out = tr(text);
            EXPECT_NE(out, text) << lang;
            std::string left, right, help, en_left, en_right, en_help;
            BTN_split_label(out, left, right, help);
            BTN_split_label(text, en_left, en_right, en_help);
            EXPECT_EQ(left.empty(), en_left.empty()) << lang << ": " << out;
            EXPECT_EQ(right.empty(), en_right.empty()) << lang << ": " << out;
            EXPECT_EQ(out[0] == '-', text[0] == '-') << lang << ": " << out;
        }
        std::vector<std::string> systems;
        ASSERT_TRUE(BTN_list_items(tr("Macintosh-Windows-Linux"), '-', systems));
        EXPECT_EQ(systems.size(), 3u) << lang;
    }
    LANG_reset();
}

// One scripted frame: the messages it hands to the window procedure, made
// when the frame runs, so that a point may depend on what the pop-up drew.
using Step = std::function<std::vector<PLAT_message>()>;

struct Script {
    std::vector<Step> steps;
    size_t frames = 0;   // frames run so far
};
Script script;

// The program's frame under test: the next step's messages through a real
// frame of the toolkit, whose wizard place stays empty while the pop-up is up.
// Past the script's end it sets the quit flag and closes the pop-up, so a
// loop that misses its end still ends the test, with a frame too many.
void scripted_frame()
{
    std::vector<PLAT_message> msgs;
    if (script.frames < script.steps.size())
        msgs = script.steps[script.frames]();
    ++script.frames;
    ui_frame(msgs, [] {});
    if (script.frames > script.steps.size()) {
        HL_quit_flag = 1;
        POPUP_set_type(POPUP_none);
    }
}

// Window pixels of pop-up point (x, y).
int wx(float x)
{
    return int(OGL_screen.origin_x + x);
}
int wy(float y)
{
    return int(OGL_screen.origin_y + y);
}

// A press at pop-up point (x, y), then its release in the next frame.
std::vector<Step> click(float x, float y)
{
    return {[=] { return std::vector<PLAT_message>{ui_move(wx(x), wy(y)), ui_press(wx(x), wy(y))}; },
            [=] { return std::vector<PLAT_message>{ui_release(wx(x), wy(y))}; }};
}

// A click on entry `i` of the open drop-down, where it was laid out.
std::vector<Step> pick(int i)
{
    auto point = [i] {
        const MBAR_rect& r = MBAR_menu_bar.menus[MBAR_list_slot].items[i].rect;
        return std::pair<int, int>{wx((r.left + r.right) / 2.0f), wy((r.bottom + r.top) / 2.0f)};
    };
    return {[=] {
                const auto [x, y] = point();
                return std::vector<PLAT_message>{ui_move(x, y), ui_press(x, y)};
            },
            [=] {
                const auto [x, y] = point();
                return std::vector<PLAT_message>{ui_release(x, y)};
            }};
}

std::vector<Step> keys(const std::vector<PLAT_message>& msgs)
{
    return {[=] { return msgs; }};
}

std::vector<Step> escape()
{
    return keys(ui_tap(27, 27));
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pop-up points of the widgets: the list's line, the check box, the port field.
constexpr float list_x = 260, list_y = 303;
constexpr float box_x = 140, box_y = 253;
constexpr float port_x = 150, port_y = 24;

struct PrefsPopup : ::testing::Test {
    UiScreen ui;
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        HL_set_frame(scripted_frame);
        HL_quit_flag = 0;
        LANG_reset();
        LANG_current = LANG_english;
        INST_target_os = INST_OS_IBM;
        INST_log_actions = 0;
        HTTP_reset_client();
    }
    void TearDown() override
    {
        HL_set_frame(nullptr);
        HL_quit_flag = 0;
        LANG_reset();
        HTTP_reset_client();
        MBAR_menu_bar.open_menu = -1;
        MBAR_menu_bar.list_owner = 0;
    }
    // Runs the pop-up over `steps`; the frames it ran.
    size_t run(const std::vector<Step>& steps)
    {
        script = Script{steps, 0};
        INST_screen_general_prefs();
        EXPECT_EQ(OGL_screen.popup_type, POPUP_none) << "the pop-up is closed on return";
        return script.frames;
    }
};

TEST_F(PrefsPopup, TheListChoiceIsTheTarget)
{
    // pick -1: the list is not opened. ALL has no entry and stays until a choice.
    const struct {
        int start, pick, target;
    } rows[] = {
        {INST_OS_IBM, -1, INST_OS_IBM}, {INST_OS_ALL, -1, INST_OS_ALL}, {INST_OS_IBM, 2, INST_OS_LIN},
        {INST_OS_LIN, 0, INST_OS_APL},  {INST_OS_ALL, 1, INST_OS_IBM},
    };
    for (const auto& r : rows) {
        INST_target_os = r.start;
        std::vector<Step> steps = r.pick < 0 ? escape() : click(list_x, list_y) + pick(r.pick) + escape();
        EXPECT_EQ(run(steps), steps.size()) << "Escape closes the pop-up";
        EXPECT_EQ(INST_target_os, r.target) << r.start << " " << r.pick;
        EXPECT_EQ(HL_quit_flag, 0);
    }
}

TEST_F(PrefsPopup, TheCheckBoxTogglesActionLogging)
{
    for (int start : {0, 1}) {
        INST_log_actions = start;
        run(click(box_x, box_y) + escape());
        EXPECT_EQ(INST_log_actions, 1 - start);
    }
    run(click(box_x + 40, box_y + 30) + escape());
    EXPECT_EQ(INST_log_actions, 0) << "a click beside the box changes nothing";
}

TEST_F(PrefsPopup, TheProxyFieldsSetTheClient)
{
    // The host field has the keyboard first; Tab moves to the port.
    run(keys(ui_type("proxy.lan")) + keys(ui_tap(9, 9)) + keys(ui_type("8080")) + escape());
    EXPECT_EQ(HTTP_client.proxy_host, "proxy.lan");
    EXPECT_EQ(HTTP_client.proxy_port_text, "8080");
    EXPECT_EQ(HTTP_client.proxy_port, 8080);

    // A click in the port field, a letter typed after the digits: no number.
    run(click(port_x, port_y) + keys(ui_type("a")) + escape());
    EXPECT_EQ(HTTP_client.proxy_port_text, "8080a");
    EXPECT_EQ(HTTP_client.proxy_port, -1);
    EXPECT_EQ(HTTP_client.proxy_host, "proxy.lan");

    // A port given only as a number is the field's text, and a digit typed
    // after it makes the new number.
    HTTP_client.proxy_port_text.clear();
    HTTP_client.proxy_port = 8080;
    run(click(port_x, port_y) + keys(ui_type("1")) + escape());
    EXPECT_EQ(HTTP_client.proxy_port_text, "80801");
    EXPECT_EQ(HTTP_client.proxy_port, 80801);

    // Emptied, the field leaves no port: the client's 80.
    HTTP_client.proxy_port = 3128;
    run(click(port_x, port_y) + keys(ui_tap(8, 8)) + keys(ui_tap(8, 8)) + keys(ui_tap(8, 8)) + keys(ui_tap(8, 8)) +
        escape());
    EXPECT_EQ(HTTP_client.proxy_port_text, "");
    EXPECT_EQ(HTTP_client.proxy_port, 0);
}

// Opened and closed with nothing changed, the pop-up leaves every setting as
// it found it (the preference file the quit writes is the same byte for
// byte), while its port field shows the port the client uses: the number's
// own text when the port text is empty or gives another number.
TEST_F(PrefsPopup, ClosedUnchangedKeepsEveryPreference)
{
    core_temp_dir dir;
    core_log_capture log;
    const core_env_scope env({{"XDG_DATA_HOME", dir.path + "data"}, {"TMPDIR", dir.path}});
    CMD_options.clear();
    INST_startup();
    const std::string file = dir.path + "data/Volnair/Volnair Installer.prf";
    const struct {
        const char* text;
        int number;
        const char* shown;
    } rows[] = {
        {"", 8080, "8080"}, {"", 0, ""},     {"3128", 3128, "3128"}, {"+3128", 3128, "+3128"}, {"abc", -1, "abc"},
        {"3128", 99, "99"}, {"abc", 0, ""},  {"", 70000, "70000"},   {"", -1, "-1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.text + "\" " + std::to_string(r.number));
        HTTP_client.proxy_host = "proxy.lan";
        HTTP_client.proxy_port_text = r.text;
        HTTP_client.proxy_port = r.number;
        INST_log_actions = 1;
        INST_target_os = INST_OS_LIN;
        ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
        const std::string before = core_read_file(file);
        ASSERT_FALSE(before.empty());
        std::string shown = "(no frame)";
        const Step look = [&] {
            shown = HTTP_client.proxy_port_text;
            return std::vector<PLAT_message>{};
        };
        run(keys({}) + std::vector<Step>{look} + escape());
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(HTTP_client.proxy_port_text, r.text);
        EXPECT_EQ(HTTP_client.proxy_port, r.number);
        EXPECT_EQ(INST_target_os, INST_OS_LIN);
        ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
        EXPECT_EQ(core_read_file(file), before);
    }
    FILE_os_dir_remove_temp();
}

TEST_F(PrefsPopup, TheQuitFlagEndsTheLoop)
{
    PLAT_message close;
    close.kind = PLAT_msg_close;
    const size_t frames = run(keys({}) + keys({close}));
    EXPECT_EQ(frames, 2u) << "no frame after the one that set the flag";
    EXPECT_EQ(HL_quit_flag, 1);

    // A quit flag set before the pop-up opens runs no frame.
    EXPECT_EQ(run(escape()), 0u);
}

TEST_F(PrefsPopup, TheTitleIsTranslated)
{
    LANG_load(LANG_german);
    run(keys({}) + keys({}) + escape());
    EXPECT_EQ(POPUP_title, tr("Prefs"));
    EXPECT_NE(POPUP_title, "Prefs");
}

// What the pop-up set is what the quit's write puts in the preference file,
// through the ties the installer's start-up makes.
TEST_F(PrefsPopup, ThePreferenceFileHoldsWhatWasSet)
{
    core_temp_dir dir;
    core_log_capture log;
    const core_env_scope env({{"XDG_DATA_HOME", dir.path + "data"}, {"TMPDIR", dir.path}});
    CMD_options.clear();
    INST_startup();
    run(click(box_x, box_y) + keys(ui_type("proxy.lan")) + keys(ui_tap(9, 9)) + keys(ui_type("+3128")) +
        escape());
    EXPECT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    const std::string file = core_read_file(dir.path + "data/Volnair/Volnair Installer.prf");
    for (const char* line : {"\n_log_actions 1\n", "\n_proxy_host proxy.lan\n", "\n_proxy_port +3128\n",
                             "\n_proxy_port_int 3128\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    FILE_os_dir_remove_temp();
}

}  // namespace
