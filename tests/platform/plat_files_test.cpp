// POSIX file calls: the tree delete that never follows links, and the
// mapping of a file whose status cannot be read.
#include "platform/plat_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "tests/support/core_runtime.h"

namespace fs = std::filesystem;

// While set, every fstat of this program fails with EIO after filling the
// record with what an unread one may hold: here, the mode of a folder.
static bool fstat_fails = false;

extern "C" int fstat(int fd, struct stat* st)
{
    if (!fstat_fails)
        return fstatat(fd, "", st, AT_EMPTY_PATH);
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0755;
    errno = EIO;
    return -1;
}

namespace {

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(PlatFiles, DeleteTreeTakesHiddenNamesTooButNoLinkTarget)
{
    core_temp_dir tmp;
    fs::create_directories(tmp.path + "outside/deep");
    touch(tmp.path + "outside/deep/precious");
    fs::create_directories(tmp.path + "t/a/.hidden_dir");
    touch(tmp.path + "t/.hidden");
    touch(tmp.path + "t/a/.hidden_dir/f");
    fs::create_directory_symlink(tmp.path + "outside", tmp.path + "t/a/link");
    fs::create_symlink(tmp.path + "outside/deep/precious", tmp.path + "t/file_link");

    EXPECT_EQ(PLAT_delete_tree(tmp.path + "t", false), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path + "t")));
    EXPECT_TRUE(fs::exists(tmp.path + "outside/deep/precious"));
}

TEST(PlatFiles, DeleteTreeKeepingHiddenNamesStopsAtThem)
{
    core_temp_dir tmp;
    fs::create_directories(tmp.path + "t/sub/.git");
    touch(tmp.path + "t/sub/plain");
    touch(tmp.path + "t/sub/.git/config");

    EXPECT_EQ(PLAT_delete_tree(tmp.path + "t", true), ENOTEMPTY);
    EXPECT_FALSE(fs::exists(tmp.path + "t/sub/plain"));
    EXPECT_TRUE(fs::exists(tmp.path + "t/sub/.git/config"));
}

TEST(PlatFiles, DeleteTreeOfNoRealFolderDeletesNothing)
{
    core_temp_dir tmp;
    fs::create_directory(tmp.path + "target");
    touch(tmp.path + "target/kept");
    fs::create_directory_symlink(tmp.path + "target", tmp.path + "link");
    touch(tmp.path + "plain");

    EXPECT_EQ(PLAT_delete_tree(tmp.path + "link", false), ENOTDIR);
    EXPECT_EQ(PLAT_delete_tree(tmp.path + "plain", false), ENOTDIR);
    EXPECT_EQ(PLAT_delete_tree(tmp.path + "missing", false), ENOENT);
    EXPECT_TRUE(fs::exists(tmp.path + "target/kept"));
    EXPECT_TRUE(fs::exists(tmp.path + "plain"));
}

TEST(PlatFiles, MapGivesTheErrorOfAFailedStatus)
{
    core_temp_dir tmp;
    touch(tmp.path + "f");
    PLAT_mapping map;
    ASSERT_EQ(PLAT_map(tmp.path + "f", 0, 0, map), 0);   // the stand-in passes status through
    EXPECT_EQ(map.size, 1u);
    PLAT_unmap(map);
    fstat_fails = true;
    const int err = PLAT_map(tmp.path + "f", 0, 0, map);
    fstat_fails = false;
    EXPECT_EQ(err, EIO);
    EXPECT_EQ(map.base, nullptr);
}

} // namespace
