// The wizard's size, duration and rate texts.
#include "installer/wizard/wiz_format.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "files/lang.h"

// Sizes are held within 2^40 KB either way: past any disk, and short when printed.
static constexpr double FMT_SIZE_LIMIT_KB = 1099511627776.0;

// `value` with its fraction dropped (towards zero), held inside the int
// range; not a number gives 0.
static int fmt_count(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole >= double(INT_MAX))
        return INT_MAX;
    if (whole <= double(INT_MIN))
        return INT_MIN;
    return int(whole);
}

// `value` through a printf format that takes one floating-point argument.
static std::string fmt_float(const char* format, double value)
{
    char text[48];   // the bounded sizes need at most 17 bytes
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The translated singular or plural pattern for `count` with the count in
// place of its one placeholder.
static std::string fmt_worded(int count, const char* singular, const char* plural)
{
    std::string pattern, out;
    LANG_plural(pattern, count, singular, plural);
    return LANG_subst_1(out, pattern, INST_fmt_int(count));
}

std::string INST_fmt_size_kb(float kb)
{
    double k = std::isnan(kb) ? 0.0 : double(kb);
    k = std::fmax(-FMT_SIZE_LIMIT_KB, std::fmin(k, FMT_SIZE_LIMIT_KB));
    if (k > 1024000)
        return fmt_float("%.1f GB", k / 1048576);
    if (k > 1024)
        return fmt_float("%.0f MB", k / 1024);
    return fmt_float("%.0f KB", k);
}

std::string INST_fmt_int(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string INST_fmt_duration(float seconds)
{
    const double s = seconds;
    if (s < 120)
        return fmt_worded(fmt_count(s), "%1:seconds% second", "%1:seconds% seconds");
    if (s < 7200)
        return fmt_worded(fmt_count(s / 60), "%1:minutes% minute", "%1:minutes% minutes");
    return fmt_worded(fmt_count(s / 3600), "%1:hours% hour", "%1:hours% hours");
}

std::string INST_fmt_rate(float kb_per_second)
{
    return fmt_worded(fmt_count(kb_per_second), "%1:rate% kilobyte/second", "%1:rate% kilobytes/second");
}
