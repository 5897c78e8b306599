// The wizard frame over real frames under Xvfb: the step list of the first
// frames, the moves of the bottom bar and of the option buttons in their
// order, dimmed buttons, the quit ways, the language's button places, the
// progress bar; then the Welcome and License screens' records.
#include "installer/wizard/wiz_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/btn_input.h"
#include "core/hl_init.h"
#include "files/lang.h"
#include "installer/servers/maker_site.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_options.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_welcome.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/gl_window.h"
#include "tests/support/ui_screen.h"
#include "tests/support/wizard_window.h"

namespace {

// Test screens: what each writes into the record comes from `setup`.
INST_screen_record setup;
int result = 0;
int calls_a = 0, firsts_a = 0, calls_b = 0, calls_c = 0;
bool cancel_answer = false;

int screen_a(int first, INST_screen_record* r)
{
    ++calls_a;
    firsts_a += first;
    *r = setup;
    return result;
}
int screen_b(int, INST_screen_record*)
{
    ++calls_b;
    return 0;
}
int screen_c(int, INST_screen_record*)
{
    ++calls_c;
    return 0;
}

// Points VOLNAIR_OPENER at a script that adds a line "<argument count>|<first
// argument>" to the file it returns, in `tmp`, for each page it opens.
std::string record_openings(const core_temp_dir& tmp)
{
    const std::string opened = tmp.path + "opened";
    EXPECT_TRUE(files_write(tmp.path + "opener", "#!/bin/sh\necho \"$#|$1\" >> '" + opened + "'\n"));
    EXPECT_EQ(chmod((tmp.path + "opener").c_str(), 0755), 0);
    setenv("VOLNAIR_OPENER", (tmp.path + "opener").c_str(), 1);
    return opened;
}

struct WizFrame : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        INST_wizard_reset();
        INST_screen_current = screen_a;
        setup = INST_screen_record{};
        result = calls_a = firsts_a = calls_b = calls_c = 0;
        HL_quit_flag = 0;
        LANG_current = LANG_english;
    }
    void TearDown() override
    {
        HL_quit_flag = 0;
        INST_wizard_reset();
        LANG_current = LANG_english;
    }
    // One frame with a click at (x, y), y up.
    void click(int x, int y) { ui_frame({ui_move(x, y), ui_press(x, y), ui_release(x, y)}, INST_wizard_frame); }
    UiScreen ui;
};

// English bottom bar: QUIT 30..86, OPTIONS 116..202, BUY ONLINE 342..458,
// CONTINUE 669..770, GO BACK 550..639 (GO BACK's right edge follows CONTINUE's width).
TEST_F(WizFrame, BottomBarMovesAndTheirOrder)
{
    setup.next = screen_b;
    setup.back = screen_c;
    const struct {
        int x, y;
        INST_screen_fn after;
    } rows[] = {
        {700, 20, screen_b},  {669, 12, screen_b}, {770, 34, screen_b}, {668, 20, screen_a}, {700, 35, screen_a},
        {600, 20, screen_c},  {550, 20, screen_c}, {639, 20, screen_c}, {640, 20, screen_a}, {549, 20, screen_a},
    };
    for (const auto& r : rows) {
        INST_screen_current = screen_a;
        click(r.x, r.y);
        EXPECT_EQ(INST_screen_current, r.after) << r.x << ", " << r.y;
    }
    // The screen's result, applied last, wins over a GO BACK click.
    INST_screen_current = screen_a;
    result = 1;
    click(600, 20);
    EXPECT_EQ(INST_screen_current, screen_b) << "the result's next after GO BACK";
    result = 0;
    // An option moves at once; the screen's result, last, wins over it too.
    setup.option_labels = {"One", "Two"};
    setup.option_targets = {screen_b, screen_c};
    INST_screen_current = screen_a;
    click(500, 325);
    EXPECT_EQ(INST_screen_current, screen_c) << "the second option";
    INST_screen_current = screen_a;
    result = 1;
    click(500, 350);
    EXPECT_EQ(INST_screen_current, screen_b) << "the result's next after the option";
}

TEST_F(WizFrame, DimmedButtonsAndTargetlessOptionsDoNothing)
{
    setup.option_labels = {"Nowhere"};
    for (const auto& p : {std::pair{700, 20}, {600, 20}, {150, 20}, {500, 350}}) {
        click(p.first, p.second);
        EXPECT_EQ(INST_screen_current, screen_a) << p.first;
    }
    result = 1;   // a result without a next stays
    ui_frame({}, INST_wizard_frame);
    ui_frame({}, INST_wizard_frame);
    EXPECT_EQ(INST_screen_current, screen_a);
    EXPECT_EQ(firsts_a, 1) << "called again with first_entry 0";
    EXPECT_EQ(HL_quit_flag, 0);
}

// A dimmed button is drawn translucent; the enabled button drawn after it
// keeps its own look (GO BACK after CONTINUE, BUY ONLINE after OPTIONS).
TEST_F(WizFrame, EnabledButtonBesideADimmedOneKeepsItsLook)
{
    setup.back = screen_c;
    auto look = [&](INST_screen_fn next, int settings) {
        setup.next = next;
        setup.settings = settings;
        ui_frame({ui_move(400, 300)}, INST_wizard_frame);
        ui_frame({ui_move(400, 300)}, INST_wizard_frame);
        return std::pair{gl_read_pixel(560, 30), gl_read_pixel(350, 30)};
    };
    const auto [go_back, buy_online] = look(screen_b, 1);
    const auto [go_back_by_dimmed, buy_online_by_dimmed] = look(nullptr, 0);
    for (const auto& [seen, want] : {std::pair{go_back_by_dimmed, go_back}, {buy_online_by_dimmed, buy_online}})
        EXPECT_LE(std::abs(seen.r - want.r) + std::abs(seen.g - want.g) + std::abs(seen.b - want.b), 6)
            << "(" << seen.r << ", " << seen.g << ", " << seen.b << ") beside a dimmed button, ("
            << want.r << ", " << want.g << ", " << want.b << ") beside an enabled one";
}

// A button without its target shows the grey pill, one with it the blue:
// OPTIONS by the record's settings, CONTINUE and GO BACK by next and back.
TEST_F(WizFrame, DimmedButtonsShowTheGreyPill)
{
    // A pill pixel 5 to the side of each word, in the middle of the bar.
    const wizard_window::wizard_bar bar = wizard_window::wizard_bar_of(LANG_english);
    const struct {
        const char* name;
        float x;
    } pills[] = {{"OPTIONS", bar.options.left - 5}, {"GO BACK", bar.go_back.left - 5}, {"CONTINUE", bar.next.right + 5}};
    for (const bool on : {true, false}) {
        setup.settings = on ? 1 : 0;
        setup.next = on ? screen_b : nullptr;
        setup.back = on ? screen_c : nullptr;
        ui_frame({ui_move(400, 300)}, INST_wizard_frame);
        ui_frame({ui_move(400, 300)}, INST_wizard_frame);
        for (const auto& p : pills) {
            const GlPixel px = gl_read_pixel(int(p.x), 23);
            const bool blue = px.b > px.r + 100, grey = px.b < px.r + 40;
            EXPECT_TRUE(on ? blue : grey) << p.name << (on ? " enabled" : " dimmed") << ": (" << px.r << ", "
                                          << px.g << ", " << px.b << ")";
        }
    }
}

TEST_F(WizFrame, QuitWays)
{
    // The left QUIT asks confirm_cancel; false stays, true quits.
    setup.confirm_cancel = [] { return cancel_answer; };
    cancel_answer = false;
    click(40, 20);
    EXPECT_EQ(HL_quit_flag, 0);
    cancel_answer = true;
    click(40, 20);
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;

    // The right-hand QUIT moves to the quit screen, which quits a frame later;
    // the left part of the bar is gone.
    setup = INST_screen_record{};
    setup.next = INST_screen_quit;
    click(40, 20);
    EXPECT_EQ(HL_quit_flag, 0) << "no left QUIT beside a right-hand QUIT";
    click(760, 20);
    EXPECT_EQ(INST_screen_current, INST_screen_quit);
    EXPECT_EQ(HL_quit_flag, 0);
    ui_frame({}, INST_wizard_frame);
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;

    INST_screen_current = nullptr;
    ui_frame({}, INST_wizard_frame);
    EXPECT_EQ(HL_quit_flag, 1) << "no current screen";
}

TEST_F(WizFrame, OptionsPlaceFollowsTheLanguagesQuitWidth)
{
    int w = 0;
    const struct {
        int lang, quit_width, options_left;
    } rows[] = {{LANG_english, 76, 116}, {LANG_german, 116, 156}, {LANG_french, 111, 151}};
    for (const auto& r : rows) {
        LANG_current = r.lang;
        ui_frame({}, [&] { INST_wizard_image_button(30, 12, INST_image_quit, 1, &w, 1, 0); });
        EXPECT_EQ(w, r.quit_width) << r.lang;
        EXPECT_EQ(30 + w + 10, r.options_left) << r.lang;
    }
}

// Every language's bar on Welcome, License and Install (QUIT and OPTIONS on
// the left) and on Finish (QUIT on the right): the pills stand 10 apart at
// least, so a click presses one button at most; each button keeps its
// place, and BUY ONLINE its centre at 400 where that leaves the room.
TEST_F(WizFrame, BarButtonsNeverOverlapInAnyLanguageOrScreen)
{
    const struct {
        const char* screen;
        bool ends;
    } screens[] = {{"Welcome", false}, {"License", false}, {"Install", false}, {"Finish", true}};
    for (int lang = LANG_english; lang <= LANG_spanish; ++lang)
        for (const auto& sc : screens) {
            const INST_bar_layout b = INST_bar_layout_of(lang, sc.ends);
            const std::string where = std::string(LANG_code(lang)) + " " + sc.screen;
            std::vector<INST_bar_button> shown;
            for (const INST_bar_button& x : {b.quit, b.options, b.buy_online, b.go_back, b.next})
                if (x.shown)
                    shown.push_back(x);
            ASSERT_EQ(shown.size(), sc.ends ? 3u : 5u) << where;
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_GE(shown[i].left - 10, shown[i - 1].right + 10 + 10)
                    << where << ": the pills of images " << shown[i - 1].image << " and " << shown[i].image;
            EXPECT_EQ(b.next.right, 770) << where;
            EXPECT_EQ(b.go_back.right, b.next.left - 30) << where;
            if (!sc.ends) {
                EXPECT_EQ(b.quit.left, 30) << where;
                EXPECT_EQ(b.options.left, b.quit.right + 30) << where;
            }
            const float centre = (b.buy_online.left + b.buy_online.right) / 2;
            if (lang == LANG_italian && !sc.ends)
                EXPECT_EQ(centre, (b.options.right + b.go_back.left) / 2) << where << ": in the middle of the room";
            else
                EXPECT_EQ(centre, 400) << where;
        }
}

// Italian: BUY ONLINE centred at 400 would reach to 483.5, into GO BACK's
// image from 482; a click there now presses GO BACK alone, and BUY ONLINE
// acts at its own place.
TEST_F(WizFrame, ItalianClickWhereBuyOnlineAndGoBackMetPressesGoBackAlone)
{
    core_temp_dir tmp;
    const std::string opened = record_openings(tmp);
    LANG_current = LANG_italian;
    setup.next = screen_b;
    setup.back = screen_c;
    click(483, 20);
    EXPECT_EQ(INST_screen_current, screen_c);
    INST_screen_current = screen_a;
    const INST_bar_layout b = INST_bar_layout_of(LANG_italian, false);
    click(int(b.buy_online.left + b.buy_online.right) / 2, 20);
    EXPECT_EQ(INST_screen_current, screen_a);
    for (int i = 0; i < 200 && core_read_file(opened).empty(); i++)
        usleep(10000);
    usleep(200000);   // room for a second opener, had the first click started one
    unsetenv("VOLNAIR_OPENER");
    EXPECT_EQ(core_read_file(opened), "1|" + INST_order_page() + "\n") << "opened once, by the second click";
}

TEST_F(WizFrame, ImageButtonActsOnMouseDownAndNotWhenAllAlign)
{
    int hits = 0;
    const struct {
        int align;
        float x;
        int inside_x, outside_x;
    } rows[] = {{1, 100, 100, 99}, {-1, 200, 200, 201}, {0, 400, 372, 371}};   // QUIT is 56 wide
    for (const auto& r : rows) {
        hits = 0;
        ui_frame({ui_move(r.inside_x, 20), ui_press(r.inside_x, 20)},
                 [&] { hits += INST_wizard_image_button(r.x, 12, INST_image_quit, r.align, nullptr, 0, 2); });
        EXPECT_EQ(hits, 1) << "the result does not depend on enabled, align " << r.align;
        ui_frame({ui_release(r.inside_x, 20)}, [&] { hits += INST_wizard_image_button(r.x, 12, 0, r.align, nullptr, 1, 0); });
        EXPECT_EQ(hits, 1) << "the release does nothing";
        ui_frame({ui_move(r.outside_x, 20), ui_press(r.outside_x, 20), ui_release(r.outside_x, 20)},
                 [&] { hits += INST_wizard_image_button(r.x, 12, INST_image_quit, r.align, nullptr, 1, 0); });
        EXPECT_EQ(hits, 1) << "one past the edge, align " << r.align;
    }
}

TEST_F(WizFrame, ProgressBarOnlyForANumberFromZero)
{
    const GlPixel empty_trough = [&] {
        setup.progress = 0;
        ui_frame({}, INST_wizard_frame);
        return gl_read_pixel(700, 155);
    }();
    const struct {
        float progress;
        bool bar;
        bool filled_at_700;
    } rows[] = {{-1, false, false}, {std::nanf(""), false, false}, {0, true, false}, {0.5f, true, false},
                {1, true, true},    {7, true, true}};
    for (const auto& r : rows) {
        setup.progress = r.progress;
        setup.status = "Status";
        ui_frame({}, INST_wizard_frame);
        const GlPixel at_245 = gl_read_pixel(245, 155), at_700 = gl_read_pixel(700, 155);
        const GlPixel blank = gl_read_pixel(500, 200);
        EXPECT_EQ(std::abs(at_245.r - blank.r) + std::abs(at_245.b - blank.b) > 30, r.bar) << r.progress;
        if (r.bar) {
            EXPECT_EQ(std::abs(at_700.b - empty_trough.b) + std::abs(at_700.r - empty_trough.r) > 30,
                      r.filled_at_700)
                << r.progress;
        }
    }
}

TEST_F(WizFrame, FirstFrameShowsNoStepsThenWelcomeLit)
{
    INST_wizard_reset();
    EXPECT_TRUE(INST_step_titles.empty());
    ui_frame({}, INST_wizard_frame);
    ASSERT_EQ(INST_step_titles.size(), 6u) << "filled by Welcome's first call";
    EXPECT_EQ(INST_step_titles[0], "Welcome");
    EXPECT_EQ(INST_step_titles[3], "Pick Destination");
    EXPECT_EQ(INST_step_screens[0], INST_screen_welcome);
    EXPECT_EQ(INST_step_screens[1], INST_screen_license);
}

// The Welcome and License records, in English and German.
TEST_F(WizFrame, WelcomeAndLicenseRecords)
{
    for (int lang : {LANG_english, LANG_german}) {
        LANG_current = lang;
        if (lang == LANG_english)
            LANG_reset();
        else
            LANG_load(lang);
        const bool de = lang == LANG_german;
        INST_install_registry.clear();
        INST_screen_record w;
        INST_screen_welcome(0, &w);
        EXPECT_EQ(w.title, de ? "Willkommen" : "Welcome");
        EXPECT_EQ(w.settings, 1);
        EXPECT_EQ(w.next, INST_screen_license);
        EXPECT_EQ(w.back, nullptr);
        EXPECT_EQ(w.body.find("\n\n"), std::string::npos) << "no warning without a registered copy";
        INST_install_registry = {"/somewhere/Volnair 9 Demo/"};
        INST_screen_record w2;
        INST_screen_welcome(0, &w2);
        EXPECT_EQ(w2.body.rfind(w.body + "\n\n", 0), 0u) << "the warning follows a blank line";
        INST_install_registry.clear();

        INST_eula_agreed = 0;
        INST_screen_record l;
        INST_screen_license(1, &l);
        EXPECT_EQ(l.title, de ? "Endbenutzer-Lizenzvereinbarung" : "End User License Agreement");
        EXPECT_NE(l.body.find(INST_commercial_use_text() + " \n\n"), std::string::npos);
        EXPECT_EQ(l.back, INST_screen_welcome);
        EXPECT_EQ(l.next, nullptr) << "CONTINUE dimmed until agreed";
        EXPECT_EQ(l.settings, 0);
        INST_eula_agreed = 1;
        INST_screen_record l2;
        INST_screen_license(0, &l2);
        EXPECT_EQ(l2.next, INST_step_screen(INST_step_check_servers));
    }
    LANG_current = LANG_english;
    LANG_reset();
}

// BUY ONLINE hands the order page to the opener on every screen.
TEST_F(WizFrame, BuyOnlineOpensTheOrderPage)
{
    core_temp_dir tmp;
    const std::string opened = record_openings(tmp);
    click(400, 20);
    for (int i = 0; i < 200 && core_read_file(opened).empty(); i++)
        usleep(10000);
    unsetenv("VOLNAIR_OPENER");
    EXPECT_EQ(core_read_file(opened), "1|" + INST_order_page() + "\n");
    EXPECT_EQ(INST_screen_current, screen_a);
}

TEST_F(WizFrame, TickingAgreementAndGoingBackClearsIt)
{
    INST_screen_current = INST_screen_license;
    INST_eula_agreed = 0;
    click(250, 303);   // the check box
    EXPECT_EQ(INST_eula_agreed, 1);
    click(600, 20);    // GO BACK to Welcome
    EXPECT_EQ(INST_screen_current, INST_screen_welcome);
    ui_frame({}, INST_wizard_frame);
    EXPECT_EQ(INST_eula_agreed, 0) << "Welcome's first entry clears the agreement";

    const int beta = INST_beta_wanted;
    click(250, 273);   // the beta box
    EXPECT_EQ(INST_beta_wanted, 1 - beta);
    INST_beta_wanted = beta;
}

}  // namespace
