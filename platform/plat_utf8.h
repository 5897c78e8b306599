// The one UTF-8 decoder of the program, and the encodings beside it. Every
// reader of text (strings, the text input, the editing engine, the font)
// steps through UTF-8 here and keeps one rule for broken input:
// - a well-formed sequence (the shortest form of a code point up to U+10FFFF
//   that is not a surrogate) is one character of 1 to 4 bytes;
// - any byte that begins none (a stray continuation byte, C0, C1, F5..FF, a
//   lead byte cut short by the end or by a byte that is no continuation
//   byte, an overlong form, an encoded surrogate, a value above U+10FFFF) is
//   one character U+FFFD of that one byte; the next character starts after it.
// So no text yields a surrogate or a value above U+10FFFF, a broken byte
// never reads as NUL, and the character starts are those of a scan from the text's
// start; the backward steps find the same ones. No state, no system header,
// any thread; inline, because every measured and drawn glyph passes here.
#pragma once

#include <cstdint>

constexpr uint32_t PLAT_utf8_replacement = 0xFFFD;

// Decodes the well-formed sequence at `p` (p < end) into `cp`; returns its
// length, or 0 with `cp` untouched when the byte at `p` begins none.
inline int PLAT_utf8_decode(const unsigned char* p, const unsigned char* end, uint32_t& cp)
{
    const uint32_t lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    int n = 0;
    uint32_t c = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        n = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, c = lead & 0x07, least = 0x10000;
    else
        return 0;
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    cp = c;
    return n;
}

// The character at `p` (p < end) by the rule above; moves `p` past it.
inline uint32_t PLAT_utf8_next(const char*& p, const char* end)
{
    uint32_t cp = PLAT_utf8_replacement;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const int n = PLAT_utf8_decode(u, reinterpret_cast<const unsigned char*>(end), cp);
    p += n > 0 ? n : 1;
    return cp;
}

// True for a byte 10xxxxxx, which never starts a well-formed sequence.
inline bool PLAT_utf8_is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The start of the character that holds `pos` (begin <= pos < end): `pos`
// itself unless it lies inside a well-formed sequence that starts after
// `begin` or at it.
inline const char* PLAT_utf8_char_start(const char* begin, const char* pos, const char* end)
{
    const auto* b = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    const auto* at = reinterpret_cast<const unsigned char*>(pos);
    const unsigned char* s = at;
    while (s > b && at - s < 3 && PLAT_utf8_is_continuation(*s))
        --s;
    uint32_t cp = 0;
    return s < at && s + PLAT_utf8_decode(s, e, cp) > at ? begin + (s - b) : pos;
}

// The start of the character before `pos` (begin < pos <= end), the one
// that holds the byte before `pos`.
inline const char* PLAT_utf8_prev(const char* begin, const char* pos, const char* end)
{
    return PLAT_utf8_char_start(begin, pos - 1, end);
}

// True for a control character: C0 (below U+0020), DEL and C1 (U+0080 to
// U+009F).
inline bool PLAT_is_control(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// True when [begin, end) is well-formed UTF-8 throughout.
inline bool PLAT_utf8_valid(const char* begin, const char* end)
{
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    uint32_t cp = 0;
    while (p < e) {
        const int n = PLAT_utf8_decode(p, e, cp);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// The UTF-8 bytes of `cp` (at most U+10FFFF) into `out`; returns their
// count, 1 to 4. A surrogate is encoded as it stands, in three bytes: a
// caller that must write only well-formed text leaves surrogates out first.
inline int PLAT_utf8_encode(uint32_t cp, char out[4])
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The UTF-16 units of `cp` (at most U+10FFFF) into `out`: one up to U+FFFF,
// else a surrogate pair. Returns their count.
inline int PLAT_utf16_units(uint32_t cp, uint16_t out[2])
{
    if (cp < 0x10000) {
        out[0] = uint16_t(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = uint16_t(0xD800 | (cp >> 10));
    out[1] = uint16_t(0xDC00 | (cp & 0x3FF));
    return 2;
}
