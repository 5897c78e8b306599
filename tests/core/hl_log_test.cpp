// The start-up report's lines that depend on the machine's figures.
#include "core/hl_log.h"

#include <gtest/gtest.h>

namespace {

TEST(HlLog, PhysicalMemoryLineSaturatesAtFourGigabytes)
{
    const struct {
        uint64_t total;
        const char* line;
    } rows[] = {
        {0, "Physical Memory: 0\n"},
        {536870912ull, "Physical Memory: 536870912\n"},
        {0xFFFFFFFEull, "Physical Memory: 4294967294\n"},
        {0xFFFFFFFFull, "Physical Memory: more than 4 GB.\n"},
        {0x100000000ull, "Physical Memory: more than 4 GB.\n"},
        {25273032704ull, "Physical Memory: more than 4 GB.\n"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(HL_physical_memory_line(r.total), r.line) << r.total;
}

// Each processor's line carries its own number; a part that is not known
// is left out, the name's trailing blank kept.
TEST(HlLog, ProcessorLinesAreNumbered)
{
    const struct {
        size_t index;
        const char* name;
        int mhz;
        const char* line;
    } rows[] = {
        {0, "AMD EPYC", 2445, "CPU 0: AMD EPYC  Speed (mhz): 2445\n"},
        {14, "AMD EPYC", 2445, "CPU 14: AMD EPYC  Speed (mhz): 2445\n"},
        {3, "Model", -1, "CPU 3: Model \n"},
        {7, "", 800, "CPU 7:  Speed (mhz): 800\n"},
        {1, "", -1, "CPU 1: \n"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(HL_processor_line(r.index, r.name, r.mhz), r.line) << r.index;
}

}  // namespace
