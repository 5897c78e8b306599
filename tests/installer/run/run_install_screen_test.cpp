// The Install screen's record frame by frame (a failed preparation, going
// on, the transfers ending on the first or a later step), in English and
// German, and its body and action line over real frames in every language;
// the smoothing and percentage examples.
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
#include "tests/support/ui_screen.h"

namespace fs = std::filesystem;

namespace {

// Checks the Install screen function together with the two small calculations behind it, the
// smoothed bar and the file percentage. The screen is driven by global state: a test fills the
// file table, server list, totals and transfer state, calls INST_screen_install and compares the
// record it fills with the state left behind. INST_install_started decides the path, since a set
// flag means that nothing is prepared again. The tables of rows share one fixture and one
// temporary directory, so the tests call SetUp again for each row. The frame fixture runs the same
// function inside a drawn frame, with a moving clock.
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::nanf("");

struct RunInstallScreen : ::testing::Test {
    install_temp_dir tmp;
    // Called by the framework and again by the tests for each row, so it has to work on a state
    // that an earlier row has already changed.
    void SetUp() override
    {
        install_engine_setup(tmp);
        INST_totals = INST_totals_rec{};
        INST_install_screen_reset();
        INST_xfer_reset();
        INST_action_code = INST_ACTION_NOT_NEEDED;
        INST_current_fraction = 0;
        INST_current_file.clear();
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
    // Tells whether the preparation got as far as recording the installation, by searching the
    // list file under the temporary data directory for the install path.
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
    // Marks the installation as under way, so the screen goes on with this state and does not
    // prepare and reset it.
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
        const char *status_en, *status_de, *body_en, *body_de;
        INST_screen_fn back, next;
        bool asks;                           // a cancel confirmation is set
        int result, started;
        bool registered;
    } rows[] = {
        {"a changed local copy cancels the preparation",
         [] {
             install_add_entry({install_version("R/f", std::string(32, 'a'), 0, std::string(32, 'c'))});
             // A marker. Still finding 5 afterwards shows that the preparation gave up before it
             // touched the transfer state.
             INST_xfer_state.next_index = 5;
         },
         1, false, -1, -1, "", "", "", "", nullptr, pick, false, 1, 0, false},
        {"no servers: the first step ends the transfers", [] {}, 1, true, -1, -1, "", "", "", "", nullptr,
         INST_screen_finish, false, 1, 0, true},
        {"the third step ends them; the bar of a new installation starts at 0",
         [] {
             INST_server_list.push_back({"m.example", "/rel/", ""});
             install_add_entry({install_version("R/a", "GONE")});
             install_add_entry({install_version("R/b", "GONE")});
             // Has to be above 0: with nothing to install the bar would jump to 1.0, and the
             // expected 0 could not show that the bar started afresh.
             INST_totals.kb_to_install = 100;
             // A leftover from an earlier installation. The expected progress of 0 proves that the
             // preparation discards it.
             INST_install_screen.progress = 0.8f;
         },
         0, true, 0, 0, "Skipping b.zip because you don't need it.", "Überspringe b.zip, da sie nicht benötigt wird.",
         "", "", nullptr, INST_screen_finish, true, 1, 0, true},
        {"going on, back from Pick Destination: nothing prepared again",
         [] {
             resting_run();
             // The bar's target is 60 / 100 = 0.6 and it starts from 0.5, so after at least one
             // smoothing step it lies between 0.51 and 0.6.
             INST_totals.kb_to_install = 100;
             INST_xfer_state.kb_installed = 60;
             INST_install_screen.progress = 0.5f;
             INST_action_code = INST_ACTION_DOWNLOAD;
             INST_current_file = "f.zip";
             INST_current_fraction = 0.57f;
             INST_totals.kb_to_download = 1000;
             // No full second has passed, so the rate is taken over 1 s: 300 KB/s. The remaining
             // 700 KB need 2.33 s, shown as 2 seconds.
             INST_xfer_state.kb_downloaded = 300;
             INST_xfer_state.slots[0].status = "Server is not responding normally.";
         },
         1, true, 0.51f, 0.6f, "Downloading and installing f.zip, currently 56% done with that file.",
         "Lade herunter und installiere f.zip, derzeit 56% von dieser Datei fertig.",
         "About 2 seconds left in the install, downloading at 300 kilobytes/second with 1 download stream."
         "\n\nm.example: Server is not responding normally..  Will retry in 1000 seconds.",
         "Noch etwa 2 Sekunden bis zum Ende der Installation, Download mit 300 Kilobyte/Sekunde über 1 "
         "Download-Verbindung.\n\nm.example: Server is not responding normally..  Will retry in 1000 seconds.",
         pick, nullptr, true, 0, 1, false},
    };
    for (int lang : {LANG_english, LANG_german}) {
        LANG_current = lang;
        lang == LANG_english ? LANG_reset() : LANG_load(lang);
        for (const auto& row : rows) {
            // Run by hand because the framework calls it once per test, while the rows change the
            // same globals one after another.
            SetUp();
            row.setup();
            INST_screen_record r;
            // The result 1 goes with a next screen to move to at once; 0 means stay and be called
            // again in the next frame.
            const int result = INST_screen_install(row.first_entry, &r);
            SCOPED_TRACE(std::string(row.what) + (lang == LANG_german ? ", German" : ""));
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(r.title, !row.titled ? "" : lang == LANG_german ? "Installiere" : "Installing");
            EXPECT_EQ(r.body, lang == LANG_german ? row.body_de : row.body_en);
            EXPECT_EQ(r.status, lang == LANG_german ? row.status_de : row.status_en);
            // A range, because the number of steps that fit into a frame depends on the time they
            // take. Where low and high are equal the value must be exact.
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
            // Deletes what this row registered and installed. Otherwise registered() could find
            // the path written by an earlier row and pass or fail for the wrong reason.
            fs::remove_all(tmp.path + "data");
            fs::remove_all(INST_install_path);
        }
    }
}

// The weight is five times the frame time, so 0.02 s moves the bar a tenth of the way: 0.5 + 0.1 *
// (0.6 - 0.5) = 0.51, and 0.05 s a quarter, 0.525. The result is held within 0 to 1, a NaN result
// becomes 0, and a total that is NaN or not above 0 counts as finished.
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
    // Each step leaves 0.9 of the distance, and 0.9 to the power of 50 is about 0.0052, so of the
    // 0.5 to go some 0.0026 remains, under the limit of 0.003.
    for (int i = 0; i < 50; ++i)
        p = INST_install_smooth(p, 70, 100, 0.02f);
    EXPECT_LT(std::fabs(0.7 - p), 0.006 * 0.5);
    EXPECT_LT(p, 0.7f) << "never past the target";
}

// The percentage is cut, not rounded, and held within 0 to 100. As a float 0.29 is slightly less
// than 0.29, so the answer is 28; the product must not be rounded back to float, which would make
// it 29. The same holds for 0.57 and 56.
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

// Over real frames: a started installation of two servers whose steps do
// nothing (server a has no file left, server b rests), on its way to and
// past 1 % of the bar, in each language.
struct RunInstallScreenFrames : RunInstallScreen {
    void SetUp() override
    {
        // Checked first, so that without a display the test body is skipped.
        ASSERT_TRUE(ui.ok()) << ui.why();
        RunInstallScreen::SetUp();
    }
    UiScreen ui;
};

// Both servers are idle, so the record depends on the prepared numbers alone. With under a second
// elapsed the rates are taken over 1 s: 3000 KB/s in all, 2000 for server a, and 7000 / 3000 =
// 2.33 s left, shown as 2.
TEST_F(RunInstallScreenFrames, BodyAndActionLinePerState)
{
    // The name contains the placeholder of the sentence it is put into and must come out unchanged
    // in each language.
    const std::string file = "100%_%1:file%.zip";
    const std::string servers = "\n\nDownloading at 2000 %s from a.example."
                                "\n\nb.example: Server is not responding normally..  Will retry in 29 seconds.";
    const struct {
        int lang;
        const char *rate_words, *time_left, *skip;
    } langs[] = {
        {LANG_english, "kilobytes/second",
         "About 2 seconds left in the install, downloading at 3000 kilobytes/second with 2 simultaneous servers.",
         "Skipping 100%_%1:file%.zip because you don't need it."},
        {LANG_french, "kilo-octets/seconde",
         "Il reste environ 2 secondes d'installation, téléchargement à 3000 kilo-octets/seconde depuis 2 serveurs "
         "simultanés.",
         "J'ignore le fichier 100%_%1:file%.zip parce que vous n'en avez pas besoin."},
        {LANG_german, "Kilobyte/Sekunde",
         "Noch etwa 2 Sekunden bis zum Ende der Installation, Download mit 3000 Kilobyte/Sekunde von 2 Servern "
         "gleichzeitig.",
         "Überspringe 100%_%1:file%.zip, da sie nicht benötigt wird."},
        {LANG_russian, "килобайт/с",
         "Примерное время до конца установки: 2 секунды, загрузка со скоростью 3000 килобайт/с с 2 серверов "
         "одновременно.",
         "Пропуск файла 100%_%1:file%.zip, так как этот файл вам не понадобится."},
    };
    const struct {
        const char* what;
        float progress;   // before the frame; 50 of 100 KB installed keeps it there
        bool lines;
    } states[] = {
        {"below 1 %", 0.004f, false},
        {"at 1 %", 0.01f, false},
        {"past 1 %", 0.5f, true},
    };
    for (const auto& l : langs) {
        l.lang == LANG_english ? LANG_reset() : LANG_load(l.lang);
        LANG_current = l.lang;
        for (const auto& st : states) {
            SCOPED_TRACE(std::string(LANG_code(l.lang)) + ", " + st.what);
            RunInstallScreen::SetUp();
            ui_frame({}, [] {});   // the frame clock back at the harness's time
            INST_xfer_state.start_time = FRAME_now();
            INST_server_list = {{"a.example", "/rel/", ""}, {"b.example", "/rel/", ""}};
            install_add_entry({install_version("R/f", "GONE")});
            INST_install_started = 1;
            INST_xfer_state.next_index = 1;
            INST_xfer_state.slots.resize(2);
            INST_xfer_state.slots[0].file_index = 1;   // past the table: idle
            INST_xfer_state.slots[0].take_next = 0;
            INST_xfer_state.slots[0].kb_done = 2000;
            INST_xfer_state.slots[1].take_next = 0;
            // The clock moves on a little before the line is written, so slightly less than 30 s
            // remain and the expected text says 29.
            INST_xfer_state.slots[1].retry_time = FRAME_now() + 30;
            INST_xfer_state.slots[1].status = "Server is not responding normally.";
            INST_xfer_state.kb_downloaded = 3000;
            INST_totals.kb_to_download = 10000;
            INST_totals.kb_to_install = 100;
            // Makes installed / to install equal to the bar's present value. The smoothing then
            // has no distance to cover, and the bar stays on its side of the 1 % limit however
            // many steps the frame runs.
            INST_xfer_state.kb_installed = 100 * st.progress;
            INST_install_screen.progress = st.progress;
            INST_action_code = INST_ACTION_NOT_NEEDED;
            INST_current_file = file;

            INST_screen_record r;
            // A value the screen does not return in these tests, so the check for 0 also proves
            // that the frame called the function.
            int result = -1;
            ui_frame({}, [&] { result = INST_screen_install(0, &r); });
            EXPECT_EQ(result, 0);
            EXPECT_NEAR(r.progress, st.progress, 1e-6);
            EXPECT_EQ(r.status, l.skip);
            std::string lines = servers;
            // Works on a copy, so the %s in the shared template is still there for the next state
            // and language.
            lines.replace(lines.find("%s"), 2, l.rate_words);
            EXPECT_EQ(r.body, st.lines ? l.time_left + lines : "");
        }
    }
}

}  // namespace
