// The installer's start-up after the framework's: the target system of
// "--os", the folder lines of the log and the preferences it reads.
#include "installer/inst_startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/hl_options.h"
#include "files/file_path.h"
#include "files/http.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/target_os.h"
#include "installer/servers/server_list.h"
#include "tests/support/core_runtime.h"

namespace {

TEST(InstStartup, TargetSystemNames)
{
    // Only the four names, whole and in capitals; anything else is this system.
    const struct {
        const char* value;
        INST_os os;
    } rows[] = {
        {"ALL", INST_OS_ALL}, {"APL", INST_OS_APL}, {"IBM", INST_OS_IBM}, {"LIN", INST_OS_LIN},
        {"ibm", INST_OS_LIN}, {"IBM ", INST_OS_LIN}, {"Linux", INST_OS_LIN}, {"", INST_OS_LIN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(INST_target_os_of(r.value), r.os) << r.value;
}

// Runs INST_startup with the home, data and temporary folders in a private
// folder and the log captured.
class InstStartupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag records whether the variable existed at all, because an unset variable and an
        // empty one both save as "" but must be restored differently.
        for (const char* v : {"HOME", "XDG_DATA_HOME", "TMPDIR", "XDG_DESKTOP_DIR"}) {
            const char* old = std::getenv(v);
            saved.emplace_back(v, old ? old : "", old != nullptr);
        }
        home = dir.path + "home";
        std::filesystem::create_directories(home);
        // The variables must be in place before a test calls INST_startup, which finds its
        // preferences and temporary folder through them.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path + "data").c_str(), 1);
        setenv("TMPDIR", dir.path.c_str(), 1);
        // Without this variable the desktop folder is the home folder, which the log test relies
        // on.
        unsetenv("XDG_DESKTOP_DIR");
        CMD_options.clear();
    }
    void TearDown() override
    {
        // Done first, while TMPDIR still points into the private folder and that folder still
        // exists; `dir` is destroyed only after TearDown.
        FILE_os_dir_remove_temp();
        CMD_options.clear();
        for (const auto& [name, value, set] : saved) {
            if (set)
                setenv(name, value.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    core_temp_dir dir;
    core_log_capture log;
    std::string home;
    // The names may be kept as bare pointers because they are string literals from SetUp.
    std::vector<std::tuple<const char*, std::string, bool>> saved;   // the environment before
};

TEST_F(InstStartupRun, ReadsTheTargetSystemAndThePreferences)
{
    std::filesystem::create_directories(dir.path + "data/Volnair");
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before INST_startup reads it. The folder is created first because opening a stream does not
    // create one.
    std::ofstream(dir.path + "data/Volnair/Volnair Installer.prf")
        << "I\n10 version\n_log_actions 1\n_proxy_host proxy.lan\n_proxy_port_int 3128\n_get_beta 1\n";
    const struct {
        const char* option;     // "" for none
        const char* value;
        INST_os os;
    } rows[] = {{"--os", "IBM", INST_OS_IBM}, {"--os", "LIN", INST_OS_LIN}, {"--os", "Windows", INST_OS_LIN},
                {"--os", "", INST_OS_LIN},    {"", "", INST_OS_LIN},        {"--os", "ALL", INST_OS_ALL}};
    for (const auto& r : rows) {
        CMD_options.clear();
        // A row without an option leaves "--os" out entirely, which differs from passing it with
        // an empty value; both end as INST_OS_LIN.
        if (*r.option)
            CMD_options[r.option] = r.value;
        // Reset to values start-up should not leave behind, so that each pass proves its own
        // result instead of seeing that of the pass before.
        INST_target_os = -1;
        INST_log_actions = 0;
        INST_release_folder.clear();
        INST_startup();
        EXPECT_EQ(INST_target_os, r.os) << r.value;
        EXPECT_EQ(INST_log_actions, 1);
        EXPECT_EQ(INST_beta_wanted, 1);
        EXPECT_EQ(HTTP_client.proxy_host, "proxy.lan");
        EXPECT_EQ(HTTP_client.proxy_port, 3128);
        EXPECT_EQ(INST_release_folder, "Not Yet Scanned");
        // rfind from position 0 tests only the beginning; the rest of the folder name is not known
        // here.
        EXPECT_EQ(INST_temp_folder.rfind(dir.path + "volnair-", 0), 0u) << INST_temp_folder;
    }
}

TEST_F(InstStartupRun, LogsTheSystemFolders)
{
    INST_startup();
    std::string temp;
    // Asked after start-up, so the text expected below holds the folder this run really uses.
    FILE_os_dir(os_dir_temp, temp);
    std::string app;
    FILE_os_dir(os_dir_this_app, app);
    // `home` was set without a trailing separator, so one is added here, while the application and
    // temporary folders are used just as FILE_os_dir returns them.
    const std::string expected = "os_dir_this_app\t\t=" + app + "\nos_dir_desktop\t\t=" + home +
                                 "/\nos_dir_default_apps\t=" + home + "/\nos_dir_temp\t\t\t=" + temp +
                                 "\nos_dir_prefs\t\t\t=" + dir.path + "data/Volnair/\n\n";
    // These lines must open the log; whatever start-up writes after them is cut off and not
    // compared.
    EXPECT_EQ(log.text().substr(0, expected.size()), expected) << log.text();
}

}  // namespace
