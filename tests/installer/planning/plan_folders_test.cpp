/*
 * Checks the pass that makes an installation's folders: the chain down to the install folder, then
 * the folders of marked and wanted files, then the user folders. Each test fills the shared file
 * table, runs INST_plan_make_folders against a real temporary folder and looks at the disk, the
 * return code and INST_install_folder_made. A failure in the first two stages stops the pass with
 * a nonzero code, while one among the user folders leaves the result 0.
 */
#include "core/hl_log.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_folders.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct PlanFolders : ::testing::Test {
    install_temp_dir tmp;
    void SetUp() override
    {
        INST_file_table.clear();
        INST_target_os = INST_OS_IBM;
        INST_plan_set_kinds(1, 1);
        // Two parents that do not exist yet, so the pass has a whole chain to make.
        INST_install_path = tmp.path + "deep/er/Install/";
    }
    void TearDown() override
    {
        INST_file_table.clear();
        INST_install_folder_made.clear();
    }
    static void add(const std::string& path, int to_download, int32_t os = 0)
    {
        INST_file_version v = install_version(path, std::string(32, 'a'), os);
        // Set by hand in place of the decision step, because the pass reads the marks and no
        // decision runs here.
        v.to_download = to_download;
        install_add_entry({v});
    }
};

TEST_F(PlanFolders, MakesChainDownloadAndUserFolders)
{
    add("R/Aircraft/General/a.acf", 1);
    add("R/Aircraft/General/b.acf", 1);
    add("R/Aircraft/\xc3\xa9t\xc3\xa9/c.acf", 1);   // bytes above 127
    add("R/top.txt", 1);                             // lies in the install folder
    add("R/NotMarked/x", 0);
    // Marked, but os code 1 is not wanted for the IBM target: the mark alone must not bring a
    // folder.
    add("R/OtherSystem/x", 1, 1);
    EXPECT_EQ(INST_plan_make_folders(), 0);
    EXPECT_EQ(INST_install_folder_made, INST_install_path);   // this run made it

    for (const char* f : {"Aircraft", "Aircraft/General", "Aircraft/\xc3\xa9t\xc3\xa9"})
        EXPECT_TRUE(fs::is_directory(INST_install_path + f)) << f;
    for (const char* f : INSTALL_USER_FOLDERS)
        EXPECT_TRUE(fs::is_directory(INST_install_path + f)) << f;
    EXPECT_FALSE(fs::exists(INST_install_path + "NotMarked"));
    EXPECT_FALSE(fs::exists(INST_install_path + "OtherSystem"));

    // Everything exists now: a second pass succeeds the same way, but the
    // install folder is no longer one this pass made.
    EXPECT_EQ(INST_plan_make_folders(), 0);
    EXPECT_EQ(INST_install_folder_made, "");
}

TEST_F(PlanFolders, FailingDownloadFolderStopsThePass)
{
    add("R/A/sub/f", 1);
    add("R/Z/g", 1);
    // A plain file named A makes the folder A/sub impossible.
    install_write_file(INST_install_path + "A", "a file where a folder goes");
    const int err = INST_plan_make_folders();
    EXPECT_NE(err, 0);
    EXPECT_FALSE(fs::exists(INST_install_path + "Z"));        // after A/sub in the set
    EXPECT_FALSE(fs::exists(INST_install_path + "Output"));   // user folders not reached
}

TEST_F(PlanFolders, FailingUserFoldersAreOnlyReported)
{
    install_write_file(INST_install_path + "Output", "blocks the Output folder");
    EXPECT_EQ(INST_plan_make_folders(), 0);
    EXPECT_TRUE(fs::is_directory(INST_install_path + "Resources"));
    // Nothing can lie below a plain file, yet Resources beside it was still made.
    EXPECT_FALSE(fs::is_directory(INST_install_path + "Output/logbooks"));
}

TEST_F(PlanFolders, FailingChainReturnsItsCode)
{
    install_write_file(tmp.path + "deep", "blocks the chain");
    // A stale value must be cleared even when the pass fails at its first stage.
    INST_install_folder_made = INST_install_path;   // as an earlier pass left it
    EXPECT_NE(INST_plan_make_folders(), 0);
    EXPECT_EQ(INST_install_folder_made, "");
    EXPECT_FALSE(fs::exists(INST_install_path));
}

}  // namespace
