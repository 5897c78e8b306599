// Small text routines and the UTF-8 / UTF-16 conversions.
#include "files/hl_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/hl_alert.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "platform/plat_utf8.h"

// Reads digits, compares and edits text, picks free numbered file names and converts between UTF-8
// and UTF-16. The routines share no state; those that build text write into a string the caller
// owns. Both conversions walk their input once, one code point at a time, and leave the byte
// patterns to the PLAT_ functions.
int STR_digit_value(const char* c)
{
    if (*c == '+')
        return 1;
    if (*c == '-')
        return -1;
    if (*c >= '0' && *c <= '9')
        return *c - '0';
    return 0;
}

bool STR_is_signed_digits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-'))
            return false;
    return true;
}

std::string& STR_format_float(std::string& out, const char* format, float value)
{
    char buf[500];
    const double v = value;
    // The result is the full length the text needs, even when buf was too small, so 500 or more
    // means it was cut.
    const int n = std::snprintf(buf, sizeof buf, format, v);
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof buf) {
        out.assign(buf, static_cast<size_t>(n));
    } else {
        // One byte more than the text, for the terminator snprintf writes: n = 600 takes 601
        // bytes, then shrinks to 600.
        out.assign(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), format, v);
        out.resize(static_cast<size_t>(n));
    }
    return out;
}

static unsigned char str_fold(char c)
{
    // Unsigned, so bytes from 0x80 up sort after ASCII on every platform.
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool STR_nocase_less(const char* begin1, const char* end1, const char* begin2, const char* end2)
{
    for (; begin1 != end1 && begin2 != end2; ++begin1, ++begin2) {
        const unsigned char a = str_fold(*begin1);
        const unsigned char b = str_fold(*begin2);
        if (a != b)
            return a < b;
    }
    return begin1 == end1 && begin2 != end2;
}

void STR_replace_all(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return;
    // Scanning again from the inserted text would never end when the
    // replacement holds the pattern; then the scan goes on after it.
    const bool rescan = replacement.find(pattern) == std::string::npos;
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find(pattern, pos);
        if (at == std::string::npos)
            return;
        text.replace(at, pattern.size(), replacement);
        // With "aa" replaced by "a", "aaaa" shrinks to "a"; with "a" replaced by "aa", the scan
        // steps over each insertion.
        pos = rescan ? at : at + replacement.size();
    }
}

void STR_next_numbered_file(const std::string& base, const std::string& ext, std::string& out)
{
    for (unsigned counter = 1;; ++counter) {
        // Rebuilt from base on each pass so suffixes don't pile up; out must therefore be a
        // different string from base and ext.
        out = base;
        if (out.size() >= 500)
            ZAZIZU_alert(0, "String too long!", out, "", "", t_crash, "hl_string", 129);
        // "log.txt" becomes "log", but a bare ".txt" is kept whole.
        if (out.size() > 4 && out[out.size() - 4] == '.')
            out.resize(out.size() - 4);
        out += '_';
        out += HL_int_to_text(static_cast<int32_t>(counter));
        out += ext;
        if (!FILE_exists(out))
            return;
    }
}

void STR_no_op(const std::string&) {}

void UTF_8_to_16(const std::string& in, std::u16string& out)
{
    out.clear();
    const char* p = in.data();
    const char* end = p + in.size();
    while (p < end) {
        uint16_t units[2];
        const int n = PLAT_utf16_units(PLAT_utf8_next(p, end), units);
        out.append(units, units + n);
    }
}

static void str_append_utf8(std::string& out, uint32_t cp)
{
    char bytes[4];
    out.append(bytes, static_cast<size_t>(PLAT_utf8_encode(cp, bytes)));
}

void UTF_16_to_8(const std::u16string& in, std::string& out)
{
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        const uint32_t u = in[i];
        // At the end 0 stands in, which is no low surrogate, so a final high one takes the else
        // branch.
        const uint32_t next = i + 1 < n ? in[i + 1] : 0;
        if (u >= 0xD800 && u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D, 0xDE00 give 0xF400 | 0x200, plus 0x10000, which
            // is 0x1F600.
            str_append_utf8(out, 0x10000 + (((u & 0x3FF) << 10) | (next & 0x3FF)));
            i += 2;
        } else {
            str_append_utf8(out, u); // a lone surrogate is encoded as it stands
            i += 1;
        }
    }
}
