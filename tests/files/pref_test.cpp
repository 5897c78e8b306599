// Preference files: reading with command-line overrides, writing whole files.
#include "files/pref.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/hl_options.h"
#include "files/file_ops.h"
#include "files/http.h"
#include "platform/plat_system.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// Checks how preference files are read and written, mostly by writing through PREF_io, changing
// the values in memory and reading the file back. The values belong to the whole process and are
// reached through pointers from PREF_int and PREF_text, and CMD_options is shared as well. Most
// tests therefore begin with installer_prefs, which moves the file to a temporary folder and
// resets both. A read takes the file first and lets the options override it. Linking a key sends
// its value to another variable, which is how the proxy settings reach the download client.
const char* const text_keys[] = {"_message_1", "_message_2", "_message_3", "_message_4", "_proxy_host", "_proxy_port"};
const char* const int_keys[] = {"_stream_count", "_log_actions", "_proxy_port_int", "_get_beta"};

// The installer file's keys back at their start values, its folder in a
// temporary folder of its own.
struct installer_prefs {
    core_temp_dir tmp;
    std::string path;
    installer_prefs()
    {
        // This has to come before PREF_path, which builds the file's path from the variable.
        setenv("XDG_DATA_HOME", tmp.path.c_str(), 1);
        path = PREF_path(PREF_installer_file);
        for (const char* k : text_keys)
            PREF_text(PREF_installer_file, k)->clear();
        // Values outlive a test, so anything an earlier one left would show up in the next file
        // written.
        for (const char* k : int_keys)
            *PREF_int(PREF_installer_file, k) = 0;
        CMD_options.clear();
    }
    // Options left behind would override the values that a later test reads from its file.
    ~installer_prefs() { CMD_options.clear(); }
    // The pointer is asked for on each call, because linking a key can change the variable behind
    // it.
    int& num(const char* key) { return *PREF_int(PREF_installer_file, key); }
    std::string& text(const char* key) { return *PREF_text(PREF_installer_file, key); }
};

TEST(Pref, QuitWithStartValuesWritesSixLines)
{
    installer_prefs p;
    EXPECT_EQ(p.path, p.tmp.path + "Volnair/Volnair Installer.prf");
    // Nothing in the test makes the Volnair folder, so a result of 0 also shows that the library
    // makes it.
    EXPECT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    // Integers are written even when they are 0, while empty texts are left out. That gives two
    // header lines and one line for each of the four integer keys.
    EXPECT_EQ(core_read_file(p.path),
              "I\n10 version\n_stream_count 0\n_log_actions 0\n_proxy_port_int 0\n_get_beta 0\n");
}

TEST(Pref, RoundTripOfEveryKey)
{
    installer_prefs p;
    p.text("_message_1") = "first message";
    p.text("_proxy_host") = "proxy.example";
    p.text("_proxy_port") = "8080";
    p.num("_proxy_port_int") = 8080;
    p.num("_log_actions") = 1;
    p.num("_stream_count") = -7;
    ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    // Changing the values in memory means that the checks on these keys pass only if the read
    // brings the file's values back.
    p.text("_message_1") = p.text("_proxy_host") = "changed";
    p.num("_proxy_port_int") = p.num("_log_actions") = p.num("_stream_count") = 5;
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
    EXPECT_EQ(p.text("_message_1"), "first message");
    EXPECT_EQ(p.text("_proxy_host"), "proxy.example");
    EXPECT_EQ(p.text("_proxy_port"), "8080");
    EXPECT_EQ(p.num("_proxy_port_int"), 8080);
    EXPECT_EQ(p.num("_log_actions"), 1);
    EXPECT_EQ(p.num("_stream_count"), -7);
}

TEST(Pref, ReaderAcceptsEveryLineForm)
{
    core_temp_dir tmp;
    // Blanks before a key and between key and value are dropped, but those after a value stay. A
    // repeated key keeps its last value, so _a 1 then _a 2 gives 2, and a key alone gives an empty
    // text. Version 9 yields no values at all. In the last case a zero byte ends a line; its
    // length is given because a C string would stop there: 13 bytes of header, 4 for "_a 1", the
    // zero byte and 4 for "_b 2" make 22.
    struct Case {
        std::string text;
        std::map<std::string, std::string> values;
    } cases[] = {
        {"I\n10 version\n_a 1\n_b two words  \n", {{"_a", "1"}, {"_b", "two words  "}}},
        {"\xEF\xBB\xBFI\r\n10 version\r\n\r\n\t_a\t\t1\r\n   _b    x\r\n", {{"_a", "1"}, {"_b", "x"}}},
        {"A whatever\n10\n_a 1\n_a 2\n_c", {{"_a", "2"}, {"_c", ""}}},
        {"I\n9 version\n_a 1\n", {}},
        {"I\n10 version", {}},
        {"", {}},
        {std::string("I\n10 version\n_a 1\0_b 2", 22), {{"_a", "1"}, {"_b", "2"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files_write(tmp.path + "p.prf", c.text));
        // A fresh object for each case, so that no value of the case before can be taken for one
        // just read.
        PREF_file f;
        PREF_file_open(f, tmp.path + "p.prf", PREF_read);
        EXPECT_EQ(f.values, c.values) << c.text;
    }
    PREF_file f;
    PREF_file_open(f, tmp.path + "missing.prf", PREF_read);
    EXPECT_TRUE(f.values.empty());
}

TEST(Pref, IntegerValuesReadLikeStrtol)
{
    installer_prefs p;
    // Digits count up to the first other character, so "12ab" gives 12 and "abc" gives 0. Numbers
    // beyond the range of int stop at its limits: 99999999999 becomes INT_MAX, even where a long
    // could hold it.
    struct Case {
        const char* value;
        int expect;
    } cases[] = {{"abc", 0}, {"12ab", 12}, {"-5", -5}, {"+3", 3}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const Case& c : cases) {
        ASSERT_TRUE(files_write(p.path, std::string("I\n10 version\n_stream_count ") + c.value + "\n"));
        // 77 is not among the expected results, so a read that left the value alone would fail,
        // also for "abc", where 0 is expected.
        p.num("_stream_count") = 77;
        PREF_settings.PREF_io(PREF_installer_file, PREF_read);
        EXPECT_EQ(p.num("_stream_count"), c.expect) << c.value;
    }
}

TEST(Pref, CommandLineWinsOverTheFile)
{
    installer_prefs p;
    p.num("_log_actions") = 0;
    p.text("_proxy_host") = "from.file";
    ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    CMD_options["--pref:_log_actions"] = "1";
    // An empty option is still a value: it replaces "from.file" instead of counting as not given.
    CMD_options["--pref:_proxy_host"] = "";
    CMD_options["--pref:_get_beta"] = "1";
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
    EXPECT_EQ(p.num("_log_actions"), 1);
    EXPECT_EQ(p.num("_get_beta"), 1);
    EXPECT_EQ(p.text("_proxy_host"), "");
    // Overridden values are written like the others, so an option given once stays in the file.
    // The emptied host loses its line altogether.
    ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    std::string written = core_read_file(p.path);
    EXPECT_NE(written.find("_log_actions 1\n"), std::string::npos);
    EXPECT_EQ(written.find("_proxy_host"), std::string::npos);
}

// With no per-user folder to be found the options still count, and nothing
// is written anywhere: not into the current folder in its stead.
TEST(Pref, NoPreferencesFolderWritesNothing)
{
    core_temp_dir cwd;
    // A child process is used because the environment and the faked password entry would otherwise
    // stay changed for later tests. Failed checks leave through exit codes 10, 11 and 12, so the
    // parent can tell which one it was.
    const core_child_end end = core_run_child(cwd.path, [] {
        installer_prefs p;
        // The fixture has just set XDG_DATA_HOME, so the variables can only be removed after it is
        // built. The password entry's home is blanked too, as it is another place to find a
        // folder.
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        PLAT_fake_password_home("");
        CMD_options["--pref:_proxy_host"] = "proxy.example";
        if (PREF_path(PREF_installer_file) != "")
            std::_Exit(10);
        // Reading without a folder is no error, and the options are still applied; only the write
        // below reports ENOENT.
        if (PREF_settings.PREF_io(PREF_installer_file, PREF_read) != 0 || p.text("_proxy_host") != "proxy.example")
            std::_Exit(11);
        if (PREF_settings.PREF_io(PREF_installer_file, PREF_write) != ENOENT)
            std::_Exit(12);
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path)) << "a file landed in the current folder";
}

TEST(Pref, LineEndsNeverEnterAWrittenValue)
{
    installer_prefs p;
    // The count of 19 keeps the zero byte and the "x" after it in the string. If the line feed
    // were written as it is, "_get_beta 1" would stand on a line of its own and the next read
    // would switch that key on. The writer drops the three line-ending characters and joins the
    // rest into "evil_get_beta 1x".
    p.text("_proxy_host") = std::string("evil\n_get_beta 1\r\0x", 19);
    // Nothing is left of this value once its line ends are dropped, so it is treated like an empty
    // text and gets no line.
    p.text("_message_2") = "\n\r";
    ASSERT_EQ(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    std::string written = core_read_file(p.path);
    EXPECT_NE(written.find("_proxy_host evil_get_beta 1x\n"), std::string::npos);
    EXPECT_EQ(written.find("_message_2"), std::string::npos);
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
    EXPECT_EQ(p.num("_get_beta"), 0);
}

TEST(Pref, LinkedGlobalsAndReadOnlyFile)
{
    installer_prefs p;
    int log_actions = 0;
    std::string host;
    EXPECT_TRUE(PREF_link_int(PREF_installer_file, "_log_actions", &log_actions));
    EXPECT_TRUE(PREF_link_text(PREF_installer_file, "_proxy_host", &host));
    // A link must match the kind of its key: a text key refuses an int, and an unknown key refuses
    // any link.
    EXPECT_FALSE(PREF_link_int(PREF_installer_file, "_proxy_host", &log_actions));
    EXPECT_FALSE(PREF_link_int(PREF_installer_file, "_no_such_key", &log_actions));
    ASSERT_TRUE(files_write(p.path, "I\n10 version\n_log_actions 1\n_proxy_host h.example\n"));
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
    EXPECT_EQ(log_actions, 1);
    EXPECT_EQ(host, "h.example");
    ASSERT_EQ(chmod(p.path.c_str(), 0444), 0);
    core_log_capture log;
    EXPECT_NE(PREF_settings.PREF_io(PREF_installer_file, PREF_write), 0);
    EXPECT_EQ(core_read_file(p.path), "I\n10 version\n_log_actions 1\n_proxy_host h.example\n");
    // Both links must be undone before the function returns. The keys would otherwise point at
    // dead local variables, and the next fixture would write its start values through them.
    EXPECT_TRUE(PREF_link_int(PREF_installer_file, "_log_actions", nullptr));
    EXPECT_TRUE(PREF_link_text(PREF_installer_file, "_proxy_host", nullptr));
    EXPECT_NE(PREF_int(PREF_installer_file, "_log_actions"), &log_actions);
}

// Start-up reads the file and the download client goes through the proxy it
// names, with no glue of the caller's; unlinking a proxy key keeps that tie.
TEST(Pref, ProxyKeysFeedTheDownloadClient)
{
    installer_prefs p;
    // The client is global. It is reset here and again at the end, so that no proxy is carried
    // into or out of this test.
    HTTP_reset_client();
    ASSERT_TRUE(files_write(p.path, "I\n10 version\n_proxy_host proxy.example\n_proxy_port 3128\n"
                                    "_proxy_port_int 3128\n"));
    // Options also reach a linked variable: the file's 3128 gives way to 8123, while the text form
    // of the port, a separate key, keeps 3128.
    CMD_options["--pref:_proxy_port_int"] = "8123";
    PREF_settings.PREF_io(PREF_installer_file, PREF_read);
    EXPECT_EQ(HTTP_client.proxy_host, "proxy.example");
    EXPECT_EQ(HTTP_client.proxy_port_text, "3128");
    EXPECT_EQ(HTTP_client.proxy_port, 8123);
    std::string elsewhere;
    EXPECT_TRUE(PREF_link_text(PREF_installer_file, "_proxy_host", &elsewhere));
    // Unlinking goes back to the client's own field, not to a private store. If it did not, the
    // proxy settings would silently stop reaching the client.
    EXPECT_TRUE(PREF_link_text(PREF_installer_file, "_proxy_host", nullptr));
    EXPECT_TRUE(PREF_link_int(PREF_installer_file, "_proxy_port_int", nullptr));
    EXPECT_EQ(PREF_text(PREF_installer_file, "_proxy_host"), &HTTP_client.proxy_host);
    EXPECT_EQ(PREF_int(PREF_installer_file, "_proxy_port_int"), &HTTP_client.proxy_port);
    HTTP_reset_client();
}

// The display stand-in of the screen file's hooks.
int display[PREF_screen_fields] = {500, 10000, 1280, 1024, 60, 32, 0};
// Fields are known by position: index 0 is _x_res_wind_ALL and index 4 is _hz_full_ALL, as the
// screen test relies on.
void get_display(int s[PREF_screen_fields])
{
    std::copy(display, display + PREF_screen_fields, s);
}
// What the library applies lands in the array that get_display reads, so a test can look at it
// directly.
void set_display(const int s[PREF_screen_fields])
{
    std::copy(s, s + PREF_screen_fields, display);
}

TEST(Pref, ScreenAndCalibrationFiles)
{
    core_temp_dir tmp;
    char cwd[4096];
    // The screen and calibration paths are relative to the current folder. The test therefore
    // moves into a temporary one and remembers where it was.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string old = cwd;
    ASSERT_EQ(chdir(tmp.path.c_str()), 0);
    // Only the outer folder is made here; the write has to add "preferences" itself.
    ASSERT_EQ(FILE_create_folder("Output/"), 0);
    PREF_display_hooks hooks;
    hooks.get = get_display;
    hooks.set = set_display;
    PREF_set_display_hooks(hooks);
    EXPECT_EQ(PREF_settings.PREF_io(PREF_screen_file, PREF_write), 0) << "the missing last folder is made";
    std::string text = core_read_file("Output/preferences/Screen Res.prf");
    EXPECT_NE(text.find("_x_res_wind_ALL 500\n_y_res_wind_ALL 10000\n_x_res_full_ALL 1280\n"), std::string::npos);
    EXPECT_NE(text.find("_prefs_found 1\n_sec_mon_inuse 0\n"), std::string::npos);
    // The file holds the 500 and 10000 that the get hook supplied, while the mended 1024 by 768
    // arrives through the set hook.
    EXPECT_EQ(display[0], 1024) << "a windowed size out of range is mended";
    EXPECT_EQ(display[1], 768);
    ASSERT_TRUE(files_write("Output/preferences/Screen Res.prf", "I\n10 version\n_x_res_wind_ALL 800\n_hz_full_ALL 75\n"));
    PREF_settings.PREF_io(PREF_screen_file, PREF_read);
    EXPECT_EQ(display[0], 800);
    EXPECT_EQ(display[4], 75);
    EXPECT_EQ(PREF_ALL.v[4], 75);
    EXPECT_EQ(PREF_settings.PREF_io(PREF_calibration_file, PREF_write), 0);
    EXPECT_EQ(core_read_file("Output/preferences/Calibration.prf"), "I\n10 version\n");
    // Empty hooks go back in, so that later tests do not reach this display.
    PREF_set_display_hooks(PREF_display_hooks());
    // The process must leave the temporary folder before that folder is removed at the end of the
    // test.
    ASSERT_EQ(chdir(old.c_str()), 0);
}

}  // namespace
