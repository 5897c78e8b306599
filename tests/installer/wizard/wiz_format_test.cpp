// The wizard's size, duration and rate texts: the worked examples in
// English and through the French, German and Russian tables, and values
// that are not finite or too large for a count.
#include "installer/wizard/wiz_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "files/lang.h"
#include "tests/support/core_runtime.h"

namespace {

// Compares the exact strings returned by the four INST_fmt functions with literals, mostly row by
// row from local tables, so a failing row prints its input and the rows after it still run. The
// wording depends on the process-wide language table, which is why the fixture resets it before
// and after each test. The size, integer and first duration tests rely on that reset; the last
// test loads a table for each row.
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::nanf("");

struct WizFormat : ::testing::Test {
    core_log_capture log;   // the table loads log their reading
    void SetUp() override { LANG_reset(); }
    void TearDown() override
    {
        LANG_reset();
        LANG_current = LANG_english;
    }
};

TEST_F(WizFormat, SizesInKilobytes)
{
    // The unit changes strictly above a limit: 1024 stays in KB and 1025 becomes 1 MB; 1024000 is
    // still 1000 MB, while 1024001 / 1048576 = 0.98 shows as 1.0 GB. The infinities are held to
    // 2^40 KB either way, and negative values stay in KB.
    const struct {
        float kb;
        const char* text;
    } cases[] = {
        {0, "0 KB"},           {1024, "1024 KB"},        {1025, "1 MB"},     {1536, "2 MB"},
        {1024000, "1000 MB"},  {1024001, "1.0 GB"},      {1048576, "1.0 GB"}, {2097152, "2.0 GB"},
        {52428800, "50.0 GB"}, {-5, "-5 KB"},            {nan, "0 KB"},      {inf, "1048576.0 GB"},
        {-inf, "-1099511627776 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(INST_fmt_size_kb(c.kb), c.text) << c.kb;
}

TEST_F(WizFormat, Integers)
{
    EXPECT_EQ(INST_fmt_int(-3), "-3");
    EXPECT_EQ(INST_fmt_int(0), "0");
    EXPECT_EQ(INST_fmt_int(INT_MAX), "2147483647");
    EXPECT_EQ(INST_fmt_int(INT_MIN), "-2147483648");
}

TEST_F(WizFormat, DurationsAndRatesInEnglish)
{
    // Counts are cut, not rounded, and a larger unit starts at two of itself: 119.9 stays 119
    // seconds, 120 is 2 minutes, 7199 / 60 = 119.98 gives 119 minutes. NaN gets the hours with a
    // count of 0.
    const struct {
        float seconds;
        const char* text;
    } durations[] = {
        {0, "0 seconds"},      {1, "1 second"},         {1.9f, "1 second"},     {119.9f, "119 seconds"},
        {120, "2 minutes"},    {179, "2 minutes"},      {7199, "119 minutes"},  {7200, "2 hours"},
        {86399, "23 hours"},   {3600 * 2000000.0f, "2000000 hours"},
        {inf, "2147483647 hours"}, {nan, "0 hours"},   {-1.5f, "-1 seconds"},  {-inf, "-2147483648 seconds"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(INST_fmt_duration(d.seconds), d.text) << d.seconds;

    const struct {
        float rate;
        const char* text;
    } rates[] = {
        {0.5f, "0 kilobytes/second"}, {1.9f, "1 kilobyte/second"}, {250.7f, "250 kilobytes/second"},
        {3e9f, "2147483647 kilobytes/second"}, {inf, "2147483647 kilobytes/second"},
        {nan, "0 kilobytes/second"},
    };
    for (const auto& r : rates)
        EXPECT_EQ(INST_fmt_rate(r.rate), r.text) << r.rate;
}

TEST_F(WizFormat, WordedTextsFollowTheLanguage)
{
    // 1, 3 and 5 need three different Russian endings for durations, while the Russian rate word
    // stays the same for 0, 1, 5 and 22.
    const struct {
        int lang;
        float seconds, rate;
        const char* duration;
        const char* rate_text;
    } cases[] = {
        // Counts below 2 take the French singular, 0 included.
        {LANG_french, 0, 0.5f, "0 seconde", "0 kilo-octet/seconde"},
        {LANG_french, 1, 1.9f, "1 seconde", "1 kilo-octet/seconde"},
        {LANG_french, 179, 250.7f, "2 minutes", "250 kilo-octets/seconde"},
        {LANG_french, 7200, 2, "2 heures", "2 kilo-octets/seconde"},
        {LANG_german, 0, 1, "0 Sekunden", "1 Kilobyte/Sekunde"},
        {LANG_german, 60, 250, "60 Sekunden", "250 Kilobyte/Sekunde"},
        {LANG_german, 3600, 1, "60 Minuten", "1 Kilobyte/Sekunde"},
        {LANG_russian, 1, 1, "1 секунда", "1 килобайт/с"},
        {LANG_russian, 3, 5, "3 секунды", "5 килобайт/с"},
        {LANG_russian, 300, 22, "5 минут", "22 килобайт/с"},
        {LANG_russian, 7200 * 2, 0, "4 часа", "0 килобайт/с"},
    };
    for (const auto& c : cases) {
        LANG_load(c.lang);
        EXPECT_EQ(INST_fmt_duration(c.seconds), c.duration) << c.lang << " " << c.seconds;
        EXPECT_EQ(INST_fmt_rate(c.rate), c.rate_text) << c.lang << " " << c.rate;
    }
}

}   // namespace
