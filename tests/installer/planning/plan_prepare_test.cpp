/*
 * Checks that one call of INST_plan_prepare takes a filled file table to finished totals. It
 * switches both kinds of file on, drops any tile selection left over, reads the local signatures
 * to the end and adds up what is to be fetched and deleted. The tests compare the table's marks
 * and INST_totals for a folder that does not exist and for one partly filled.
 */
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_prepare.h"
#include "installer/planning/plan_scan.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/plan_totals.h"
#include "installer/planning/target_os.h"
#include "installer/directory/tile_files.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

namespace {

struct PlanPrepare : ::testing::Test {
    install_temp_dir tmp;
    void SetUp() override
    {
        INST_file_table.clear();
        INST_target_os = INST_OS_LIN;
        INST_install_path = tmp.path + "inst/";
        INST_plan_set_kinds(1, 1);
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_plan_set_kinds(1, 1);
        // The kinds and the tile cells are globals too, so they are put back for the tests that
        // follow.
        INST_plan_clear_tile_selection();
    }
    // Adds a newest version of `kb` kilobytes, download and installed alike.
    void add(const std::string& path, const std::string& want, int32_t os, float kb, int32_t tile = 0)
    {
        // The local signature starts empty, so whatever it holds afterwards came from the scan.
        INST_file_version v = install_version(path, want, os, "");
        v.size_download = kb;
        v.size_install = kb;
        v.is_tile = tile;
        install_add_entry({v});
    }
};

TEST_F(PlanPrepare, PlansANewFolderWithBothKindsAndNoTiles)
{
    add("R/all", install_md5("a"), 0, 1);
    add("R/lin", install_md5("l"), INST_OS_LIN, 2);
    add("R/lin_too", install_md5("t"), INST_OS_CODE_LIN_TOO, 4);
    add("R/ibm", install_md5("i"), INST_OS_IBM, 8);
    add("R/gone", "GONE", 0, 16);
    add("R/Earth/+00+000.vsf", install_md5("s"), 0, 32, 1);
    // What other code may have left: only tiles managed, the tile's cell on.
    INST_plan_set_kinds(0, 1);
    INST_tiles_selected[INST_tile_index(0, 0)] = 1;
    INST_plan_prepare();
    // No pool left means the scan was run to its end inside the call.
    EXPECT_EQ(INST_scan_pool, nullptr);
    // Without an install folder every entry is marked, also those of another system.
    for (const INST_file_entry& e : INST_file_table)
        EXPECT_EQ(e.back().sig_have, "NONE") << e.back().path;
    EXPECT_EQ(INST_totals.files_to_install, 3);
    // The sizes are distinct powers of two, so the sum tells which files were counted: 1 + 2 + 4
    // for all, lin and lin_too, without 8 (ibm), 16 (gone) or 32 (the tile).
    EXPECT_EQ(INST_totals.kb_to_download, 7.0f);
    EXPECT_EQ(INST_totals.kb_to_install, 7.0f);
    EXPECT_EQ(INST_totals.files_to_delete, 0);
}

TEST_F(PlanPrepare, CountsOnlyWhatAnExistingFolderLacks)
{
    install_write_file(INST_install_path + "same", "same");
    install_write_file(INST_install_path + "changed", "new here");
    install_write_file(INST_install_path + "gone", "old");
    add("R/same", install_md5("same"), 0, 1);
    add("R/changed", install_md5("wanted"), 0, 2);
    add("R/missing", install_md5("m"), 0, 4);
    add("R/gone", "GONE", 0, 8);
    INST_plan_prepare();
    EXPECT_EQ(INST_scan_pool, nullptr);
    EXPECT_EQ(INST_file_table[0].back().up_to_date, 1);
    EXPECT_EQ(INST_file_table[1].back().sig_have, install_md5("new here"));
    EXPECT_EQ(INST_totals.files_to_install, 2);
    // 2 for the changed file and 4 for the missing one; the current file's 1 stays out.
    EXPECT_EQ(INST_totals.kb_to_install, 6.0f);
    EXPECT_EQ(INST_totals.files_to_delete, 1);
}

}  // namespace
