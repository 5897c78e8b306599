// Forward scanning of the keyword text files (directory file, server list)
// in place over mapped bytes: one cursor that only moves toward `end`, never
// past it. A blank is a space or a tab; a line ends at CR, LF, NUL or the end
// of the bytes. Nothing here allocates except the functions that return text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TXT_cursor {
    const char* cur;   // next byte to read
    const char* end;   // one past the last byte
};

// Byte classes: 1 blank, 2 line end, 0 any other byte.
struct TXT_classes {
    unsigned char of[256] = {};
    constexpr TXT_classes()
    {
        of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = 1;
        of[static_cast<unsigned char>('\r')] = of[static_cast<unsigned char>('\n')] = of[0] = 2;
    }
};
inline constexpr TXT_classes TXT_class{};

inline bool TXT_is_blank(char c) { return TXT_class.of[static_cast<unsigned char>(c)] == 1; }
inline bool TXT_is_eol(char c) { return TXT_class.of[static_cast<unsigned char>(c)] == 2; }
inline bool TXT_is_stop(char c) { return TXT_class.of[static_cast<unsigned char>(c)] != 0; }

// True at the end of the bytes or on a line-end byte.
inline bool TXT_at_eol(const TXT_cursor& t) { return t.cur >= t.end || TXT_is_eol(*t.cur); }

// True on a blank or line-end byte, or at the end: where a token stops.
inline bool TXT_at_stop(const TXT_cursor& t) { return t.cur >= t.end || TXT_is_stop(*t.cur); }

inline void TXT_skip_blanks(TXT_cursor& t)
{
    while (t.cur < t.end && TXT_is_blank(*t.cur))
        ++t.cur;
}

// Skips every line-end byte and blank: empty lines and leading blanks vanish.
inline void TXT_skip_line_ends(TXT_cursor& t)
{
    while (t.cur < t.end && TXT_is_stop(*t.cur))
        ++t.cur;
}

// Moves to the first non-blank byte of the next non-empty line (or the end).
inline void TXT_next_line(TXT_cursor& t)
{
    while (t.cur < t.end && !TXT_is_eol(*t.cur))
        ++t.cur;
    TXT_skip_line_ends(t);
}

// After blanks: the bytes up to the next blank or line end.
inline std::string_view TXT_token(TXT_cursor& t)
{
    TXT_skip_blanks(t);
    const char* start = t.cur;
    while (!TXT_at_stop(t))
        ++t.cur;
    return std::string_view(start, static_cast<size_t>(t.cur - start));
}

// After blanks: every byte up to the line end, inner and trailing blanks kept.
inline std::string_view TXT_rest_of_line(TXT_cursor& t)
{
    TXT_skip_blanks(t);
    const char* start = t.cur;
    while (!TXT_at_eol(t))
        ++t.cur;
    return std::string_view(start, static_cast<size_t>(t.cur - start));
}

// The files' integer rule: after blanks an optional "-", then an optional
// "+", then every byte up to a blank or line end counts as a digit (its code
// minus 48, no digit check), in 32-bit arithmetic that wraps.
inline int32_t TXT_integer(TXT_cursor& t)
{
    TXT_skip_blanks(t);
    bool negative = false;
    if (t.cur < t.end && *t.cur == '-') {
        negative = true;
        ++t.cur;
    }
    if (t.cur < t.end && *t.cur == '+') {
        negative = false;
        ++t.cur;
    }
    uint32_t value = 0;
    while (!TXT_at_stop(t)) {
        value = value * 10u + static_cast<uint32_t>(static_cast<unsigned char>(*t.cur)) - 48u;
        ++t.cur;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// After blanks, matches `word` byte for byte. With `eol_ends` false only a
// blank may follow it; with it true a line end or the end of the bytes may
// too. On a match the cursor stands just after the word; otherwise it is
// back on the first non-blank byte.
inline bool TXT_match_keyword(TXT_cursor& t, std::string_view word, bool eol_ends)
{
    TXT_skip_blanks(t);
    const size_t left = static_cast<size_t>(t.end - t.cur);
    if (left < word.size() || std::string_view(t.cur, word.size()) != word)
        return false;
    const char* after = t.cur + word.size();
    const bool blank = after < t.end && TXT_is_blank(*after);
    const bool eol = after >= t.end || TXT_is_eol(*after);
    if (!blank && !(eol_ends && eol))
        return false;
    t.cur = after;
    return true;
}
