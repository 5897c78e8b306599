// The real program under Xvfb installing from the three mirrors of the
// sample release while one of them fails its first tries (a 500 answer,
// then a dropped connection), clicked from Welcome to Finish in English and
// in French (tests/support/wizard_program.h). Its clock runs 30 times as
// fast (tests/support/preload/fast_clock.c), so the failing mirror's 30 s
// rest passes within the run and it is asked again. Each screen's title and
// the bottom bar's word images are compared with what this process draws
// in the start language, with the fonts and images the program has, at the
// places the language's word widths give; and they must differ from the
// other language's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/lang.h"
#include "graphics/ogl_font.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_startup.h"
#include "installer/wizard/wiz_frame.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_run.h"
#include "tests/support/preload_env.h"
#include "tests/support/ui_screen.h"
#include "tests/support/wizard_program.h"

namespace {

using namespace wizard_window;

// The mirror that fails. The server check reads the directory file from
// the first server of the list, so its faults all fall on Install.
const char* const failing_host = INSTALL_HOSTS[2];

// How many times as fast as the real clock the program's clock runs.
constexpr int clock_speed = 30;

// A rectangle of the window: columns left..right-1, rows top..bottom-1.
struct rect {
    int left, top, right, bottom;
};

constexpr rect title_rows{215, 104, 786, 130};   // the title, centred on interface y 480
constexpr rect body_rows{212, 150, 789, 432};    // the body, down to the progress bar
constexpr int body_left = 230, body_wrap = 540;  // where the body starts and wraps

rect image_of(const bar_button& b)
{
    return {int(b.left), 566, int(std::ceil(b.right)), 589};
}

// The light letters of a word image over its blue (or, dimmed, grey) pill;
// yellow when hovered.
bool letter(const unsigned char* p)
{
    return p[0] > 165;
}

// Text on the right panel.
bool ink(const unsigned char* p)
{
    return p[0] < 60;
}

using pixel_test = bool (*)(const unsigned char*);

// The pixels of `r` that pass `test`, row by row.
std::vector<bool> mask_of(const shot& s, const rect& r, pixel_test test)
{
    std::vector<bool> m;
    for (int row = r.top; row < r.bottom; ++row)
        for (int x = r.left; x < r.right; ++x)
            m.push_back(test(s.at(x, row)));
    return m;
}

int differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Compares regions of a picture with the same regions of the start
// language's drawing and the other language's: each region must show what
// the language's shows, to within a tenth of its marked pixels; together
// they must differ from the other language's in a third of them or more
// (a region alone may not: QUIT begins both French and English QUITTER).
struct look_tally {
    int marked = 0, off_other = 0;
    std::string failed;   // the first region that did not match, with its counts

    void region(const shot& seen, const rect& r, pixel_test test, const shot& want, const shot& other,
                const std::string& what)
    {
        const std::vector<bool> got = mask_of(seen, r, test), expected = mask_of(want, r, test);
        const int n = int(std::count(expected.begin(), expected.end(), true)), off = differing(got, expected);
        marked += n;
        off_other += differing(got, mask_of(other, r, test));
        if (failed.empty() && (n < 40 || off * 10 > n))
            failed = what + ": " + std::to_string(off) + " of " + std::to_string(n) + " pixels differ";
    }

    ::testing::AssertionResult result() const
    {
        if (!failed.empty())
            return ::testing::AssertionFailure() << failed;
        if (off_other * 3 < marked)
            return ::testing::AssertionFailure() << "only " << off_other << " of " << marked
                                                 << " pixels differ from the other language's";
        return ::testing::AssertionSuccess();
    }
};

// The screens whose titles are checked: the key of each title's
// translations and the title an English user reads.
const struct {
    int step;
    const char *key, *english;
} titled_steps[] = {
    {welcome, "Welcome", "Welcome"},
    {license, "End User License Agreement", "End User License Agreement"},
    {install, "Installing", "Installing"},
    {finish, "Finshed Web Demo Install", "Finished Web Demo Install"},
};

// A language's titles and bottom bars as this process draws them.
struct language_look {
    std::map<int, shot> titles;      // by step
    shot welcome_bar, install_bar;   // Install dims OPTIONS and CONTINUE and enables GO BACK
};

// The word images at the places `lang`'s widths give, each from its left
// edge, enabled or dimmed.
void draw_bottom_bar(int lang, bool on_welcome)
{
    OGL_fill_rect(COLOR_white, 1.0f, 0, 0, 800, 600);
    const wizard_bar b = wizard_bar_of(lang);
    const auto button = [](const bar_button& at, int image, bool on) {
        INST_wizard_image_button(at.left, 12, image, 1, nullptr, on, on ? 0 : 2);
    };
    button(b.quit, INST_image_quit, true);
    button(b.options, INST_image_options, on_welcome);
    button(b.buy_online, INST_image_buy_online, true);
    button(b.go_back, INST_image_go_back, !on_welcome);
    button(b.next, INST_image_continue, on_welcome);
}

language_look draw_language(int lang)
{
    language_look look;
    LANG_current = lang;
    if (lang == LANG_english)
        LANG_reset();
    else
        LANG_load(lang);
    TEX_load_elements_image();
    for (const auto& [i, key, english] : titled_steps) {
        const std::string title = lang == LANG_english ? english : LANG_tr(key);
        ui_frame({}, [&] {
            OGL_fill_rect(COLOR_white, 1.0f, 0, 0, 800, 600);
            FONT_draw_string(COLOR_black, 500, 480, title, 540, FONT_style_bold, FONT_align_centre);
        });
        look.titles[i] = back_buffer_shot();
    }
    ui_frame({}, [&] { draw_bottom_bar(lang, true); });
    look.welcome_bar = back_buffer_shot();
    ui_frame({}, [&] { draw_bottom_bar(lang, false); });
    look.install_bar = back_buffer_shot();
    return look;
}

// One band of rows that hold text, top row and row past its bottom, with
// the first and last column of ink in it.
struct text_line {
    int top, bottom, left, right;
};

// The text lines in `r`: runs of rows with at least three ink pixels.
std::vector<text_line> text_lines(const shot& s, const rect& r)
{
    std::vector<text_line> lines;
    bool open = false;
    for (int row = r.top; row < r.bottom; ++row) {
        int count = 0, left = r.right, right = -1;
        for (int x = r.left; x < r.right; ++x)
            if (ink(s.at(x, row))) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (count < 3) {
            open = false;
            continue;
        }
        if (!open)
            lines.push_back({row, row + 1, left, right});
        text_line& l = lines.back();
        l.bottom = row + 1;
        l.left = std::min(l.left, left);
        l.right = std::max(l.right, right);
        open = true;
    }
    return lines;
}

struct InstallProgram : WizardProgram {
    language_look want, other;   // the start language's look and the other one's
    int most_body_lines = 0;     // the most text lines one Install picture showed in the body
    bool install_look_seen = false;
    std::string install_look_missed;   // why the last Install picture did not pass

    // Draws both looks in this process before the program's window opens
    // (a window of this process would cover part of the program's).
    void draw_looks(int other_lang)
    {
        const int saved = LANG_current;
        {
            UiScreen ui;
            ASSERT_TRUE(ui.ok()) << ui.why();
            want = draw_language(lang);
            other = draw_language(other_lang);
        }
        LANG_current = saved;
        LANG_reset();
    }

    // The title of step `i`, and on Welcome and Install the word images, in the language.
    ::testing::AssertionResult look_of_step(const shot& s, int i) const
    {
        look_tally t;
        t.region(s, title_rows, ink, want.titles.at(i), other.titles.at(i), "the title");
        if (i != welcome && i != install)
            return t.result();
        const shot& bar_want = i == welcome ? want.welcome_bar : want.install_bar;
        const shot& bar_other = i == welcome ? other.welcome_bar : other.install_bar;
        const std::pair<const char*, bar_button> buttons[] = {
            {"QUIT", bar.quit},       {"OPTIONS", bar.options}, {"BUY ONLINE", bar.buy_online},
            {"GO BACK", bar.go_back}, {"CONTINUE", bar.next},
        };
        for (const auto& [name, b] : buttons)
            t.region(s, image_of(b), letter, bar_want, bar_other, name);
        return t.result();
    }

    ::testing::AssertionResult step_looks_right(int i)
    {
        if (auto r = wait_step(i, 40000); !r)
            return r;
        if (wait_for([&](const shot& s) { return bool(look_of_step(s, i)); }, "the look of step", 5000))
            return ::testing::AssertionSuccess();
        shot s;
        if (!shot_of(window, s))
            return ::testing::AssertionFailure() << "the window could not be read";
        return look_of_step(s, i) << " on step " << i;
    }

    // Checks the Install body's rows in one picture taken while the
    // transfers run: every text line stays within the body's wrap width.
    // Every text line of the body stays inside its wrap width; the most
    // lines one picture showed are kept for the run's check.
    void check_install_body(const shot& s)
    {
        const std::vector<text_line> lines = text_lines(s, body_rows);
        for (const text_line& l : lines) {
            EXPECT_GE(l.left, body_left - 2) << "rows " << l.top << " to " << l.bottom;
            EXPECT_LE(l.right, body_left + body_wrap + 2) << "rows " << l.top << " to " << l.bottom;
        }
        most_body_lines = std::max(most_body_lines, int(lines.size()));
    }

    // Every picture of Install: its body, and whether its look passes.
    void on_install_picture(const shot& s)
    {
        check_install_body(s);
        if (install_look_seen)
            return;
        const ::testing::AssertionResult r = look_of_step(s, install);
        install_look_seen = r;
        install_look_missed = r.message();
    }

    // The whole run in `lang`, checked against the look of `other_lang`:
    // the failing mirror's first tries fail, the clicks go from Welcome to
    // Finish's QUIT, and the installed tree is in `folder_name` on the desktop.
    void install_through_faults(int other_lang, const std::string& folder_name)
    {
        const fault_rule first_tries[] = {{"drop", 1}, {"500", 1}};   // the newer rule answers first
        install_through(other_lang, folder_name, first_tries, [&] { expect_faults_met(); });
    }

    // One fault rule of the failing mirror, for all its paths: the kind and
    // how many requests meet it (-1: every one).
    struct fault_rule {
        const char* kind;
        int times;
    };

    // The whole run as above with the failing mirror's `rules`, and
    // `expect_met` checking what they left in the log.
    template <size_t N>
    void install_through(int other_lang, const std::string& folder_name, const fault_rule (&rules)[N],
                         const std::function<void()>& expect_met)
    {
        ASSERT_NO_FATAL_FAILURE(draw_looks(other_lang));
        slow_archives(300);
        for (const fault_rule& f : rules)
            mirror->fault(failing_host, "*", f.kind, f.times);
        ASSERT_TRUE(start(proxy_args(), {preload_env(VOL_FAST_CLOCK_LIB),
                                         "VOL_CLOCK_SPEED=" + std::to_string(clock_speed)}));
        pointer_aside();
        EXPECT_TRUE(step_looks_right(welcome));
        click(bar.next);
        EXPECT_TRUE(step_looks_right(license));
        ASSERT_TRUE(agree_and_continue());
        ASSERT_TRUE(wait_step(pick_destination));
        click(bar.next);
        ASSERT_TRUE(wait_step(install));
        const bar_watch w = watch_bar(window, install, [&](const shot& s) { on_install_picture(s); });
        EXPECT_GE(w.first, 0) << "no bar seen on Install";
        EXPECT_GT(w.grew, 0) << "the bar never grew";
        EXPECT_GE(most_body_lines, 4) << "the time left and a line per server, three servers";
        EXPECT_TRUE(install_look_seen) << install_look_missed;
        EXPECT_TRUE(step_looks_right(finish));
        click(bar.finish_quit);
        ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
        EXPECT_EQ(install_tree_md5(desktop + folder_name), wanted());
        EXPECT_TRUE(std::filesystem::is_empty(prog.dir() + "/tmp"));
        expect_met();
    }

    // Both fault rules were taken (the mirror was asked again after its
    // rest), and the log names the failing mirror for both failures.
    void expect_faults_met()
    {
        size_t asked = 0;
        for (const MirrorRequest& q : mirror->requests())
            asked += q.bytes.find(std::string("GET http://") + failing_host + "/") == 0 ? 1 : 0;
        EXPECT_GE(asked, 2u) << "the failing mirror was not asked again after its rest";
        const std::string log = prog.log();
        EXPECT_GE(core_count(log, std::string("   server     =") + failing_host + "\n"), 2) << log;
        EXPECT_EQ(core_count(log, "   response   =Injected (#500)\n"), 1) << log;
    }

    // The lying mirror was asked, and each of its archives was refused for
    // its signature without an alert.
    void expect_lies_refused()
    {
        const std::string log = prog.log();
        const int refused = core_count(log, "does not match its signature); nothing of it is installed\n");
        EXPECT_GE(refused, 1) << log;
        EXPECT_EQ(core_count(log, "EXPAND: the archive "), refused) << log;
        EXPECT_EQ(core_count(log, "The installer cannot extract a file."), 0) << log;
    }
};

TEST_F(InstallProgram, OneMirrorFailingItsFirstTriesStillInstallsEveryFile)
{
    install_through_faults(LANG_french, "Volnair 9 Demo/");
}

// French: the folder takes its French default name.
TEST_F(InstallProgram, InFrenchEveryScreenShowsFrenchWordsAndTitles)
{
    lang = LANG_french;
    install_through_faults(LANG_english, "D\xC3\xA9mo Volnair 9/");
}

// One mirror serves a whole, valid archive with other bytes for every
// file: every file is installed whole from the other two.
TEST_F(InstallProgram, OneMirrorLyingAboutEveryArchiveStillInstallsEveryFileWhole)
{
    const fault_rule lies[] = {{"altered", -1}};
    install_through(LANG_french, "Volnair 9 Demo/", lies, [&] { expect_lies_refused(); });
}

}  // namespace
