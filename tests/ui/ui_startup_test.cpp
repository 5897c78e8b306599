// The toolkit's start-up steps and the overlay's notices: the language check with
// its chooser, the missing-texture notices; the chooser and an alert after
// start-up in the real program under Xvfb, driven with xdotool.
#include "ui/ui_startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/tman.h"
#include "graphics/ogl_screen.h"
#include "platform/plat_files.h"
#include "tests/support/core_runtime.h"
#include "tests/support/mirror.h"
#include "tests/support/program_run.h"
#include "tests/support/x_client.h"

namespace {

TEST(UiStartup, LanguageCheckFallsBackToEnglishWithTheChooser)
{
    core_log_capture log;
    HL_gui_ready = 0;   // the chooser shows as the message box here
    const struct {
        int start, after;
    } cases[] = {{LANG_german, LANG_german}, {LANG_spanish, LANG_spanish}, {LANG_none, LANG_english},
                 {17, LANG_english}};
    for (const auto& c : cases) {
        LANG_current = c.start;
        UI_language_check();
        EXPECT_EQ(LANG_current, c.after) << c.start;
    }
    LANG_current = LANG_english;
}

TEST(UiStartup, EachMissingTextureNoticeShowsOnce)
{
    core_log_capture log;
    HL_gui_ready = 0;
    OGL_screen.popup_type = 0;
    TMAN_reset();
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "hl_event line"), 0);

    TMAN_missing_other_raise();
    TMAN_missing_scenery_raise();
    UI_texture_notices();
    UI_texture_notices();
    const std::string text = log.text();
    EXPECT_EQ(core_count(text, "Some textures could not be loaded.\n"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 103)"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 101)"), 1);
    EXPECT_EQ(core_count(text, "(hl_event line 102)"), 0);
    EXPECT_LT(text.find("line 101"), text.find("line 103"));   // scenery, aircraft, other
    EXPECT_NE(text.find("This may be an installation problem.  Run the installer/updater again"),
              std::string::npos);

    TMAN_missing_aircraft_raise();
    OGL_screen.popup_type = 2;   // not while a pop-up is up
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "(hl_event line 102)"), 0);
    OGL_screen.popup_type = 0;
    UI_texture_notices();
    EXPECT_EQ(core_count(log.text(), "(hl_event line 102)"), 1);
    TMAN_reset();
}

}   // namespace

// ---- the real program under Xvfb ------------------------------------------

namespace {

// xdotool on the program's window: a click at window pixel (x, y) counted
// from the window's top left, or a key.
void click(unsigned long window, int x, int y)
{
    const std::string w = std::to_string(window);
    mirror_run({"xdotool", "mousemove", "--window", w, std::to_string(x), std::to_string(y)});
    mirror_run({"xdotool", "click", "--window", w, "1"});
}

void key(unsigned long window, const char* name)
{
    mirror_run({"xdotool", "key", "--window", std::to_string(window), name});
}

// The language chooser in an 800 x 600 window: the alert pop-up at (190,
// 170), choice i's box at pop-up (185, 183 - 20 i), "Accept" at (210, 18).
int choice_y(int i)
{
    return 600 - (170 + 183 - 20 * i);
}
const int choice_x = 190 + 185, accept_x = 190 + 210, accept_y = 600 - (170 + 18);

// True when the window shows a pop-up's light panel in its middle with the
// dark window fill beside it (the wizard has its light left panel there).
bool popup_shown(unsigned long window)
{
    int r = 0, g = 0, b = 0, r2 = 0, g2 = 0, b2 = 0;
    return x_window_pixel(window, 400, 300, r, g, b) && r + g + b > 3 * 160 &&
           x_window_pixel(window, 100, 300, r2, g2, b2) && r2 + g2 + b2 < 3 * 160;
}

// Waits up to 10 s for the pop-up to show (`shown`) or to be gone.
bool wait_popup(unsigned long window, bool shown)
{
    for (int i = 0; i < 200; ++i) {
        if (popup_shown(window) == shown)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A locale that names no language the program has, so only "--lang" counts.
const std::vector<std::string> unknown_locale = {"LC_ALL=nl_NL.UTF-8", "LC_MESSAGES=", "LANG=nl_NL.UTF-8"};

TEST(UiStartupProgram, UnknownLanguageShowsTheChooserAndTheChoiceTakesEffect)
{
    ProgramRun run;
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run.start({"--lang=nl"}, unknown_locale));
    const unsigned long window = run.wait_window(30000);
    ASSERT_NE(window, 0u) << run.read("err.txt");
    ASSERT_TRUE(wait_popup(window, true)) << "the chooser" << program_window_saved(window);
    key(window, "Escape");                  // does not close the chooser
    click(window, choice_x, choice_y(2));   // German
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(popup_shown(window)) << program_window_saved(window);
    click(window, accept_x, accept_y);
    EXPECT_TRUE(wait_popup(window, false)) << program_window_saved(window);
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(run.wait_exit(30000), 0);
    const std::string log = run.log();
    EXPECT_NE(log.find(" ==== CHANGING LANGUAGE TO: Deutsch. ===="), std::string::npos) << log;
}

TEST(UiStartupProgram, ChooserAcceptedWithEnterKeepsEnglish)
{
    ProgramRun run;
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run.start({}, {"LC_ALL=tlh_XX", "LC_MESSAGES=", "LANG=tlh_XX"}));
    const unsigned long window = run.wait_window(30000);
    ASSERT_NE(window, 0u) << run.read("err.txt");
    ASSERT_TRUE(wait_popup(window, true)) << "the chooser" << program_window_saved(window);
    key(window, "Return");
    EXPECT_TRUE(wait_popup(window, false)) << program_window_saved(window);
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(run.wait_exit(30000), 0);
    const std::string log = run.log();
    EXPECT_EQ(log.find("CHANGING LANGUAGE"), std::string::npos) << log;
}

TEST(UiStartupProgram, KnownLanguageShowsNoChooser)
{
    ProgramRun run;
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run.start({"--lang=fr"}, unknown_locale));
    const unsigned long window = run.wait_window(30000);
    ASSERT_NE(window, 0u) << run.read("err.txt");
    // The chooser would come before the first frame: once a frame shows
    // the wizard, start-up is past it.
    EXPECT_TRUE(program_wait_wizard(window)) << "a pop-up covers the middle";
    EXPECT_FALSE(popup_shown(window)) << program_window_saved(window);
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(run.wait_exit(30000), 0);
    EXPECT_NE(run.log().find(" ==== CHANGING LANGUAGE TO: Fran"), std::string::npos);
}

}   // namespace

// ---- an alert after start-up in the real program --------------------------

namespace {

// The program's preference file made too large to map: a symbolic link to a
// sparse file of 1 PiB on the memory file system (an ext4 file's size limit
// of 16 TiB still fits the address space). The read after start-up then
// fails with "Vmapped file ran out of memory", an information alert raised
// while the window is up.
class UnmappablePrefs {
public:
    explicit UnmappablePrefs(const std::string& run_dir)
    {
        std::string templ = "/dev/shm/volnair_prefs_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            return;
        folder_ = templ;
        const std::string big = folder_ + "/big.prf";
        const std::string link = run_dir + "/home/.local/share/Volnair/Volnair Installer.prf";
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(link).parent_path(), ec);
        std::ofstream(big).close();
        if (::truncate(big.c_str(), off_t(1) << 50) != 0)
            return;
        std::filesystem::create_symlink(big, link, ec);
        PLAT_mapping m;
        ok_ = !ec && PLAT_map(link, 0, 0, m) == ENOMEM;
        PLAT_unmap(m);
    }
    ~UnmappablePrefs()
    {
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
};

// The alert pop-up centred in the window: its light panel in the middle and
// the window fill beside it.
bool alert_box_shown(unsigned long window)
{
    return popup_shown(window) && program_wait_window_fill(window, 100, 300) &&
           program_wait_window_fill(window, 700, 300);
}

// Waits up to 20 s for `text` in the program's log.
bool wait_log(const ProgramRun& run, const std::string& text)
{
    for (int i = 0; i < 400; ++i) {
        if (run.log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Waits up to 10 s for pixel (x, y) to differ from (r, g, b).
bool wait_pixel_change(unsigned long window, int x, int y, int r, int g, int b)
{
    for (int i = 0; i < 200; ++i) {
        int r1 = r, g1 = g, b1 = b;
        if (x_window_pixel(window, x, y, r1, g1, b1) && (r1 != r || g1 != g || b1 != b))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

const char* const unmappable_alert = "\nVmapped file ran out of memory\n\n\n\n(vmap line 333)\n";

// The information alert waits in its pop-up, logs its lines once it is
// acknowledged, and the program goes on: its frames, then the full quit.
TEST(UiStartupProgram, AlertAfterStartUpWaitsInItsPopUpUntilAcknowledged)
{
    for (const bool by_click : {true, false}) {
        const char* how = by_click ? "a click on its button" : "Enter";
        ProgramRun run;
        ASSERT_TRUE(run.ok());
        UnmappablePrefs prefs(run.dir());
        ASSERT_TRUE(prefs.ok()) << "no file too large to map under /dev/shm";
        ASSERT_TRUE(run.start({"--lang=en", "--missing_strings"}));
        const unsigned long window = run.wait_window(30000);
        ASSERT_NE(window, 0u) << run.read("err.txt");
        ASSERT_TRUE(wait_log(run, "os_dir_prefs")) << "start-up is done before the preferences are read";
        ASSERT_TRUE(wait_popup(window, true)) << how;
        EXPECT_TRUE(alert_box_shown(window)) << how;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(popup_shown(window)) << "it waits: " << how;
        EXPECT_FALSE(run.ended(nullptr));
        EXPECT_EQ(run.log().find("(vmap line 333)"), std::string::npos) << "logged before it was acknowledged";

        if (by_click)
            click(window, accept_x, accept_y);   // "Understood"
        else
            key(window, "Return");
        EXPECT_TRUE(wait_popup(window, false)) << how;
        EXPECT_TRUE(program_wait_wizard(window)) << "the frames go on after " << how;
        EXPECT_FALSE(run.ended(nullptr)) << how;
        ASSERT_TRUE(x_send_close_request(window));
        EXPECT_EQ(run.wait_exit(30000), 0) << how;

        const std::string log = run.log();
        EXPECT_EQ(core_count(log, unmappable_alert), 1) << how << "\n" << log;
        EXPECT_NE(log.find("Mem file error.  Err="), std::string::npos) << how;
        EXPECT_NE(log.find("Clean exit from threads.\n"), std::string::npos) << how;
        // In English nothing is looked up, so nothing is reported untranslated.
        EXPECT_EQ(log.find("\nSTRING "), std::string::npos) << how;
        EXPECT_FALSE(std::filesystem::exists(run.dir() + "/stack_crawl.txt")) << how;
    }
}

// The ink width in pixels of the alert's title, centred in the pop-up's
// title bar (rows 172 to 185 of the 800 x 600 window): the columns with a
// pixel far darker than the bar at the pop-up's left; -1 when unreadable.
int alert_title_width(unsigned long window)
{
    const int left = 200, top = 172, width = 400, height = 14;
    std::vector<unsigned char> rgb;
    if (!x_window_rect(window, left, top, width, height, rgb))
        return -1;
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const unsigned char* p = &rgb[size_t(3 * (y * width + x))];
            const unsigned char* bar = &rgb[size_t(3 * y * width)];
            if ((bar[0] + bar[1] + bar[2]) - (p[0] + p[1] + p[2]) > 150) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

// The title's width once the alert has drawn it (up to 10 s).
int wait_title_width(unsigned long window)
{
    int width = 0;
    for (int i = 0; i < 200 && width <= 0; ++i) {
        width = alert_title_width(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return width;
}

// The same alert's title width in English: a run with "--lang=en".
int english_title_width()
{
    ProgramRun run;
    UnmappablePrefs prefs(run.dir());
    if (!run.ok() || !prefs.ok() || !run.start({"--lang=en"}))
        return -1;
    const unsigned long window = run.wait_window(30000);
    int width = -1;
    if (window != 0 && wait_popup(window, true)) {
        width = wait_title_width(window);
        key(window, "Return");
        wait_popup(window, false);
    }
    if (window != 0)
        x_send_close_request(window);
    run.wait_exit(30000);
    return width;
}

// The language chosen in the chooser is the one of the texts that follow:
// the German table is loaded before the alert raised next, whose title is
// the German one (wider than the English), and every text looked up from
// then on is found there, so "--missing_strings" reports none.
TEST(UiStartupProgram, ChosenLanguageTranslatesTheNextAlert)
{
    ProgramRun run;
    ASSERT_TRUE(run.ok());
    UnmappablePrefs prefs(run.dir());
    ASSERT_TRUE(prefs.ok()) << "no file too large to map under /dev/shm";
    ASSERT_TRUE(run.start({"--lang=nl", "--missing_strings"}, unknown_locale));
    const unsigned long window = run.wait_window(30000);
    ASSERT_NE(window, 0u) << run.read("err.txt");
    ASSERT_TRUE(wait_popup(window, true)) << "the chooser";
    int r0 = 0, g0 = 0, b0 = 0;
    ASSERT_TRUE(x_window_pixel(window, choice_x, choice_y(2) - 3, r0, g0, b0));
    click(window, choice_x, choice_y(2));   // Deutsch
    ASSERT_TRUE(wait_pixel_change(window, choice_x, choice_y(2) - 3, r0, g0, b0)) << "its box is not set";
    click(window, accept_x, accept_y);
    ASSERT_TRUE(wait_log(run, "os_dir_prefs")) << "the chooser was not accepted";
    ASSERT_TRUE(wait_popup(window, true)) << "the alert";
    const int german_title = wait_title_width(window);
    key(window, "Return");
    EXPECT_TRUE(wait_popup(window, false));
    ASSERT_TRUE(x_send_close_request(window));
    EXPECT_EQ(run.wait_exit(30000), 0);

    const std::string log = run.log();
    const size_t changed = log.find(" ==== CHANGING LANGUAGE TO: Deutsch. ====\n");
    ASSERT_NE(changed, std::string::npos) << log;
    const size_t alert = log.find(unmappable_alert);
    ASSERT_NE(alert, std::string::npos) << log;
    EXPECT_LT(changed, alert);
    EXPECT_EQ(log.find("\nSTRING "), std::string::npos) << log;
    const int english_title = english_title_width();
    ASSERT_GT(english_title, 0);
    EXPECT_GT(german_title, english_title + 15) << "BITTE BEACHTEN against BE ADVISED";
}

}   // namespace
