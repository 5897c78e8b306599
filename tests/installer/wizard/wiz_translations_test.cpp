// Every text the program looks up is in the French, German and Russian
// tables: with "--missing_strings" each walk of the table below calls the
// program's screens, pop-ups, questions and alerts in each language, every
// alert in its pop-up (its title and button looked up too), and the log
// then names no missing text. A module that looks texts up adds its walk
// to the table.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "core/hl_options.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "files/http.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_extensions.h"
#include "graphics/ogl_font.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_folders.h"
#include "installer/planning/plan_totals.h"
#include "installer/run/install_run.h"
#include "installer/run/run_install_lines.h"
#include "installer/run/run_finish_screen.h"
#include "installer/run/run_install_screen.h"
#include "installer/servers/notices.h"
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
#include "tests/support/mirror.h"
#include "tests/support/modal_script.h"
#include "tests/support/ui_screen.h"
#include "ui/butn.h"
#include "ui/butn_field.h"
#include "ui/butn_frame.h"
#include "ui/popup.h"
#include "ui/popup_alert.h"
#include "ui/popup_changed.h"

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
        records.push_back(r);
    }
    static inline std::vector<INST_screen_record> records;   // of every call, in order

    UiScreen ui;
    core_log_capture log;
    install_temp_dir engine, desk;
    core_env_scope env{{{"XDG_DESKTOP_DIR", ""},
                        {"XDG_DATA_HOME", ""},
                        {"VOLNAIR_CHOOSE_FOLDER", ""},
                        {"VOLNAIR_OPENER", "/bin/true"}}};   // the notices open pages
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
// then does nothing), a download with and without its length, and a
// temporary file that could not be written.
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
    INST_server_fetch_error = ENOSPC;
    WizTranslations::call(INST_screen_check_servers, 0);
    HTTP_reset_client();
    INST_server_list.clear();
    INST_server_check_reset();
    INST_temp_folder = temp;
    // No temporary folder could be made: the screen gives the reason. This
    // process's own folder is forgotten first, so that the lookup is made
    // again, and after it, so that a good lookup clears the reason.
    std::string folder;
    {
        core_env_scope missing{{{"TMPDIR", "/nonexistent/folder"}}};
        FILE_os_dir_remove_temp();
        FILE_os_dir(os_dir_temp, folder);
        INST_temp_folder.clear();
        WizTranslations::call(INST_screen_check_servers, 0);
        INST_temp_folder = temp;
    }
    FILE_os_dir(os_dir_temp, folder);
    FILE_os_dir_remove_temp();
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
    for (int deleting : {0, 1}) {
        ModalScript script({ModalFrame{}, ModalFrame{}});
        EXPECT_EQ(POPUP_ask_changed_file("/somewhere/Volnair 9 Demo/a.txt", deleting), POPUP_changed_cancel);
    }
}

// The Install screen's lines: each action, the time left with one server and
// with two, and a server ready to fetch.
void install_lines()
{
    for (int32_t code : {INST_ACTION_DELETE, INST_ACTION_DOWNLOAD, INST_ACTION_INSTALLED,
                         INST_ACTION_NOT_NEEDED})
        INST_action_line(code, "a.txt", "12");
    for (uint32_t servers : {1u, 2u})
        INST_time_left_line(1000, 250, 10, servers);
    INST_server_list = {{"m.volnair-test.example", "/mirror/", ""}};
    INST_server_line(0, 0);
    INST_server_list.clear();
}

// Each pop-up type with a layout of its own, as POPUP_set_type lays it out
// (its title looked up), and the folder path pop-up with its buttons.
void popup_layouts(const std::string&)
{
    for (int type = 1; type <= 999; ++type)
        if (POPUP_info(type, nullptr, nullptr, nullptr))
            POPUP_set_type(type);
    POPUP_set_type(POPUP_none);
    ModalScript script({ModalFrame{}});
    std::string answer;
    POPUP_ask_folder("", "/", answer);
}

// `raise` with the window up and a script of one frame: each alert it
// raises draws in its pop-up and ends at the script's quit request.
void in_alert_popup(const std::function<void()>& raise)
{
    ModalScript script({ModalFrame{}});
    HL_gui_ready = 1;
    raise();
    HL_gui_ready = 0;
}

// Runs the transfer loop over one server until a step ends it or `ends`
// steps pass; a resting slot wakes at once.
void run_transfers(int ends)
{
    for (int i = 0; i < ends && INST_xfer_step() == 0; ++i) {
        if (!INST_xfer_state.slots.empty() && FRAME_now() < INST_xfer_state.slots[0].retry_time)
            FRAME_advance(INST_XFER_RETRY_REST + 1.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The planning's folder alert, the extraction alert, and the alert of a
// file given up with each failure of its archive whose text it translates:
// a wrong signature, no file, the file twice, more bytes than the catalogue
// allows, fetched from the loopback mirror.
void engine_alerts(const std::string& scratch)
{
    in_alert_popup([&] { INST_plan_alert_folder_failure(scratch + "locked/", EACCES); });
    in_alert_popup([&] { INST_xfer_expand(scratch + "none.zip", scratch + "gone/f.txt", ""); });
    const std::string right = install_md5("data");
    const struct {
        std::vector<std::pair<std::string, std::string>> entries;
        std::string sig;
    } archives[] = {
        {{{"f.txt", "other data"}}, right},
        {{{"g.txt", "data"}}, right},
        {{{"f.txt", "data"}, {"f.txt", "data"}}, ""},
        {{{"f.txt", std::string(65536, 'x')}}, ""},   // past the 0 KB the catalogue lists
    };
    MirrorTempDir root;
    MirrorServer mirror(root.path());
    ASSERT_TRUE(mirror.ok());
    INST_install_path = scratch + "inst/";
    INST_temp_folder = scratch + "temp/";
    fs::create_directories(INST_install_path);
    fs::create_directories(INST_temp_folder);
    const std::string install_path = INST_install_path, temp_folder = INST_temp_folder;
    INST_server_list = {{"bad.example", "/d/", ""}};
    for (const auto& a : archives) {
        ASSERT_TRUE(install_make_zip(root.path() + "/bad.example/d/R/f.txt.zip", a.entries));
        mirror_use_as_proxy(mirror);
        INST_file_table.clear();
        INST_file_version v = install_version("R/f.txt", a.sig);
        v.to_download = 1;
        install_add_entry({v});
        INST_xfer_reset();
        INST_install_problem = 0;
        in_alert_popup([] {
            run_transfers(20000);
            EXPECT_FALSE(INST_xfer_given_up.empty()) << "no alert";
        });
        INST_xfer_given_up.clear();
        HL_quit_flag = 0;
    }
    HTTP_reset_client();
    INST_server_list.clear();
    INST_file_table.clear();
    INST_xfer_reset();
    INST_install_problem = 0;
    INST_xfer_given_up.clear();
    INST_install_path = install_path;
    INST_temp_folder = temp_folder;
}

// The newer-installer and newer-formats notices (each asks the program to
// end, which the walk takes back).
void server_notices(const std::string& scratch)
{
    in_alert_popup([] { INST_server_notice_newer_installer("no page"); });
    in_alert_popup([&] { INST_server_notice_newer_formats(scratch + "directory.txt"); });
    HL_quit_flag = 0;
}

// The check's alert for a directory archive that does not unpack, fetched
// from the loopback mirror.
void directory_archive_alert(const std::string&)
{
    MirrorTempDir root;
    root.write("junk.example/d/directory.txt.zip", "not a zip archive");
    MirrorServer mirror(root.path());
    ASSERT_TRUE(mirror.ok());
    mirror_use_as_proxy(mirror);
    INST_server_check_reset();
    INST_server_list = {{"junk.example", "/d/", ""}};
    INST_server_current = 0;
    in_alert_popup([] {
        for (int i = 0; i < 5000 && HL_quit_flag == 0; ++i) {
            INST_dir_fetch_stage();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(HL_quit_flag, 1) << "no alert";
    });
    HTTP_reset_client();
    INST_server_list.clear();
    INST_server_check_reset();
}

// Graphics detection's source for the notices: no limits, every entry point.
struct NoticeGl : OGL_gl_source {
    void* proc(const char*) override
    {
        static int entry;
        return &entry;
    }
    int integer(unsigned) override { return 0; }
    float floating(unsigned, int) override { return 0; }
    int program(unsigned, unsigned) override { return 0; }
    const char* glsl_version() override { return "1.10"; }
};

// Every notice of the graphics checks (the fatal ones shown as information,
// which ends nothing) and the threaded-GL notice.
void graphics_notices(const std::string&)
{
    const char* const shaders =
        "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100";
    const struct {
        const char *vendor, *renderer, *version, *extensions, *option;
    } drivers[] = {
        {"X", "R", "1.2", "", nullptr},
        {"X", "R", "1.2", "GL_EXT_blend_func_separate", nullptr},
        {"X", "GDI Generic", "1.4", "", nullptr},
        {"X", "R", "1.2", "", "--force_run"},
        {"X", "Generic", "1.4", "", nullptr},
        {"ATI Technologies Inc.", "R", "1.5", shaders, nullptr},
        {"NVIDIA Corporation", "R", "1.5", shaders, nullptr},
    };
    for (const auto& d : drivers) {
        CMD_option_map options;
        if (d.option)
            options[d.option] = "";
        NoticeGl gl;
        OGL_caps_rec caps;
        OGL_state_rec state;
        OGL_detection out;
        OGL_detect({d.vendor, d.renderer, d.version, d.extensions}, gl, options, caps, state, out);
        EXPECT_FALSE(out.notices.empty()) << d.renderer << " " << d.version;
        for (OGL_notice& n : out.notices)
            n.kind = t_info;
        in_alert_popup([&] { OGL_raise_notices(out.notices); });
    }
    const OGL_caps_rec saved = OGL_caps;
    OGL_caps.threaded_avail = 1;
    in_alert_popup(OGL_disable_threaded_gl);
    OGL_caps = saved;
}

// A walk: calls of the program that look texts up in the current language.
// `scratch` is a folder of the test's own, ending in "/".
struct Walk {
    const char* name;
    void (*run)(const std::string& scratch);
};

const Walk walks[] = {
    {"Welcome and License", [](const std::string&) { welcome_and_license(); }},
    {"Check Servers", [](const std::string&) { check_servers(); }},
    {"Pick Destination", pick_destination},
    {"Install and Finish", [](const std::string&) { install_and_finish(); }},
    {"sizes, durations and rates", [](const std::string&) { formats(); }},
    {"preferences, cancel and modified-file questions", [](const std::string&) { popups(); }},
    {"Install lines", [](const std::string&) { install_lines(); }},
    {"pop-up layouts", popup_layouts},
    {"planning and transfer alerts", engine_alerts},
    {"server notices", server_notices},
    {"directory archive alert", directory_archive_alert},
    {"graphics notices", graphics_notices},
};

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

// A text of no table, looked up first in each language, shows that the
// lookups are being reported; after it each walk must report none.
TEST_F(WizTranslations, NoTextTheProgramLooksUpIsMissingInAnyTable)
{
    const std::string sentinel = "A text of no table";
    setenv("XDG_DESKTOP_DIR", desk.path.c_str(), 1);
    install_temp_dir scratch;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        SCOPED_TRACE(LANG_code(lang));
        LANG_current = lang;
        LANG_load(lang);
        size_t seen = log.text().size();
        std::string out;
        LANG_translate(out, sentinel);
        EXPECT_EQ(missing_texts(log.text().substr(seen)),
                  std::vector<std::string>{"STRING " + sentinel + "====" + sentinel})
            << "the lookups are logged";
        for (const Walk& walk : walks) {
            seen = log.text().size();
            walk.run(scratch.path);
            for (const std::string& line : missing_texts(log.text().substr(seen)))
                ADD_FAILURE() << walk.name << ": " << line;
        }
    }
}

// `lang` current, its table loaded and the faces made for it (the Russian
// ones are narrower).
void use_language(int lang)
{
    LANG_current = lang;
    if (lang == LANG_english)
        LANG_reset();
    else
        LANG_load(lang);
    FONT_load(FONT_both);
}

// The ink of `text` as the wizard draws it at (x, y): the leftmost and
// rightmost pixel its glyphs cover.
std::pair<float, float> ink_span(const std::string& text, float x, float wrap, int style, int align)
{
    FONT_quads q;
    FONT_string_quads(x, 440, text, wrap, style, align, q);
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < q.floats; i += 4) {
        lo = std::min(lo, q.v[i + 2]);
        hi = std::max(hi, q.v[i + 2]);
    }
    return {lo, hi};
}

// Every screen's title, body and status line stays inside its wrap width as
// drawn, in every language: the Russian face's advances are fractions, and
// its lines are measured by them. The longest texts: the screens' records in
// each state the walks above set up, the Install body's time-left line with
// three servers, Finish with a desktop path.
TEST_F(WizTranslations, EveryWrappedLineEndsInsideItsWidthInEachLanguage)
{
    setenv("XDG_DESKTOP_DIR", desk.path.c_str(), 1);
    install_temp_dir scratch;
    for (int lang = LANG_english; lang <= LANG_spanish; ++lang) {
        SCOPED_TRACE(LANG_code(lang));
        use_language(lang);
        records.clear();
        welcome_and_license();
        check_servers();
        pick_destination(scratch.path);
        INST_install_path = "/home/someone/Desktop/Volnair 9 Demo/";
        install_and_finish();
        INST_screen_record install;
        install.body = INST_time_left_line(2500000, 1000, 100, 3);
        ASSERT_FALSE(install.body.empty());
        records.push_back(install);
        for (const INST_screen_record& r : records) {
            const auto [title_lo, title_hi] = ink_span(r.title, 500, 540, FONT_style_bold, FONT_align_centre);
            const auto [body_lo, body_hi] = ink_span(r.body, 230, 540, FONT_style_regular, FONT_align_left);
            const auto [status_lo, status_hi] = ink_span(r.status, 242, 520, FONT_style_regular, FONT_align_left);
            EXPECT_GE(title_lo, 230 - 1) << r.title;
            EXPECT_LE(title_hi, 770 + 1) << r.title;
            EXPECT_LE(body_hi, 770 + 1) << r.body;
            EXPECT_LE(status_hi, 762 + 1) << r.status;
        }
    }
    use_language(LANG_english);
}

// The ends of BTN_frame1 `kind` centred at x, `width` wide, as drawn.
std::pair<float, float> frame_span(int kind, float x, float width)
{
    float left = 0, right = 0;
    EXPECT_TRUE(BTN_frame1_span(kind, x, width, left, right));
    return {left, right};
}

// The ink of a right-aligned label (mode 0) at x: its lines as
// BTN_draw_label splits them.
std::pair<float, float> label_ink(const std::string& label, float x)
{
    std::string one, two;
    BTN_label_lines(label, BTN_label_right_at_x, one, two);
    const auto [lo1, hi1] = ink_span(one, x, FONT_no_wrap, FONT_style_regular, FONT_align_right);
    if (two.empty())
        return {lo1, hi1};
    const auto [lo2, hi2] = ink_span(two, x, FONT_no_wrap, FONT_style_regular, FONT_align_right);
    return {std::min(lo1, lo2), std::max(hi1, hi2)};
}

// In every language each right-aligned label ends 2 pixels or more before
// its control's frame (its ink, which may pass its advance by a pixel, 3
// units off), Pick Destination's name label starts after its button, and
// the preferences' panels are drawn apart.
TEST_F(WizTranslations, LabelsEndBeforeTheirControlsAndPanelsStayApartInEachLanguage)
{
    for (int lang = LANG_english; lang <= LANG_spanish; ++lang) {
        SCOPED_TRACE(LANG_code(lang));
        use_language(lang);

        std::vector<std::string> items, sides;
        ASSERT_TRUE(BTN_list_items(LANG_tr("Macintosh-Windows-Linux"), '-', items));
        float widest = 20;
        for (const std::string& item : items)
            widest = std::max(widest, std::trunc(FONT_string_width(item)));
        const BTN_list_layout list = BTN_text_list_layout(250, 300, widest, lang);
        std::string left, right, help;
        BTN_split_label(LANG_tr("Operating System to download Volnair for:|(Install and copy the entire Volnair "
                                "folder to another computer if you like)"),
                        left, right, help);
        const auto [list_left, list_right] = frame_span(BTN_bar_list, list.frame_x, list.frame_width);
        EXPECT_LE(label_ink(left, list.label_right).second, list_left - 2) << left;
        EXPECT_GE(ink_span(right, list.side_left, FONT_no_wrap, FONT_style_regular, FONT_align_left).first,
                  list_right + 2)
            << right;

        for (const char* proxy : {"-proxy host", "-proxy port"}) {
            const BTN_field_layout field = BTN_text_field_layout(85, 40, 455);
            EXPECT_LE(label_ink(LANG_tr(proxy), field.label_right).second,
                      frame_span(BTN_bar_field, field.frame_x, field.frame_width).first - 2)
                << proxy;
        }

        const INST_pick_layout pick = INST_pick_layout_now();
        const BTN_field_layout name = BTN_text_field_layout(pick.field_x, 200, pick.field_width);
        const auto [name_lo, name_hi] = label_ink(LANG_tr("Install Name:"), name.label_right);
        EXPECT_LE(name_hi, frame_span(BTN_bar_field, name.frame_x, name.frame_width).first - 2);
        EXPECT_GE(name_lo, frame_span(BTN_bar_button, pick.button_x, pick.button_width).second + 2);

        INST_prefs_rect panels[2];
        INST_prefs_panels(panels[0], panels[1]);
        std::vector<BTN_quad> quads[2];
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(BTN_frame2_quads(BTN_box_panel, panels[i].x, panels[i].y, panels[i].width, panels[i].height,
                                         quads[i]));
        EXPECT_LT(quads[0].back().y1, quads[1].front().y0) << "the proxy frame's top below the general's bottom";
    }
    use_language(LANG_english);
}

}  // namespace
