// The Install screen's record frame by frame (a failed preparation, going
// on, the transfers ending on the first or a later step), in English and
// German; the smoothing and percentage examples.
#include "installer/run/run_install_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_decide.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/run/run_finish_screen.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_welcome.h"
#include "tests/support/install_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::nanf("");

struct RunInstallScreen : ::testing::Test {
    install_temp_dir tmp;
    void SetUp() override
    {
        install_engine_setup(tmp);
        INST_totals = INST_totals_rec{};
        INST_install_screen_reset();
        INST_xfer_reset();
        INST_action_code = INST_ACTION_NOT_NEEDED;
        INST_current_fraction = 0;
        FRAME_clear();
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_server_list.clear();
        INST_install_started = 0;
        INST_xfer_reset();
        LANG_current = LANG_english;
        LANG_reset();
    }
    bool registered() const
    {
        return install_read_file(tmp.path + "data/Volnair/volnair_install.txt").find(INST_install_path) !=
               std::string::npos;
    }
};

// A started installation whose one slot rests: every step does nothing and
// the frame's slice runs out.
void resting_run()
{
    INST_server_list.push_back({"m.example", "/rel/", ""});
    install_add_entry({install_version("R/f", "GONE")});
    INST_install_started = 1;
    INST_xfer_state.slots.resize(1);
    INST_xfer_state.slots[0].take_next = 0;
    INST_xfer_state.slots[0].retry_time = FRAME_now() + 1000;
    INST_xfer_state.next_index = 1;
}

TEST_F(RunInstallScreen, RecordPerFrame)
{
    const auto pick = INST_step_screen(INST_step_pick_destination);
    const struct {
        const char* what;
        std::function<void()> setup;
        int first_entry;
        bool titled;
        float progress_low, progress_high;   // the record's progress within these
        const char* status;
        INST_screen_fn back, next;
        bool asks;                           // a cancel confirmation is set
        int result, started;
        bool registered;
    } rows[] = {
        {"a changed local copy cancels the preparation",
         [] {
             install_add_entry({install_version("R/f", std::string(32, 'a'), 0, std::string(32, 'c'))});
             INST_xfer_state.next_index = 5;
         },
         1, false, -1, -1, "", nullptr, pick, false, 1, 0, false},
        {"no servers: the first step ends the transfers", [] {}, 1, true, -1, -1, "", nullptr, INST_screen_finish,
         false, 1, 0, true},
        {"the third step ends them; the bar of a new installation starts at 0",
         [] {
             INST_server_list.push_back({"m.example", "/rel/", ""});
             install_add_entry({install_version("R/a", "GONE")});
             install_add_entry({install_version("R/b", "GONE")});
             INST_totals.kb_to_install = 100;
             INST_install_screen.progress = 0.8f;
         },
         0, true, 0, 0, "", nullptr, INST_screen_finish, true, 1, 0, true},
        {"going on, back from Pick Destination: nothing prepared again",
         [] {
             resting_run();
             INST_totals.kb_to_install = 100;
             INST_xfer_state.kb_installed = 60;
             INST_install_screen.progress = 0.5f;
             INST_action_code = INST_ACTION_DOWNLOAD;
             INST_current_fraction = 0.57f;
         },
         1, true, 0.51f, 0.6f, "56%", pick, nullptr, true, 0, 1, false},
    };
    for (int lang : {LANG_english, LANG_german}) {
        LANG_current = lang;
        lang == LANG_english ? LANG_reset() : LANG_load(lang);
        for (const auto& row : rows) {
            SetUp();
            row.setup();
            INST_screen_record r;
            const int result = INST_screen_install(row.first_entry, &r);
            SCOPED_TRACE(std::string(row.what) + (lang == LANG_german ? ", German" : ""));
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(r.title, !row.titled ? "" : lang == LANG_german ? "Installiere" : "Installing");
            EXPECT_EQ(r.body, "");
            EXPECT_EQ(r.status, row.status);
            EXPECT_GE(r.progress, row.progress_low);
            EXPECT_LE(r.progress, row.progress_high);
            EXPECT_EQ(r.back, row.back);
            EXPECT_EQ(r.next, row.next);
            EXPECT_EQ(r.confirm_cancel != nullptr, row.asks);
            EXPECT_EQ(r.settings, 0);
            EXPECT_TRUE(r.option_labels.empty());
            EXPECT_EQ(INST_install_started, row.started);
            EXPECT_EQ(registered(), row.registered);
            if (!row.titled) {
                EXPECT_EQ(INST_xfer_state.next_index, 5u) << "a failed preparation resets nothing";
            }
            if (row.next == INST_screen_finish) {
                EXPECT_TRUE(INST_xfer_state.slots.empty()) << "reset for the next installation";
            }
            fs::remove_all(tmp.path + "data");
            fs::remove_all(INST_install_path);
        }
    }
}

TEST_F(RunInstallScreen, SmoothingExamples)
{
    const struct {
        float progress, installed, to_install, frame_time;
        double expected, tolerance;
    } rows[] = {
        {0.5f, 60, 100, 0.02f, 0.51, 1e-6},   // the weight is 0.1
        {0.51f, 60, 100, 0.02f, 0.519, 1e-6},
        {0.5f, 60, 100, 0.05f, 0.525, 1e-6},
        {1.0f, 110, 100, 0.02f, 1.0, 0},      // 1.01 before the bound
        {0.5f, 0, 0, 0.02f, 1.0, 0},          // nothing to install: all done
        {0.5f, 0, -3, 0.02f, 1.0, 0},
        {0.5f, 5, nan, 0.02f, 1.0, 0},
        {0.3f, inf, 100, 0.02f, 1.0, 0},
        {0.3f, nan, 100, 0.02f, 0.0, 0},
        {0.3f, -inf, 100, 0.02f, 0.0, 0},
        {0.3f, 50, inf, 0.02f, 0.27, 1e-6},   // the target 0
    };
    for (const auto& r : rows)
        EXPECT_NEAR(INST_install_smooth(r.progress, r.installed, r.to_install, r.frame_time), r.expected,
                    r.tolerance)
            << r.progress << " " << r.installed << "/" << r.to_install;

    // A frame of 50 steps towards a steady target leaves under 0.6 % of the way.
    float p = 0.2f;
    for (int i = 0; i < 50; ++i)
        p = INST_install_smooth(p, 70, 100, 0.02f);
    EXPECT_LT(std::fabs(0.7 - p), 0.006 * 0.5);
    EXPECT_LT(p, 0.7f) << "never past the target";
}

TEST_F(RunInstallScreen, FilePercentExamples)
{
    const struct {
        float fraction;
        const char* text;
    } rows[] = {
        {0.5f, "50"}, {1.0f, "100"}, {0.0f, "0"},   {0.999f, "99"}, {0.29f, "28"}, {0.3f, "30"},
        {0.57f, "56"}, {-1.0f * 0.01f, "0"},          // no announced length
        {nan, "0"},   {inf, "100"},  {-inf, "0"},   {1.5f, "100"},  {-3.0f, "0"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(INST_file_percent(r.fraction), r.text) << r.fraction;
}

}  // namespace
