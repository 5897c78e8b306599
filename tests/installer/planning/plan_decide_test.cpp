#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_decide.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace {

const std::string A = std::string(32, 'a');   // newest wanted signature
const std::string B = std::string(32, 'b');   // an older version's signature
const std::string X = std::string(32, 'c');   // a copy the user changed

// Scripted answers and the questions that were asked.
std::deque<int> g_answers;
std::vector<std::pair<std::string, int>> g_asked;

int scripted_answer(const std::string& local_path, int gone)
{
    g_asked.emplace_back(local_path, gone);
    if (g_answers.empty())
        return INST_ASK_CANCEL;
    const int a = g_answers.front();
    g_answers.pop_front();
    return a;
}

struct PlanDecide : ::testing::Test {
    void SetUp() override
    {
        INST_file_table.clear();
        INST_install_path = "/inst/";
        INST_target_os = INST_OS_IBM;
        INST_plan_set_kinds(1, 1);
        INST_plan_clear_tile_selection();
        INST_ask_modified_file_hook = scripted_answer;
        g_answers.clear();
        g_asked.clear();
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_ask_modified_file_hook = nullptr;
    }
    static std::pair<int, int> marks(size_t e)
    {
        return {INST_file_table[e].back().to_download, INST_file_table[e].back().to_delete};
    }
};

TEST_F(PlanDecide, DecisionTableForOneWantedFile)
{
    // An entry of an older version (B) and the newest (want); the local copy
    // is `have`. Expected marks and whether the question comes up.
    const struct { std::string want, have; int download, del, asked; } cases[] = {
        {A, "NONE", 1, 0, 0},        // missing: download
        {"GONE", "NONE", 0, 0, 0},   // gone and missing: nothing
        {A, A, 0, 0, 0},             // current: nothing
        {A, B, 1, 0, 0},             // an older release's copy: update, no question
        {"GONE", B, 0, 1, 0},        // gone, copy of a release: delete, no question
        {A, X, 1, 0, 1},             // changed: asked (answer 1 proceeds)
        {"GONE", X, 0, 1, 1},        // changed and gone: delete variant asked
    };
    for (const auto& c : cases) {
        SetUp();
        g_answers = {INST_ASK_PROCEED};
        install_add_entry({install_version("R/d/f", B), install_version("R/d/f", c.want, 0, c.have)});
        ASSERT_EQ(INST_plan_decide(), 1);
        EXPECT_EQ(marks(0), std::make_pair(c.download, c.del)) << c.want << " " << c.have;
        ASSERT_EQ(int(g_asked.size()), c.asked) << c.want << " " << c.have;
        if (c.asked) {
            EXPECT_EQ(g_asked[0], std::make_pair(std::string("/inst/d/f"), c.want == "GONE" ? 1 : 0));
        }
    }
}

TEST_F(PlanDecide, FolderAnswersHoldForTheFolderOnly)
{
    install_add_entry({install_version("R/d/one", A, 0, X)});
    install_add_entry({install_version("R/d/two", A, 0, X)});     // settled by the keep list
    install_add_entry({install_version("R/d/old", A, 0, B)});     // unknown B: still changed
    install_add_entry({install_version("R/d/sub/three", A, 0, X)}); // subfolder: asked
    install_add_entry({install_version("R/e/gone", "GONE", 0, X)});
    install_add_entry({install_version("R/e/next", "GONE", 0, X)}); // proceed list: delete
    g_answers = {INST_ASK_KEEP_FOLDER, INST_ASK_KEEP, INST_ASK_PROCEED_FOLDER};
    ASSERT_EQ(INST_plan_decide(), 1);
    EXPECT_EQ(marks(0), std::make_pair(0, 0));
    EXPECT_EQ(marks(1), std::make_pair(0, 0));
    EXPECT_EQ(marks(2), std::make_pair(0, 0));
    EXPECT_EQ(marks(3), std::make_pair(0, 0));
    EXPECT_EQ(marks(4), std::make_pair(0, 1));
    EXPECT_EQ(marks(5), std::make_pair(0, 1));
    ASSERT_EQ(g_asked.size(), 3u);
    EXPECT_EQ(g_asked[0].first, "/inst/d/one");
    EXPECT_EQ(g_asked[1].first, "/inst/d/sub/three");
    EXPECT_EQ(g_asked[2].first, "/inst/e/gone");
}

TEST_F(PlanDecide, OlderVersionCopyIsUpdatedEvenInAKeptFolder)
{
    install_add_entry({install_version("R/d/one", A, 0, X)});
    install_add_entry({install_version("R/d/two", B), install_version("R/d/two", A, 0, B)});
    g_answers = {INST_ASK_KEEP_FOLDER};
    ASSERT_EQ(INST_plan_decide(), 1);
    EXPECT_EQ(marks(1), std::make_pair(1, 0));
    EXPECT_EQ(g_asked.size(), 1u);
}

TEST_F(PlanDecide, CancelAtTheSecondQuestionKeepsTheFirstAnswer)
{
    install_add_entry({install_version("R/a/one", A, 0, X)});
    install_add_entry({install_version("R/b/two", A, 0, X)});
    INST_file_version later = install_version("R/c/three", A);
    later.to_download = 1;   // left over from an earlier call
    install_add_entry({later});
    g_answers = {INST_ASK_PROCEED, INST_ASK_CANCEL};
    EXPECT_EQ(INST_plan_decide(), 0);
    EXPECT_EQ(marks(0), std::make_pair(1, 0));
    EXPECT_EQ(marks(1), std::make_pair(0, 0));
    EXPECT_EQ(marks(2), std::make_pair(1, 0));
}

TEST_F(PlanDecide, NoHookCancelsAndNeverDeletes)
{
    INST_ask_modified_file_hook = nullptr;
    install_add_entry({install_version("R/a/one", "GONE", 0, X)});
    EXPECT_EQ(INST_plan_decide(), 0);
    EXPECT_EQ(marks(0), std::make_pair(0, 0));
}

TEST_F(PlanDecide, UnwantedTilesAndUnsafePaths)
{
    install_add_entry({install_version("R/mac", "GONE", 0), install_version("R/mac", A, 1, X)});
    INST_file_version tile = install_version("R/Earth/+40-010.vsf", A, 0, "NONE");
    tile.is_tile = 1;
    tile.lon_cell = 17;
    tile.lat_cell = 13;
    install_add_entry({tile});
    tile.sig_have = A;   // present and equal to the newest: deleted, never current
    install_add_entry({tile});
    install_add_entry({install_version("R/../escape", A)});
    install_add_entry({install_version("R/new/file", A)});
    ASSERT_EQ(INST_plan_decide(), 1);
    EXPECT_EQ(marks(0), std::make_pair(0, 0));   // other system: no mark
    EXPECT_EQ(marks(1), std::make_pair(0, 0));   // tile not selected, missing
    EXPECT_EQ(marks(2), std::make_pair(0, 1));   // tile not selected, present
    EXPECT_EQ(marks(3), std::make_pair(0, 0));   // would leave the install folder
    EXPECT_EQ(marks(4), std::make_pair(1, 0));
    EXPECT_TRUE(g_asked.empty());

    INST_tiles_selected[17 * 18 + 13] = 1;
    ASSERT_EQ(INST_plan_decide(), 1);
    EXPECT_EQ(marks(1), std::make_pair(1, 0));
    EXPECT_EQ(marks(2), std::make_pair(0, 0));
}

TEST_F(PlanDecide, EmptyTableDecidesAtOnce)
{
    EXPECT_EQ(INST_plan_decide(), 1);
    EXPECT_TRUE(g_asked.empty());
}

}  // namespace
