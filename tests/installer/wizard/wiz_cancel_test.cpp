// The cancel confirmation: its answers, and the folders it must never delete.
// The question runs its own frames, scripted through the window procedure
// under Xvfb.
#include "installer/wizard/wiz_cancel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/hl_init.h"
#include "files/lang.h"
#include "graphics/ogl_screen.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_folders.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"

namespace fs = std::filesystem;

namespace {

// The buttons' centres in the question's pop-up.
constexpr float CANCEL_X = 96, CANCEL_Y = 67, CONTINUE_Y = 31;

// Each test starts from a throwaway home whose Desktop holds two things: an install folder made by
// the real planning code, with one partly installed file in it, and a file of the user's that has
// to survive every answer.
struct WizCancel : ::testing::Test {
    UiScreen ui;
    install_temp_dir tmp;
    core_log_capture log;
    std::string home, desktop, saved_home;
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        // getenv gives null when HOME is unset, and a std::string must not be assigned null.
        saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        home = tmp.path + "home/";
        desktop = home + "Desktop/";
        fs::create_directories(desktop);
        // HOME and the desktop point into the temporary folder before any folder is planned, so
        // the protected paths tried below are this test's own and not those of the account running
        // it.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
        INST_file_table.clear();
        // As the install's preparation makes it, with files written into it.
        INST_install_path = desktop + "Volnair 9 Demo/";
        ASSERT_EQ(INST_plan_make_folders(), 0);
        // The tests rely on this match: the recorded folder and the install path have to agree
        // before a cancel deletes anything.
        ASSERT_EQ(INST_install_folder_made, INST_install_path);
        install_write_file(INST_install_path + "Aircraft/a.acf", "partial");
        install_write_file(desktop + "keep.txt", "the user's own file");
    }
    void TearDown() override
    {
        INST_install_folder_made.clear();
        INST_install_path.clear();
        unsetenv("XDG_DESKTOP_DIR");
        setenv("HOME", saved_home.c_str(), 1);
        POPUP_set_type(POPUP_none);
    }
    // Asks with a click on the button at (CANCEL_X, y).
    static bool answer_with(float y)
    {
        // The question runs its frames inside INST_confirm_cancel, so the click has to be scripted
        // before the call and the script has to outlive it.
        ModalScript script(modal_click(POPUP_two_choices, CANCEL_X, y));
        const bool cancelled = INST_confirm_cancel();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(script.ran_out());
        return cancelled;
    }
};

TEST_F(WizCancel, AnswersAndWhatTheyDelete)
{
    // SetUp runs once for the whole table, so the row that deletes the folder comes last; the rows
    // before it need the folder still in place.
    const struct {
        const char* name;
        std::vector<ModalFrame> frames;
        bool cancelled, deleted;
    } cases[] = {
        {"Continue", modal_click(POPUP_two_choices, CANCEL_X, CONTINUE_Y), false, false},
        {"closed from outside", {{{}, [] { POPUP_set_type(POPUP_none); }}}, false, false},
        {"quit flag", {modal_close()}, false, false},
        {"Cancel", modal_click(POPUP_two_choices, CANCEL_X, CANCEL_Y), true, true},
    };
    for (const auto& c : cases) {
        ModalScript script(c.frames);
        EXPECT_EQ(INST_confirm_cancel(), c.cancelled) << c.name;
        EXPECT_FALSE(script.ran_out()) << c.name;
        EXPECT_EQ(fs::exists(INST_install_path), !c.deleted) << c.name;
        EXPECT_TRUE(fs::exists(desktop + "keep.txt")) << c.name;
        EXPECT_EQ(OGL_screen.popup_type, POPUP_none) << c.name;
    }
}

TEST_F(WizCancel, AFolderMadeAgainByAnotherIsNotDeleted)
{
    ASSERT_TRUE(answer_with(CANCEL_Y));
    ASSERT_FALSE(fs::exists(INST_install_path));
    install_write_file(INST_install_path + "theirs.txt", "made after the cancel, not by this run");
    // The result reports the answer and not the deletion: it is true here although the folder
    // stays.
    EXPECT_TRUE(answer_with(CANCEL_Y));
    EXPECT_TRUE(fs::exists(INST_install_path + "theirs.txt"));
    // Exactly one line: the first cancel deleted its folder and logged no refusal, the second
    // refused.
    EXPECT_EQ(core_count(log.text(), "CANCEL: not deleting"), 1);
}

TEST_F(WizCancel, ALinkInThePlaceOfTheFolderIsNotFollowed)
{
    const std::string outside = tmp.path + "outside/";
    install_write_file(outside + "precious.txt", "not the installer's");
    fs::remove_all(INST_install_path);
    // The trailing slash is cut off because a path ending in one names the directory behind a
    // link, not the link itself; the is_symlink check below needs the same.
    fs::create_directory_symlink(outside, INST_install_path.substr(0, INST_install_path.size() - 1));
    EXPECT_TRUE(answer_with(CANCEL_Y));
    EXPECT_TRUE(fs::exists(outside + "precious.txt"));
    EXPECT_TRUE(fs::is_symlink(INST_install_path.substr(0, INST_install_path.size() - 1)));
}

// Folders that no cancel deletes, even when recorded as made by this run.
TEST_F(WizCancel, ProtectedFoldersAreNeverDeleted)
{
    const std::string cases[] = {
        "/", home, desktop, "/" + home, desktop.substr(0, desktop.size() - 1) + "//",
        desktop + "Volnair 9 Demo/../", desktop + "./", "relative/",
    };
    for (const std::string& folder : cases) {
        // Both variables get the same value, so a mismatch between them cannot be what stops the
        // deletion.
        INST_install_path = INST_install_folder_made = folder;
        EXPECT_TRUE(answer_with(CANCEL_Y)) << folder;
        EXPECT_TRUE(fs::exists(desktop + "keep.txt")) << folder;
    }
    // One refusal for each of the eight paths. This also covers "relative/", where the surviving
    // file would prove nothing.
    EXPECT_EQ(core_count(log.text(), "CANCEL: not deleting"), int(std::size(cases)));
}

TEST_F(WizCancel, OnlyTheFolderOfTheInstallUnderWayIsDeleted)
{
    const std::string made = INST_install_path;
    // Only the install path moves; the record still names the first folder, so neither folder may
    // go.
    INST_install_path = desktop + "Other/";
    install_write_file(INST_install_path + "other.txt", "another folder");
    EXPECT_TRUE(answer_with(CANCEL_Y));
    EXPECT_TRUE(fs::exists(made + "Aircraft/a.acf"));
    EXPECT_TRUE(fs::exists(INST_install_path + "other.txt"));
}

TEST(WizCancelTexts, TheQuestionIsInEveryTable)
{
    const char* texts[] = {
        "Are you sure you want to cancel the installation? This will delete the partially installed copy "
        "of the Volnair 9 demo.",
        "Cancel", "the demo installation and delete partial installation.", "Continue",
        "the demo installation process.", "SAY INTENTIONS",
    };
    core_log_capture log;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        std::string out;
        // A result equal to the English text passed in counts as a missing translation.
        for (const char* t : texts)
            EXPECT_NE(LANG_translate(out, t), t) << LANG_code(lang) << ": " << t;
    }
    LANG_reset();
}

}   // namespace
