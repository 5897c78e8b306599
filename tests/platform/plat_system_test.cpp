// System facts: the processor list read from /proc/cpuinfo-shaped text.
#include "platform/plat_system.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatSystem, ParseCpuinfo)
{
    const std::string text =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 2.40GHz  \n"
        "cpu MHz\t\t: 2399.998\n\n"
        "processor\t: 1\nmodel name\t: Test CPU @ 2.40GHz\n\n"
        "processor\t: 2\ncpu MHz\t\t: fast\n\n";
    std::vector<PLAT_system_facts::cpu> cpus;
    PLAT_parse_cpuinfo(text, cpus);
    ASSERT_EQ(cpus.size(), 3u);
    EXPECT_EQ(cpus[0].name, "Test CPU @ 2.40GHz");
    EXPECT_EQ(cpus[0].mhz, 2399);
    EXPECT_EQ(cpus[1].name, "Test CPU @ 2.40GHz");
    EXPECT_EQ(cpus[1].mhz, -1);
    EXPECT_EQ(cpus[2].name, "");
    EXPECT_EQ(cpus[2].mhz, -1);

    PLAT_parse_cpuinfo("model name : orphan line\n", cpus);
    EXPECT_TRUE(cpus.empty());
}

TEST(PlatSystem, FactsOfThisMachine)
{
    PLAT_system_facts f;
    PLAT_read_system_facts(f);
    EXPECT_EQ(f.kernel_name, "Linux");
    EXPECT_FALSE(f.kernel_release.empty());
    EXPECT_GT(f.total_memory, 0u);
    EXPECT_GE(f.cpus.size(), 1u);
}

TEST(PlatSystem, ErrnoTexts)
{
    std::string t;
    EXPECT_TRUE(PLAT_errno_text(2, t));
    EXPECT_FALSE(t.empty());
    EXPECT_FALSE(PLAT_errno_text(0, t));
    EXPECT_FALSE(PLAT_errno_text(-5, t));
    EXPECT_FALSE(PLAT_errno_text(100000, t));
}

} // namespace
