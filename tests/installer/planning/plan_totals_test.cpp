/*
 * Checks the sums that INST_plan_tally writes to INST_totals from the newest version of each table
 * entry. Wanted files that are not current add to the sizes and the install count, and files the
 * release dropped count for deletion only if a local copy exists. Each call starts again from
 * zero.
 */
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/plan_totals.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

namespace {

const std::string A = std::string(32, 'a');

struct PlanTotals : ::testing::Test {
    void SetUp() override
    {
        INST_file_table.clear();
        INST_target_os = INST_OS_IBM;
        INST_plan_set_kinds(1, 1);
        // TearDown leaves the tile cells alone, so a cell that an earlier test switched on is
        // cleared here.
        INST_plan_clear_tile_selection();
    }
    void TearDown() override { INST_file_table.clear(); }
};

// Adds a newest version of the given sizes.
void add(const std::string& path, const std::string& want, float dl, float inst, int32_t os = 0,
         int32_t up_to_date = 0, const std::string& have = "NONE")
{
    INST_file_version v = install_version(path, want, os, have);
    v.size_download = dl;
    v.size_install = inst;
    v.up_to_date = up_to_date;
    install_add_entry({v});
}

TEST_F(PlanTotals, CountsOnlyWantedFilesStillToFetch)
{
    add("R/a", A, 10, 100);
    add("R/b", A, 20, 200);
    add("R/gone", "GONE", 40, 400);
    // A local signature is what sets this one apart from the entry above, which has no copy and so
    // nothing to delete.
    add("R/gone_here", "GONE", 1, 1, 0, 0, A);      // to delete
    add("R/current", A, 80, 800, 0, 1, A);          // up to date
    add("R/mac", A, 160, 1600, 1);                  // another system
    INST_file_version old = install_version("R/old", A);
    INST_file_version newest = install_version("R/old", "GONE");
    install_add_entry({old, newest});               // only the newest counts
    INST_file_version tile = install_version("R/t.vsf", A);
    tile.is_tile = 1;
    tile.lon_cell = 3;
    tile.lat_cell = 4;
    tile.size_download = 1000;
    // Its cell is not selected yet, so its 1000 stays out of the first sums.
    install_add_entry({tile});

    INST_plan_tally();
    // 10 + 20 from a and b; likewise 100 + 200 below.
    EXPECT_FLOAT_EQ(INST_totals.kb_to_download, 30);
    EXPECT_FLOAT_EQ(INST_totals.kb_to_install, 300);
    EXPECT_EQ(INST_totals.files_to_install, 2);
    EXPECT_EQ(INST_totals.files_to_delete, 1);

    INST_plan_tally();   // nothing accumulates across calls
    EXPECT_FLOAT_EQ(INST_totals.kb_to_download, 30);

    // Cell 3 * 18 + 4 = 58 is the tile's own, so the next tally adds its 1000 to the 30 and counts
    // a third file.
    INST_tiles_selected[3 * 18 + 4] = 1;
    INST_plan_tally();
    EXPECT_FLOAT_EQ(INST_totals.kb_to_download, 1030);
    EXPECT_EQ(INST_totals.files_to_install, 3);
}

TEST_F(PlanTotals, EmptyTableGivesZero)
{
    // A leftover that must be overwritten even though no entry adds anything.
    INST_totals.kb_to_download = 5;
    INST_plan_tally();
    EXPECT_EQ(INST_totals.kb_to_download, 0.0f);
    EXPECT_EQ(INST_totals.kb_to_install, 0.0f);
    EXPECT_EQ(INST_totals.files_to_install, 0);
    EXPECT_EQ(INST_totals.files_to_delete, 0);
}

}  // namespace
