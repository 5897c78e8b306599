/*
 * Checks the rules that decide which catalogue entries concern a run: the os code against the
 * target system, the switches for plain files and tiles, and the grid of selected tile cells. It
 * also checks the helper that drops a catalogue path's first folder. The rules read globals, which
 * the fixture puts back so that no test inherits another's choice.
 */
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

namespace {

struct SelectFixture : ::testing::Test {
    void SetUp() override
    {
        INST_file_table.clear();
        INST_plan_set_kinds(1, 1);
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_target_os = INST_OS_DEFAULT;
        INST_plan_set_kinds(1, 1);
    }
};

using PlanSelect = SelectFixture;

TEST_F(PlanSelect, OsCodeAgainstEveryTarget)
{
    // Rows: os_code 0..6; columns: the targets ALL, APL, IBM, LIN.
    const int wanted[7][4] = {
        {1, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1},
        {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1},
    };
    // Added in order, so entry n has os code n and the code serves as the entry number below.
    for (int code = 0; code <= 6; ++code)
        install_add_entry({install_version("R/f" + std::to_string(code), "GONE", code)});
    // The target's value is also the column, so the targets must run from 0 in the order of the
    // columns.
    for (int target = INST_OS_ALL; target <= INST_OS_LIN; ++target) {
        INST_target_os = target;
        for (int code = 0; code <= 6; ++code)
            EXPECT_EQ(INST_plan_is_wanted(unsigned(code), 0), wanted[code][target])
                << "os_code " << code << " target " << target;
    }
}

TEST_F(PlanSelect, KindFiltersDropTheirKindWhateverTheSystem)
{
    install_add_entry({install_version("R/plain", "GONE", 0)});
    INST_file_version tile = install_version("R/tile", "GONE", 0);
    tile.is_tile = 1;
    install_add_entry({tile});
    // Every system is wanted, so only the kind switches can refuse an entry.
    INST_target_os = INST_OS_ALL;

    INST_plan_set_kinds(2, 0);   // 2 counts as on
    EXPECT_EQ(INST_plan_is_wanted(0, 0), 1);
    EXPECT_EQ(INST_plan_is_wanted(1, 0), 0);
    INST_plan_set_kinds(0, 1);
    EXPECT_EQ(INST_plan_is_wanted(0, 0), 0);
    EXPECT_EQ(INST_plan_is_wanted(1, 0), 1);
}

TEST(PlanSelectPath, StripFirstFolder)
{
    // Only the text up to and including the first slash goes: a leading slash ends an empty first
    // folder, and a path without a slash stays whole.
    const struct { const char* in; const char* out; } cases[] = {
        {"Volnair/Aircraft/a.acf", "Aircraft/a.acf"},
        {"/abs/x", "abs/x"},
        {"R//x", "/x"},
        {"nofolder", "nofolder"},
        {"", ""},
        {"R/", ""},
    };
    for (const auto& c : cases) {
        std::string p = c.in;
        INST_path_strip_first_folder(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST(PlanSelectTiles, ClearEmptiesEveryCell)
{
    for (int i = 0; i < INST_TILE_LONS * INST_TILE_LATS; ++i)
        INST_tiles_selected[i] = i + 1;
    INST_plan_clear_tile_selection();
    for (int i = 0; i < INST_TILE_LONS * INST_TILE_LATS; ++i)
        EXPECT_EQ(INST_tiles_selected[i], 0) << i;
    // The index is longitude cell * 18 + latitude cell: 35 * 18 + 17 = 647, the last cell. Cell
    // (36, 0) would be 648 and (-1, 0) would be -18, so both must be refused, not looked up.
    INST_tiles_selected[35 * 18 + 17] = 1;
    EXPECT_EQ(INST_plan_tile_selected(35, 17), 1);
    EXPECT_EQ(INST_plan_tile_selected(36, 0), 0);
    EXPECT_EQ(INST_plan_tile_selected(-1, 0), 0);
    INST_plan_clear_tile_selection();
}

}  // namespace
