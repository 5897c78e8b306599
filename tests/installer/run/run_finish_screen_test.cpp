// The Finish screen's record after a success and after a problem, in
// every language (the English title spelt right, the tables' misspelt key
// still translated); the launch's program path per target; and over real
// frames under Xvfb: Install ending into Finish, the option to the launch,
// a refused launch tried every frame on an empty page, QUIT there and
// Finish's own QUIT.
#include "installer/run/run_finish_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hl_init.h"
#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "installer/run/install_run.h"
#include "installer/run/run_install_screen.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/wizard/wiz_frame.h"
#include "tests/support/install_fixture.h"
#include "tests/support/ui_screen.h"

namespace {

// Checks what the Finish and launch screens put into an INST_screen_record, first by calling them
// directly and then by letting the wizard draw them and feeding it clicks. The base fixture swaps
// the launch hook INST_finish_launch for a recorder, so a launch shows up as a path in a shared
// list and no program starts. That list, the answer given, the loaded language table and the INST_
// globals outlive a single test, so SetUp sets them up before the body runs and TearDown puts the
// hook back.
std::vector<std::string> launched;
// A nonzero errno value, so the screen under test sees the launch refused and has a reason to try
// again.
int launch_answer = ENOENT;

// Has the signature of INST_finish_launch and takes its place. It notes the path it was given and
// hands back launch_answer, so a test can count the attempts and compare the path.
int record_launch(const std::string& program)
{
    launched.push_back(program);
    return launch_answer;
}

struct RunFinishScreen : ::testing::Test {
    void SetUp() override
    {
        launched.clear();
        launch_answer = ENOENT;
        // Saved before the hook is overwritten in the next step; in the other order TearDown would
        // restore the recorder itself.
        saved_launch = INST_finish_launch;
        INST_finish_launch = record_launch;
        INST_install_problem = 0;
        // The trailing slash matters: the launch rows expect the program name joined straight onto
        // this path, and the Finish body shows it with the slash kept.
        INST_install_path = "/home/u/Demo/Volnair 9 Demo/";
        INST_target_os = INST_OS_LIN;
        HL_quit_flag = 0;
        LANG_current = LANG_english;
        LANG_reset();
    }
    void TearDown() override
    {
        INST_finish_launch = saved_launch;
        INST_install_problem = 0;
        INST_target_os = INST_OS_DEFAULT;
        HL_quit_flag = 0;
        LANG_current = LANG_english;
        LANG_reset();
    }
    int (*saved_launch)(const std::string&) = nullptr;
};

// Calls the screen function without a wizard. The Italian and Spanish rows expect the English
// wording even after LANG_load, while the German, French and Russian rows expect their own.
TEST_F(RunFinishScreen, RecordAfterSuccessAndProblem)
{
    const struct {
        int lang, problem;
        const char *title, *body, *option;   // no option: null
    } rows[] = {
        {LANG_english, 0, "Finished Web Demo Install",
         "I have finished installing the Volnair 9 web demo at: /home/u/Demo/Volnair 9 Demo/.", "Fly Volnair 9 Now"},
        {LANG_english, 1, "Finished Web Demo Install",
         "There were problem installing the Volnair 9 web demo - it may not be usable.", nullptr},
        {LANG_italian, 0, "Finished Web Demo Install",
         "I have finished installing the Volnair 9 web demo at: /home/u/Demo/Volnair 9 Demo/.", "Fly Volnair 9 Now"},
        {LANG_spanish, 1, "Finished Web Demo Install",
         "There were problem installing the Volnair 9 web demo - it may not be usable.", nullptr},
        {LANG_german, 0, "Web-Demo-Installation fertig gestellt",
         "Volnair 9 Webdemo wurde unter: /home/u/Demo/Volnair 9 Demo/ fertig installiert.", "Volnair 9 jetzt fliegen"},
        {LANG_russian, 0, "Установка сетевой демо-версии игры завершена",
         "Установка сетевой демо-версии игры Volnair 9 в папку: /home/u/Demo/Volnair 9 Demo/ завершена.",
         "Запустить Volnair 9"},
        {LANG_french, 0, "Installation de web démo terminée",
         "J'ai terminé l'installation de Volnair 9 web demo ici: /home/u/Demo/Volnair 9 Demo/.",
         "Pilotez Volnair 9 maintenant"},
        {LANG_french, 1, "Installation de web démo terminée",
         "J'ai rencontré un problème lors de l'installation de Volnair 9 Web démo - Volnair ne fonctionnera "
         "peut-être pas.",
         nullptr},
    };
    for (const auto& row : rows) {
        LANG_current = row.lang;
        // English goes through LANG_reset, the other languages through LANG_load, so the table of
        // the previous row does not stay in force.
        row.lang == LANG_english ? LANG_reset() : LANG_load(row.lang);
        INST_install_problem = row.problem;
        // The record must be the same on the first entry and on later frames, since the screen
        // fills it anew on each call.
        for (int first : {1, 0}) {
            // Declared inside the loop, so an option left from the call before cannot make the
            // count below come out right or wrong.
            INST_screen_record r;
            SCOPED_TRACE(std::string(row.body) + (first ? ", first entry" : ""));
            EXPECT_EQ(INST_screen_finish(first, &r), 0);
            EXPECT_EQ(r.title, row.title);
            EXPECT_EQ(r.body, row.body);
            EXPECT_EQ(r.back, nullptr);
            EXPECT_EQ(r.next, INST_screen_quit);
            EXPECT_LT(r.progress, 0);
            EXPECT_EQ(r.confirm_cancel, nullptr);
            if (row.option) {
                // ASSERT rather than EXPECT: with an empty list the test ends here and element 0
                // is not read.
                ASSERT_EQ(r.option_labels.size(), 1u);
                ASSERT_EQ(r.option_targets.size(), 1u);
                EXPECT_EQ(r.option_labels[0], row.option);
                EXPECT_EQ(r.option_targets[0], INST_screen_fly_now);
            } else {
                EXPECT_TRUE(r.option_labels.empty());
                EXPECT_TRUE(r.option_targets.empty());
            }
        }
    }
    EXPECT_TRUE(launched.empty()) << "the record alone launches nothing";
}

// The path is inserted into a text that has its own placeholders. A second pass over the result
// would find %1:file path% inside the path and replace it too, so the body must show the path
// character for character.
TEST_F(RunFinishScreen, PathIsNotScannedAgainInEnglishOrGerman)
{
    INST_install_path = "/tmp/100% %1:file path%/";
    INST_screen_record r;
    INST_screen_finish(0, &r);
    EXPECT_EQ(r.body, "I have finished installing the Volnair 9 web demo at: /tmp/100% %1:file path%/.");
    LANG_current = LANG_german;
    LANG_load(LANG_german);
    INST_screen_record g;
    INST_screen_finish(0, &g);
    EXPECT_EQ(g.body, "Volnair 9 Webdemo wurde unter: /tmp/100% %1:file path%/ fertig installiert.");
}

TEST_F(RunFinishScreen, LaunchStartsTheTargetsProgramAndWritesNothing)
{
    const struct {
        int target;
        const char* program;
    } rows[] = {{INST_OS_LIN, "/home/u/Demo/Volnair 9 Demo/Volnair"},
                {INST_OS_IBM, "/home/u/Demo/Volnair 9 Demo/Volnair.exe"},
                {INST_OS_APL, "/home/u/Demo/Volnair 9 Demo/Volnair"}};
    for (const auto& row : rows) {
        // Emptied per row, so the size of 1 below counts the launch of this target alone.
        launched.clear();
        INST_target_os = row.target;
        INST_screen_record r;
        EXPECT_EQ(INST_screen_fly_now(1, &r), 0);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0], row.program);
        // With the launch refused, the record keeps an empty title, no next screen and no options,
        // which is what the wizard then draws as an empty page.
        EXPECT_EQ(r.title, "");
        EXPECT_EQ(r.next, nullptr);
        EXPECT_TRUE(r.option_labels.empty());
    }
}

// Over real frames: the wizard's clicks at the places it draws them.
struct RunFinishFrames : RunFinishScreen {
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no frames are
        // attempted without a display.
        ASSERT_TRUE(ui.ok()) << ui.why();
        RunFinishScreen::SetUp();
        INST_wizard_reset();
    }
    void TearDown() override
    {
        INST_wizard_reset();
        RunFinishScreen::TearDown();
    }
    void frame() { ui_frame({}, INST_wizard_frame); }
    // Move, press and release go into the same frame, so one call is a whole click and also runs
    // the current screen once.
    void click(int x, int y) { ui_frame({ui_move(x, y), ui_press(x, y), ui_release(x, y)}, INST_wizard_frame); }
    UiScreen ui;
};

TEST_F(RunFinishFrames, InstallEndsIntoFinishThenARefusedLaunchIsTriedEveryFrame)
{
    install_temp_dir tmp;
    // Runs after the fixture's SetUp and moves the installation under tmp, which is why the
    // launched path is compared with tmp.path further down and not with the fixture's path.
    install_engine_setup(tmp);   // no servers: the first step ends the transfers

    INST_screen_current = INST_screen_install;
    // One frame is enough: Install finds its transfers ended and the wizard changes the current
    // screen to Finish before the frame is over.
    frame();
    EXPECT_EQ(INST_screen_current, INST_screen_finish);
    frame();
    click(640, 20);   // GO BACK (595..684 beside QUIT): no way back from Finish
    EXPECT_EQ(INST_screen_current, INST_screen_finish);
    click(500, 350);  // the option
    EXPECT_EQ(INST_screen_current, INST_screen_fly_now);
    EXPECT_TRUE(launched.empty()) << "the launch runs from the next frame";
    // The refused launch leaves the screen where it is, so each frame calls it again and the list
    // grows to 1, 2 and 3.
    for (int i = 1; i <= 3; ++i) {
        frame();
        EXPECT_EQ(launched.size(), size_t(i)) << "once a frame";
        EXPECT_EQ(INST_screen_current, INST_screen_fly_now);
    }
    EXPECT_EQ(launched.back(), tmp.path + "inst/Volnair");
    click(40, 20);    // QUIT on the empty page quits at once
    EXPECT_EQ(HL_quit_flag, 1);
}

TEST_F(RunFinishFrames, FinishQuitsThroughItsRightHandButtonAndAProblemOffersNoLaunch)
{
    // Set after SetUp, which clears it. This value alone takes the option away from the Finish
    // record.
    INST_install_problem = 1;
    INST_screen_current = INST_screen_finish;
    frame();
    click(500, 350);  // where the option would be
    EXPECT_EQ(INST_screen_current, INST_screen_finish);
    click(40, 20);    // no left QUIT beside the right-hand one
    EXPECT_EQ(HL_quit_flag, 0);
    // The right-hand button follows the record's next, INST_screen_quit. The click only changes
    // the screen; the quit flag is raised when that screen runs in the following frame.
    click(760, 20);
    EXPECT_EQ(INST_screen_current, INST_screen_quit);
    frame();
    EXPECT_EQ(HL_quit_flag, 1);
    EXPECT_TRUE(launched.empty());
}

}  // namespace
