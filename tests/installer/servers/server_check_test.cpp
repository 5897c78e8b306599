// Server check engine end to end against the loopback mirror: the list
// fetched through the proxy, options applied, the directory file fetched,
// unpacked and read; failing mirrors, unpacking failures and the notices.
#include "installer/servers/server_check.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/hl_init.h"
#include "core/hl_log.h"
#include "core/hl_options.h"
#include "files/http.h"
#include "graphics/frame_clock.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/notices.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_cleanup.h"
#include "files/file_error.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/install_fixture.h"
#include "tests/support/mirror.h"
#include "tests/support/nginx.h"

namespace {

const char* const list_host = "www.quennard-research.example";
const int release_files = 5;   // data files besides the ten fixed ones

// Writes the sample release into `root`, one document root per host.
void make_release(const std::string& root)
{
    const std::string cmd = std::string("'") + VOL_BINARY_DIR + "/make-release' '" + root + "' --per-host --files " +
                            std::to_string(release_files) + " --kb 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

int count_requests(MirrorServer& m, const std::string& needle)
{
    int n = 0;
    for (const MirrorRequest& r : m.requests())
        n += r.bytes.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

class ServerCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MirrorTempDir;
        make_release(root_->path());
        // A release whose archive lacks "directory.txt", and one in a newer format.
        zip(root_->path() + "/nodir.example/mirror/Volnair9Demo/directory.txt.zip", "readme.txt", "x");
        zip(root_->path() + "/newer.example/mirror/Volnair9Demo/directory.txt.zip", "directory.txt",
            "I\\n901\\nINSTALLER\\n");
        root_->write("junk.example/mirror/Volnair9Demo/directory.txt.zip", "not a zip archive");
        // Catalogues the reader cannot take, zipped whole.
        const std::string good = root_->read("mirror1.volnair-demo.example/mirror/Volnair9Demo/directory.txt");
        const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>> damaged = {
            {"empty.example", {{"directory.txt", ""}}},
            {"emptylast.example", {{"directory.txt", good}, {"directory.txt", ""}}},
            {"folder.example", {{"directory.txt", good + "FILE F 0 0 1 1 " + std::string(32, 'a') + " Manuals/\n"}}},
        };
        for (const auto& [host, entries] : damaged)
            ASSERT_TRUE(install_zip_tool(root_->path() + "/" + host + "/mirror/Volnair9Demo/directory.txt.zip", entries));
        mirror_ = new MirrorServer(root_->path());
    }
    static void TearDownTestSuite()
    {
        delete mirror_;
        delete root_;
    }
    static void zip(const std::string& path, const std::string& entry, const std::string& data)
    {
        const std::string cmd = "python3 -c \"import os,zipfile,sys; os.makedirs(os.path.dirname(sys.argv[1]), "
                                "exist_ok=True); zipfile.ZipFile(sys.argv[1],'w').writestr(sys.argv[2], "
                                "sys.argv[3].replace('\\\\\\\\n', chr(10)))\" '" +
                                path + "' '" + entry + "' '" + data + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    void SetUp() override
    {
        ASSERT_TRUE(mirror_->ok());
        mirror_->clear();
        HTTP_reset_client();
        HTTP_client.proxy_host = "127.0.0.1";
        HTTP_client.proxy_port = mirror_->port();
        FRAME_set_now(0);
        ASSERT_EQ(HL_log_open(temp_.path() + "/log.txt"), 0);
        INST_temp_folder = temp_.path() + "/";
        INST_server_list.clear();
        INST_release_folder = "Not Yet Scanned";
        INST_beta_wanted = 0;
        INST_server_check_reset();
        INST_file_table_clear();
        CMD_options.clear();
        HL_quit_flag = 0;
        // The notices open web pages: a stand-in opener records them.
        std::remove((temp_.path() + "/bin/opened.txt").c_str());
        temp_.write("bin/record-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        const std::string opener = temp_.path() + "/bin/record-open";
        ASSERT_EQ(std::system(("chmod +x '" + opener + "'").c_str()), 0);
        setenv("VOLNAIR_OPENER", opener.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VOLNAIR_OPENER");
        HTTP_reset_client();
        HL_log_close();
        CMD_options.clear();
        HL_quit_flag = 0;
    }

    // Steps the check until `done` holds or the quit flag is set, at most
    // 25000 steps, the frame clock moving 2 ms a step: a host's rest after a
    // failure passes within 500 steps, the 60 s idle limit never within one
    // call. The bound counts steps, not real time, so what the frame clock
    // reaches never depends on how fast the machine runs; the short sleep
    // gives the mirror its turn.
    template <class Pred>
    bool step_until(Pred done)
    {
        for (int i = 0; i < 25000 && !done() && HL_quit_flag == 0; ++i) {
            INST_server_check_step();
            FRAME_advance(0.002f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    bool run_to_ready()
    {
        return step_until([] { return INST_server_state == INST_server_ready; });
    }
    std::string log()
    {
        HL_log.flush();
        return temp_.read("log.txt");
    }
    // What the stand-in opener wrote. It runs on its own: a page that is
    // expected is waited for until its whole line is there (10 s only as a
    // guard against a hang); where none is, a second gives a stray one time
    // to show.
    std::string opened(bool expected = true)
    {
        const int tries = expected ? 2000 : 200;
        for (int i = 0; i < tries; ++i) {
            const std::string text = temp_.read("bin/opened.txt");
            if (!text.empty() && text.back() == '\n')
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return temp_.read("bin/opened.txt");
    }
    // Seeds the generator so that the first server drawn after a failure is
    // not server 0 again (the draw may repeat a server; time stands still here).
    static void seed_first_draw_away_from_zero()
    {
        unsigned seed = 1;
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % 3 != 0)
                break;
        }
        std::srand(seed);
    }
    void serve_list(const std::string& body)
    {
        root_->write(std::string(list_host) + "/serverlist9.txt", body);
    }
    void restore_list() { make_release(root_->path()); }

    static MirrorTempDir* root_;
    static MirrorServer* mirror_;
    MirrorTempDir temp_;
};

MirrorTempDir* ServerCheck::root_ = nullptr;
MirrorServer* ServerCheck::mirror_ = nullptr;

TEST_F(ServerCheck, FetchesListThenDirectoryAndReadsIt)
{
    ASSERT_TRUE(step_until([] { return !INST_server_list.empty(); }));
    // The call that read the list went no further.
    EXPECT_EQ(INST_server_state, INST_server_downloading);
    EXPECT_EQ(count_requests(*mirror_, "directory.txt.zip"), 0);
    EXPECT_EQ(count_requests(*mirror_, "GET http://www.quennard-research.example/serverlist9.txt HTTP/1.1"), 1);
    ASSERT_EQ(INST_server_list.size(), 3u);
    EXPECT_EQ(INST_server_list[2].host, "mirror3.volnair-demo.example");
    EXPECT_EQ(INST_server_list[2].path, "/mirror/Volnair9Demo/");
    EXPECT_EQ(INST_release_folder, "Volnair9Demo");

    ASSERT_TRUE(run_to_ready());
    EXPECT_EQ(count_requests(*mirror_,
                             "GET http://mirror1.volnair-demo.example/mirror/Volnair9Demo/directory.txt.zip HTTP/1.1"),
              1);
    EXPECT_EQ(INST_file_table.size(), 10u + release_files);
    EXPECT_EQ(INST_file_table[4].back().path, "Volnair 9 Demo/Resources/settings.txt");
    EXPECT_EQ(INST_file_table[4].size(), 2u);
    EXPECT_EQ(INST_file_table[5].back().sig_want, "GONE");
    EXPECT_TRUE(temp_.exists("directory.txt"));
    EXPECT_FALSE(temp_.exists("directory.txt.zip"));
    EXPECT_FALSE(temp_.exists("directory.unpack"));

    // Coming back to the screen reads the same file again, without a fetch,
    // and nothing derived from the old table stays.
    INST_file_table[0].back().to_download = 1;
    INST_totals.kb_to_download = 5;
    INST_cleanup_set.insert("/x/y/");
    INST_server_state = INST_server_reading;
    INST_server_check_step();
    EXPECT_EQ(INST_server_state, INST_server_ready);
    EXPECT_EQ(INST_file_table[0].back().to_download, 0);
    EXPECT_EQ(INST_totals.kb_to_download, 0.0f);
    EXPECT_TRUE(INST_cleanup_set.empty());
    EXPECT_EQ(count_requests(*mirror_, "directory.txt.zip"), 1);
    // At 3 (and 2) a step does nothing.
    INST_server_check_step();
    EXPECT_EQ(mirror_->requests().size(), 2u);
}

TEST_F(ServerCheck, OptionsApplyToTheFetchedList)
{
    CMD_options = {{"--server_clone", "2"},
                   {"--add_server", "mirror2.volnair-demo.example/mirror/"},
                   {"--install_name", "Other"}};
    ASSERT_TRUE(step_until([] { return !INST_server_list.empty(); }));
    ASSERT_EQ(INST_server_list.size(), 6u);
    EXPECT_EQ(INST_release_folder, "Other");
    EXPECT_EQ(INST_server_list[0].path, "/mirror/Volnair9Demo/");
    EXPECT_EQ(INST_server_list[3].path, "/mirror/Other/");
    EXPECT_EQ(INST_server_list[5].host, "mirror1.volnair-demo.example");
    ASSERT_TRUE(run_to_ready());
}

TEST_F(ServerCheck, FailingMirrorMovesTheFetchToAnotherServer)
{
    const char* kinds[] = {"500", "404", "503", "reset"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        SetUp();
        std::srand(3);
        mirror_->fault("mirror1.volnair-demo.example", "*", kind);
        ASSERT_TRUE(run_to_ready());
        EXPECT_NE(INST_server_current, 0);
        EXPECT_GE(count_requests(*mirror_, "http://mirror1.volnair-demo.example/mirror/Volnair9Demo/directory"), 1);
        EXPECT_EQ(INST_file_table.size(), 10u + release_files);
        TearDown();
    }
}

TEST_F(ServerCheck, SilentMirrorTimesOutAndMovesOn)
{
    const int cut = 64;   // body bytes a stalled answer sends
    const char* kinds[] = {"stall_head", "stall_body", "nolength"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        SetUp();
        seed_first_draw_away_from_zero();
        mirror_->fault("mirror1.volnair-demo.example", "*", kind, -1, cut);
        // The mirror has the request and all it will send is in before the
        // clock moves on: a late byte would count as progress at the new time.
        ASSERT_TRUE(step_until([&] {
            HTTP_connection* c = HTTP_client.connections.size() > INST_conn_directory
                                     ? HTTP_client.connections[INST_conn_directory]
                                     : nullptr;
            return c && mirror_silent_answer_in(*c, kind, cut) &&
                   count_requests(*mirror_, "mirror1.volnair-demo.example/mirror") > 0;
        }));
        for (int i = 0; i < 50; ++i)
            INST_server_check_step();
        EXPECT_EQ(INST_server_state, INST_server_downloading);
        EXPECT_EQ(INST_server_current, 0);
        FRAME_advance(61.0f);   // a minute without progress
        ASSERT_TRUE(run_to_ready());
        EXPECT_NE(INST_server_current, 0);
        TearDown();
    }
}

// A mirror that ends its answer before it is whole is left at once, long
// before the idle limit: the check moves on within seconds of its clock.
TEST_F(ServerCheck, CutShortMirrorIsLeftAtOnce)
{
    const char* kinds[] = {"short", "drop", "cut_head"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        SetUp();
        seed_first_draw_away_from_zero();
        mirror_->fault("mirror1.volnair-demo.example", "*", kind, -1, 64);
        const float t0 = FRAME_now();
        ASSERT_TRUE(run_to_ready());
        EXPECT_NE(INST_server_current, 0);
        EXPECT_LT(FRAME_now(), t0 + 20.0f);
        TearDown();
    }
}

TEST_F(ServerCheck, SingleServerIsRetriedWithoutDrawingANumber)
{
    CMD_options = {{"--server", "mirror2.volnair-demo.example/mirror/"}};
    mirror_->fault("mirror2.volnair-demo.example", "*", "500", 2);
    std::srand(11);
    const int first = std::rand();
    std::srand(11);
    ASSERT_TRUE(run_to_ready());
    EXPECT_EQ(INST_server_current, 0);
    EXPECT_EQ(count_requests(*mirror_, "mirror2.volnair-demo.example/mirror/Volnair9Demo/directory.txt.zip"), 3);
    EXPECT_EQ(std::rand(), first);
}

TEST_F(ServerCheck, ArchiveWithoutDirectoryFileIsAnUnpackingFailure)
{
    CMD_options = {{"--server", "nodir.example/mirror/"}};
    temp_.write("directory.txt", "I\n900\nINSTALLER\nFILE x 0 0 1 1 s Stale/file\n");
    ASSERT_TRUE(step_until([] { return count_requests(*mirror_, "directory.txt.zip") >= 2; }));
    EXPECT_EQ(INST_server_state, INST_server_downloading);
    EXPECT_FALSE(temp_.exists("directory.txt"));   // the stale file is not read instead
    EXPECT_TRUE(INST_file_table.empty());
    const std::string text = log();
    EXPECT_NE(text.find("The installer cannot extract a file.\nError: " + FILE_error_text(FILE_ERR_ZIP_NO_FILE) +
                        ".\nCompressed File  " + temp_.path() + "/directory.txt.zip.\n"
                        "Destination Path: " + temp_.path() + "/.\n(main line 624)"),
              std::string::npos)
        << text;
}

TEST_F(ServerCheck, DamagedArchiveShowsAlertAndIsFetchedAgain)
{
    CMD_options = {{"--server", "junk.example/mirror/"}};
    ASSERT_TRUE(step_until([] { return count_requests(*mirror_, "directory.txt.zip") >= 2; }));
    EXPECT_EQ(INST_server_state, INST_server_downloading);
    EXPECT_NE(log().find("The installer cannot extract a file."), std::string::npos);
    EXPECT_EQ(INST_server_current, 0);
}

// A directory file the reader cannot take (empty, alone or as the later of
// two entries of its name; a FILE line whose path names no file) is its
// server's damaged download: logged once a fetch with the reason, noted as
// that fetch's failure, fetched again (from another server when there is
// one), and the program goes on. No alert: nothing was left to extract.
TEST_F(ServerCheck, DirectoryFileTheReaderCannotTakeIsItsServersFailure)
{
    const std::string no_file = "the path \"Volnair 9 Demo/Resources/data/000/Manuals/\" of a FILE line names no file";
    const struct {
        const char* host;
        std::string fault;
    } cases[] = {{"empty.example", "it is empty"}, {"emptylast.example", "it is empty"}, {"folder.example", no_file}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        SetUp();
        CMD_options = {{"--server", std::string(c.host) + "/mirror/"}};
        ASSERT_TRUE(step_until([] { return INST_server_last_failure().count >= 2; }));
        EXPECT_EQ(HL_quit_flag, 0);
        EXPECT_NE(INST_server_state, INST_server_problem);
        EXPECT_NE(INST_server_state, INST_server_ready);
        EXPECT_TRUE(INST_file_table.empty());
        const INST_server_failure_rec& failure = INST_server_last_failure();
        EXPECT_EQ(failure.host, c.host);
        EXPECT_EQ(failure.server, 0);
        EXPECT_TRUE(failure.directory_damaged);
        EXPECT_EQ(failure.unpack_error, 0);
        EXPECT_EQ(failure.reason, "the directory file is damaged: " + c.fault);
        const std::string text = log();
        // Once a fetch: none but the fetches that failed are said.
        const int said = core_count(text, "SERVERS: the directory file from " + std::string(c.host) + " is damaged: " +
                                              c.fault + "; another server is asked.\n");
        EXPECT_GE(said, 1) << text;
        EXPECT_LE(said, int(failure.count)) << text;
        EXPECT_EQ(text.find("The installer cannot extract a file."), std::string::npos) << text;
        TearDown();
    }
}

// Beside a server whose directory file is damaged, another answers: the
// check goes on from it, and the table is its catalogue's.
TEST_F(ServerCheck, DamagedDirectoryFileLeavesTheOtherServersToAnswer)
{
    for (const char* damaged : {"empty.example", "folder.example"}) {
        SCOPED_TRACE(damaged);
        SetUp();
        CMD_options = {{"--server", std::string(damaged) + "/mirror/"},
                       {"--add_server", "mirror2.volnair-demo.example/mirror/"}};
        ASSERT_TRUE(run_to_ready());
        EXPECT_EQ(INST_server_list[size_t(INST_server_current)].host, "mirror2.volnair-demo.example");
        EXPECT_GE(count_requests(*mirror_, std::string("http://") + damaged + "/mirror/Volnair9Demo/directory"), 1);
        EXPECT_EQ(INST_file_table.size(), 10u + release_files);
        EXPECT_TRUE(INST_server_last_failure().directory_damaged);
        TearDown();
    }
}

// Each failed fetch of the check is counted and kept with its host, its
// server and the reason, whichever stage met it; the reset forgets them.
TEST_F(ServerCheck, LastFailureNamesTheHostAndTheReason)
{
    const struct {
        const char* server;   // "--server", or null for the list's servers
        const char* host;     // the host given a 500 answer, or null
        const char* failed;   // the host named
        const char* reason;   // the start of the reason
        int32_t index;        // the server named: -1 for the list host
    } rows[] = {
        {nullptr, list_host, list_host, "status 500 ", -1},
        {"mirror2.volnair-demo.example/mirror/", "mirror2.volnair-demo.example", "mirror2.volnair-demo.example",
         "status 500 ", 0},
        {"junk.example/mirror/", nullptr, "junk.example", "the directory file could not be unpacked: ", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.failed);
        SetUp();
        EXPECT_EQ(INST_server_last_failure().count, 0u);
        if (r.server)
            CMD_options = {{"--server", r.server}};
        if (r.host)
            mirror_->fault(r.host, "*", "500");
        ASSERT_TRUE(step_until([] { return INST_server_last_failure().count >= 2; }));
        EXPECT_EQ(INST_server_last_failure().host, r.failed);
        EXPECT_EQ(INST_server_last_failure().server, r.index);
        EXPECT_EQ(INST_server_last_failure().reason.rfind(r.reason, 0), 0u) << INST_server_last_failure().reason;
        INST_server_check_reset();
        EXPECT_EQ(INST_server_last_failure().count, 0u);
        EXPECT_EQ(INST_server_last_failure().host, "");
        TearDown();
    }
}

TEST_F(ServerCheck, NewerDirectoryFormatEndsTheProgram)
{
    CMD_options = {{"--server", "newer.example/mirror/"}};
    EXPECT_FALSE(run_to_ready());
    EXPECT_EQ(INST_server_state, INST_server_problem);
    EXPECT_EQ(HL_quit_flag, 1);
    EXPECT_TRUE(INST_file_table.empty());
    EXPECT_NE(log().find("newer than I can understand!"), std::string::npos);
    EXPECT_EQ(opened(), "http://www.quennard-research.example/demo.html\n");
    EXPECT_EQ(INST_server_stopped_by().why, INST_server_directory_refused);
    EXPECT_EQ(INST_server_stopped_by().host, "newer.example");
    INST_server_check_reset();
    EXPECT_EQ(INST_server_stopped_by().why, INST_server_not_stopped);
}

TEST_F(ServerCheck, RefusedListShowsTheNewerFormatsNotice)
{
    const char* bodies[] = {"I\n900\nSERVERS\nSERVER h\n/p/\nx\n", "", "<html><body>Welcome</body></html>\n",
                            "I\n820\nSERVERSX\nSERVER h\n/p/\nx\n"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        SetUp();
        serve_list(body);
        step_until([] { return false; });
        EXPECT_EQ(HL_quit_flag, 1);
        EXPECT_TRUE(INST_server_list.empty());
        EXPECT_EQ(INST_server_state, INST_server_downloading);
        EXPECT_EQ(INST_server_stopped_by().why, INST_server_list_refused);
        EXPECT_EQ(INST_server_stopped_by().host, list_host);
        const std::string text = log();
        EXPECT_NE(text.find("OK I am checking the Quennard Research servers and I am finding file formats that "
                            "are newer than I can understand!\nIn other words, you need to get a new installer!\n"
                            "No problem... grab it at the download section of www.quennard-research.example.\n" +
                            temp_.path() + "/serverlist9.txt\n(utils line 89)"),
                  std::string::npos)
            << text;
        EXPECT_EQ(opened(), "http://www.quennard-research.example/demo.html\n");
        TearDown();
    }
    restore_list();
}

TEST_F(ServerCheck, NewerInstallerStopsTheReadingAndOpensItsPage)
{
    struct Case {
        std::string page;
        std::string opened;
    };
    const Case cases[] = {{"https://www.quennard-research.example/new.html", "https://www.quennard-research.example/new.html\n"},
                          {"file:///etc/passwd", ""},
                          {"-x", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SetUp();
        CMD_options = {{"--server_clone", "3"}};
        serve_list("I\n820\nSERVERS\nFINAL F\nSERVER a.example\n/m/\n1\nINS_VERSION 20604 2.07 " + c.page +
                   "\nSERVER b.example\n/m/\n2\n");
        step_until([] { return false; });
        EXPECT_EQ(HL_quit_flag, 1);
        ASSERT_EQ(INST_server_list.size(), 1u);   // no option applied, nothing after the line
        EXPECT_EQ(INST_server_list[0].host, "a.example");
        EXPECT_EQ(INST_server_stopped_by().why, INST_server_newer_installer);
        EXPECT_NE(log().find("There is a newer version of the Volnair web demo installer available.\n"
                             "I will take you to the web page where you can downoad it.\n\n\n(utils line 80)"),
                  std::string::npos);
        EXPECT_EQ(opened(!c.opened.empty()), c.opened);
        TearDown();
    }
    restore_list();
}

// A well-formed list that leaves no server to ask (none listed before its
// end, or every host one the client cannot use) is fetched again, and each
// such fetch counts as the list host's failure, so that a caller giving up
// on failures can end the wait.
TEST_F(ServerCheck, ListWithoutServersIsFetchedAgainAndCountsAsFailed)
{
    const struct {
        const char* what;
        const char* list;
    } cases[] = {
        {"no server before the end", "I\n820\nSERVERS\nFINAL F\nENDOFLIST\nSERVER late.example\n/m/\nx\n"},
        {"every host unusable", "I\n820\nSERVERS\nFINAL F\nSERVER bad.example/\n/m/\nx\nSERVER b\x01.example\n/m/\nx\n"
                                "SERVER ok.example\nm/\nx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        serve_list(c.list);
        ASSERT_TRUE(step_until([] { return count_requests(*mirror_, "serverlist9.txt") >= 3; }));
        ASSERT_TRUE(step_until([] { return INST_server_last_failure().count >= 3; }));
        EXPECT_TRUE(INST_server_list.empty());
        EXPECT_EQ(HL_quit_flag, 0);
        EXPECT_EQ(INST_server_stopped_by().why, INST_server_not_stopped);
        EXPECT_EQ(INST_server_last_failure().host, list_host);
        EXPECT_EQ(INST_server_last_failure().server, -1);
        EXPECT_EQ(INST_server_last_failure().reason, "the server list names no server that can be asked");
        EXPECT_LE(INST_server_last_failure().count, uint32_t(count_requests(*mirror_, "serverlist9.txt")));
        TearDown();
    }
    restore_list();
}

// The same check against a real HTTP/1.1 peer.
TEST(ServerCheckNginx, FetchesListAndDirectory)
{
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    MirrorTempDir root, temp;
    make_release(root.path());
    NginxServer nginx(root.path());
    ASSERT_TRUE(nginx.ok()) << nginx.error_log();
    ASSERT_EQ(HL_log_open(temp.path() + "/log.txt"), 0);
    HTTP_reset_client();
    HTTP_client.proxy_host = "127.0.0.1";
    HTTP_client.proxy_port = nginx.port();
    FRAME_set_now(0);
    INST_temp_folder = temp.path() + "/";
    INST_server_list.clear();
    INST_server_check_reset();
    CMD_options.clear();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (INST_server_state != INST_server_ready && HL_quit_flag == 0 && std::chrono::steady_clock::now() < end) {
        INST_server_check_step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(INST_server_state, INST_server_ready);
    EXPECT_EQ(INST_server_list.size(), 3u);
    EXPECT_EQ(INST_file_table.size(), 10u + release_files);
    HTTP_reset_client();
    HL_log_close();
}

}  // namespace

// A directory archive whose file would unpack past the limit is refused
// before anything is written, and leaves neither file nor work folder.
TEST(ServerCheckUnpack, OversizedDirectoryFileIsRefused)
{
    MirrorTempDir tmp;
    const std::string zip = tmp.path() + "/directory.txt.zip";
    ASSERT_TRUE(files_make_zip(zip, {{"directory.txt", "I\n900\nINSTALLER\n"}}));
    std::string bytes = tmp.read("directory.txt.zip");
    const uint32_t declared = uint32_t(INST_DIR_UNPACK_MAX_BYTES + 1);
    for (const auto& [signature, offset] : {std::pair{0x04034b50u, 22}, std::pair{0x02014b50u, 24}})
        for (size_t at : files_find_signature(bytes, signature))
            for (int i = 0; i < 4; ++i)
                bytes[at + offset + i] = char(declared >> (8 * i));
    tmp.write("directory.txt.zip", bytes);
    EXPECT_EQ(INST_dir_unpack(zip, tmp.path() + "/"), FILE_ERR_ZIP_TOO_BIG);
    EXPECT_FALSE(tmp.exists("directory.txt"));
    EXPECT_FALSE(tmp.exists("directory.unpack"));
}

namespace {

// A fetch whose temporary file cannot be written (a folder stands at its
// name; permissions would not stop a test run as root) is logged once with
// the system's text and asked again once a second, not in every frame; once
// the way is clear the check goes on.
TEST_F(ServerCheck, LocalFailureIsReportedOnceAndPaced)
{
    for (const char* name : {"serverlist9.txt", "directory.txt.zip"}) {
        SCOPED_TRACE(name);
        SetUp();
        ASSERT_EQ(mkdir((temp_.path() + "/" + name + "/").c_str(), 0755), 0);
        const float t0 = FRAME_now();
        step_until([] { return FRAME_now() > 5.2f; });
        ASSERT_GT(FRAME_now(), t0 + 5.0f);
        EXPECT_EQ(INST_server_fetch_error, EISDIR);
        EXPECT_EQ(INST_server_fetch_file, temp_.path() + "/" + name);
        EXPECT_GE(count_requests(*mirror_, name), 2);
        EXPECT_LE(count_requests(*mirror_, name), 6);   // once a second over 5 s
        const std::string text = log();
        const std::string line = "SERVERS: cannot write the temporary file " + temp_.path() + "/" + name + ": " +
                                 FILE_error_text(EISDIR) + ". Trying again once a second.\n";
        ASSERT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once";
        ASSERT_EQ(rmdir((temp_.path() + "/" + name).c_str()), 0);
        ASSERT_TRUE(run_to_ready());
        EXPECT_EQ(INST_server_fetch_error, 0);
        TearDown();
    }
}

// A list host that sends without end is cut at the list's limit: that fetch
// fails with its line, the list is fetched again and the check goes on.
TEST_F(ServerCheck, EndlessListIsCutAtItsLimit)
{
    mirror_->fault(list_host, "/serverlist9.txt", "endless_body", 1);
    ASSERT_TRUE(run_to_ready());
    EXPECT_EQ(count_requests(*mirror_, "/serverlist9.txt"), 2);
    EXPECT_NE(log().find("HTTP: the body for " + temp_.path() + "/serverlist9.txt passed the " +
                         std::to_string(16 << 20) + " bytes it may have.\n"),
              std::string::npos);
    EXPECT_EQ(INST_file_table.size(), 10u + release_files);
}

// A mirror that always fails is not asked again faster than once a second.
TEST_F(ServerCheck, FailingServerIsAskedAtMostOnceASecond)
{
    CMD_options = {{"--server", "mirror2.volnair-demo.example/mirror/"}};
    mirror_->fault("mirror2.volnair-demo.example", "*", "500");
    step_until([] { return FRAME_now() > 5.2f; });
    const int asked = count_requests(*mirror_, "mirror2.volnair-demo.example/mirror/Volnair9Demo/directory.txt.zip");
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 6);
    EXPECT_EQ(INST_server_fetch_error, 0);   // nothing wrong on this side
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The wait between steps sleeps while the list host rests after a failure
// (the frame clock stands still here, so the whole time given), returns at
// once when the rest is over and a new request is due, and wakes for the
// answer of the request under way.
TEST_F(ServerCheck, WaitSleepsThroughAHostsRestAndWakesForTheAnswer)
{
    mirror_->fault(list_host, "*", "500", 1);
    for (int i = 0; i < 5000 && count_requests(*mirror_, "/serverlist9.txt") == 0; ++i) {
        INST_server_check_step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int i = 0; i < 5000 && HTTP_client.connections[INST_conn_server_list]; ++i) {
        INST_server_check_step();   // until the failure drops the connection
        INST_server_check_wait(0.01);
    }
    ASSERT_EQ(HTTP_client.connections[INST_conn_server_list], nullptr);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(INST_server_check_wait(0.06));
    EXPECT_GE(seconds_since(t0), 0.03);

    FRAME_advance(INST_SERVER_REQUEST_GAP + 0.5f);
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(INST_server_check_wait(30.0));
    INST_server_check_step();
    EXPECT_TRUE(INST_server_check_wait(30.0));
    EXPECT_LT(seconds_since(t0), 10.0);
    EXPECT_TRUE(step_until([] { return !INST_server_list.empty(); }));
}

}  // namespace

// Whatever else the archive holds, only a regular "directory.txt" comes out,
// and the work folder goes whole: dot-names of the archive too. An archive
// without one is a damaged download, as one whose entries clash is.
TEST(ServerCheckUnpack, OnlyTheDirectoryFileComesOutAndTheWorkFolderGoes)
{
    const std::string catalogue = "I\n900\nINSTALLER\n";
    const struct {
        const char* what;
        std::vector<files_item> items;
        int err;
    } cases[] = {
        {"dot-names beside it", {{".hidden", "x"}, {".dir/", ""}, {".dir/.f", "y"}, {"directory.txt", catalogue}}, 0},
        {"a folder of its name", {{"directory.txt/", ""}, {"directory.txt/x", catalogue}}, FILE_ERR_ZIP_NO_FILE},
        {"a dot-name only", {{".directory.txt", catalogue}}, FILE_ERR_ZIP_NO_FILE},
        {"a folder and a file of one name", {{"d/", ""}, {"d", "x"}, {"directory.txt", catalogue}},
         FILE_ERR_ZIP_CORRUPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MirrorTempDir tmp;
        const std::string zip = tmp.path() + "/directory.txt.zip";
        ASSERT_TRUE(files_make_zip(zip, c.items));
        tmp.write("directory.txt", "old");
        EXPECT_EQ(INST_dir_unpack(zip, tmp.path() + "/"), c.err);
        EXPECT_EQ(tmp.read("directory.txt"), c.err == 0 ? catalogue : "");
        EXPECT_EQ(c.err == 0, tmp.exists("directory.txt"));
        EXPECT_FALSE(tmp.exists("directory.unpack"));
    }
}
