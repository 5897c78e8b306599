// The Pick Destination screen under Xvfb: its record for each kind of
// destination in English and German (with a scripted disk), what an entry
// clears away and asks, when the plan is made again, and the name field,
// "Change Destination" and GO BACK through real frames.
#include "installer/wizard/wiz_pick_destination.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/hl_init.h"
#include "files/file_ops.h"
#include "files/lang.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_disk_panel.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_welcome.h"
#include "platform/plat_system.h"
#include "tests/support/install_fixture.h"
#include "tests/support/ui_screen.h"

namespace fs = std::filesystem;

namespace {

// Runs the Pick Destination screen against a disk query and a cancel question that are answered
// from globals here, and checks the record it returns, the install path it sets and whether it
// made the plan. The fixture's call() invokes the screen directly to see its record, while frame()
// and click() go through the whole wizard frame so that typing and buttons take effect. Both set
// the planned total to -1 and the disk count to 0 first, so what the tests read afterwards belongs
// to that one frame. SetUp and TearDown put back the program-wide state that the tests share.
struct Disk {
    int result = 0;
    uint64_t free = 4000;   // 4 KB: the plan's 3 KB fit
    int calls = 0;
} disk;

// Stands in for FILE_disk_space through INST_disk_query_hook. The call is counted before the
// result is looked at, so failed queries count too; on failure neither output is written, and the
// screen must not rely on them.
int scripted_disk(const std::string&, uint64_t* total, uint64_t* free)
{
    ++disk.calls;
    if (disk.result != 0)
        return disk.result;
    *total = 1000000;
    *free = disk.free;
    return 0;
}

bool cancel_answer = false;
int cancel_asked = 0;
// Answers the screen's question about an install under way: true cancels it, false goes on with
// it. The count shows whether the question was asked at all.
bool scripted_cancel()
{
    ++cancel_asked;
    return cancel_answer;
}

// The texts of one language, with {N} for the name and {P} for the parent.
struct Texts {
    int lang;
    const char* title;         // for the release folder "Volnair9Demo_2"
    const char* default_name;
    const char* create;
    const char* desktop_note;
    const char* exists;
    const char* no_name;
    // Only the start is compared, since the rest of the message lists the naming rules.
    const char* refused_start;
};
const Texts english = {
    LANG_english,
    "Pick Install Destination for Volnair9Demo_2.",
    "Volnair 9 Demo",
    "I will create the folder '{N}' inside the folder '{P}'.",
    "\n\n(The folder {N} will appear on your desktop.)",
    "The folder '{N}' already exists inside the folder '{P}'.\n\nPlease change the install name or destination.",
    "Please pick a name for your Volnair 9 installation...",
    "This install name cannot be used as a folder name.",
};
const Texts german = {
    LANG_german,
    "Installationsziel für Volnair9Demo_2 wählen.",
    "Volnair 9-Demo",
    "Ich lege den Ordner '{N}' im Ordner '{P}' an.",
    "\n\n(Der Ordner {N} erscheint auf Ihrem Desktop.)",
    "Der Ordner '{N}' existiert bereits im Ordner '{P}'.\n\nBitte ändern Sie den Installationsnamen oder das Ziel.",
    "Bitte wählen Sie einen Namen für Ihre Volnair 9-Installation...",
    "Dieser Installationsname kann nicht als Ordnername verwendet werden.",
};

// `pattern` with {N} and {P} replaced.
std::string fill(std::string pattern, const std::string& name, const std::string& parent)
{
    // The search goes on behind the inserted text, so a brace in a name is not taken for a
    // placeholder. With the name "Mine", "'{N}'" has its brace at 1, three characters give way to
    // four, and the search resumes at 5. Any letter but N stands for the parent, so patterns must
    // hold no other braces.
    for (size_t at = 0; (at = pattern.find('{', at)) != std::string::npos;) {
        const std::string& by = pattern[at + 1] == 'N' ? name : parent;
        pattern.replace(at, 3, by);
        at += by.size();
    }
    return pattern;
}

struct WizPick : ::testing::Test {
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, so TearDown must
        // cope with a setup that stopped at this line.
        ASSERT_TRUE(ui.ok()) << ui.why();
        setenv("XDG_DESKTOP_DIR", desk.path.c_str(), 1);
        setenv("VOLNAIR_CHOOSE_FOLDER", "", 1);   // a stray chooser is a cancel, never a real one
        INST_wizard_reset();
        INST_pick_reset();
        // The hooks are set after the two resets above, so that nothing the resets do can undo
        // them.
        INST_disk_query_hook = scripted_disk;
        INST_pick_confirm_cancel_hook = scripted_cancel;
        disk = Disk{};
        cancel_answer = false;
        cancel_asked = 0;
        INST_file_table.clear();
        // The only entry in the file table, so a finished plan totals exactly 3 KB; call() and
        // frame() recognise a new plan by that number.
        install_add_entry({install_version("R/a", install_md5("a"))});   // installs 3 KB
        INST_release_folder = "Volnair9Demo_2";
        INST_install_started = 0;
        INST_temp_folder = temp.path;
        INST_xfer_reset();
        HL_quit_flag = 0;
        LANG_reset();
        LANG_current = LANG_english;
    }
    void TearDown() override
    {
        unsetenv("XDG_DESKTOP_DIR");
        unsetenv("VOLNAIR_CHOOSE_FOLDER");
        // The scripted disk must not outlast the test, or later tests in the same program would
        // get its figures.
        INST_disk_query_hook = FILE_disk_space;
        INST_pick_reset();
        INST_wizard_reset();
        INST_file_table.clear();
        INST_totals = INST_totals_rec{};
        INST_release_folder = "Not Yet Scanned";
        INST_install_path.clear();
        INST_temp_folder.clear();
        INST_xfer_reset();
        LANG_reset();
        LANG_current = LANG_english;
    }
    // One frame calling the screen directly; `planned` tells whether it
    // made the plan again (the totals left at -1 otherwise).
    INST_screen_record call(int first_entry)
    {
        // A fresh record for each call, so no field can carry over from an earlier frame and pass
        // for something the screen wrote.
        INST_screen_record r;
        INST_totals.kb_to_install = -1;
        disk.calls = 0;
        ui_frame({}, [&] { result = INST_screen_pick_destination(first_entry, &r); });
        planned = INST_totals.kb_to_install == 3.0f;
        return r;
    }
    // One wizard frame with `msgs`; the same `planned`.
    void frame(const std::vector<PLAT_message>& msgs)
    {
        // Any value but 3 would do here; without it the total of an earlier plan would still stand
        // and every later frame would look planned.
        INST_totals.kb_to_install = -1;
        disk.calls = 0;
        ui_frame(msgs, INST_wizard_frame);
        planned = INST_totals.kb_to_install == 3.0f;
    }
    // Move, press and release arrive in a single frame, so the effects of a click, including a new
    // plan, are visible as soon as this returns.
    void click(int x, int y) { frame({ui_move(x, y), ui_press(x, y), ui_release(x, y)}); }

    UiScreen ui;
    // Names are appended straight to these paths, which relies on each ending in a slash.
    install_temp_dir desk, other, temp;
    // Neither of the two results the tests expect, 0 to stay and 1 to move on, so a call that
    // never reached the screen shows.
    int result = -1;
    bool planned = false;
};

enum Entry { none, folder, file, link, dangling };
// Which body text a row expects. It also decides the other checks: only `create` plans and asks
// the disk, and only `create` and `exists` put the name into the install path.
enum Body { create, exists, no_name, refused };

// `link` points at the parent folder, which exists, and `dangling` at a name that is not there. A
// check that follows links would miss the second, though the name is taken in both cases.
void make_entry(const std::string& path, Entry kind)
{
    if (kind == folder)
        fs::create_directory(path);
    else if (kind == file)
        install_write_file(path, "x");
    else if (kind == link)
        fs::create_directory_symlink(fs::path(path).parent_path(), path);
    else if (kind == dangling)
        fs::create_symlink(path + ".gone", path);
}

TEST_F(WizPick, RecordOfEachDestination)
{
    // In the row beside the C1 range, the second bytes 0x85 and 0x9c fall within 0x80 to 0x9f but
    // belong to whole UTF-8 letters, so a test of single bytes would wrongly refuse the name. The
    // literal before "2J" is split because a hex escape would otherwise swallow the 2.
    const struct {
        const char* what;
        std::string name;     // "*": the run's default
        bool on_desktop;      // else another parent
        Entry entry;          // what stands at parent + name already
        // The space must exceed the need: with 3 KB to install, 4000 bytes allow CONTINUE, while
        // 3000 and 2999 do not, although the body still offers to create the folder.
        uint64_t free;
        // Not 0 makes the query fail. An unknown amount of space does not block the install, so
        // that row still expects a next screen.
        int disk_result;
        Body body;
        bool next;
    } rows[] = {
        {"the defaults", "*", true, none, 4000, 0, create, true},
        {"another parent", "Mine", false, none, 4000, 0, create, true},
        {"empty name", "", true, none, 4000, 0, no_name, false},
        {"a folder", "Taken", true, folder, 4000, 0, exists, false},
        {"a file", "Taken", true, file, 4000, 0, exists, false},
        {"a link", "Taken", true, link, 4000, 0, exists, false},
        {"a dangling link", "Taken", true, dangling, 4000, 0, exists, false},
        {"a dot-name", ".hidden", false, folder, 4000, 0, exists, false},
        {"dot", ".", true, none, 4000, 0, refused, false},
        {"dot dot", "..", true, none, 4000, 0, refused, false},
        {"a slash", "a/b", true, none, 4000, 0, refused, false},
        {"a backslash", "a\\b", true, none, 4000, 0, refused, false},
        {"a tab", "a\tb", true, none, 4000, 0, refused, false},
        {"a line feed", "a\nb", true, none, 4000, 0, refused, false},
        {"a delete byte", "a\x7f", true, none, 4000, 0, refused, false},
        {"a C1 control", "a\xc2\x9b" "2J", true, none, 4000, 0, refused, false},
        {"a next-line", "a\xc2\x85", true, none, 4000, 0, refused, false},
        {"a raw C1 byte", "a\x9b", true, none, 4000, 0, refused, false},
        {"letters beside the C1 range", "\xc2\xa0\xc3\x85\xd0\x9c", true, none, 4000, 0, create, true},
        {"256 bytes", std::string(256, 'x'), true, none, 4000, 0, refused, false},
        {"255 bytes", std::string(255, 'x'), true, none, 4000, 0, create, true},
        {"space equal to the need", "Mine", true, none, 3000, 0, create, false},
        {"too little space", "Mine", true, none, 2999, 0, create, false},
        {"a disk that cannot be asked", "Mine", true, none, 0, 5, create, true},
    };
    for (const Texts& t : {english, german}) {
        // The language number and the table are set separately, and both must agree: the expected
        // default name and texts come from the same Texts entry.
        LANG_current = t.lang;
        if (t.lang == LANG_english)
            LANG_reset();
        else
            LANG_load(t.lang);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", language " + std::to_string(t.lang));
            install_temp_dir elsewhere;
            const std::string parent = row.on_desktop ? desk.path : elsewhere.path;
            const std::string name = row.name == "*" ? t.default_name : row.name;
            // The "*" row leaves INST_pick as reset, so the parent and name checked below are the
            // screen's own choice. The other rows preset both; the empty name must stay empty and
            // not be filled with the default.
            INST_pick_reset();
            if (row.name != "*")
                INST_pick = {parent, name, "", true, false};
            if (row.entry != none)
                make_entry(parent + name, row.entry);
            disk.free = row.free;
            disk.result = row.disk_result;

            const INST_screen_record r = call(1);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(INST_pick.parent, parent);
            EXPECT_EQ(INST_pick.name, name);
            EXPECT_EQ(r.title, t.title);
            EXPECT_EQ(r.back, INST_screen_license);
            EXPECT_EQ(r.next, row.next ? INST_step_screen(INST_step_install) : nullptr);
            EXPECT_EQ(r.settings, 0);
            EXPECT_LT(r.progress, 0);
            EXPECT_TRUE(r.option_labels.empty());
            EXPECT_EQ(r.confirm_cancel, nullptr) << "QUIT ends the program at once";
            const bool creates = row.body == create;
            EXPECT_EQ(planned, creates) << "planned only for a folder to create";
            EXPECT_EQ(disk.calls, creates ? 1 : 0) << "the panel only for a folder to create";
            // A refused or empty name never gets into the path: "a/b" leaves just the parent,
            // while a name already taken still gives parent, name and slash.
            const bool usable = row.body == create || row.body == exists;
            EXPECT_EQ(INST_install_path, usable ? parent + name + "/" : parent);
            if (row.body == create)
                EXPECT_EQ(r.body, fill(t.create, name, parent) + (row.on_desktop ? fill(t.desktop_note, name, "") : ""));
            else if (row.body == exists)
                EXPECT_EQ(r.body, fill(t.exists, name, parent));
            else if (row.body == no_name)
                EXPECT_EQ(r.body, t.no_name);
            else
                EXPECT_EQ(r.body.rfind(t.refused_start, 0), 0u) << r.body;
            // For the link rows this removes the link itself and not the folder it points to,
            // which is the desktop folder that later rows still need.
            if (row.entry != none)
                fs::remove_all(parent + name);
        }
    }
}

TEST_F(WizPick, ScreenTextsAreInEveryTable)
{
    // Source texts as they are looked up, with placeholders such as %1:install name% unfilled. The
    // list is a copy, so a text reworded in the screen has to be reworded here as well.
    const char* const texts[] = {
        "Pick Install Destination for %1:install%.",
        "%1:install name% Demo",
        "Change Destination",
        "Install Name:",
        "Pick a folder to install the Volnair 9 demo into.",
        "Please pick a name for your Volnair 9 installation...",
        "This install name cannot be used as a folder name. Please pick a name of at most 255 bytes, other than "
        "\".\" or \"..\", without slashes, backslashes or control characters.",
        "I will create the folder '%1:install name%' inside the folder '%2:parent folder%'.",
        "\n\n(The folder %1:install name% will appear on your desktop.)",
        "The folder '%1:install name%' already exists inside the folder '%2:parent folder%'.\n\nPlease change the "
        "install name or destination.",
        "You have enough free disk space to install the Volnair 9 demo at this location.",
    };
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        for (const char* text : texts) {
            std::string out;
            // A lookup that gives back the source text counts as a missing translation, so an
            // entry that is rightly identical to the English would fail here too.
            EXPECT_NE(LANG_translate(out, text), text) << lang << ": " << text;
        }
    }
}

// A change of a frame that shows no folder to create is planned for by the
// next frame that shows one; frames without a change plan nothing.
TEST_F(WizPick, AChangeIsPlannedByTheNextFrameThatCreates)
{
    INST_pick = {desk.path, "Taken", "", true, false};
    fs::create_directory(desk.path + "Taken");
    call(1);
    EXPECT_FALSE(planned);
    // The folder still stands, so this frame must neither plan nor drop the change left by the
    // entry; the frame after the removal depends on it.
    call(0);
    EXPECT_FALSE(planned);
    fs::remove(desk.path + "Taken");   // removed outside the program
    call(0);
    EXPECT_TRUE(planned) << "the entry's change was kept";
    EXPECT_EQ(disk.calls, 1);
    call(0);
    EXPECT_FALSE(planned);
    EXPECT_EQ(disk.calls, 1) << "the disk is asked every frame";
}

TEST_F(WizPick, EntryClearsTheTransferRunOrGoesOnWithTheInstall)
{
    const std::string archive = INST_xfer_archive_name(0);
    // Leaves traces of a run: two slots, a next index other than 0 and an archive on disk. Each
    // can be told from its cleared state.
    const auto under_way = [&] {
        INST_xfer_state.slots.resize(2);
        INST_xfer_state.next_index = 5;
        install_write_file(archive, "zip");
    };
    // No install under way: archives gone, transfer state reset, no question.
    under_way();
    INST_screen_record r = call(1);
    EXPECT_EQ(cancel_asked, 0);
    EXPECT_FALSE(FILE_entry_exists(archive));
    EXPECT_TRUE(INST_xfer_state.slots.empty());
    EXPECT_EQ(INST_xfer_state.next_index, 0u);
    EXPECT_EQ(INST_pick.desktop, desk.path);

    // "Continue": on to Install at the frame's end, nothing else done.
    under_way();
    INST_install_started = 1;
    cancel_answer = false;
    r = call(1);
    EXPECT_EQ(cancel_asked, 1);
    // With result 1 the wizard frame moves to the record's next, so the screen needs to fill in
    // nothing else; the empty title, body and back below confirm that.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(r.next, INST_step_screen(INST_step_install));
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.back, nullptr);
    EXPECT_FALSE(planned);
    EXPECT_EQ(INST_install_started, 1);
    EXPECT_TRUE(FILE_entry_exists(archive));
    EXPECT_EQ(INST_xfer_state.next_index, 5u);

    // "Cancel": the install is over; the screen offers the folder again.
    cancel_answer = true;
    // under_way() is not called again: the archive and the index 5 checked just above are what
    // this entry has to clear.
    r = call(1);
    EXPECT_EQ(cancel_asked, 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(INST_install_started, 0);
    EXPECT_FALSE(FILE_entry_exists(archive));
    EXPECT_EQ(INST_xfer_state.next_index, 0u);
    EXPECT_TRUE(planned);
    EXPECT_EQ(r.body.rfind("I will create the folder 'Volnair 9 Demo'", 0), 0u) << r.body;
}

// Without a desktop or a home folder there is no parent: nothing is offered
// (no path relative to the current folder) until a folder is chosen.
TEST_F(WizPick, NoDesktopAndNoHomeAsksForAFolder)
{
    // HOME belongs to the whole process and is put back at the end. The checks in between are
    // EXPECTs, which go on after a failure; an ASSERT would return early and leave later tests
    // without HOME.
    std::string home;
    const bool had_home = PLAT_getenv("HOME", home);
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("HOME");
    // The account's home folder is the remaining source after the two variables, so it is made
    // empty as well; nullptr below ends the pretence.
    PLAT_fake_password_home("");
    INST_screen_current = INST_screen_pick_destination;
    frame({});
    EXPECT_EQ(INST_pick.parent, "");
    EXPECT_EQ(INST_pick.name, "Volnair 9 Demo");
    EXPECT_EQ(INST_install_path, "");
    EXPECT_FALSE(planned);
    setenv("VOLNAIR_CHOOSE_FOLDER", other.path.c_str(), 1);
    // A click on "Change Destination". The parent, the install path and the plan must all follow
    // within this same frame.
    click(290, 203);
    EXPECT_EQ(INST_pick.parent, other.path);
    EXPECT_EQ(INST_install_path, other.path + "Volnair 9 Demo/");
    EXPECT_TRUE(planned);
    PLAT_fake_password_home(nullptr);
    if (had_home)
        setenv("HOME", home.c_str(), 1);
}

TEST_F(WizPick, NameTypedAfterTabReplacesTheDefault)
{
    INST_screen_current = INST_screen_pick_destination;
    frame({});
    EXPECT_EQ(INST_pick.name, "Volnair 9 Demo");
    EXPECT_TRUE(planned) << "the first frame of the run";
    frame(ui_tap(9, 9));
    EXPECT_FALSE(planned) << "focusing is no edit";
    // Focus reached by Tab selects the whole default, so typing replaces it; otherwise the name
    // would be "Volnair 9 DemoMine". The "/x" typed later finds no selection and is added at the
    // end.
    frame(ui_type("Mine"));
    EXPECT_EQ(INST_pick.name, "Mine");
    EXPECT_EQ(INST_install_path, desk.path + "Mine/");
    EXPECT_TRUE(planned) << "an edit";
    frame({});
    EXPECT_FALSE(planned);

    // A refused name dims CONTINUE: a click there stays on the screen.
    frame(ui_type("/x"));
    EXPECT_EQ(INST_pick.name, "Mine/x");
    EXPECT_EQ(INST_install_path, desk.path);
    EXPECT_EQ(disk.calls, 0);
    click(700, 20);
    EXPECT_EQ(INST_screen_current, INST_screen_pick_destination);
}

TEST_F(WizPick, ChangeDestinationAndGoBack)
{
    INST_screen_current = INST_screen_pick_destination;
    frame({});
    setenv("VOLNAIR_CHOOSE_FOLDER", other.path.c_str(), 1);
    click(290, 203);
    EXPECT_EQ(INST_pick.parent, other.path);
    EXPECT_EQ(INST_install_path, other.path + "Volnair 9 Demo/");
    EXPECT_TRUE(planned) << "a chosen folder";
    // Called directly, since a wizard frame does not hand back the record. The desktop note must
    // be gone now that the parent is another folder.
    INST_screen_record r = call(0);
    EXPECT_EQ(r.body.find("desktop"), std::string::npos) << r.body;

    setenv("VOLNAIR_CHOOSE_FOLDER", "", 1);   // cancelled
    click(290, 203);
    EXPECT_EQ(INST_pick.parent, other.path);
    EXPECT_FALSE(planned);
    // An answer that names no existing folder is treated like a cancel: the parent stays and
    // nothing is planned.
    setenv("VOLNAIR_CHOOSE_FOLDER", (other.path + "missing").c_str(), 1);   // no folder
    click(290, 203);
    EXPECT_EQ(INST_pick.parent, other.path);
    EXPECT_FALSE(planned);

    setenv("VOLNAIR_CHOOSE_FOLDER", desk.path.c_str(), 1);   // the same folder again counts
    click(290, 203);
    // The first click moves back to the desktop and the second picks the folder already set. As
    // click() clears the total first, `planned` speaks for the second alone.
    click(290, 203);
    EXPECT_TRUE(planned);
    r = call(0);
    EXPECT_NE(r.body.find("will appear on your desktop"), std::string::npos) << r.body;

    click(600, 20);   // GO BACK
    EXPECT_EQ(INST_screen_current, INST_screen_license);
}

}  // namespace
