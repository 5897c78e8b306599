// The sample release that make-release writes, read back with the
// directory reader: every kept file has its archive, its true MD5 and its
// true size in kilobytes; the catalogue holds several systems, an older
// version, a removed file and scenery tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "installer/directory/dir_read.h"
#include "installer/directory/file_table.h"
#include "tests/support/install_fixture.h"
#include "tests/support/mirror.h"

namespace {

TEST(ReleaseSample, CatalogueMatchesTheFilesAndArchives)
{
    MirrorTempDir out;
    const std::string cmd = std::string("'") + VOL_BINARY_DIR + "/make-release' '" + out.path() +
                            "' --files 7 --kb 3 --hosts one.example,two.example";
    // Everything below reads what this command writes, so a failed run ends the test here. The
    // single quotes keep paths with blanks in one argument.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string release = out.path() + "/mirror/Volnair9Demo/";
    ASSERT_EQ(INST_dir_read(release + "directory.txt"), 3);
    ASSERT_EQ(INST_file_table.size(), 17u);

    std::set<int> systems;
    int tiles = 0, gone = 0, older = 0;
    for (const INST_file_entry& e : INST_file_table) {
        // The last version of an entry is the current one, and the tree and archive checks below
        // apply to it alone.
        const INST_file_version& v = e.back();
        systems.insert(v.os_code);
        tiles += v.is_tile;
        // An entry counts as having an older version only if neither its first nor its last
        // version is "GONE"; the removed file is therefore counted in `gone` and not here as well.
        older += e.size() > 1 && e.front().sig_want != "GONE" && v.sig_want != "GONE" ? 1 : 0;
        if (v.sig_want == "GONE") {
            ++gone;
            EXPECT_FALSE(std::filesystem::exists(release + v.path + ".zip")) << v.path;
            // A removed file has no archive to measure, so the checks of content and size are
            // passed over.
            continue;
        }
        const std::string data = install_read_file(out.path() + "/tree/" + v.path);
        EXPECT_EQ(install_md5(data), v.sig_want) << v.path;
        // Sizes are whole kilobytes rounded up: 3073 bytes are 3.001 and become 4. The cast comes
        // before the division, since an integer division would drop the fraction and leave nothing
        // to round.
        EXPECT_EQ(v.size_install, std::ceil(static_cast<double>(data.size()) / 1024)) << v.path;
        const std::string zip = release + v.path + ".zip";
        ASSERT_TRUE(std::filesystem::exists(zip)) << zip;
        EXPECT_EQ(v.size_download, std::ceil(static_cast<double>(std::filesystem::file_size(zip)) / 1024)) << zip;
    }
    EXPECT_EQ(systems, (std::set<int>{0, 1, 2, 3, 6}));
    EXPECT_EQ(tiles, 3);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(older, 1);
    EXPECT_TRUE(std::filesystem::exists(release + "directory.txt.zip"));
    const std::string list = out.read("serverlist9.txt");
    EXPECT_NE(list.find("SERVER one.example\n/mirror/\n"), std::string::npos);
    EXPECT_NE(list.find("SERVER two.example\n/mirror/\n"), std::string::npos);
    // Leaves the global table empty for whichever test runs next in this process.
    INST_file_table_clear();
}

}  // namespace
