// Framework routines: application path, path components, random range,
// number formatting and the program-wide microsecond clock.
#include "core/hl_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/hl_alert.h"
#include "platform/plat_system.h"
#include "platform/plat_utf8.h"

int HL_case_sensitive = 0;

// The file layer's part (see HL_utils_hooks).
static HL_utils_hooks hl_utils_plug;

void HL_utils_set_hooks(const HL_utils_hooks& hooks)
{
    hl_utils_plug = hooks;
}

static bool hl_is_sep(char c)
{
    return c == '/' || c == '\\';
}

void HL_app_path(std::string& out, int full)
{
    if (!PLAT_executable_path(out))
        out.clear();
    HL_case_sensitive = 0;
    if (hl_utils_plug.native_to_path)
        hl_utils_plug.native_to_path(out);
    if (full == 0)
        out = HL_path_folder(out);
}

void HL_path_file_name(std::string& out, const std::string& path)
{
    long i = static_cast<long>(path.size()) - 1;
    if (i > 1 && hl_is_sep(path[static_cast<size_t>(i)]))
        --i;
    while (i > 0 && !hl_is_sep(path[static_cast<size_t>(i)]))
        --i;
    if (i < 0)
        out.clear();
    else if (hl_is_sep(path[static_cast<size_t>(i)]))
        out = path.substr(static_cast<size_t>(i) + 1);
    else
        out = path;
}

std::string HL_path_folder(const std::string& path)
{
    if (path.size() <= 3)
        return path;
    std::string last;
    HL_path_file_name(last, path);
    return path.substr(0, path.size() - last.size());
}

int HL_rand_range(int high)
{
    if (high == 0)
        return 0;
    if (high < 0)
        ZAZIZU_alert(0, "int rand range negative!",
                     HL_sprintf_floats("lo=%1.0f hi=%1.0f", 0.0f, static_cast<float>(high)), "", "",
                     t_crash, "hl_math", 604);
    return static_cast<int>(std::rand() % (static_cast<int64_t>(high) + 1));
}

std::string HL_sprintf_floats(const char* format, float first, float second)
{
    const double a = first;
    const double b = second;
    const int n = std::snprintf(nullptr, 0, format, a, b);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, a, b);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string HL_int_to_text(int32_t value)
{
    std::string out;
    // Widened so that the most negative value has a magnitude too.
    int64_t v = value;
    if (v < 0) {
        out += '-';
        v = -v;
    }
    for (int64_t p = 10000000; p >= 10; p /= 10)
        if (v >= p)
            out += HL_digit_char(static_cast<int>((v / p) % 10));
    out += HL_digit_char(static_cast<int>(v % 10));
    return out;
}

int64_t HL_text_to_int64(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The magnitude stops growing at the most negative value's, so no text
    // overflows.
    const uint64_t cap = uint64_t{INT64_MAX} + 1;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        v = v <= (cap - digit) / 10 ? v * 10 + digit : cap;
    }
    if (negative)
        return v >= cap ? INT64_MIN : -int64_t(v);
    return v >= cap ? INT64_MAX : int64_t(v);
}

int32_t HL_text_to_int(std::string_view text)
{
    return static_cast<int32_t>(std::clamp<int64_t>(HL_text_to_int64(text), INT32_MIN, INT32_MAX));
}

static void hl_append_hex_byte(std::string& out, unsigned char b)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}

// The one escaping rule; with `keep_layout` a line feed and a tab pass, the
// line breaks and columns of what the program writes.
static std::string hl_escape(std::string_view text, bool keep_layout)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t cp = 0;
        const int n = PLAT_utf8_decode(p, end, cp);
        if (n == 0 || (PLAT_is_control(cp) && !(keep_layout && (cp == '\n' || cp == '\t')))) {
            for (int i = 0; i < std::max(n, 1); ++i)   // a broken byte alone, a control whole
                hl_append_hex_byte(out, p[i]);
        } else if (cp == '\\') {
            out += "\\\\";
        } else {
            out.append(reinterpret_cast<const char*>(p), size_t(n));
        }
        p += std::max(n, 1);
    }
    return out;
}

std::string HL_escape_controls(std::string_view text)
{
    return hl_escape(text, false);
}

std::string HL_escape_written(std::string_view text)
{
    return hl_escape(text, true);
}

uint64_t HL_microseconds()
{
    // The start is read before `now`, so no reader can see a start later than
    // its own reading (a function-local static is set exactly once, and every
    // reader waits for it, also under contention).
    static const uint64_t start = PLAT_monotonic_microseconds();
    const uint64_t now = PLAT_monotonic_microseconds();
    return now - start;
}

double HL_seconds()
{
    return double(HL_microseconds()) / 1000000.0;
}
