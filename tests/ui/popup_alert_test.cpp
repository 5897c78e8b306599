// The alert pop-up and the language chooser as the user meets them: the real
// frame loop pumping the X server's events, driven with xdotool from outside
// while the alert waits.
#include "ui/popup_alert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/btn_input.h"
#include "core/hl_alert.h"
#include "core/hl_event.h"
#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "files/lang.h"
#include "graphics/ogl_screen.h"
#include "installer/app/app_frame.h"
#include "platform/plat_window.h"
#include "tests/support/core_runtime.h"
#include "tests/support/mirror.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"
#include "ui/file_dialog.h"
#include "ui/popup.h"

namespace {

// The program's frame, counting the frames run with a pop-up up: keys sent
// before the pop-up opens are emptied from the queue when it does, so the
// driver waits for one.
std::atomic<int> popup_frames{0};

void frame_counting_popups()
{
    APP_frame();
    if (OGL_screen.popup_type != 0)
        ++popup_frames;
}

// xdotool commands run one after another from a thread of their own,
// starting once a frame has run with the pop-up up (at most 20 s).
struct Driver {
    std::thread thread;
    explicit Driver(std::vector<std::vector<std::string>> commands)
    {
        popup_frames = 0;
        HL_set_frame(frame_counting_popups);
        thread = std::thread([commands] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (popup_frames < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& c : commands) {
                std::vector<std::string> argv = {"/usr/bin/xdotool"};
                argv.insert(argv.end(), c.begin(), c.end());
                mirror_run(argv);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~Driver()
    {
        thread.join();
        HL_set_frame(APP_frame);
    }
};

struct AlertPopup : ::testing::Test {
    UiScreen ui;
    core_log_capture log;
    std::string window;
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        window = std::to_string(PLAT_window_system_id(0));
        HL_gui_ready = 1;
        HL_quit_flag = 0;
        LANG_reset();
        LANG_current = LANG_english;
    }
    void TearDown() override
    {
        HL_gui_ready = 0;
        HL_quit_flag = 0;
        LANG_reset();
        LANG_current = LANG_english;
    }
    // A click at pop-up point (x, y) of the alert (origin 190, 170), as
    // xdotool counts it: from the window's top left.
    std::vector<std::vector<std::string>> click_at(int x, int y)
    {
        const std::string wx = std::to_string(190 + x), wy = std::to_string(600 - (170 + y));
        return {{"mousemove", "--window", window, wx, wy}, {"click", "--window", window, "1"}};
    }
};

TEST_F(AlertPopup, AcknowledgedByItsButton)
{
    {
        Driver d(click_at(210, 18));   // "Understood", centred 18 above the bottom
        ZAZIZU_alert(0, "First line", "Second line", "", "", t_info, "popup_alert_test", 7);
    }
    EXPECT_EQ(OGL_screen.popup_type, 0);
    EXPECT_EQ(POPUP_title, "BE ADVISED");
    EXPECT_NE(log.text().find("\nFirst line\nSecond line\n\n\n(popup_alert_test line 7)\n"),
              std::string::npos);
}

// Alerts that open one after another under a pointer that has not moved
// since the screen before (three disk-full alerts): one click on the
// button, with no motion, closes each.
TEST_F(AlertPopup, ClickOnItsButtonUnderAStillPointer)
{
    const int wx = 190 + 210, wy = 600 - (170 + 18);   // "Understood" of the alert
    mirror_run({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(wx), std::to_string(wy)});
    for (int i = 0; i < 50 && BTN_input.mouse_x != 400; ++i) {
        HL_run_frame();   // the screen under the alert learns where the pointer is
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(BTN_input.mouse_x, 400.0f);
    ASSERT_EQ(BTN_input.mouse_y, 188.0f);
    for (int i = 0; i < 3; ++i) {
        std::atomic<bool> closed{false};
        std::thread watchdog([&] {   // ends an alert that the click did not
            for (int n = 0; n < 200 && !closed; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!closed)
                x_send_close_request(std::stoul(window));
        });
        {
            Driver d({{"click", "--window", window, "1"}});
            ZAZIZU_alert(0, "Disk full", "", "", "", t_info, "popup_alert_test", 12);
        }
        closed = true;
        watchdog.join();
        EXPECT_EQ(HL_quit_flag, 0) << "alert " << i << " ignored the click";
        EXPECT_EQ(OGL_screen.popup_type, 0);
        HL_quit_flag = 0;
    }
    EXPECT_EQ(BTN_input.mouse_x, 400.0f) << "back on the screen under the alerts";
    EXPECT_EQ(BTN_input.mouse_y, 188.0f);
}

// In each language with a table the title and the button are the table's:
// the title shows, and "--missing_strings" reports neither lookup.
TEST_F(AlertPopup, TitleAndButtonInEachTranslatedLanguage)
{
    const struct {
        int lang;
        const char* title;
    } cases[] = {
        {LANG_french, "AVERTISSEMENT"},
        {LANG_german, "BITTE BEACHTEN"},
        {LANG_russian, "ВНИМАНИЕ"},
    };
    CMD_options["--missing_strings"] = "";
    for (const auto& c : cases) {
        LANG_load(c.lang);
        std::string title;
        {
            ModalScript script({ModalFrame{{}, [&] { title = POPUP_title; }}});
            ZAZIZU_alert(0, "A line", "", "", "", t_info, "popup_alert_test", 10);
        }
        EXPECT_EQ(title, c.title) << LANG_code(c.lang);
    }
    CMD_options.erase("--missing_strings");
    EXPECT_EQ(log.text().find("\nSTRING "), std::string::npos) << log.text();
    EXPECT_EQ(core_count(log.text(), "(popup_alert_test line 10)"), 3);
}

TEST_F(AlertPopup, AcknowledgedByEnterAndByEscape)
{
    for (const char* key : {"Return", "KP_Enter", "Escape"}) {
        Driver d({{"key", "--window", window, key}});
        ZAZIZU_alert(0, key, "", "", "", t_info, "popup_alert_test", 8);
        EXPECT_EQ(OGL_screen.popup_type, 0) << key;
    }
    EXPECT_EQ(core_count(log.text(), "(popup_alert_test line 8)"), 3);
}

TEST_F(AlertPopup, QuitRequestEndsTheLoop)
{
    std::thread closer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        x_send_close_request(std::stoul(window));
    });
    ZAZIZU_alert(0, "Waiting", "", "", "", t_info, "popup_alert_test", 9);
    closer.join();
    EXPECT_EQ(HL_quit_flag, 1);
    EXPECT_EQ(OGL_screen.popup_type, 0);
}

TEST_F(AlertPopup, LanguageChooserSetsTheLanguage)
{
    std::vector<int> langs;
    LANG_available(langs);
    ASSERT_GE(langs.size(), 3u);
    // Escape first: had it closed the chooser, the choice after it would be lost.
    // German is the third choice: its box at (W/2 - 25, 180 - 40) = (185, 140).
    std::vector<std::vector<std::string>> commands = {{"key", "--window", window, "Escape"}};
    for (const auto& c : click_at(185, 143))
        commands.push_back(c);
    for (const auto& c : click_at(210, 18))
        commands.push_back(c);   // "Accept"
    {
        Driver d(commands);
        ZAZIZU_alert(-1, "-", "-", "-", "-", t_language, "hl_init", 930);
    }
    EXPECT_EQ(LANG_current, langs[2]);
    EXPECT_EQ(OGL_screen.popup_type, -1);      // the chooser's return type
    EXPECT_EQ(POPUP_title, "Language/");
    EXPECT_EQ(log.text().find("hl_init line 930"), std::string::npos);   // a chooser logs nothing
    POPUP_set_type(0);
}

// A fatal alert waits in its pop-up for the acknowledgement, then ends the
// program (t_crash: exit code 1 after its log lines and stack crawl).
TEST(AlertPopupFatal, CrashAlertWaitsForItsButtonThenEnds)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    core_temp_dir dir;
    const core_child_end end = core_run_child(dir.path, [&] {
        UiScreen ui;
        if (!ui.ok())
            std::_Exit(98);
        HL_log_open(dir.path + "log.txt");
        HL_gui_ready = 1;
        const std::string window = std::to_string(PLAT_window_system_id(0));
        std::thread clicker([window, marker = dir.path + "clicked"] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::ofstream(marker) << "1";
            const std::string wx = std::to_string(190 + 210), wy = std::to_string(600 - (170 + 18));
            mirror_run({"/usr/bin/xdotool", "mousemove", "--window", window, wx, wy});
            mirror_run({"/usr/bin/xdotool", "click", "--window", window, "1"});
        });
        clicker.detach();
        ZAZIZU_alert(0, "Bad thing", "", "", "", t_crash, "popup_alert_test", 11);
        std::_Exit(97);   // never reached: t_crash does not return
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "clicked")) << "it ended before its button was clicked";
    EXPECT_NE(core_read_file(dir.path + "log.txt").find("Bad thing\n\n\n\n(popup_alert_test line 11)"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "stack_crawl.txt"));
}

TEST_F(AlertPopup, FolderPathPopUpWithoutADesktopChooser)
{
    core_temp_dir dir;
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.path.c_str(), 1);   // no zenity
    unsetenv("VOLNAIR_CHOOSE_FOLDER");
    std::string path = "keep";
    {
        // The field starts with the initial folder selected: typing replaces it.
        Driver d({{"type", "--window", window, dir.path + "sub"}, {"key", "--window", window, "Return"}});
        std::filesystem::create_directory(dir.path + "sub");
        EXPECT_TRUE(DLG_choose_file(DLG_choose_folder, "Where to install", "/nowhere/", path));
    }
    EXPECT_EQ(path, dir.path + "sub/");
    EXPECT_EQ(OGL_screen.popup_type, 0);
    {
        Driver d({{"key", "--window", window, "Escape"}});
        EXPECT_FALSE(DLG_choose_file(DLG_choose_folder, "Where to install", dir.path, path));
    }
    EXPECT_EQ(path, dir.path + "sub/");
    setenv("PATH", old_path.c_str(), 1);
}

}   // namespace
