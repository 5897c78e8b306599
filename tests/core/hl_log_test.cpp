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

}  // namespace
