// Product DVD search over a fixture table of mounts, and the relaunch from
// the disc into the temporary folder.
#include "installer/servers/dvd_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "graphics/frame_clock.h"
#include "platform/plat_mounts.h"
#include "tests/support/core_runtime.h"
#include "tests/support/mirror.h"

namespace {

class DvdSearch : public ::testing::Test {
protected:
    MirrorTempDir dir;
    std::string table;
    void SetUp() override
    {
        table = dir.path() + "/mounts";
        PLAT_mounts_set_table(table);
        INST_dvd_root.clear();
        INST_dvd_found = 0;
        INST_dvd_next_scan = -1.0f;
        FRAME_set_now(0.0f);
    }
    void TearDown() override { PLAT_mounts_set_table(""); }
    // A mounted disc folder `name` of file-system `type` with `marker` as
    // its "dvd_version.txt" (none when null); returns its root.
    std::string disc(const std::string& name, const char* marker)
    {
        std::filesystem::create_directories(dir.path() + "/" + name);
        if (marker)
            dir.write(name + "/dvd_version.txt", marker);
        return dir.path() + "/" + name + "/";
    }
    void mounts(const std::string& lines) { dir.write("mounts", lines); }
    std::string line(const std::string& type, const std::string& name)
    {
        return "/dev/x " + dir.path() + "/" + name + " " + type + " ro,relatime 0 0\n";
    }
};

TEST_F(DvdSearch, MarkerHeaderDecides)
{
    const std::pair<const char*, bool> markers[] = {
        {"I\n900\nDVD\n", true},        {"\xEF\xBB\xBF" "A\n900\nDVD", true}, {"I\n900\nDVD extra\n", true},
        {"I\n840\nDVD\n", false},       {"I\n900\nDVDX\n", false},            {"I\n900\nINSTALLER\n", false},
        {"", false},
    };
    int i = 0;
    for (const auto& [marker, good] : markers) {
        const std::string root = disc("d" + std::to_string(i++), marker);
        INST_dvd_root.clear();
        EXPECT_EQ(INST_dvd_is_product_disc(root), good) << marker;
        EXPECT_EQ(INST_dvd_root, good ? root : "") << marker;
    }
    EXPECT_FALSE(INST_dvd_is_product_disc(disc("none", nullptr)));
}

TEST_F(DvdSearch, FindsTheOpticalDiscWithTheMarker)
{
    disc("hd", "I\n900\nDVD\n");
    disc("blank", nullptr);
    const std::string product = disc("cd", "I\n900\nDVD\n");
    mounts("proc /proc proc rw 0 0\n" + line("ext4", "hd") + line("udf", "blank") + line("iso9660", "cd"));
    EXPECT_EQ(INST_dvd_find(0), 1);
    EXPECT_EQ(INST_dvd_root, product);
}

TEST_F(DvdSearch, NoDiscLeavesRootEmpty)
{
    disc("hd", "I\n900\nDVD\n");
    mounts(line("ext4", "hd"));
    EXPECT_EQ(INST_dvd_find(0), 0);
    EXPECT_EQ(INST_dvd_root, "");
    PLAT_mounts_set_table(dir.path() + "/no-such-table");
    EXPECT_EQ(INST_dvd_find(1), 0);
}

// The table escapes blanks, tabs, newlines and backslashes in a mount
// point as octal; other bytes, control bytes too, stand as they are.
TEST_F(DvdSearch, EscapedMountPoint)
{
    const std::pair<const char*, const char*> names[] = {
        {"my disc", "my\\040disc"}, {"tab\tdisc", "tab\\011disc"}, {"back\\slash", "back\\134slash"},
        {"cr\rdisc", "cr\rdisc"},   {"vt\vdisc", "vt\vdisc"},
    };
    for (const auto& [name, spelled] : names) {
        SCOPED_TRACE(spelled);
        const std::string product = disc(name, "I\n900\nDVD\n");
        mounts("/dev/sr0 " + dir.path() + "/" + spelled + " iso9660 ro 0 0\n");
        INST_dvd_root.clear();
        EXPECT_EQ(INST_dvd_find(1), 1);
        EXPECT_EQ(INST_dvd_root, product);
    }
}

TEST_F(DvdSearch, ResultIsKeptForAnHourUnlessForced)
{
    const std::string product = disc("cd", "I\n900\nDVD\n");
    mounts(line("iso9660", "cd"));
    EXPECT_EQ(INST_dvd_find(0), 1);
    mounts("");
    FRAME_set_now(3599.0f);
    EXPECT_EQ(INST_dvd_find(0), 1);   // the table is not read again
    EXPECT_EQ(INST_dvd_find(1), 0);
    EXPECT_EQ(INST_dvd_root, product);  // a scan that finds nothing keeps the root
    mounts(line("iso9660", "cd"));
    FRAME_set_now(3599.0f + 3599.0f);
    EXPECT_EQ(INST_dvd_find(0), 0);
    FRAME_set_now(3599.0f + 3600.0f);
    EXPECT_EQ(INST_dvd_find(0), 1);
}

TEST_F(DvdSearch, TwoProductDiscsEndTheProgram)
{
    disc("cd1", "I\n900\nDVD\n");
    disc("cd2", "I\n900\nDVD\n");
    mounts(line("iso9660", "cd1") + line("udf", "cd2"));
    core_in_temp_folder here;   // the ending writes the memory log there
    EXPECT_EXIT(INST_dvd_find(0), ::testing::ExitedWithCode(1), "I found multiple Volnair CDs in the drives!");
}

TEST_F(DvdSearch, RelaunchCopiesTheProgramAndStartsTheCopy)
{
    const std::string root = disc("cd", "I\n900\nDVD\n");
    const std::string temp = dir.path() + "/temp/";
    std::filesystem::create_directories(temp);
    const std::string program = root + "installer";
    dir.write("cd/installer", "#!/bin/sh\necho \"started $#\" > \"$(dirname \"$0\")/ran.txt\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    INST_dvd_root.clear();
    EXPECT_EQ(INST_dvd_relaunch(program, temp), 0);   // no disc found: nothing happens
    EXPECT_FALSE(dir.exists("temp/installer"));

    INST_dvd_root = root;
    EXPECT_NE(INST_dvd_relaunch(program, dir.path() + "/missing/"), 0);   // the copy fails: no start
    EXPECT_FALSE(dir.exists("missing/ran.txt"));

    EXPECT_EXIT(INST_dvd_relaunch(program, temp), ::testing::ExitedWithCode(1), "");
    // The copy runs on its own: wait for its line (10 s only as a guard against a hang).
    for (int i = 0; i < 2000 && dir.read("temp/ran.txt") != "started 0\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(dir.read("temp/installer"), dir.read("cd/installer"));
    EXPECT_EQ(dir.read("temp/ran.txt"), "started 0\n");
}

}  // namespace
