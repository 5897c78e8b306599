// The Check Servers screen: its record in each state of the check, in
// English and German; then against the loopback mirror, by calls of the
// screen alone and through real wizard frames: the sentences frame by frame,
// the percentage of a stalled download, no bar without a length, re-entry
// with the hand-over in the same frame, and a refused directory file.
#include "installer/wizard/wiz_check_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "files/file_error.h"
#include "files/http.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/servers/server_check.h"
#include "installer/servers/server_list.h"
#include "installer/wizard/wiz_license.h"
#include "installer/wizard/wiz_welcome.h"
#include "tests/support/install_run.h"
#include "tests/support/ui_screen.h"

namespace {

const char* const contacting = "I am contacting www.quennard-research.example to find a demo server.";
const char* const processing = "I am processing information about the available demo.";
const char* const problem = "There was a problem reading information from the servers.";
const char* const download = "(download)";   // a row's body: the sentence of a download from m2

std::string downloading_from(const std::string& host)
{
    return "I am downloading demo info from " + host + ".";
}
std::string percent_done(int percent)
{
    return "I am checking the net for the latest version of Volnair 9 right now, and I am " +
           std::to_string(percent) + "% done checking.";
}

// The check, the client and the language as at program start, the list empty.
void reset_check()
{
    HTTP_reset_client();
    INST_server_list.clear();
    INST_release_folder = "Not Yet Scanned";
    INST_server_check_reset();
    INST_file_table_clear();
    INST_temp_folder.clear();
    CMD_options.clear();
    HL_quit_flag = 0;
    LANG_current = LANG_english;
    LANG_reset();
}

struct CheckServersRecord : ::testing::Test {
    void SetUp() override { reset_check(); }
    void TearDown() override { reset_check(); }
};

// Without a temporary folder the check's step does nothing, so each row's
// state and connection stand as the row sets them.
TEST_F(CheckServersRecord, EachStateInEnglishAndGerman)
{
    const int none = -2;   // no connection 1
    const struct {
        const char* what;
        int servers, state, first_entry;
        long long length, received;
        const char *body_en, *body_de, *status_en, *status_de;
        float progress;
        int result, state_after;
    } rows[] = {
        {"list empty", 0, 0, 1, none, 0, contacting,
         "Ich nehme Kontakt mit www.quennard-research.example auf, um einen Demo-Server zu finden.", "", "", -1, 0, 0},
        {"no connection yet", 2, 0, 0, none, 0, download, download, "0", "0", 0, 0, 0},
        {"length unknown", 2, 0, 0, -1, 0, download, download, "", "", -0.01f, 0, 0},
        {"999 of 1000", 2, 0, 0, 1000, 999, download, download, "99", "99", 0.999f, 0, 0},
        {"more than announced", 2, 0, 0, 100, 150, download, download, "100", "100", 1, 0, 0},
        {"empty body", 2, 0, 0, 0, 0, download, download, "100", "100", 1, 0, 0},
        {"reading", 2, 1, 0, none, 0, processing, "Ich verarbeite die Informationen über die verfügbare Demo.", "",
         "", -1, 0, 1},
        {"problem", 2, 2, 0, none, 0, problem,
         "Beim Lesen der Informationen von den Servern ist ein Problem aufgetreten.", "", "", -1, 0, 2},
        {"problem on entry stays", 2, 2, 1, none, 0, problem,
         "Beim Lesen der Informationen von den Servern ist ein Problem aufgetreten.", "", "", -1, 0, 2},
        {"ready", 2, 3, 0, none, 0, "", "", "", "", -1, 1, 3},
        {"ready on entry reads again", 2, 3, 1, none, 0, processing,
         "Ich verarbeite die Informationen über die verfügbare Demo.", "", "", -1, 0, 1},
    };
    for (int lang : {LANG_english, LANG_german}) {
        LANG_current = lang;
        if (lang == LANG_german)
            LANG_load(lang);
        const bool de = lang == LANG_german;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (de ? " (de)" : " (en)"));
            HTTP_reset_client();
            INST_server_list.clear();
            for (int i = 0; i < row.servers; ++i)
                INST_server_list.push_back({"m" + std::to_string(i + 1) + ".volnair-test.example", "/mirror/", ""});
            INST_server_current = 1;
            INST_server_state = row.state;
            if (row.length != none) {
                HTTP_reserve_slots(INST_conn_directory);
                HTTP_client.connections[INST_conn_directory] = HTTP_connection_open(0, 0);
                HTTP_client.connections[INST_conn_directory]->content_length = row.length;
                HTTP_client.connections[INST_conn_directory]->received = row.received;
            }
            INST_screen_record r;
            EXPECT_EQ(INST_screen_check_servers(row.first_entry, &r), row.result);
            EXPECT_EQ(INST_server_state, row.state_after);
            EXPECT_EQ(r.title, de ? "Server prüfen" : "Check Servers");

            // Rows of a download give the host and the percentage alone.
            std::string body = de ? row.body_de : row.body_en, status = de ? row.status_de : row.status_en;
            if (body == download)
                body = de ? "Ich lade Demo-Informationen von m2.volnair-test.example herunter."
                          : downloading_from("m2.volnair-test.example");
            if (!status.empty())
                status = de ? "Ich suche gerade im Netz nach der neuesten Version von Volnair 9 und bin zu " + status +
                                  "% fertig."
                            : percent_done(std::stoi(status));
            EXPECT_EQ(r.body, body);
            EXPECT_EQ(r.status, status);
            EXPECT_NEAR(r.progress, row.progress, 1e-6);

            EXPECT_EQ(r.back, row.result ? nullptr : INST_screen_license);
            EXPECT_EQ(r.next, row.result ? INST_step_screen(INST_step_pick_destination) : nullptr);
            EXPECT_EQ(r.settings, 0) << "OPTIONS dimmed";
            EXPECT_TRUE(r.option_labels.empty());
            EXPECT_EQ(r.confirm_cancel, nullptr) << "QUIT quits at once";
        }
    }
}

// A sample release on the loopback mirror, the client pointed at it as its
// proxy, a temporary folder and a log of the test's own.
class CheckServersMirror : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MirrorTempDir;
        ASSERT_TRUE(install_make_release(root_->path(), 3, 1));
        mirror_ = new MirrorServer(root_->path());
    }
    static void TearDownTestSuite()
    {
        delete mirror_;
        delete root_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(mirror_->ok());
        reset_check();
        mirror_->clear();
        mirror_use_as_proxy(*mirror_);
        ASSERT_EQ(HL_log_open(temp_.path + "log.txt"), 0);
        INST_temp_folder = temp_.path;
    }
    void TearDown() override
    {
        reset_check();
        HL_log_close();
    }

    // One frame of the screen alone, then the frame clock 20 ms on; the
    // short sleep gives the mirror its turn (the clock never depends on it).
    struct frame {
        INST_screen_record r;
        int result = 0;
        bool connection = false;   // connection 1 existed after the call
    };
    frame step(int first_entry)
    {
        frame f;
        f.result = INST_screen_check_servers(first_entry, &f.r);
        f.connection = HTTP_client.connections.size() > 1 && HTTP_client.connections[INST_conn_directory];
        FRAME_advance(0.02f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return f;
    }
    // Frames from a first entry until `done` holds for the last one, at most
    // 20000 (a host's rest after a failure passes within 50).
    template <class Pred>
    std::vector<frame> run(Pred done)
    {
        std::vector<frame> frames;
        for (int i = 0; i < 20000 && (frames.empty() || !done(frames.back())); ++i)
            frames.push_back(step(i == 0 ? 1 : 0));
        return frames;
    }
    static bool ready(const frame& f) { return f.result != 0; }

    // Requests to the mirror that name `file`.
    static int requests_for(const std::string& file)
    {
        int n = 0;
        for (const MirrorRequest& q : mirror_->requests())
            n += q.bytes.find(file) != std::string::npos ? 1 : 0;
        return n;
    }
    static int directory_requests() { return requests_for("directory.txt.zip"); }
    static std::uintmax_t archive_size()
    {
        return std::filesystem::file_size(install_release_folder(root_->path(), INSTALL_HOSTS[0]) +
                                          "directory.txt.zip");
    }

    static MirrorTempDir* root_;
    static MirrorServer* mirror_;
    install_temp_dir temp_;
};

MirrorTempDir* CheckServersMirror::root_ = nullptr;
MirrorServer* CheckServersMirror::mirror_ = nullptr;

TEST_F(CheckServersMirror, NormalRunFrameByFrame)
{
    const std::vector<frame> frames = run(ready);
    ASSERT_TRUE(ready(frames.back()));
    size_t i = 0;
    for (; i < frames.size() && frames[i].r.body == contacting; ++i)
        EXPECT_LT(frames[i].r.progress, 0) << "no bar while the list is fetched, frame " << i;
    // On a busy machine the mirror may answer within the call that asked,
    // so that the list is read in the very first frame.
    ASSERT_LT(i + 2, frames.size());
    // The frame that read the list starts no download yet: the bar at 0.
    EXPECT_EQ(frames[i].r.body, downloading_from(INSTALL_HOSTS[0]));
    EXPECT_EQ(frames[i].r.progress, 0);
    EXPECT_EQ(frames[i].r.status, percent_done(0));
    EXPECT_FALSE(frames[i].connection);

    int reading = 0;
    for (; i < frames.size(); ++i) {
        const INST_screen_record& r = frames[i].r;
        if (r.body == processing) {
            ++reading;
            EXPECT_EQ(i + 2, frames.size()) << "read in the next frame";
        } else if (!ready(frames[i])) {
            EXPECT_EQ(r.body, downloading_from(INSTALL_HOSTS[0]));
            EXPECT_EQ(r.status.empty(), r.progress < 0) << i;
        }
    }
    EXPECT_EQ(reading, 1);
    EXPECT_EQ(frames.back().r.next, INST_step_screen(INST_step_pick_destination));
    EXPECT_EQ(directory_requests(), 1);
    EXPECT_FALSE(INST_file_table.empty());
}

TEST_F(CheckServersMirror, StalledDownloadShowsWhatHasArrived)
{
    const std::uintmax_t size = archive_size();
    const int part = int(size * 2 / 3);
    const struct {
        const char* kind;
        int arg;
        std::string status;
        float progress;
    } rows[] = {
        {"stall_head", -1, "", -0.01f},
        {"nolength", -1, "", -0.01f},   // the whole body in, its length never known
        {"stall_body", part, percent_done(int(part * 100 / size)), float(double(part) / double(size))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        SetUp();
        mirror_->fault(INSTALL_HOSTS[0], "*", row.kind, -1, row.arg);
        run([&](const frame& f) {
            HTTP_connection* c = f.connection ? HTTP_client.connections[INST_conn_directory] : nullptr;
            return c && mirror_silent_answer_in(*c, row.kind, row.arg) && directory_requests() == 1;
        });
        ASSERT_EQ(directory_requests(), 1);
        const frame f = step(0);
        EXPECT_EQ(f.r.body, downloading_from(INSTALL_HOSTS[0]));
        EXPECT_EQ(f.r.status, row.status);
        EXPECT_NEAR(f.r.progress, row.progress, 1e-6);
        TearDown();
    }
}

// Coming back (Pick Destination, GO BACK, CONTINUE) reads the directory file
// again in the entering call and hands over at once; a file the reader
// refuses leaves the problem sentence, for good.
TEST_F(CheckServersMirror, ReentryReadsAgainOrShowsTheProblem)
{
    ASSERT_TRUE(ready(run(ready).back()));
    INST_file_table[0].back().to_download = 1;
    const frame again = step(1);
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.r.next, INST_step_screen(INST_step_pick_destination));
    EXPECT_EQ(INST_file_table[0].back().to_download, 0) << "the table was built again";

    install_write_file(temp_.path + "directory.txt", "I\n901\nINSTALLER\n");
    install_temp_dir opener;   // the notice opens a page: a stand-in opener takes it
    install_write_file(opener.path + "xdg-open", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(opener.path + "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (opener.path + ":" + path).c_str(), 1);
    const frame refused = step(1);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.r.body, problem);
    EXPECT_EQ(INST_server_state, INST_server_problem);
    HL_quit_flag = 0;
    for (int first_entry : {1, 0, 1}) {
        const frame f = step(first_entry);
        EXPECT_EQ(f.r.body, problem);
        EXPECT_EQ(f.result, 0);
    }
    EXPECT_EQ(directory_requests(), 1) << "no new fetch after the problem";
}

// A temporary file that cannot be written (a folder stands at its name;
// permissions would not stop a test run as root), for the server list and
// for the directory file: the body names the temporary folder and the
// system's reason in the screen's language, and keeps them while the check
// asks again once a second; once a write can succeed the check goes on to
// Pick Destination by itself.
TEST_F(CheckServersMirror, UnwritableTemporaryFileIsShownUntilAWriteSucceeds)
{
    const struct {
        const char* file;
        int lang;
        const char* sentence;   // %1 the folder, %2 the reason
    } rows[] = {
        {"serverlist9.txt", LANG_english,
         "I cannot write into the temporary folder %1 (%2). I am trying again every second."},
        {"directory.txt.zip", LANG_english,
         "I cannot write into the temporary folder %1 (%2). I am trying again every second."},
        {"serverlist9.txt", LANG_german,
         "Ich kann nicht in den temporären Ordner %1 schreiben (%2). Ich versuche es jede Sekunde erneut."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " in " + LANG_code(row.lang));
        SetUp();
        LANG_current = row.lang;
        if (row.lang != LANG_english)
            LANG_load(row.lang);
        std::string want = row.sentence;
        want.replace(want.find("%2"), 2, FILE_error_text(EISDIR));
        want.replace(want.find("%1"), 2, temp_.path);
        const std::string blocked = temp_.path + row.file;
        std::filesystem::remove(blocked);   // fetched whole by an earlier row
        ASSERT_TRUE(std::filesystem::create_directory(blocked));
        const auto shows_reason = [&](const frame& f) { return f.r.body == want; };
        ASSERT_TRUE(shows_reason(run(shows_reason).back()));
        const float until = FRAME_now() + 3.0f;
        while (FRAME_now() < until) {
            const frame f = step(0);
            ASSERT_EQ(f.r.body, want) << "while the check asks again";
            EXPECT_LT(f.r.progress, 0) << "no bar";
            EXPECT_EQ(f.result, 0);
        }
        EXPECT_GE(requests_for(row.file), 3);
        ASSERT_TRUE(std::filesystem::remove(blocked));
        const frame last = run(ready).back();
        ASSERT_TRUE(ready(last));
        EXPECT_EQ(last.r.next, INST_step_screen(INST_step_pick_destination));
        TearDown();
    }
}

// Through real wizard frames: License's CONTINUE leads here, the bottom bar
// offers only GO BACK and QUIT, and the screen moves on by itself.
struct CheckServersFrames : CheckServersMirror {
    void SetUp() override
    {
        CheckServersMirror::SetUp();
        ASSERT_TRUE(ui.ok()) << ui.why();
        INST_wizard_reset();
        INST_screen_current = INST_screen_license;
        INST_eula_agreed = 1;
    }
    void TearDown() override
    {
        INST_wizard_reset();
        INST_eula_agreed = 0;
        CheckServersMirror::TearDown();
    }
    void click(int x, int y) { ui_frame({ui_move(x, y), ui_press(x, y), ui_release(x, y)}, INST_wizard_frame); }
    // The screen that follows a ready check: Pick Destination, or this one
    // while the step list has no Pick Destination.
    static INST_screen_fn after_ready()
    {
        const INST_screen_fn pick = INST_step_screen(INST_step_pick_destination);
        return pick ? pick : INST_screen_check_servers;
    }
    UiScreen ui;
};

TEST_F(CheckServersFrames, ClickPathAndHandOverInTheSameFrame)
{
    // Every answer comes a byte at a time, so the check lasts a second or
    // more: the buttons are tried while it runs, however fast the frames.
    for (const char* host : INSTALL_HOSTS)
        mirror_->fault(host, "*", "split", -1, 1);
    ui_frame({}, INST_wizard_frame);
    click(700, 20);   // License's CONTINUE
    ASSERT_EQ(INST_screen_current, INST_screen_check_servers);
    click(700, 20);   // CONTINUE, dimmed
    click(150, 20);   // OPTIONS, dimmed
    EXPECT_EQ(INST_screen_current, INST_screen_check_servers);
    click(40, 20);    // QUIT, without a question
    EXPECT_EQ(HL_quit_flag, 1);
    HL_quit_flag = 0;
    click(600, 20);   // GO BACK
    EXPECT_EQ(INST_screen_current, INST_screen_license);
    click(700, 20);
    ASSERT_EQ(INST_screen_current, INST_screen_check_servers);
    for (int i = 0; i < 3000 && INST_server_state != INST_server_ready; ++i)
        ui_frame({}, INST_wizard_frame);
    ASSERT_EQ(INST_server_state, INST_server_ready);
    EXPECT_EQ(INST_screen_current, after_ready()) << "moved in the frame the check became ready";

    // Back to License (Pick Destination's GO BACK) and CONTINUE: the one
    // frame of the re-entry reads the file again and moves on.
    INST_screen_current = INST_screen_license;
    ui_frame({}, INST_wizard_frame);
    INST_file_table[0].back().to_download = 1;
    click(700, 20);
    ASSERT_EQ(INST_screen_current, INST_screen_check_servers);
    ui_frame({}, INST_wizard_frame);
    EXPECT_EQ(INST_server_state, INST_server_ready);
    EXPECT_EQ(INST_file_table[0].back().to_download, 0);
    EXPECT_EQ(INST_screen_current, after_ready());
    EXPECT_EQ(directory_requests(), 1);
}

}  // namespace
