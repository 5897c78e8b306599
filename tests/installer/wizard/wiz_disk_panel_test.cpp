// The disk-space panel's text and answer over a scripted disk: kilobytes of
// 1000 bytes with the remainder dropped, one comparison (needed < free) for
// the sentence and the answer, and a disk that cannot be asked.
#include "installer/wizard/wiz_disk_panel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/file_ops.h"
#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_totals.h"

namespace {

struct Disk {
    int result = 0;
    uint64_t total = 0, free = 0;
    std::string asked;
} disk;

int scripted_disk(const std::string& path, uint64_t* total, uint64_t* free)
{
    disk.asked = path;
    if (disk.result != 0)
        return disk.result;
    *total = disk.total;
    *free = disk.free;
    return 0;
}

struct WizDiskPanel : ::testing::Test {
    void SetUp() override
    {
        INST_disk_query_hook = scripted_disk;
        disk = Disk{};
        INST_install_path = "/somewhere/Volnair 9 Demo/";
        LANG_reset();
    }
    void TearDown() override
    {
        INST_disk_query_hook = FILE_disk_space;
        INST_totals = INST_totals_rec{};
        LANG_reset();
    }
};

const std::string enough = "Enough.", too_little = "Too little.";

TEST_F(WizDiskPanel, FitsOnlyWhenNeededIsBelowFree)
{
    const struct {
        uint64_t total, free;
        float needed;
        bool fits;
    } rows[] = {
        {1000000, 999, 3, false},     // 0 KB free
        {1000000, 999, 0, false},     // nothing to install needs 1 KB free
        {1000000, 1000, 0, true},
        {1000000, 3999, 3, false},    // equal: 3 KB free, the remainder dropped
        {1000000, 4000, 3, true},
        {1000000, 2999, 3, false},
        // Kilobytes of 1000 bytes, not 1024: 2 000 000 KB free, equal to needed.
        {2000000000, 2000000999, 2000000, false},
        {2000000000, 2000001000, 2000000, true},
    };
    for (const auto& r : rows) {
        disk.total = r.total;
        disk.free = r.free;
        INST_totals.kb_to_install = r.needed;
        std::string text;
        EXPECT_EQ(INST_disk_panel_text(enough, too_little, text), r.fits) << r.free << " " << r.needed;
        const std::string& sentence = r.fits ? enough : too_little;
        EXPECT_EQ(text.substr(text.size() - sentence.size() - 2), "\n\n" + sentence) << r.free << " " << r.needed;
    }
    EXPECT_EQ(disk.asked, INST_install_path) << "the folder above it is the file layer's to find";
}

TEST_F(WizDiskPanel, TextInEnglishAndGerman)
{
    disk.total = 1000000;
    disk.free = 999;
    INST_totals.kb_to_install = 3;
    std::string text;
    INST_disk_panel_text(enough, too_little, text);
    EXPECT_EQ(text, "Disk size: 1000 KB\nFree disk space: 0 KB\nDisk space needed to install: 3 KB\n\nToo little.");
    LANG_load(LANG_german);
    INST_disk_panel_text(enough, too_little, text);
    EXPECT_EQ(text, "Datenträgergröße: 1000 KB\nFreier Speicherplatz: 0 KB\nFür die Installation benötigt: 3 KB\n\n"
                    "Too little.");
}

TEST_F(WizDiskPanel, ADiskThatCannotBeAskedGivesNoTextAndFits)
{
    disk.result = ENOENT;
    INST_totals.kb_to_install = 1e9f;
    std::string text = "old";
    EXPECT_TRUE(INST_disk_panel_text(enough, too_little, text));
    EXPECT_EQ(text, "");
}

}  // namespace
