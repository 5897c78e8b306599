// The folder chooser: the scripted answer, zenity (a fake one on PATH), the
// program's own pop-up without zenity, and the rule that only an existing
// folder comes back.
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "graphics/ogl_screen.h"
#include "installer/app/app_startup.h"
#include "tests/support/core_runtime.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"

namespace {

// PATH and VOLNAIR_CHOOSE_FOLDER for one test, restored afterwards.
struct chooser_env {
    core_temp_dir dir;
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    chooser_env()
    {
        unsetenv("VOLNAIR_CHOOSE_FOLDER");
        setenv("PATH", dir.path.c_str(), 1);   // nothing but what a test puts there
    }
    ~chooser_env()
    {
        setenv("PATH", old_path.c_str(), 1);
        unsetenv("VOLNAIR_CHOOSE_FOLDER");
        APP_connect_layers();
    }
    // A zenity that records its arguments one a line and prints `answer`.
    void fake_zenity(const std::string& answer, int status)
    {
        const std::string script = dir.path + "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << dir.path << "args'\nprintf '%s\\n' '" << answer << "'\nexit "
                              << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
};

TEST(FileDialog, ScriptedAnswer)
{
    chooser_env env;
    const std::string folder = env.dir.path + "Games";
    std::filesystem::create_directory(folder);
    std::ofstream(env.dir.path + "file.txt") << "x";
    const struct {
        std::string answer;
        bool chosen;
        std::string path;
    } cases[] = {
        {folder, true, folder + "/"},
        {folder + "/", true, folder + "/"},
        {"", false, "keep"},                          // a cancel
        {env.dir.path + "file.txt", false, "keep"},    // not a folder
        {env.dir.path + "missing", false, "keep"},
    };
    for (const auto& c : cases) {
        setenv("VOLNAIR_CHOOSE_FOLDER", c.answer.c_str(), 1);
        std::string path = "keep";
        EXPECT_EQ(DLG_choose_file(DLG_choose_folder, "Pick", "", path), c.chosen) << c.answer;
        EXPECT_EQ(path, c.path) << c.answer;
    }
    std::string path = "keep";
    EXPECT_FALSE(DLG_choose_file(3, "Pick", "", path));
    EXPECT_EQ(path, "keep");
}

TEST(FileDialog, ZenityGetsAnArgumentList)
{
    chooser_env env;
    const std::string folder = env.dir.path + "Dest";
    std::filesystem::create_directory(folder);
    env.fake_zenity(folder, 0);
    std::string path;
    const std::string title = "Choose a folder; $(touch pwned) 'quoted'";
    ASSERT_TRUE(DLG_choose_file(DLG_choose_folder, title, "/tmp/", path));
    EXPECT_EQ(path, folder + "/");
    EXPECT_EQ(core_read_file(env.dir.path + "args"),
              "--file-selection\n--directory\n--title=" + title + "\n--filename=/tmp/\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(env.dir.path + "pwned"));

    env.fake_zenity(folder, 1);   // the user cancelled
    path = "keep";
    EXPECT_FALSE(DLG_choose_file(DLG_choose_folder, "Pick", "", path));
    EXPECT_EQ(path, "keep");

    env.fake_zenity(env.dir.path + "gone", 0);   // named a folder that is not there
    EXPECT_FALSE(DLG_choose_file(DLG_choose_folder, "Pick", "", path));
    EXPECT_EQ(path, "keep");
}

// The folder chooser beside the frame: zenity's answer comes through the
// polls (a folder, a cancel, a folder that is not there), the window takes
// input again once it came, and a poll without a chooser is a cancel.
TEST(FileDialog, ZenityAnswersThroughPolls)
{
    chooser_env env;
    const std::string folder = env.dir.path + "Dest";
    std::filesystem::create_directory(folder);
    const struct {
        std::string answer;
        int status, result;
        std::string path;
    } cases[] = {
        {folder, 0, DLG_folder_chosen, folder + "/"},
        {folder, 1, DLG_folder_cancelled, "keep"},
        {env.dir.path + "gone", 0, DLG_folder_cancelled, "keep"},
    };
    for (const auto& c : cases) {
        env.fake_zenity(c.answer, c.status);
        std::string path = "keep";
        ASSERT_EQ(DLG_folder_begin("Pick", "/tmp/", path), DLG_folder_waiting) << c.answer;
        EXPECT_TRUE(DLG_folder_open());
        int result = DLG_folder_waiting;
        for (int i = 0; i < 20000 && result == DLG_folder_waiting; ++i) {
            result = DLG_folder_poll(path);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(result, c.result) << c.answer << " " << c.status;
        EXPECT_EQ(path, c.path) << c.answer << " " << c.status;
        EXPECT_FALSE(DLG_folder_open());
        EXPECT_EQ(core_read_file(env.dir.path + "args"), "--file-selection\n--directory\n--title=Pick\n--filename=/tmp/\n");
    }
    std::string path = "keep";
    EXPECT_EQ(DLG_folder_poll(path), DLG_folder_cancelled);
    EXPECT_EQ(path, "keep");
}

// A chooser that never answers keeps the frame going and is ended by
// DLG_folder_close (the quit's call): killed and reaped.
TEST(FileDialog, ClosedChooserEnds)
{
    chooser_env env;
    const std::string script = env.dir.path + "zenity";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << env.dir.path << "pid'\nexec /bin/sleep 1000\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string path = "keep";
    ASSERT_EQ(DLG_folder_begin("Pick", "", path), DLG_folder_waiting);
    for (int i = 0; i < 20000 && core_read_file(env.dir.path + "pid").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int pid = std::atoi(core_read_file(env.dir.path + "pid").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(DLG_folder_poll(path), DLG_folder_waiting);
    EXPECT_TRUE(DLG_folder_open());
    DLG_folder_close();
    EXPECT_FALSE(DLG_folder_open());
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "reaped";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(DLG_folder_poll(path), DLG_folder_cancelled);
    EXPECT_EQ(path, "keep");
    DLG_folder_close();   // none open: nothing happens
}

// The scripted answer comes at once, with no chooser left open.
TEST(FileDialog, ScriptedAnswerNeedsNoPoll)
{
    chooser_env env;
    env.fake_zenity("/", 0);
    setenv("VOLNAIR_CHOOSE_FOLDER", env.dir.path.c_str(), 1);
    std::string path;
    EXPECT_EQ(DLG_folder_begin("Pick", "", path), DLG_folder_chosen);
    EXPECT_EQ(path, env.dir.path);
    EXPECT_FALSE(DLG_folder_open());
    EXPECT_FALSE(std::filesystem::exists(env.dir.path + "args")) << "zenity was not asked";
}

// Without zenity the program's own pop-up asks, starting at the initial
// folder with its path selected: typing replaces it, Enter takes it; a
// pop-up left by a quit request chooses nothing.
TEST(FileDialog, WithoutZenityThePopUpAsks)
{
    UiScreen ui;
    ASSERT_TRUE(ui.ok()) << ui.why();
    chooser_env env;
    std::string path = "keep";
    {
        ModalScript script({ModalFrame{}});
        EXPECT_FALSE(DLG_choose_file(DLG_choose_folder, "Pick", "/start/", path));
        EXPECT_TRUE(script.ran_out());
    }
    EXPECT_EQ(path, "keep");

    bool up = false;
    {
        std::vector<ModalFrame> frames(1);
        for (size_t i = 0; i < env.dir.path.size(); i += 16)   // a frame takes a few keys at a time
            frames.push_back({ui_type(env.dir.path.substr(i, 16)), nullptr});
        frames.push_back({ui_tap(13, 13), [&] { up = OGL_screen.popup_type == POPUP_open; }});
        ModalScript script(frames);
        EXPECT_TRUE(DLG_choose_file(DLG_choose_folder, "Pick", "/start/", path));
        EXPECT_FALSE(script.ran_out());
    }
    EXPECT_TRUE(up);
    EXPECT_EQ(path, env.dir.path);
    EXPECT_EQ(OGL_screen.popup_type, POPUP_none);
}

TEST(FileDialog, OpenAndSaveThroughZenity)
{
    chooser_env env;
    std::string path = "name.txt";
    EXPECT_FALSE(DLG_choose_file(DLG_save_file, "Save", "", path));   // no zenity
    EXPECT_EQ(path, "name.txt");
    EXPECT_FALSE(DLG_choose_file(DLG_open_file, "Open", "", path));
    EXPECT_EQ(path, "");

    env.fake_zenity("/home/u/picked.txt", 0);
    path = "default.txt";
    EXPECT_TRUE(DLG_choose_file(DLG_save_file, "Save", "/home/u/", path));
    EXPECT_EQ(path, "/home/u/picked.txt");
    EXPECT_EQ(core_read_file(env.dir.path + "args"),
              "--file-selection\n--title=Save\n--save\n--filename=/home/u/default.txt\n");
}

}   // namespace
