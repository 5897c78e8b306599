/*
 * Checks the scan that records the signature of each wanted file's local copy and whether it
 * equals the wanted one. INST_plan_scan_signatures is called again and again with the same cursor
 * and progress until it returns 1; meanwhile the cursor moves on as entries are handed to the jobs
 * of INST_scan_pool, which is gone at the end. A missing install folder is a shortcut that marks
 * the whole table in one call.
 */
#include "core/hl_log.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_scan.h"
#include "installer/planning/plan_select.h"
#include "installer/planning/target_os.h"
#include "core/hl_thread.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

struct PlanScan : ::testing::Test {
    install_temp_dir tmp;
    std::string log_path;
    void SetUp() override
    {
        INST_file_table.clear();
        INST_target_os = INST_OS_IBM;
        INST_plan_set_kinds(1, 1);
        INST_install_path = tmp.path + "inst/";
        log_path = tmp.path + "log.txt";
        HL_log_open(log_path);
    }
    void TearDown() override
    {
        HL_log_close();
        INST_file_table.clear();
    }
    std::string log_text()
    {
        // Lines still in the stream's buffer would be missing from the file read next.
        HL_log.flush();
        return install_read_file(log_path);
    }
    // Runs one scan to its end; returns the number of calls.
    int scan(uint32_t& cursor, float& progress)
    {
        int calls = 1;
        // Calls without a pause until the jobs are done, so the number of calls depends on timing.
        while (!INST_plan_scan_signatures(cursor, 0, progress))
            ++calls;
        return calls;
    }
};

TEST_F(PlanScan, MissingFolderMarksEveryEntryAtOnce)
{
    install_add_entry({install_version("R/a", std::string(32, 'a'), 0, "")});
    install_add_entry({install_version("R/mac", "NONE", 1, "")});   // not wanted: marked too
    // Values no fresh scan starts with, to show that the shortcut touches neither.
    uint32_t cursor = 7;
    float progress = 0.5f;
    EXPECT_EQ(INST_plan_scan_signatures(cursor, 0, progress), 1);
    EXPECT_EQ(INST_file_table[0].back().sig_have, "NONE");
    EXPECT_EQ(INST_file_table[0].back().up_to_date, 0);
    EXPECT_EQ(INST_file_table[1].back().sig_have, "NONE");
    // Up to date is plain equality with the wanted text, and this entry wants "NONE".
    EXPECT_EQ(INST_file_table[1].back().up_to_date, 1);
    EXPECT_EQ(cursor, 7u);
    EXPECT_EQ(progress, 0.5f);
    EXPECT_EQ(INST_scan_pool, nullptr);
    // The start and end lines belong to a real scan; the shortcut writes neither.
    EXPECT_EQ(log_text(), "");
}

TEST_F(PlanScan, ExistingFolderHashesWantedNewestVersions)
{
    const std::string same = "same content", changed = "changed content";
    install_write_file(INST_install_path + "d/same", same);
    install_write_file(INST_install_path + "d/changed", changed);
    install_add_entry({install_version("R/d/same", install_md5(same), 0, "")});
    install_add_entry({install_version("R/d/changed", install_md5("original"), 0, "")});
    install_add_entry({install_version("R/d/missing", std::string(32, 'a'), 0, "")});
    install_add_entry({install_version("R/d/upper", install_md5(same), 0, "")});
    INST_file_table.back().back().sig_want = "ABC";
    // The newest version is for another system, so both versions keep their marks although the
    // file on disk matches.
    install_add_entry({install_version("R/d/same", "old", 0, "old mark"),
                       install_version("R/d/same", install_md5(same), 1, "kept")});   // not wanted
    // Fills entries 5 to 24, so the table needs more than one job of ten and the entry added after
    // them is number 25.
    for (int i = 0; i < 20; ++i)
        install_add_entry({install_version("R/filler" + std::to_string(i), "GONE", 0, "")});
    std::string caps = install_md5(changed);   // a catalogue MD5 in capitals
    for (char& c : caps)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    install_add_entry({install_version("R/d/changed", caps, 0, "")});

    uint32_t cursor = 0;
    float progress = -1;
    scan(cursor, progress);
    EXPECT_EQ(cursor, INST_file_table.size());
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(INST_scan_pool, nullptr);
    // Entry 25 counts as current although its wanted MD5 is in capitals: the comparison ignores
    // case, and the local signature is kept in lower case.
    const struct { size_t e; std::string have; int up; } want[] = {
        {0, install_md5(same), 1}, {1, install_md5(changed), 0}, {2, "NONE", 0}, {3, "NONE", 0},
        {4, "kept", 0}, {24, "NONE", 0}, {25, install_md5(changed), 1},
    };
    for (const auto& w : want) {
        EXPECT_EQ(INST_file_table[w.e].back().sig_have, w.have) << w.e;
        EXPECT_EQ(INST_file_table[w.e].back().up_to_date, w.up) << w.e;
    }
    EXPECT_EQ(INST_file_table[4].front().sig_have, "old mark");
    const std::string log = log_text();
    EXPECT_NE(log.find(" Start of MD5 at "), std::string::npos);
    EXPECT_LT(log.find(" Start of MD5 at "), log.find(" End of MD5 at "));
}

TEST_F(PlanScan, JobsCoverTenEntriesEach)
{
    // Any file will do: it makes the install folder exist, so the scan does not take the shortcut
    // for a missing one.
    install_write_file(INST_install_path + "x", "");
    for (int i = 0; i < 25; ++i)
        install_add_entry({install_version("R/f" + std::to_string(i), "GONE", 0, "")});
    uint32_t cursor = 0;
    float progress = 0;
    // Ten entries a job and four jobs a processor: even one processor gives 40, so the first call
    // can hand out all 25.
    const int limit_entries = 10 * 4 * UTL_cpu_count();
    const int first = INST_plan_scan_signatures(cursor, 0, progress);
    EXPECT_EQ(cursor, uint32_t(std::min(25, limit_entries)));   // all handed out at once
    // Fast jobs may have ended within the first call, and then there is nothing left to wait for.
    if (!first)
        scan(cursor, progress);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(INST_file_table[size_t(i)].back().sig_have, "NONE") << i;

    // An empty table: one run with the start and end lines, progress 0.
    INST_file_table.clear();
    cursor = 0;
    progress = 0.7f;
    EXPECT_EQ(INST_plan_scan_signatures(cursor, 0, progress), 1);
    // With no entries the progress is 0, not the 1 that a filled table ends with.
    EXPECT_EQ(progress, 0.0f);
}

TEST(ChecksumTask, ResultTextIsEmpty)
{
    // Built on its own, without a pool; asking for its text must empty the caller's string.
    checksum_task job(0, 0, 0);
    std::string out = "x";
    EXPECT_EQ(job.result_text(out), 0);
    EXPECT_EQ(out, "");
}

}  // namespace
