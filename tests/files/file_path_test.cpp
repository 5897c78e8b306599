// Paths in FILE_path form and the operating-system folders.
#include "files/file_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Native paths of this system name files byte for byte: ":" and "\" are
// bytes of a name, and so are bytes that are no UTF-8.
TEST(FilePath, NativeToPathKeepsEveryByte)
{
    const std::string cases[] = {
        "/tmp/da:ta/", "/home/u/a\\b/", "C:\\Program Files\\Demo\\", "", "/home/u/a b/", "a//b",
        "Caf\xC3\xA9/menu", "/ab\xE9" "cd/", "x\xC3", "\xF8\\q",
    };
    for (const std::string& c : cases) {
        std::string s = c;
        EXPECT_EQ(*FILE_native_to_path(s), c) << c;
    }
}

TEST(FilePath, StaysInside)
{
    const struct {
        const char* rel;
        bool inside;
    } cases[] = {
        {"Aircraft/a.acf", true}, {"a", true}, {"a b/c..d", true}, {"..x/y", true},
        {"1:x", true}, {"a\x80" "b", true},
        {"", false}, {"/etc/passwd", false}, {"\\x", false}, {"../x", false}, {"a/../../x", false},
        {"a\\..\\..\\x", false}, {"..\\x", false}, {"a/./b", false}, {"a//b", false}, {"a/", false},
        {"a\\", false}, {"C:x", false}, {"x:", false}, {"c:\\x", false}, {"a\nb", false}, {"a\x7f", false},
        {"a\tb", false}, {".", false}, {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FILE_path_stays_inside(c.rel), c.inside) << c.rel;
}

TEST(FilePath, IsAbsolute)
{
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {{"", false}, {"a", false}, {"/x", true}, {"\\x", true}, {"C:\\x", true},
                 {"C:/x", false}, {"C:", false}, {"7:\\", true}, {"/", true}, {"ab/c", false}};
    for (const auto& c : cases)
        EXPECT_EQ(FILE_is_absolute(c.path), c.absolute) << '"' << c.path << '"';
}

TEST(FilePath, MakeAbsoluteAndNative)
{
    std::string p = "Output/logbooks/";
    FILE_make_absolute(p);
    EXPECT_EQ(p, "Output/logbooks/");

    HL_root_folder = "/root/";
    std::string rel = "a/b";
    std::string abs = "/x/y";
    FILE_make_absolute(rel);
    FILE_make_absolute(abs);
    std::u16string wide;
    FILE_path_to_native("d\xC3\xA9", wide);
    HL_root_folder.clear();
    EXPECT_EQ(rel, "/root/a/b");
    EXPECT_EQ(abs, "/x/y");
    EXPECT_EQ(wide, u"/root/d\u00E9");
}

// Runs FILE_os_dir with the environment variables set as given.
class OsDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/file_path_test_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        home = templ;
        for (const char* v : {"HOME", "XDG_DESKTOP_DIR", "XDG_DATA_HOME", "TMPDIR"}) {
            const char* old = std::getenv(v);
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        FILE_os_dir_remove_temp();
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        std::filesystem::remove_all(home);
    }
    static std::string dir(unsigned char kind)
    {
        std::string out = "junk";
        FILE_os_dir(kind, out);
        return out;
    }
    std::string home;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(OsDir, DesktopFallsBackToHome)
{
    EXPECT_EQ(dir(os_dir_desktop), home + "/");
    std::filesystem::create_directory(home + "/Desktop");
    EXPECT_EQ(dir(os_dir_desktop), home + "/Desktop/");
    EXPECT_EQ(dir(os_dir_default_apps), dir(os_dir_desktop));
    setenv("XDG_DESKTOP_DIR", (home + "/Schreibtisch").c_str(), 1);
    EXPECT_EQ(dir(os_dir_desktop), home + "/Schreibtisch/");
}

TEST_F(OsDir, PrefsFolderIsMade)
{
    EXPECT_EQ(dir(os_dir_prefs), home + "/.local/share/Volnair/");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/Volnair"));
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    EXPECT_EQ(dir(os_dir_prefs), home + "/data/Volnair/");
    const std::string odd = home + "/da:ta\\x\xE9";
    setenv("XDG_DATA_HOME", odd.c_str(), 1);
    EXPECT_EQ(dir(os_dir_prefs), odd + "/Volnair/");
    EXPECT_TRUE(std::filesystem::is_directory(odd + "/Volnair"));
}

TEST_F(OsDir, TempFolderIsPrivateAndRemoved)
{
    setenv("TMPDIR", home.c_str(), 1);
    const std::string t = dir(os_dir_temp);
    ASSERT_EQ(t.compare(0, home.size() + 1, home + "/"), 0) << t;
    ASSERT_EQ(t.back(), '/');
    EXPECT_EQ(dir(os_dir_temp), t); // made once per run
    struct stat st;
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::create_directory(t + "sub");
    std::filesystem::create_directory_symlink(home, t + "link");
    FILE_os_dir_remove_temp();
    EXPECT_FALSE(std::filesystem::exists(t));
    EXPECT_TRUE(std::filesystem::is_directory(home)); // the link was not followed
}

TEST_F(OsDir, FailedLookupsGiveFallback)
{
    unsetenv("HOME");
    EXPECT_EQ(dir(os_dir_desktop), "C:\\");
    EXPECT_EQ(dir(os_dir_prefs), "C:\\");
    EXPECT_EQ(dir(6), "C:\\");
    EXPECT_EQ(dir(255), "C:\\");
    setenv("TMPDIR", "/nonexistent/folder", 1);
    EXPECT_EQ(dir(os_dir_temp), "C:\\");
}

TEST_F(OsDir, ProgramFolderAndFile)
{
    const std::string file = dir(os_dir_this_app_file);
    const std::string folder = dir(os_dir_this_app);
    EXPECT_EQ(file, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(folder, file.substr(0, file.rfind('/') + 1));
}

} // namespace
