// Registration list of installed copies: the file's lines as written, the
// list of folders that still exist, and the whole-line comparison.
#include "installer/servers/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/hl_log.h"
#include "installer/planning/inst_settings.h"
#include "tests/support/mirror.h"

namespace {

// SetUp points XDG_DATA_HOME into a fresh temporary folder for each test, so the registration file
// starts out absent and a test may redirect the variable again.
class Registry : public ::testing::Test {
protected:
    MirrorTempDir home;
    std::string file;
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
        file = home.path() + "/data/Volnair/volnair_install.txt";
        // A stale entry: a test that expects an empty list then shows that INST_reg_read replaces
        // the old contents and does not just add nothing.
        INST_install_registry = {"left over"};
        ASSERT_EQ(HL_log_open(home.path() + "/log.txt"), 0);
    }
    void TearDown() override { HL_log_close(); }
    // The folder is really created, since a read drops lines whose folder is gone. The trailing
    // "/" belongs to the line compared later.
    std::string folder(const std::string& name)
    {
        std::filesystem::create_directories(home.path() + "/" + name);
        return home.path() + "/" + name + "/";
    }
    std::string contents() { return home.read("data/Volnair/volnair_install.txt"); }
    // INST_reg_append takes no argument: the line it writes comes from the global
    // INST_install_path.
    void append(const std::string& path)
    {
        INST_install_path = path;
        INST_reg_append();
    }
};

TEST_F(Registry, NoFileGivesEmptyListAndFirstAppendCreatesIt)
{
    INST_reg_read();
    EXPECT_TRUE(INST_install_registry.empty());
    EXPECT_EQ(INST_reg_file_path(), file);
    const std::string a = folder("a");
    append(a);
    EXPECT_EQ(contents(), a + "\r\n");
    INST_reg_read();
    EXPECT_EQ(INST_install_registry, std::vector<std::string>{a});
}

// The data folder's name is used as the system gives it, ":" and "\" too.
TEST_F(Registry, DataFolderNameIsKeptByteForByte)
{
    const std::string data = home.path() + "/da:ta\\x";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(INST_reg_file_path(), data + "/Volnair/volnair_install.txt");
    const std::string a = folder("a");
    append(a);
    EXPECT_EQ(home.read("da:ta\\x/Volnair/volnair_install.txt"), a + "\r\n");
    INST_reg_read();
    EXPECT_EQ(INST_install_registry, std::vector<std::string>{a});
    // A name cut at the ":" would have left a folder "da" here.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/da"));
}

// Five appends give four lines: only the exact repeat of the first path is dropped.
TEST_F(Registry, AppendComparesWholeLines)
{
    const std::string a = folder("Games/Demo");
    const std::string b = folder("Games/Other");
    append(a);
    append(a);
    append(b);
    append(home.path() + "/games/Demo/");   // letter case differs
    append(home.path() + "/Games/Demo");    // no trailing "/"
    EXPECT_EQ(contents(), a + "\r\n" + b + "\r\n" + home.path() + "/games/Demo/\r\n" + home.path() +
                              "/Games/Demo\r\n");
    // A long path is one line, not pieces of a line.
    const std::string before = contents();
    // The folder need not exist to be appended. If the file were compared in pieces shorter than
    // this line, the second append would find no match and write it again.
    const std::string deep = home.path() + "/" + std::string(3000, 'x') + "/";
    append(deep);
    append(deep);
    EXPECT_EQ(contents(), before + deep + "\r\n");
}

TEST_F(Registry, ReadKeepsExistingFoldersInFileOrder)
{
    const std::string a = folder("a");
    const std::string b = folder("b");
    // One read meets LF and CRLF endings, a missing folder, an empty line, a repeated path and an
    // unterminated last line. The length 6 keeps the leading NUL in the string; the line then
    // counts as `a`, its tail ignored.
    home.write("data/Volnair/volnair_install.txt",
               b + "\n" + home.path() + "/gone/\r\n\r\n" + a + std::string("\0tail\n", 6) + b);
    INST_reg_read();
    // The second read must give the same three entries, not six.
    INST_reg_read();
    EXPECT_EQ(INST_install_registry, (std::vector<std::string>{b, a, b}));
}

TEST_F(Registry, OnlyLineGoneGivesEmptyList)
{
    home.write("data/Volnair/volnair_install.txt", home.path() + "/gone/\r\n");
    INST_reg_read();
    // The list is empty now, so the append below can only find the duplicate in the file itself.
    EXPECT_TRUE(INST_install_registry.empty());
    // The line stays in the file and is not written a second time.
    append(home.path() + "/gone/");
    EXPECT_EQ(contents(), home.path() + "/gone/\r\n");
}

// Without a line end added first, both paths would run together into one line.
TEST_F(Registry, AppendEndsAnUnterminatedLastLine)
{
    const std::string a = folder("a");
    const std::string b = folder("b");
    home.write("data/Volnair/volnair_install.txt", a);
    append(b);
    EXPECT_EQ(contents(), a + "\r\n" + b + "\r\n");
}

TEST_F(Registry, FileThatCannotBeAppendedToIsLogged)
{
    std::filesystem::create_directories(file);   // a folder where the file should be
    append(folder("a"));
    // The log is read back from disk, so buffered text has to be written out first.
    HL_log.flush();
    EXPECT_NE(home.read("log.txt").find("WARNING: could not append registration file: " + file + "\n"),
              std::string::npos);
}

}  // namespace
