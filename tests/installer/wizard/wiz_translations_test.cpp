// Every text the wizard's screens and pop-ups look up is in the French,
// German and Russian tables: with "--missing_strings" the screens are
// called in each language in every state that needs no mirror (Welcome,
// License, Check Servers, Pick Destination with its disk panel, Install,
// Finish, the size, duration and rate texts, the preferences pop-up and the
// cancel question), and the log then names no missing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/hl_init.h"
#include "core/hl_options.h"
#include "files/file_ops.h"
#include "files/http.h"
#include "files/lang.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/run/run_finish_screen.h"
#include "installer/run/run_install_screen.h"
#include "installer/servers/registry.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_cancel.h"
#include "installer/wizard/wiz_check_servers.h"
#include "installer/wizard/wiz_disk_panel.h"
#include "installer/wizard/wiz_format.h"
#include "installer/wizard/wiz_frame.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_pick_destination.h"
#include "installer/wizard/wiz_prefs.h"
#include "installer/wizard/wiz_welcome.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/popup.h"

namespace fs = std::filesystem;

namespace {

// The disk the panel asks about: its free bytes, or the query's error.
uint64_t disk_free = 0;
int disk_result = 0;

int scripted_disk(const std::string&, uint64_t* total, uint64_t* free)
{
    if (disk_result != 0)
        return disk_result;
    *total = 100000000;
    *free = disk_free;
    return 0;
}

// Pick Destination's question about an install under way: it goes on.
bool keep_installing()
{
    return false;
}

// Finish's launch, never a real one.
int refuse_launch(const std::string&)
{
    return ENOENT;
}

struct WizTranslations : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(ui.ok()) << ui.why();
        install_engine_setup(engine);
        INST_disk_query_hook = scripted_disk;
        INST_pick_confirm_cancel_hook = keep_installing;
        saved_launch = INST_finish_launch;
        INST_finish_launch = refuse_launch;
        CMD_options["--missing_strings"] = "";
        HL_quit_flag = 0;
    }
    void TearDown() override
    {
        CMD_options.clear();
        INST_disk_query_hook = FILE_disk_space;
        INST_finish_launch = saved_launch;
        INST_wizard_reset();
        INST_pick_reset();
        INST_file_table.clear();
        INST_server_list.clear();
        INST_install_registry.clear();
        INST_install_started = 0;
        INST_install_problem = 0;
        INST_release_folder = "Not Yet Scanned";
        INST_server_check_reset();
        HTTP_reset_client();
        INST_xfer_reset();
        INST_install_path.clear();
        INST_temp_folder.clear();
        INST_eula_agreed = 0;
        HL_quit_flag = 0;
        LANG_current = LANG_english;
        LANG_reset();
        POPUP_set_type(POPUP_none);
    }

    // `screen` called in a frame of its own (its widgets draw), first entry
    // or not.
    static void call(INST_screen_fn screen, int first_entry)
    {
        INST_screen_record r;
        ui_frame({}, [&] { screen(first_entry, &r); });
    }

    UiScreen ui;
    core_log_capture log;
    install_temp_dir engine, desk;
    core_env_scope env{{{"XDG_DESKTOP_DIR", ""}, {"XDG_DATA_HOME", ""}, {"VOLNAIR_CHOOSE_FOLDER", ""}}};
    int (*saved_launch)(const std::string&) = nullptr;
};

void welcome_and_license()
{
    INST_wizard_reset();
    WizTranslations::call(INST_screen_welcome, 1);   // the step titles
    INST_install_registry = {"/somewhere/Volnair 9 Demo/"};
    WizTranslations::call(INST_screen_welcome, 0);   // the warning paragraph
    INST_install_registry.clear();
    for (int agreed : {0, 1}) {
        INST_eula_agreed = agreed;
        WizTranslations::call(INST_screen_license, 0);
    }
}

// Each state of the check, without a temporary folder (the check's step
// then does nothing), a download with and without its length.
void check_servers()
{
    const std::string temp = INST_temp_folder;
    INST_temp_folder.clear();
    const struct {
        int servers, state;
        long long length;   // of connection 1; -2 none
    } rows[] = {{0, 0, -2}, {2, 0, -2}, {2, 0, 1000}, {2, 0, -1}, {2, 1, -2}, {2, 2, -2}, {2, 3, -2}};
    for (const auto& row : rows) {
        HTTP_reset_client();
        INST_server_list.clear();
        for (int i = 0; i < row.servers; ++i)
            INST_server_list.push_back({"m" + std::to_string(i) + ".volnair-test.example", "/mirror/", ""});
        INST_server_current = 1;
        INST_server_state = row.state;
        if (row.length != -2) {
            HTTP_reserve_slots(INST_conn_directory);
            HTTP_client.connections[INST_conn_directory] = HTTP_connection_open(0, 0);
            HTTP_client.connections[INST_conn_directory]->content_length = row.length;
            HTTP_client.connections[INST_conn_directory]->received = 500;
        }
        WizTranslations::call(INST_screen_check_servers, 0);
    }
    HTTP_reset_client();
    INST_server_list.clear();
    INST_server_check_reset();
    INST_temp_folder = temp;
}

// Each kind of destination: the defaults on the desktop with enough space,
// too little and an unknown disk, then a missing parent, an empty, a refused
// and an existing name elsewhere.
void pick_destination(const std::string& elsewhere)
{
    INST_install_started = 0;
    INST_file_table.clear();
    install_add_entry({install_version("R/a", install_md5("a"))});
    INST_release_folder = "Volnair9Demo_2";
    const struct {
        bool defaults;
        std::string parent, name;
        uint64_t free;
        int disk;
    } rows[] = {
        {true, "", "", 1000000, 0},       {true, "", "", 10, 0},           {true, "", "", 0, 5},
        {false, "", "Mine", 1000000, 0},  {false, elsewhere, "", 1000000, 0},
        {false, elsewhere, "a/b", 1000000, 0}, {false, elsewhere, "Taken", 1000000, 0},
    };
    fs::create_directory(elsewhere + "Taken");
    for (const auto& row : rows) {
        INST_pick_reset();
        if (!row.defaults)
            INST_pick = {row.parent, row.name, "", true, false};
        disk_free = row.free;
        disk_result = row.disk;
        WizTranslations::call(INST_screen_pick_destination, 1);
    }
    INST_pick_reset();
    INST_file_table.clear();
}

// Install over a table with nothing to do, which moves on to Finish; Finish
// after a success and after a problem.
void install_and_finish()
{
    INST_install_started = 0;
    WizTranslations::call(INST_screen_install, 1);
    for (int problem : {0, 1}) {
        INST_install_problem = problem;
        WizTranslations::call(INST_screen_finish, 1);
    }
    INST_install_problem = 0;
}

// Counts of each plural form in every language (Russian's genitive for 2
// to 4 among them), each unit of duration and the rate.
void formats()
{
    for (float n : {1.0f, 2.0f, 5.0f, 21.0f})
        for (float unit : {1.0f, 120.0f, 7200.0f}) {
            INST_fmt_duration(unit == 1.0f ? n : n * unit / 2);
            INST_fmt_rate(n);
        }
}

// The pop-ups run their frames until their script ends, which sets the quit
// flag: the preferences then close, the question answers as Continue.
void popups()
{
    {
        ModalScript script({ModalFrame{}, ModalFrame{}});
        INST_screen_general_prefs();
    }
    {
        ModalScript script({ModalFrame{}, ModalFrame{}});
        EXPECT_FALSE(INST_confirm_cancel());
    }
}

// The lines of a log that name a missing text ("STRING <text>====<text>").
std::vector<std::string> missing_texts(const std::string& log)
{
    std::vector<std::string> out;
    for (size_t a = 0, b; a < log.size(); a = b + 1) {
        b = log.find('\n', a);
        if (b == std::string::npos)
            b = log.size();
        const std::string line = log.substr(a, b - a);
        if (line.rfind("STRING ", 0) == 0)
            out.push_back(line);
    }
    return out;
}

// A text of no table, looked up in each language, shows that the lookups
// are being reported; it must be the only line.
TEST_F(WizTranslations, NoScreenTextIsMissingInAnyTable)
{
    const std::string sentinel = "A text of no table";
    setenv("XDG_DESKTOP_DIR", desk.path.c_str(), 1);
    install_temp_dir elsewhere;
    size_t seen = 0;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        SCOPED_TRACE(LANG_code(lang));
        LANG_current = lang;
        LANG_load(lang);
        std::string out;
        LANG_translate(out, sentinel);
        welcome_and_license();
        check_servers();
        pick_destination(elsewhere.path);
        install_and_finish();
        formats();
        popups();
        const std::string text = log.text();
        const std::vector<std::string> missing = missing_texts(text.substr(seen));
        seen = text.size();
        const std::string reported = "STRING " + sentinel + "====" + sentinel;
        EXPECT_EQ(std::count(missing.begin(), missing.end(), reported), 1) << "the lookups are logged";
        for (const std::string& line : missing)
            if (line != reported)
                ADD_FAILURE() << line;
    }
}

}  // namespace
