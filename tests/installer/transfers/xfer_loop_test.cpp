#include "core/hl_log.h"
#include "files/http.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/planning/inst_settings.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_cleanup.h"
#include "installer/transfers/xfer_expand.h"
#include "installer/transfers/xfer_loop.h"
#include "files/file_error.h"
#include "tests/support/core_runtime.h"
#include "tests/support/install_fixture.h"
#include "tests/support/mirror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const HOSTS[] = {"m0.example", "m1.example", "m2.example", "m3.example"};

struct XferLoop : ::testing::Test {
    install_temp_dir tmp;
    MirrorTempDir root;
    std::unique_ptr<MirrorServer> mirror;

    void SetUp() override
    {
        INST_file_table.clear();
        INST_server_list.clear();
        INST_cleanup_set.clear();
        INST_install_problem = 0;
        INST_install_path = tmp.path + "inst/";
        INST_temp_folder = tmp.path + "temp/";
        fs::create_directories(INST_install_path);
        fs::create_directories(INST_temp_folder);
        HTTP_reset_client();
        FRAME_set_now(100.0f);
        INST_xfer_startup_reset();
    }
    void TearDown() override
    {
        HTTP_reset_client();
        INST_file_table.clear();
        INST_server_list.clear();
        INST_install_problem = 0;
        INST_xfer_startup_reset();
    }
    void start_mirror(int servers)
    {
        mirror = std::make_unique<MirrorServer>(root.path());
        ASSERT_TRUE(mirror->ok());
        HTTP_client.proxy_host = "127.0.0.1";
        HTTP_client.proxy_port = mirror->port();
        for (int i = 0; i < servers; ++i)
            INST_server_list.push_back({HOSTS[i], "/rel/", ""});
    }
    // A file of the release on every host, marked for download.
    void add_download(const std::string& rel, const std::string& data)
    {
        for (const char* host : HOSTS)
            ASSERT_TRUE(install_make_zip(root.path() + "/" + host + "/rel/R/" + rel + ".zip",
                                         fs::path(rel).filename().string(), data));
        INST_file_version v = install_version("R/" + rel, install_md5(data));
        v.size_install = float((data.size() + 1023) / 1024);   // as the catalogue lists it
        v.to_download = 1;
        install_add_entry({v});
    }
    // Steps until the loop ends. When nothing moves for a while (slots
    // resting, or a connection that went quiet), the frame clock jumps past
    // the rest, so retries and time-outs come without waiting. Returns the
    // number of steps, -1 when the loop did not end.
    int run_to_end(int limit = 400000)
    {
        float seen = -1;
        int quiet = 0;
        for (int n = 1; n <= limit; ++n) {
            if (INST_xfer_step() != 0)
                return n;
            const float now_seen = INST_xfer_state.kb_downloaded + INST_xfer_state.kb_in_flight +
                                   float(INST_xfer_state.retry.size()) + float(INST_xfer_state.next_index);
            quiet = now_seen == seen ? quiet + 1 : 0;
            seen = now_seen;
            if (quiet > 400) {
                FRAME_advance(INST_XFER_RETRY_REST + 1.0f);
                quiet = 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return -1;
    }
    void expect_installed(const std::string& rel, const std::string& data)
    {
        EXPECT_EQ(install_read_file(INST_install_path + rel), data) << rel;
    }
};

TEST_F(XferLoop, InstallsEveryMarkedFileFromSeveralServers)
{
    start_mirror(3);
    for (int i = 0; i < 12; ++i)
        add_download("d" + std::to_string(i % 3) + "/f" + std::to_string(i), std::string(3000 + i, 'a' + i));
    INST_file_table.push_back({install_version("R/skip", std::string(32, 'e'))});
    for (int i = 0; i < 3; ++i)
        fs::create_directories(INST_install_path + "d" + std::to_string(i));

    ASSERT_GT(run_to_end(), 0);
    EXPECT_EQ(INST_install_problem, 0);
    for (int i = 0; i < 12; ++i)
        expect_installed("d" + std::to_string(i % 3) + "/f" + std::to_string(i), std::string(3000 + i, 'a' + i));
    EXPECT_TRUE(install_list_tree(INST_temp_folder).empty());
    EXPECT_FLOAT_EQ(INST_xfer_state.kb_downloaded, 24.0f);
    EXPECT_FLOAT_EQ(INST_xfer_state.kb_installed, 36.0f);
    EXPECT_EQ(INST_xfer_state.slots.size(), 3u);
    float per_slot = 0;
    for (const INST_xfer_slot& s : INST_xfer_state.slots)
        per_slot += s.kb_done;
    EXPECT_FLOAT_EQ(per_slot, 24.0f);
    EXPECT_EQ(INST_xfer_state.next_index, INST_file_table.size());
    for (size_t e = 0; e < 12; ++e)
        EXPECT_EQ(INST_file_table[e].back().up_to_date, 1);
}

TEST_F(XferLoop, FaultsOnTwoMirrorsGiveTheSameResult)
{
    start_mirror(2);
    for (int i = 0; i < 6; ++i)
        add_download("f" + std::to_string(i), std::string(20000, char('k' + i)));
    mirror->fault(HOSTS[0], "/rel/R/f0.zip", "500", 1);
    mirror->fault(HOSTS[0], "/rel/R/f2.zip", "drop", 1);
    mirror->fault(HOSTS[1], "/rel/R/f1.zip", "short", 2);
    mirror->fault(HOSTS[1], "/rel/R/f3.zip", "reset", 1);

    ASSERT_GT(run_to_end(), 0);
    EXPECT_EQ(INST_install_problem, 0);
    for (int i = 0; i < 6; ++i)
        expect_installed("f" + std::to_string(i), std::string(20000, char('k' + i)));
    EXPECT_TRUE(install_list_tree(INST_temp_folder).empty());
    EXPECT_FALSE(INST_xfer_state.slots[0].status.empty());
    EXPECT_FALSE(INST_xfer_state.slots[1].status.empty());
    EXPECT_TRUE(INST_xfer_state.retry.empty());
}

TEST_F(XferLoop, LastFileFailingIsRetriedByItsOwnSlotAfterTheRest)
{
    start_mirror(1);
    add_download("only", "payload");
    mirror->fault(HOSTS[0], "*", "500", 1);
    const float t0 = FRAME_now();
    int steps = 0;
    while (INST_xfer_state.retry.empty() && ++steps < 100000) {
        ASSERT_EQ(INST_xfer_step(), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ASSERT_EQ(INST_xfer_state.retry.size(), 1u);
    EXPECT_FLOAT_EQ(INST_xfer_state.slots[0].retry_time, t0 + 30.0f);
    EXPECT_EQ(INST_xfer_step(), 0);                        // resting; not the end
    EXPECT_EQ(INST_xfer_state.retry.size(), 1u);
    FRAME_advance(30.0f);
    ASSERT_GT(run_to_end(), 0);
    expect_installed("only", "payload");
}

// A slot that ran past the table still takes a failed file when its server
// is due, so a file one mirror always fails comes from another at once;
// the failing server keeps its rest, and the run ends without waiting it out.
TEST_F(XferLoop, FailedFileIsTakenByASlotThatRanPastTheTable)
{
    start_mirror(3);
    add_download("first", "one");
    add_download("second", "two");
    mirror->fault(HOSTS[0], "*", "500");   // every time
    const float t0 = FRAME_now();
    int steps = 0;
    while (INST_xfer_state.slots.empty() || INST_xfer_state.slots[0].status.empty()) {
        ASSERT_EQ(INST_xfer_step(), 0);
        ASSERT_LT(++steps, 100000);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Another slot took the failed file in the same step; the resting one
    // gave it up.
    EXPECT_TRUE(INST_xfer_state.slots[1].file_index == 0 || INST_xfer_state.slots[2].file_index == 0);
    EXPECT_EQ(INST_xfer_state.slots[0].file_index, 2u);
    EXPECT_TRUE(INST_xfer_state.retry.empty());
    EXPECT_FLOAT_EQ(INST_xfer_state.slots[0].retry_time, t0 + 30.0f);
    ASSERT_GT(run_to_end(), 0);
    EXPECT_LT(FRAME_now(), t0 + 30.0f);
    expect_installed("first", "one");
    expect_installed("second", "two");
    int failing = 0;
    for (const MirrorRequest& r : mirror->requests())
        failing += r.bytes.find(HOSTS[0]) != std::string::npos ? 1 : 0;
    EXPECT_EQ(failing, 1);
}

// A file is given up once every server has failed it 3 times, counted per
// file and per server: the run then ends with the problem flag, the alert
// naming the file and the last failure once, no temporary archive left.
// Fewer failures on any one server, or a failure everywhere at once, keep
// it going through the 30 s rests.
TEST_F(XferLoop, FileFailingThreeTimesOnEveryServerIsGivenUp)
{
    const struct Case {
        const char* what;
        int servers;
        int bad_times[3];     // failures of bad.zip per host; -1: every time
        int other_times;      // failures of other.zip on every host
        bool given_up;
    } cases[] = {
        {"every server fails it", 3, {-1, -1, -1}, 0, true},
        {"the only server fails it", 1, {-1, 0, 0}, 0, true},
        {"one server heals after two failures", 3, {-1, -1, 2}, 0, false},
        {"every server fails it once, at once", 3, {1, 1, 1}, 0, false},
        {"two files fail twice on every server", 3, {2, 2, 2}, 2, false},
    };
    start_mirror(0);
    const std::string log_path = tmp.path + "log.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HTTP_reset_client();
        mirror->clear();
        HTTP_client.proxy_host = "127.0.0.1";
        HTTP_client.proxy_port = mirror->port();
        INST_server_list.clear();
        for (int h = 0; h < c.servers; ++h)
            INST_server_list.push_back({HOSTS[h], "/rel/", ""});
        INST_file_table.clear();
        INST_install_problem = 0;
        fs::remove_all(INST_install_path);
        fs::create_directories(INST_install_path);
        INST_xfer_startup_reset();
        add_download("bad", "wanted");
        add_download("other", "also wanted");
        for (int h = 0; h < c.servers; ++h) {
            if (c.bad_times[h] != 0)
                mirror->fault(HOSTS[h], "/rel/R/bad.zip", "500", c.bad_times[h]);
            if (c.other_times != 0)
                mirror->fault(HOSTS[h], "/rel/R/other.zip", "500", c.other_times);
        }
        const float t0 = FRAME_now();
        ASSERT_EQ(HL_log_open(log_path), 0);
        ASSERT_GT(run_to_end(), 0);
        HL_log_close();
        const std::string log = install_read_file(log_path);
        EXPECT_EQ(INST_install_problem, c.given_up ? 1 : 0);
        EXPECT_EQ(INST_xfer_given_up, c.given_up ? INST_install_path + "bad" : "");
        EXPECT_EQ(core_count(log, FILE_error_text(FILE_ERR_NET_GIVEN_UP)), c.given_up ? 1 : 0) << log;
        EXPECT_TRUE(install_list_tree(INST_temp_folder).empty());
        if (c.given_up) {
            EXPECT_FALSE(fs::exists(INST_install_path + "bad"));
            EXPECT_EQ(core_count(log, "Destination: " + INST_install_path + "bad\n"), 1) << log;
            EXPECT_EQ(core_count(log, "Error: m"), 1) << log;
            EXPECT_NE(log.find(".example: status 500 Injected\n"), std::string::npos) << log;
            // Given up the moment the last server reaches its third failure.
            int fewest = INT32_MAX;
            for (int h = 0; h < c.servers; ++h) {
                int asked = 0;
                for (const MirrorRequest& r : mirror->requests())
                    asked += r.bytes.find(std::string(HOSTS[h]) + "/rel/R/bad.zip") != std::string::npos ? 1 : 0;
                EXPECT_GE(asked, int(INST_XFER_GIVE_UP_FAILURES)) << HOSTS[h];
                fewest = std::min(fewest, asked);
            }
            EXPECT_EQ(fewest, int(INST_XFER_GIVE_UP_FAILURES));
            EXPECT_GE(FRAME_now(), t0 + 2 * INST_XFER_RETRY_REST);   // two rests between the tries
        } else {
            expect_installed("bad", "wanted");
            expect_installed("other", "also wanted");
            EXPECT_GE(FRAME_now(), t0 + INST_XFER_RETRY_REST);
        }
    }
}

TEST_F(XferLoop, FileWithoutLengthYetCountsMinusAHundredth)
{
    start_mirror(1);
    add_download("slow", std::string(5000, 's'));
    INST_file_table[0].back().size_download = 50.0f;
    mirror->fault(HOSTS[0], "*", "stall_head");
    for (int n = 0; n < 50; ++n) {
        ASSERT_EQ(INST_xfer_step(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(INST_current_fraction, -0.01f);
    EXPECT_FLOAT_EQ(INST_xfer_state.kb_in_flight, -0.5f);
    EXPECT_FLOAT_EQ(INST_xfer_state.slots[0].kb_in_flight, -0.5f);
    EXPECT_EQ(INST_action_code, INST_ACTION_DOWNLOAD);
    EXPECT_EQ(INST_current_file, "slow.zip");
}

TEST_F(XferLoop, RetryListGivesTheLatestFailureFirst)
{
    INST_server_list.push_back({HOSTS[0], "/rel/", ""});
    INST_server_list.push_back({HOSTS[1], "/rel/", ""});
    INST_server_list.push_back({HOSTS[2], "/rel/", ""});
    for (int i = 0; i < 5; ++i)
        INST_file_table.push_back({install_version("R/f" + std::to_string(i), std::string(32, 'a'))});
    INST_xfer_step();   // three slots take 0, 1 and 2 and skip them
    INST_xfer_state.retry = {4, 3};
    INST_xfer_state.next_index = 4;
    INST_xfer_step();
    EXPECT_EQ(INST_xfer_state.slots[0].file_index, 4u);
    EXPECT_EQ(INST_xfer_state.slots[1].file_index, 3u);
    EXPECT_EQ(INST_xfer_state.slots[2].file_index, 4u);   // the next new index
    EXPECT_EQ(INST_xfer_state.next_index, 5u);
    EXPECT_EQ(INST_action_code, INST_ACTION_NOT_NEEDED);
    EXPECT_EQ(INST_current_file, "f4.zip");
}

TEST_F(XferLoop, EmptyTableAndNoServersEndAtOnce)
{
    EXPECT_EQ(INST_xfer_step(), 1);   // no server: no slot
    EXPECT_TRUE(INST_xfer_state.slots.empty());
    INST_server_list.push_back({HOSTS[0], "/rel/", ""});
    INST_server_list.push_back({HOSTS[1], "/rel/", ""});
    EXPECT_EQ(INST_xfer_step(), 1);
    ASSERT_EQ(INST_xfer_state.slots.size(), 2u);
    EXPECT_EQ(INST_xfer_state.next_index, 0u);
    EXPECT_EQ(INST_xfer_state.slots[0].take_next, 0);

    INST_xfer_reset();
    INST_file_table.push_back({install_version("R/one", std::string(32, 'a'))});
    EXPECT_EQ(INST_xfer_step(), 0);
    EXPECT_EQ(INST_xfer_state.slots[0].file_index, 0u);
    EXPECT_EQ(INST_xfer_state.slots[1].file_index, 1u);
    EXPECT_EQ(INST_xfer_state.next_index, 1u);
    EXPECT_EQ(INST_xfer_step(), 1);
}

// An archive that every server holds damaged, or whose file does not match
// its signature, fails like a broken download on each: it is given up after
// its failures on every server, with the problem flag, and nothing of it
// is installed.
TEST_F(XferLoop, BadArchivesOnEveryServerAreGivenUp)
{
    start_mirror(2);
    const struct { const char* what; const char* entry; std::string bytes; int err; } cases[] = {
        {"tampered", "bad", "not what the catalogue says", FILE_ERR_BAD_SIGNATURE},
        {"escaping", "../../x", "x", FILE_ERR_ZIP_CORRUPT},
        {"corrupt", nullptr, std::string("PK\x03\x04garbage", 11), FILE_ERR_ZIP_OPEN},
    };
    const std::string log_path = tmp.path + "log.txt";
    for (const auto& c : cases) {
        INST_file_table.clear();
        INST_install_problem = 0;
        INST_xfer_startup_reset();
        add_download("good", "fine");
        add_download("sub/bad", "the real content");
        fs::create_directories(INST_install_path + "sub");
        for (const char* host : HOSTS) {
            const std::string zip = root.path() + "/" + host + "/rel/R/sub/bad.zip";
            fs::remove(zip);
            if (c.entry)
                install_make_zip(zip, c.entry, c.bytes);
            else
                install_write_file(zip, c.bytes);
        }
        ASSERT_EQ(HL_log_open(log_path), 0);
        ASSERT_GT(run_to_end(), 0) << c.what;
        HL_log_close();
        const std::string log = install_read_file(log_path);
        EXPECT_EQ(INST_install_problem, 1) << c.what;
        EXPECT_EQ(INST_xfer_given_up, INST_install_path + "sub/bad") << c.what;
        EXPECT_GE(core_count(log, "EXPAND: the archive "), 2 * int(INST_XFER_GIVE_UP_FAILURES)) << log;
        EXPECT_EQ(core_count(log, ".example: " + FILE_error_text(c.err) + "\n"), 1) << log;
        EXPECT_EQ(core_count(log, "The installer cannot extract a file."), 0) << log;
        EXPECT_EQ(INST_file_table[1].back().up_to_date, 0) << c.what;
        expect_installed("good", "fine");
        EXPECT_TRUE(install_list_tree(INST_install_path + "sub/").empty()) << c.what;
        EXPECT_FALSE(fs::exists(tmp.path + "x") || fs::exists(INST_install_path + "x")) << c.what;
        EXPECT_TRUE(install_list_tree(INST_temp_folder).empty()) << c.what;
    }
}

// The alert of a file given up for its signature names the cause in the
// user's language.
TEST_F(XferLoop, GivenUpAlertNamesTheCauseInTheUsersLanguage)
{
    start_mirror(1);
    add_download("f", "genuine");
    mirror->fault(HOSTS[0], "*", "altered");
    const std::string log_path = tmp.path + "log.txt";
    ASSERT_EQ(HL_log_open(log_path), 0);
    LANG_load(LANG_french);
    ASSERT_GT(run_to_end(), 0);
    LANG_reset();
    HL_log_close();
    const std::string log = install_read_file(log_path);
    EXPECT_EQ(INST_install_problem, 1);
    EXPECT_NE(log.find("Erreur : m0.example: Le fichier téléchargé ne correspond pas à sa signature\n"),
              std::string::npos) << log;
    EXPECT_FALSE(fs::exists(INST_install_path + "f"));
}

// One mirror of four serves a whole, valid archive with other bytes for
// every file: each of its tries fails that file's signature, nothing of it
// is installed, and the file comes whole from another mirror. Whichever
// mirror lies, the run installs every file and ends without a problem.
TEST_F(XferLoop, LyingMirrorLosesOnlyItsOwnTries)
{
    start_mirror(4);
    std::vector<std::string> data;
    for (int i = 0; i < 10; ++i) {
        data.push_back(std::string(5000 + 37 * i, char('A' + i)));
        add_download("f" + std::to_string(i), data.back());
    }
    const std::string log_path = tmp.path + "log.txt";
    for (int liar = 0; liar < 4; ++liar) {
        SCOPED_TRACE(HOSTS[liar]);
        HTTP_reset_client();
        mirror->clear();
        HTTP_client.proxy_host = "127.0.0.1";
        HTTP_client.proxy_port = mirror->port();
        mirror->fault(HOSTS[liar], "*", "altered");
        fs::remove_all(INST_install_path);
        fs::create_directories(INST_install_path);
        for (auto& entry : INST_file_table)
            entry.back().up_to_date = 0;
        INST_xfer_reset();
        ASSERT_EQ(HL_log_open(log_path), 0);
        ASSERT_GT(run_to_end(), 0);
        HL_log_close();
        const std::string log = install_read_file(log_path);
        EXPECT_EQ(INST_install_problem, 0) << log;
        EXPECT_TRUE(INST_xfer_given_up.empty());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(install_md5(install_read_file(INST_install_path + "f" + std::to_string(i))),
                      install_md5(data[size_t(i)])) << i;
        EXPECT_FLOAT_EQ(INST_xfer_state.slots[size_t(liar)].kb_done, 0.0f);
        EXPECT_FALSE(INST_xfer_state.slots[size_t(liar)].status.empty());
        EXPECT_GE(core_count(log, "EXPAND: the archive "), 1) << log;
        EXPECT_EQ(core_count(log, "The installer cannot extract a file."), 0) << log;
        EXPECT_TRUE(install_list_tree(INST_temp_folder).empty());
        EXPECT_EQ(install_list_tree(INST_install_path).size(), 10u);
    }
}

TEST_F(XferLoop, DeletionsRemoveEmptiedFoldersInnerFirst)
{
    INST_server_list.push_back({HOSTS[0], "/rel/", ""});
    INST_log_actions = 1;
    for (const char* rel : {"A/B/one", "A/two", "C/three", "C/keep"})
        install_write_file(INST_install_path + rel, "old");
    for (const char* rel : {"A/B/one", "A/two", "C/three"}) {
        INST_file_version v = install_version(std::string("R/") + rel, "GONE", 0, std::string(32, 'a'));
        v.to_delete = 1;
        install_add_entry({v});
    }
    ASSERT_GT(run_to_end(100), 0);
    INST_log_actions = 0;
    EXPECT_EQ(install_list_tree(INST_install_path), (std::vector<std::string>{"C/", "C/keep"}));
    EXPECT_EQ(INST_cleanup_set, (std::set<std::string>{INST_install_path + "A/", INST_install_path + "A/B/",
                                                       INST_install_path + "C/"}));
    EXPECT_EQ(INST_action_code, INST_ACTION_DELETE);
    EXPECT_FLOAT_EQ(INST_xfer_state.kb_downloaded, 0.0f);
}

// A folder that lists empty but holds the user's hidden files: its removal
// is tried, fails, and only the log tells; the hidden files stay.
TEST_F(XferLoop, EmptiedFolderWithHiddenEntriesStays)
{
    const std::string log_path = tmp.path + "log.txt";
    HL_log_open(log_path);
    INST_server_list.push_back({HOSTS[0], "/rel/", ""});
    INST_log_actions = 1;
    install_write_file(INST_install_path + "D/gone", "old");
    install_write_file(INST_install_path + "D/.hidden", "the user's");
    INST_file_version v = install_version("R/D/gone", "GONE", 0, std::string(32, 'a'));
    v.to_delete = 1;
    install_add_entry({v});
    ASSERT_GT(run_to_end(100), 0);
    INST_log_actions = 0;
    HL_log_close();
    EXPECT_EQ(install_list_tree(INST_install_path), (std::vector<std::string>{"D/", "D/.hidden"}));
    const std::string log = install_read_file(log_path);
    const std::string line = "cleanup: DELETING  file " + INST_install_path + "D/, with result=";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.compare(at + line.size(), 2, "0."), 0) << log;   // a failure code, not 0
}

TEST_F(XferLoop, SlotNumbersNameTheirArchives)
{
    INST_temp_folder = "/t/";
    EXPECT_EQ(INST_xfer_archive_name(0), "/t/0.zip");
    EXPECT_EQ(INST_xfer_archive_name(12), "/t/12.zip");
}

}  // namespace

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Bytes of the answer connection k has taken in so far (0 without one).
int64_t answer_bytes(uint32_t k)
{
    const HTTP_connection* c = k < HTTP_client.connections.size() ? HTTP_client.connections[k] : nullptr;
    return c ? int64_t(c->header_bytes + c->pending.size()) + c->received : 0;
}

// Steps until slot 0's request is out and its answer is due (5 s at most).
bool step_until_reading()
{
    const auto t0 = std::chrono::steady_clock::now();
    while (seconds_since(t0) < 5.0) {
        if (INST_xfer_step() != 0)
            return false;
        if (HTTP_waits_for(INST_XFER_FIRST_CONNECTION).kind == HTTP_wait_readable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

// A mirror that sends two bytes every eighth of a second: the idle wait
// ends when they come, long before its 30 s, and the next step takes them.
TEST_F(XferLoop, IdleWaitReturnsWhenAByteArrives)
{
    start_mirror(1);
    add_download("slow", std::string(5000, 's'));
    mirror->fault(HOSTS[0], "*", "rate", -1, 16);
    ASSERT_TRUE(step_until_reading());
    for (int round = 0; round < 3; ++round) {
        const int64_t before = answer_bytes(INST_XFER_FIRST_CONNECTION);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(INST_xfer_wait(30.0));
        EXPECT_LT(seconds_since(t0), 10.0);
        ASSERT_EQ(INST_xfer_step(), 0);
        EXPECT_GT(answer_bytes(INST_XFER_FIRST_CONNECTION), before) << "round " << round;
    }
}

// The wait waits only when nothing can move: with work for a slot that
// needs no network it returns at once; on a silent mirror, or with the only
// slot resting, it sleeps out its time.
TEST_F(XferLoop, IdleWaitWaitsOnlyWhenNothingCanMove)
{
    start_mirror(1);
    add_download("silent", std::string(5000, 'q'));
    mirror->fault(HOSTS[0], "*", "stall_head");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(INST_xfer_wait(30.0));   // no slot yet: the next step makes one
    EXPECT_LT(seconds_since(t0), 10.0);

    ASSERT_TRUE(step_until_reading());
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(INST_xfer_wait(0.06));
    EXPECT_GE(seconds_since(t0), 0.03);

    INST_xfer_state.slots[0].retry_time = FRAME_now() + INST_XFER_RETRY_REST;
    HTTP_drop(INST_XFER_FIRST_CONNECTION);
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(INST_xfer_wait(0.06));
    EXPECT_GE(seconds_since(t0), 0.03);

    INST_xfer_state.slots[0].retry_time = FRAME_now();
    INST_xfer_state.slots[0].take_next = 1;
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(INST_xfer_wait(30.0));   // awake with a file to take
    EXPECT_LT(seconds_since(t0), 10.0);
}
