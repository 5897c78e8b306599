// Paths in FILE_path form and the operating-system folders.
#include "files/file_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_error.h"
#include "platform/plat_system.h"
#include "tests/support/core_runtime.h"

namespace {

// Native paths of this system name files byte for byte: ":" and "\" are
// bytes of a name, and so are bytes that are no UTF-8.
TEST(FilePath, NativeToPathKeepsEveryByte)
{
    // "\xE9" and "cd/" are separate literals because c and d are hex digits and would be read as
    // part of the escape.
    const std::string cases[] = {
        "/tmp/da:ta/", "/home/u/a\\b/", "C:\\Program Files\\Demo\\", "", "/home/u/a b/", "a//b",
        "Caf\xC3\xA9/menu", "/ab\xE9" "cd/", "x\xC3", "\xF8\\q",
    };
    for (const std::string& c : cases) {
        // The call gets a copy, and the result is compared with the untouched original.
        std::string s = c;
        EXPECT_EQ(*FILE_native_to_path(s), c) << c;
    }
}

// Accepts a relative path whose parts are neither empty, "." nor "..", with "\" counted as a
// separator like "/". Only whole parts matter, so "..x/y" passes and "a/../../x" does not. A
// letter followed by ":" is refused but "1:x" is accepted. Control bytes are refused, while bytes
// from 0x80 up may appear.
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

// Absolute means a leading "/" or "\", or a ":" and "\" after the first character. That character
// need not be a letter, so "7:\" counts, while "C:/x" does not.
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
    // With no root folder set, a relative path stays as it is.
    std::string p = "Output/logbooks/";
    FILE_make_absolute(p);
    EXPECT_EQ(p, "Output/logbooks/");

    // A global shared with other tests. It is cleared before the checks below, so their outcome
    // cannot leave it set.
    HL_root_folder = "/root/";
    std::string rel = "a/b";
    std::string abs = "/x/y";
    FILE_make_absolute(rel);
    FILE_make_absolute(abs);
    std::u16string wide;
    // Adds the root as well and converts UTF-8 to UTF-16: the bytes C3 A9 become the single unit
    // 00E9.
    FILE_path_to_native("d\xC3\xA9", wide);
    HL_root_folder.clear();
    EXPECT_EQ(rel, "/root/a/b");
    EXPECT_EQ(abs, "/x/y");
    EXPECT_EQ(wide, u"/root/d\u00E9");
}

// Runs FILE_os_dir with the environment variables set as given.
class OsDir : public ::testing::Test {
protected:
    // Clears the variables that steer the lookup and points HOME at a private folder, so results
    // do not depend on the user's settings.
    void SetUp() override
    {
        // An array, not a pointer to a literal, because mkdtemp writes the final name over the
        // X's.
        char templ[] = "/tmp/file_path_test_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        home = templ;
        for (const char* v : {"HOME", "XDG_DESKTOP_DIR", "XDG_DATA_HOME", "TMPDIR"}) {
            const char* old = std::getenv(v);
            // An unset variable is kept apart from an empty one, so that TearDown can restore
            // either.
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        // The temporary folder is made once per run; without this the next test would be given
        // this test's folder.
        FILE_os_dir_remove_temp();
        PLAT_fake_password_home(nullptr);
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
        // A preset value, so a lookup that leaves its output untouched shows up as "junk" instead
        // of "".
        std::string out = "junk";
        FILE_os_dir(kind, out);
        return out;
    }
    std::string home;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// Without the variable the answer is the home folder until "Desktop" exists in it. The variable
// wins over both, and its folder need not exist: "Schreibtisch" is never made.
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
    // The missing folders above it, ".local" and "share", are made too.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/Volnair"));
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    EXPECT_EQ(dir(os_dir_prefs), home + "/data/Volnair/");
    // A ":", a "\" and a byte that is no UTF-8 must reach the disk unchanged.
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
    // Only the owner may enter or list the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::create_directory(t + "sub");
    // Points back at the folder that holds the temporary one; a removal that followed it would
    // delete the test's home.
    std::filesystem::create_directory_symlink(home, t + "link");
    FILE_os_dir_remove_temp();
    EXPECT_FALSE(std::filesystem::exists(t));
    EXPECT_TRUE(std::filesystem::is_directory(home)); // the link was not followed
}

// Without a usable HOME the home folder is the password database's.
TEST_F(OsDir, HomeFromThePasswordDatabase)
{
    const std::string pw = home + "/pw";
    std::filesystem::create_directory(pw);
    PLAT_fake_password_home(pw.c_str());
    // An empty value and a relative one are both treated as if HOME were not set.
    for (const char* value : {"", "relative/home"}) {
        setenv("HOME", value, 1);
        EXPECT_EQ(dir(os_dir_desktop), pw + "/") << value;
        EXPECT_EQ(dir(os_dir_prefs), pw + "/.local/share/Volnair/") << value;
    }
    unsetenv("HOME");
    EXPECT_EQ(dir(os_dir_desktop), pw + "/");
    PLAT_fake_password_home((home + "/gone").c_str());
    EXPECT_EQ(dir(os_dir_desktop), "") << "a home that does not exist is none";

    PLAT_fake_password_home(nullptr);   // the real database
    const struct passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Some accounts have a home folder that does not exist; there is nothing to compare then.
    if (std::filesystem::is_directory(entry->pw_dir)) {
        EXPECT_EQ(dir(os_dir_desktop).rfind(std::string(entry->pw_dir) + "/", 0), 0u) << entry->pw_dir;
    }
}

// Folder variables that hold relative paths are passed over: nothing is
// looked up or made below the current folder.
TEST_F(OsDir, RelativeVariablesAreIgnored)
{
    // The process number keeps the name from matching something already in the current folder.
    const std::string rel = "file_path_test_rel_" + std::to_string(getpid());
    for (const char* v : {"XDG_DESKTOP_DIR", "XDG_DATA_HOME", "TMPDIR"})
        setenv(v, rel.c_str(), 1);
    EXPECT_EQ(dir(os_dir_desktop), home + "/");
    EXPECT_EQ(dir(os_dir_prefs), home + "/.local/share/Volnair/");
    // Passing over the relative TMPDIR leads to /tmp.
    EXPECT_EQ(dir(os_dir_temp).rfind("/tmp/volnair-", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(rel));
}

// A folder that cannot be found or made is "" (never a stand-in path that
// would resolve against the current folder), and each reason is logged
// once however often it is asked for.
TEST_F(OsDir, FailedLookupsGiveNoFolderAndAreLoggedOnce)
{
    core_log_capture log;
    // One lookup succeeds first, so the failures below also show that an earlier answer is not
    // reused.
    EXPECT_EQ(dir(os_dir_prefs), home + "/.local/share/Volnair/");
    unsetenv("HOME");
    PLAT_fake_password_home("");
    setenv("TMPDIR", "/nonexistent/folder", 1);
    // The second round repeats each failure, and the counts below must still be 1.
    for (int round = 0; round < 2; ++round) {
        for (unsigned char kind : {os_dir_desktop, os_dir_default_apps, os_dir_prefs, os_dir_temp})
            EXPECT_EQ(dir(kind), "") << int(kind);
        EXPECT_EQ(dir(6), "");
        EXPECT_EQ(dir(255), "");
    }
    EXPECT_NE(FILE_os_dir_problem(os_dir_prefs).find("password database"), std::string::npos);
    const std::string text = log.text();
    EXPECT_EQ(core_count(text, "FILE: no preferences folder: HOME is unset"), 1) << text;
    EXPECT_EQ(core_count(text, "FILE: no desktop folder: "), 1) << text;
    EXPECT_EQ(core_count(text, "FILE: no temporary folder: cannot make a private folder in /nonexistent/folder/: " +
                                   FILE_error_text(ENOENT) + "\n"),
              1)
        << text;
    // Three lines in all: preferences, desktop and temporary folder. The default_apps lookup and
    // kinds 6 and 255 add none of their own.
    EXPECT_EQ(core_count(text, "FILE: "), 3) << text;

    setenv("HOME", home.c_str(), 1);
    const std::string blocked = home + "/blocked";
    // A plain file in the way makes creating a folder below it fail with ENOTDIR.
    std::ofstream(blocked) << "a file where a folder should be";
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    EXPECT_EQ(dir(os_dir_prefs), "");
    // The stored reason follows the latest failure and no longer names the password database.
    EXPECT_EQ(FILE_os_dir_problem(os_dir_prefs), "cannot make " + blocked + "/Volnair: " + FILE_error_text(ENOTDIR));
}

TEST_F(OsDir, ProgramFolderAndFile)
{
    const std::string file = dir(os_dir_this_app_file);
    const std::string folder = dir(os_dir_this_app);
    // On Linux this link names the running executable.
    EXPECT_EQ(file, std::filesystem::read_symlink("/proc/self/exe").string());
    // The folder keeps its final "/": for "/a/b/test" the last slash is at 4, and the first 5
    // characters are "/a/b/".
    EXPECT_EQ(folder, file.substr(0, file.rfind('/') + 1));
}

} // namespace
