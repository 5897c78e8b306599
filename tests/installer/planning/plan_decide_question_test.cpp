// The per-file decision asking the program's own modified-file question, as
// the program connects it: scripted clicks answer the pop-up under Xvfb, and
// the answers come back as marks and folder answers of one decision run.
#include "installer/planning/plan_decide.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/hl_alert.h"
#include "installer/app/app_startup.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"
#include "ui/popup_alert.h"

namespace {

const std::string A = std::string(32, 'a');   // the release's signature
const std::string X = std::string(32, 'c');   // a copy the user changed

// The buttons' centres in the question's pop-up.
struct place {
    float x, y;
};
constexpr place THIS_FILE = {96, 53}, KEEP_FILE = {96, 28}, WHOLE_FOLDER = {308, 53},
                KEEP_FOLDER = {308, 28}, CANCEL = {584, 28};

// Clicks on the given buttons, one question after another.
std::vector<ModalFrame> clicks(std::initializer_list<place> buttons)
{
    std::vector<ModalFrame> frames;
    for (const place& b : buttons)
        for (ModalFrame& f : modal_click(POPUP_changed_files, b.x, b.y))
            frames.push_back(std::move(f));
    return frames;
}

// The files the decision asked about, from its log line before each question.
std::vector<std::string> asked(const std::string& log)
{
    std::vector<std::string> out;
    for (size_t at = log.find("File: "); at != std::string::npos; at = log.find("File: ", at + 1))
        out.push_back(log.substr(at + 6, log.find("  sig_want=", at) - at - 6));
    return out;
}

struct PlanDecideQuestion : ::testing::Test {
    UiScreen ui;
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        APP_connect_layers();
        INST_install_path = "/inst/";
        INST_target_os = INST_OS_IBM;
        INST_plan_set_kinds(1, 1);
        INST_plan_clear_tile_selection();
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_install_path.clear();
        POPUP_set_type(POPUP_none);
    }
    // Two changed files in one folder (the second one the release no longer
    // has) and one in another folder.
    static void changed_files()
    {
        INST_file_table.clear();
        install_add_entry({install_version("R/d/one", A, 0, X)});
        install_add_entry({install_version("R/d/two", "GONE", 0, X)});
        install_add_entry({install_version("R/e/three", A, 0, X)});
    }
    static std::vector<std::pair<int, int>> marks()
    {
        std::vector<std::pair<int, int>> out;
        for (const INST_file_entry& e : INST_file_table)
            out.emplace_back(e.back().to_download, e.back().to_delete);
        return out;
    }
};

// A folder answer settles the folder's next changed file, whether it is to
// be overwritten or deleted, and no other folder's; a question taken away
// cancels with nothing marked, the later files not visited.
TEST_F(PlanDecideQuestion, AnswersReachTheDecision)
{
    using M = std::vector<std::pair<int, int>>;
    using S = std::vector<std::string>;
    auto alert = [] { POPUP_show_alert(POPUP_none, "The disk is full.", "", "", "", t_info, "here"); };
    const struct {
        const char* name;
        std::vector<ModalFrame> frames;
        int result;
        M marks;
        S asked;
    } cases[] = {
        {"every old file of the folder", clicks({WHOLE_FOLDER, KEEP_FILE}), 1,
         M{{1, 0}, {0, 1}, {0, 0}}, S{"/inst/d/one", "/inst/e/three"}},
        {"keep every old file of the folder", clicks({KEEP_FOLDER, THIS_FILE}), 1,
         M{{0, 0}, {0, 0}, {1, 0}}, S{"/inst/d/one", "/inst/e/three"}},
        {"each file on its own", clicks({THIS_FILE, THIS_FILE, KEEP_FILE}), 1,
         M{{1, 0}, {0, 1}, {0, 0}}, S{"/inst/d/one", "/inst/d/two", "/inst/e/three"}},
        {"cancel", clicks({THIS_FILE, CANCEL}), 0, M{{1, 0}, {0, 0}, {0, 0}},
         S{"/inst/d/one", "/inst/d/two"}},
        {"an alert", {{{}, alert}, {}, {ui_tap(13, 13), nullptr}}, 0, M{{0, 0}, {0, 0}, {0, 0}},
         S{"/inst/d/one"}},
        {"a close request", {modal_close()}, 0, M{{0, 0}, {0, 0}, {0, 0}}, S{"/inst/d/one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changed_files();
        core_log_capture log;
        ModalScript script(c.frames);
        EXPECT_EQ(INST_plan_decide(), c.result);
        EXPECT_FALSE(script.ran_out());
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(asked(log.text()), c.asked);
    }
}

}   // namespace
